// The main window on a running program: layout, preparation, sessions, and the row rules that
// reach into it.
#include <gtest/gtest.h>

#include "controls/qclock.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "base/choice.h"
#include "base/globals.h"
#include "core/config.h"
#include "core/data.h"
#include "core/main.h"
#include "core/netsel.h"
#include "core/warning.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

// Two nets, three members of both services, and two sessions: the newer one a GMRS session with two
// check-ins, the older a HAM session with one.
const char* const LogRows = R"sql(
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES
  ('TUESDAY NET', 'Tuesdays', 'Weekly', 'ann able', 'GMRS'),
  ('Swap Net', 'Saturdays', 'Trading', 'bob bell', '');
INSERT INTO members (callsign, Name, location, current, Type) VALUES
  ('W1AAA', 'Ann Able', 'Boise', 'T', 'HAM'),
  ('WQBB222', 'Bob Bell', 'Nampa', 'T', 'GMRS'),
  ('K2CCC', 'Cy Cole', 'Eagle', 'F', 'HAM');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S-OLD', '09/01/2026', '19:00', '20:0', 'Ann Able', 'Old Net', '2026-09-01 19:00:00.000', 'HAM'),
  ('S-NEW', '09/08/2026', '19:00', '', 'Bob Bell', 'Tuesday Net', '2026-09-08 19:00:00.000', 'GMRS');
INSERT INTO checkin (callsign, name, location, date, member, session, seq, type) VALUES
  ('K2CCC', 'Cy Cole', 'Eagle', '09/01/2026', 0, 'S-OLD', '2026-09-01 19:05:00.000', 'HAM'),
  ('WQBB222', 'Bob Bell', 'Nampa', '09/08/2026', 1, 'S-NEW', '2026-09-08 19:01:00.000', 'GMRS'),
  ('WQZZ999', 'Zed Zorn', 'Meridian', '09/08/2026', 0, 'S-NEW', '2026-09-08 19:02:00.000', 'GMRS');
)sql";

// Fixture for a running main window. Each test seeds rows and starts the program itself, because
// some tests start more than once or start with an empty log.
class MainWindow : public RunningProgram {
protected:
    // A column of a stored session, read past the program's tables.
    std::string StoredSession(const std::string& id, const std::string& column) {
        // A connection of the test's own, opened on the net.db in the test folder. It reads what
        // reached the file, not what the program's datasets hold in memory.
        plat::Connection c;
        c.database = folders.data() + "net.db";
        plat::Query q(c, "q");
        // The column is put into the query as given, so a caller may pass any column expression;
        // the tests pass only literal ids and column names.
        q.sql = "SELECT " + column + " FROM sessions WHERE session = '" + id + "'";
        q.open();
        return q.eof() ? "<none>" : q.fields().front()->asString();
    }
};

}  // namespace

// The labels stand where the layout table puts them, in a face with Arial's widths (the machine's
// own Arial or its metric-compatible stand-in), and each ends before the control to its right.
TEST_F(MainWindow, LabelsFitTheLayoutInArialWidths) {
    // Started on an empty log, since only the layout is checked.
    Start();
    Tmainfrm& m = *mainfrm;
    // QFontInfo reports the family the font actually resolved to, not the one requested, so this
    // checks the face the machine really draws in.
    const QString family = QFontInfo(m.Label9->font()).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << plat::fromQ(family);
    const struct {
        QLabel* label;
        const char* text;
        QPoint at;
        int nextLeft;  // the control to its right, or the window's edge
    } labels[] = {
        {m.Label2, "Date", {8, 7}, 56},           {m.Label3, "Time", {216, 7}, 275},
        {m.Label4, "Net Name", {392, 7}, 496},    {m.Label6, "Net Control", {8, 52}, 137},
        {m.Label9, "# Checkins :", {8, 92}, 128}, {m.Label7, "Type :", {321, 92}, 384},
        {m.SID, "Session ID :", {656, 92}, 768},  {m.Label1, "Known Call Signs", {1240, 80}, 1470},
    };
    // Each label must start at its place and end before its neighbour. For example, the "#
    // Checkins :" label starts at x 8 and must end by 128, so its text may take at most 120 pixels
    // at the bold 19-pixel size.
    for (const auto& l : labels) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(plat::fromQ(l.label->text()), l.text);
        EXPECT_EQ(l.label->pos(), l.at);
        EXPECT_TRUE(l.label->font().bold());
        EXPECT_EQ(l.label->font().pixelSize(), 19);
        EXPECT_LE(l.at.x() + QFontMetrics(l.label->font()).horizontalAdvance(l.label->text()), l.nextLeft);
    }
}

// Checks the fixed window size, each control's rectangle, the grids' columns and the captions of
// every menu.
TEST_F(MainWindow, LayoutMenusAndGrids) {
    Start();
    Tmainfrm& m = *mainfrm;
    // 1470 x 865 below the menu bar, and every control of the page inside it.
    EXPECT_EQ(m.width(), 1470);
    // The menu bar's height is taken off, so 865 is the height of the area below it.
    EXPECT_EQ(m.height() - m.mainmnu->height(), 865);
    // Equal minimum and maximum sizes make the window one the user cannot resize.
    EXPECT_EQ(m.minimumSize(), m.maximumSize());
    EXPECT_GE(m.chktab->height(), m.prnbox->geometry().bottom());
    EXPECT_GE(m.chktab->height(), m.backbtn->geometry().bottom());  // the pages share one size
    EXPECT_EQ(m.font().pixelSize(), 19);
    ASSERT_EQ(m.pages->count(), 2);
    EXPECT_EQ(m.pages->widget(0), m.chktab);
    EXPECT_EQ(m.pages->tabText(0), "Check Ins");
    EXPECT_EQ(m.pages->tabText(1), "People");

    const struct {
        QWidget* widget;
        QRect geometry;
    } placed[] = {
        {m.datetxt, {56, 5, 112, 39}},      {m.timetxt, {275, 7, 80, 39}},     {m.netnametxt, {496, 7, 704, 33}},
        {m.findbtn, {1200, 7, 56, 33}},     {m.controltxt, {137, 50, 456, 39}}, {m.newbtn, {608, 50, 192, 33}},
        {m.savebtn, {832, 50, 184, 33}},    {m.endbtn, {1048, 50, 187, 33}},   {m.srcbox, {1176, 112, 277, 39}},
        {m.GroupBox1, {0, 120, 1169, 654}}, {m.Label5, {1184, 552, 267, 217}}, {m.prnbox, {56, 776, 429, 39}},
        {m.printbtn, {677, 776, 195, 33}},  {m.fccbtn, {946, 776, 182, 33}},   {m.closebtn, {1288, 776, 123, 33}},
        {m.membergrid, {0, 0, 1458, 775}},  {m.backbtn, {664, 784, 131, 33}},
    };
    // The class name in the message tells which rectangle failed, since several controls share a
    // class.
    for (const auto& p : placed) {
        ASSERT_NE(p.widget, nullptr);
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->metaObject()->className();
    }
    // Nothing but the clock takes the clock's place.
    EXPECT_EQ(m.QClock1->geometry(), QRect(1271, 9, 153, 29));
    // Only direct children of the Check Ins page are compared with the clock's rectangle; controls
    // nested inside GroupBox1 are not tested here.
    for (QWidget* child : m.chktab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == m.QClock1) continue;
        EXPECT_FALSE(child->geometry().intersects({1271, 9, 153, 29})) << child->metaObject()->className();
    }

    EXPECT_EQ(m.srcbox->lineEdit()->placeholderText(), "Quick Search");
    EXPECT_EQ(m.findbtn->toolTip(), "Find Net Type");
    EXPECT_EQ(m.newbtn->text(), "New Session");
    EXPECT_EQ(m.sesslbl->width(), 297);

    // A visible column becomes "Title field" and a hidden one "(field)". So the check-in grid's
    // hidden date column shows as "(date)", and its Member column as "Member member".
    auto titles = [](plat::DBGrid* g) {
        std::vector<std::string> t;
        for (const auto& c : g->columns()) t.push_back(c.visible ? c.title + " " + c.field : "(" + c.field + ")");
        return t;
    };
    EXPECT_EQ(titles(m.chkgrid),
              (std::vector<std::string>{"CallSign callsign", "Name name", "Location location", "(date)",
                                        "Member member", "(session)", "ChkOnly chkonly", "Traffic traffic", "(seq)",
                                        "Type type"}));
    EXPECT_EQ(titles(m.membergrid),
              (std::vector<std::string>{"CallSign callsign", "Name Name", "Location location", "Phone phone",
                                        "Handle handle", "Current current", "(mod)", "ARRL arrl", "(id)",
                                        "Type Type"}));
    // Column 4 is the Member column, which is drawn as a tick box.
    EXPECT_TRUE(m.chkgrid->columns()[4].checkBox);
    EXPECT_FALSE(m.chkgrid->isReadOnly());

    // Separators are written as "-", so their positions are compared along with the captions.
    auto captions = [](QMenu* menu) {
        std::vector<std::string> c;
        for (QAction* a : menu->actions()) c.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return c;
    };
    std::vector<std::string> bar;
    for (QAction* a : m.mainmnu->actions()) bar.push_back(a->text().toStdString());
    EXPECT_EQ(bar, (std::vector<std::string>{"Main", "Config", "Help"}));
    EXPECT_EQ(captions(m.mainitem), (std::vector<std::string>{"History", "-", "Printer Setup", "-", "Quit"}));
    EXPECT_EQ(captions(m.configitem), (std::vector<std::string>{"Organization", "Net Maint", "Cleanup Database",
                                                                "Export Database", "Import Database"}));
    EXPECT_EQ(captions(m.impmnu), (std::vector<std::string>{"Corvane DB", "FCC DB"}));
    EXPECT_EQ(captions(m.helpitem), (std::vector<std::string>{"Help", "About"}));
    EXPECT_EQ(captions(m.chkmnu),
              (std::vector<std::string>{"Quick Add", "Delete Selected Entry", "-", "New Session", "Show Script",
                                        "End Session", "-", "-", "FCC Lookup", "History", "Net Maint.", "-",
                                        "Quit"}));
    EXPECT_EQ(captions(m.peepsmnu), (std::vector<std::string>{"Add People", "Edit entry", "Delete Entries", "-",
                                                              "FCC Search", "-", "Print Member List"}));
    // With a custom policy, a right-click on the grid emits a request that the window answers
    // itself, instead of showing Qt's default menu.
    EXPECT_EQ(m.chkgrid->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(sink.errors.empty());
}

// A start stores nothing of a configuration that is there, so a folder that refuses net.cfg neither
// stops it nor is mentioned. A first start has to store one: it says so once, naming the file.
TEST_F(MainWindow, ConfigurationThatCannotBeStoredStillGivesAPreparedWindow) {
    // With the seed rows, net.cfg already exists, so this start only reads it.
    Seed(LogRows);
    // A snapshot of the file, used below to prove that the start wrote nothing.
    const std::string record = ReadFile(folders.data() + "net.cfg");
    // A directory occupying that path makes any attempt to write the configuration fail.
    fs::create_directory(folders.data() + "net.cfg.tmp");  // where net.cfg is written first
    // Cleared first, so that true afterwards can only come from the newest session being a GMRS
    // one.
    gmrsmode = false;
    Start();
    // gtest evaluates the streamed message only when the check fails, so front() is called only
    // when there is an error to show.
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_TRUE(gmrsmode);
    // Only the GMRS member is listed, because the shown session is a GMRS one.
    EXPECT_EQ(QuickEntries(), std::vector<std::string>{"WQBB222=Bob Bell"});
    EXPECT_EQ(mainfrm->chknum->text(), "2");
    EXPECT_TRUE(QuickSearchFocused());
    EXPECT_TRUE(ReadFile(folders.data() + "net.cfg") == record);
    // Ends the first run, so the second Start below begins a fresh program within the same test.
    TearDown();

    // Without net.cfg, the next start is a first start and must store a configuration, which the
    // blocked path refuses.
    fs::remove(folders.data() + "net.cfg");
    // The two answers are registered in the order the dialogs appear: the configuration dialog
    // first, then the warning about the failed store.
    WhenModal([](QWidget* w) {
        ASSERT_EQ(w, cfgfrm);  // the first-start dialog asks all the same
        cfgfrm->closebtnClick();
    });
    WhenModal([](QWidget*) { warnfrm->okbtnClick(); });
    Start();
    EXPECT_TRUE(ModalActionsDone());
    ASSERT_EQ(sink.errors.size(), 1u);
    // The error carries the system's text for EEXIST and the full path of net.cfg, so the user
    // learns both why the store failed and where.
    EXPECT_NE(sink.errors[0].find(std::generic_category().message(EEXIST)), std::string::npos) << sink.errors[0];
    EXPECT_NE(sink.errors[0].find(folders.data() + "net.cfg"), std::string::npos) << sink.errors[0];
    // The failed store leaves no partial net.cfg behind.
    EXPECT_FALSE(fs::exists(folders.data() + "net.cfg"));
}

TEST_F(MainWindow, PreparationShowsTheNewestSessionWithItsServiceMembersAndTheFirstPrinter) {
    Seed(LogRows);
    // Cleared first, so that true afterwards comes from S-NEW's GMRS service type.
    gmrsmode = false;
    Start();
    Tmainfrm& m = *mainfrm;
    EXPECT_EQ(m.pages->currentWidget(), m.chktab);
    EXPECT_TRUE(m.newbtn->isEnabled());
    EXPECT_FALSE(m.endbtn->isEnabled());
    EXPECT_FALSE(m.savebtn->isEnabled());
    EXPECT_FALSE(m.sessactive);
    // S-NEW has the later mod time of the two sessions, so it is the one shown.
    EXPECT_EQ(m.sesslbl->text(), "S-NEW");
    // The shown session's own stored net name, "Tuesday Net", is displayed, not the nets row's
    // upper-case name.
    EXPECT_EQ(m.netnametxt->text(), "Tuesday Net");
    EXPECT_EQ(m.DBText1->text(), "GMRS");
    EXPECT_TRUE(gmrsmode);
    EXPECT_EQ(QuickEntries(), std::vector<std::string>{"WQBB222=Bob Bell"});
    EXPECT_EQ(m.srcbox->text(), "");
    EXPECT_EQ(m.chknum->text(), "2");
    // The current check-in is one of the shown session's two check-ins, not S-OLD's.
    EXPECT_EQ(dm->checkinscallsign->asString(), "WQBB222");
    EXPECT_TRUE(QuickSearchFocused());
    // The shown session's net, found whatever its letter case.
    EXPECT_EQ(dm->netsname->asString(), "TUESDAY NET");
    // The configuration names Beta; the first printer is current all the same.
    EXPECT_EQ(m.prnbox->count(), 2);
    EXPECT_EQ(m.prnbox->currentText(), "Alpha");
    // The printer object agrees with the box: index 0 is "Alpha".
    EXPECT_EQ(plat::Printer().PrinterIndex(), 0);
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(MainWindow, EmptyLogStartsInHamModeAndNoPrinterIsNoError) {
    Seed("INSERT INTO members (callsign, Name, Type) VALUES ('W1AAA', 'Ann Able', 'HAM'), "
         "('WQBB222', 'Bob Bell', 'GMRS'), ('K2CCC', 'Cy Cole', 'HAM');");
    gmrsmode = true;
    // Started with an empty list, after which the printer box holds no entries.
    Start({});
    EXPECT_FALSE(gmrsmode);
    // With no session to follow, the HAM members are listed, ordered by call sign, so K2CCC comes
    // before W1AAA.
    EXPECT_EQ(QuickEntries(), (std::vector<std::string>{"K2CCC=Cy Cole", "W1AAA=Ann Able"}));
    EXPECT_EQ(mainfrm->chknum->text(), "0");
    EXPECT_EQ(mainfrm->prnbox->count(), 0);
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(MainWindow, NewSessionStoresTheChosenNetAndTheMomentOfStarting) {
    const struct {
        plat::DateTime at;
        const char* date;
        const char* stime;
    } cases[] = {
        {{2026, 10, 5, 9, 5, 0, 0}, "10/05/2026", "9:05"},
        {{2027, 2, 3, 14, 30, 0, 0}, "02/03/2027", "14:30"},
        {{2027, 3, 1, 0, 7, 0, 0}, "03/01/2027", "0:07"},
    };
    Seed(LogRows);
    Start();
    Tmainfrm& m = *mainfrm;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // The fixed clock sets the session's date, start time and mod time.
        plat::SetClock(c.at);
        // Both names are typed in lower case; the stored control name is proper-cased and the
        // stored net name is "Tuesday Net".
        NewSession("TUESDAY NET", "ann able");
        EXPECT_EQ(dm->sess.state(), plat::DsState::Browse);
        EXPECT_EQ(dm->sesssession->asString(), cursession);  // the new session is the one shown
        EXPECT_EQ(m.sesslbl->text().toStdString(), cursession);
        EXPECT_EQ(StoredSession(cursession, "date"), c.date);
        // The start hour is not zero-padded but the minutes are. For example, 9:05 is stored as
        // "9:05" and 0:07 as "0:07", while the date is padded, as in "02/03/2027".
        EXPECT_EQ(StoredSession(cursession, "stime"), c.stime);
        EXPECT_EQ(StoredSession(cursession, "control"), "Ann Able");
        EXPECT_EQ(StoredSession(cursession, "netname"), "Tuesday Net");
        EXPECT_EQ(StoredSession(cursession, "servtyp"), "GMRS");
        EXPECT_EQ(StoredSession(cursession, "etime"), "");
        // Only the minute is compared: 5, 30 and 7 for the three cases.
        EXPECT_EQ(plat::DateTime::fromDbText(StoredSession(cursession, "mod"))->minute, c.at.minute);
        EXPECT_EQ(m.chknum->text(), "0");
        EXPECT_EQ(dm->checkins.recordCount(), 0);
        EXPECT_FALSE(m.newbtn->isEnabled());
        EXPECT_TRUE(m.endbtn->isEnabled());
        EXPECT_FALSE(m.savebtn->isEnabled());
        EXPECT_TRUE(m.sessactive);
        // Service mode follows the chosen net's GMRS service type.
        EXPECT_TRUE(gmrsmode);
        EXPECT_TRUE(QuickSearchFocused());
    }
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(MainWindow, NetWithoutServiceTypeAsksForItAndTheQuickListFollowsIt) {
    Seed(LogRows);
    Start();
    ASSERT_EQ(QuickEntries(), std::vector<std::string>{"WQBB222=Bob Bell"});
    const std::vector<std::string> gmrs{"WQBB222=Bob Bell"}, ham{"K2CCC=Cy Cole", "W1AAA=Ann Able"};
    // Choice 1 is tried first, so that the switch away from the GMRS start shows. Choice 0 then
    // switches back: index 0 stands for GMRS and 1 for HAM.
    for (int choice : {1, 0}) {
        SCOPED_TRACE(choice);
        QWidget* chooser = nullptr;
        // Swap Net has an empty service type, which makes New Session ask for one.
        AnswerNetSelector("Swap Net", "bob bell");
        // Recording the dialog that appeared proves that the service question, and not some other
        // modal, was answered.
        WhenModal([&chooser, choice](QWidget* w) {
            chooser = w;
            choosefrm->grp->setItemIndex(choice);
            choosefrm->BCButton1Click();
        });
        mainfrm->newbtnClick();
        EXPECT_EQ(chooser, choosefrm);
        EXPECT_EQ(StoredSession(cursession, "servtyp"), choice == 0 ? "GMRS" : "HAM");
        EXPECT_EQ(gmrsmode, choice == 0);
        EXPECT_EQ(QuickEntries(), choice == 0 ? gmrs : ham);
    }
}

TEST_F(MainWindow, SelectorClosedWithoutChoiceStartsNothing) {
    Seed(LogRows);
    Start();
    // Cleared, so that an unchanged empty value shows no session id was set.
    cursession = "";
    // An empty name answers the selector without choosing a net.
    NewSession("");
    // Still the two seeded sessions; nothing was inserted.
    EXPECT_EQ(dm->sess.recordCount(), 2);
    EXPECT_EQ(dm->sesssession->asString(), "S-NEW");
    EXPECT_EQ(cursession, "");
    EXPECT_TRUE(mainfrm->newbtn->isEnabled());
    EXPECT_FALSE(mainfrm->sessactive);
}

TEST_F(MainWindow, EndSessionWritesTheEndTimeIntoTheStartedSession) {
    Seed(LogRows);
    Start();
    Tmainfrm& m = *mainfrm;
    NewSession("TUESDAY NET");
    const std::string id = cursession;
    // Moves to S-OLD, the older of the seeded sessions.
    dm->sess.last();  // an older session shown: the started one still gets the end time
    plat::SetClock(plat::DateTime{2026, 10, 5, 9, 5, 0, 0});
    m.endbtnClick();
    // The end time's minutes are not padded: 9:05 gives "9:5". The seeded "20:0" has the same
    // form.
    EXPECT_EQ(StoredSession(id, "etime"), "9:5");
    EXPECT_EQ(StoredSession("S-OLD", "etime"), "20:0");
    // Ending the session shows the started session again, in place of the older one.
    EXPECT_EQ(dm->sesssession->asString(), id);
    EXPECT_TRUE(m.newbtn->isEnabled());
    EXPECT_FALSE(m.endbtn->isEnabled());
    EXPECT_FALSE(m.sessactive);
    EXPECT_TRUE(m.savebtn->isEnabled());  // End Session's own edit enabled it

    // Save with nothing pending stores nothing and stays enabled.
    m.savebtnClick();
    EXPECT_TRUE(m.savebtn->isEnabled());
    EXPECT_TRUE(QuickSearchFocused());

    // From the pop-up menu while no session runs: the started session gets the time again.
    plat::SetClock(plat::DateTime{2026, 10, 5, 14, 30, 0, 0});
    // Even with no session running, the menu item writes the new time into the started session.
    m.endsesmnu->trigger();
    EXPECT_EQ(StoredSession(id, "etime"), "14:30");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(MainWindow, ClosingEndsARunningSessionOnly) {
    Seed(LogRows);
    Start();
    // No session was started, so closing leaves the newest session's end time empty.
    mainfrm->close();
    EXPECT_EQ(StoredSession("S-NEW", "etime"), "");

    // The window is shown again and events are processed, so the second round starts from a
    // visible window.
    mainfrm->Show();
    QApplication::processEvents();
    NewSession("TUESDAY NET");
    const std::string id = cursession;
    plat::SetClock(plat::DateTime{2026, 10, 5, 21, 45, 0, 0});
    mainfrm->close();
    EXPECT_FALSE(mainfrm->showing());
    EXPECT_EQ(StoredSession(id, "etime"), "21:45");
    EXPECT_EQ(StoredSession("S-NEW", "etime"), "");
}

TEST_F(MainWindow, TypedSessionFieldsEnableSaveAndAreStoredInProperCase) {
    Seed(LogRows);
    Start();
    Tmainfrm& m = *mainfrm;
    // Typing into the bound field puts the session row in Edit, which is what enables Save.
    m.controltxt->clear();
    QTest::keyClicks(m.controltxt, "jane doe");
    EXPECT_EQ(dm->sess.state(), plat::DsState::Edit);
    EXPECT_TRUE(m.savebtn->isEnabled());
    m.netnametxt->selectAll();
    QTest::keyClicks(m.netnametxt, "swap net");
    EXPECT_EQ(dm->netsname->asString(), "Swap Net");  // follows the typed net name
    m.savebtnClick();
    EXPECT_FALSE(m.savebtn->isEnabled());
    EXPECT_EQ(dm->sess.state(), plat::DsState::Browse);
    // Typed "jane doe" is stored as "Jane Doe".
    EXPECT_EQ(StoredSession("S-NEW", "control"), "Jane Doe");
    EXPECT_EQ(StoredSession("S-NEW", "netname"), "Swap Net");
    EXPECT_EQ(m.controltxt->text(), "Jane Doe");
    EXPECT_EQ(StoredSession("S-NEW", "mod"), "2026-09-08 19:00:00.000");  // an edit keeps mod

    // A name of no net leaves the nets where they were.
    m.netnametxt->selectAll();
    // An unknown net name leaves the nets dataset on "Swap Net".
    QTest::keyClicks(m.netnametxt, "no such");
    EXPECT_EQ(dm->netsname->asString(), "Swap Net");
    m.savebtnClick();

    // A row being inserted gets the time of saving.
    dm->sess.insert();
    dm->sesssession->setAsString("S-INS");
    dm->sesscontrol->setAsString("kim lo");
    // Enabled by hand, because an insert leaves Save disabled, as the next test shows.
    m.savebtn->setEnabled(true);
    plat::SetClock(plat::DateTime{2026, 10, 5, 22, 10, 0, 0});
    m.savebtnClick();
    EXPECT_FALSE(m.savebtn->isEnabled());
    EXPECT_EQ(StoredSession("S-INS", "control"), "Kim Lo");
    // The mod time of an inserted row is taken from the fixed clock, 22:10.
    EXPECT_EQ(StoredSession("S-INS", "mod"), "2026-10-05 22:10:00.000");
    EXPECT_EQ(dm->sesssession->asString(), "S-INS");  // now the newest
}

TEST_F(MainWindow, SessionButtonsFollowInsertEditAndBrowse) {
    Seed(LogRows);
    Start();
    Tmainfrm& m = *mainfrm;
    for (bool running : {false, true}) {
        SCOPED_TRACE(running);
        // Set directly, so End Session's state can be checked both with and without a running
        // session.
        m.sessactive = running;
        dm->sess.insert();
        EXPECT_FALSE(m.newbtn->isEnabled());
        EXPECT_TRUE(m.endbtn->isEnabled());
        EXPECT_FALSE(m.savebtn->isEnabled());
        dm->sess.cancel();
        EXPECT_TRUE(m.newbtn->isEnabled());
        // After a cancel, End Session is enabled only while a session runs.
        EXPECT_EQ(m.endbtn->isEnabled(), running);
        dm->sess.edit();
        EXPECT_TRUE(m.savebtn->isEnabled());
        EXPECT_EQ(m.endbtn->isEnabled(), running);
        dm->sess.cancel();
        // Reset, so the second round starts with Save disabled, like the first.
        m.savebtn->setEnabled(false);
    }
    // Hidden, the window's buttons are left alone.
    m.hide();
    // While the window is hidden, an insert no longer disables New Session.
    dm->sess.insert();
    EXPECT_TRUE(m.newbtn->isEnabled());
    dm->sess.cancel();
}

TEST_F(MainWindow, CounterFollowsTheShownSession) {
    Seed(LogRows);
    Start();
    Tmainfrm& m = *mainfrm;
    ASSERT_EQ(m.chknum->text(), "2");
    // The next session is S-OLD, which has one check-in.
    dm->sess.next();
    EXPECT_EQ(m.chknum->text(), "1");
    dm->sess.first();
    EXPECT_EQ(m.chknum->text(), "2");
    // The new check-in goes into S-NEW; its lower-case call sign is stored upper-cased, and the
    // counter rises to 3.
    dm->checkins.append();
    dm->checkinscallsign->setAsString("w1aaa");
    dm->checkinsseq->setAsDateTime(plat::Now());
    dm->checkins.post();
    EXPECT_EQ(m.chknum->text(), "3");
    EXPECT_EQ(dm->checkinscallsign->asString(), "W1AAA");
    dm->checkins.remove();
    EXPECT_EQ(m.chknum->text(), "2");
}

TEST_F(MainWindow, QuickListIsRebuiltFromTheServicesMembersWhenOneIsStoredOrDeleted) {
    Seed(LogRows);
    Start();
    Tmainfrm& m = *mainfrm;
    ASSERT_EQ(QuickEntries(), std::vector<std::string>{"WQBB222=Bob Bell"});  // GMRS session

    // A refused member changes nothing.
    dm->members.append();
    dm->memberscallsign->setAsString("");
    dm->membersName->setAsString("Nobody");
    dm->members.post();
    EXPECT_EQ(QuickEntries(), std::vector<std::string>{"WQBB222=Bob Bell"});

    // A member of the other service is stored, yet neither listed nor shown in the box.
    dm->members.append();
    // Stored as "AB1CD", but it is a HAM member, so it is left out of the GMRS list.
    dm->memberscallsign->setAsString("ab1cd");
    dm->membersName->setAsString("DEE DAY");
    dm->membersType->setAsString("HAM");
    dm->members.post();
    EXPECT_EQ(QuickEntries(), std::vector<std::string>{"WQBB222=Bob Bell"});
    // The box keeps its current entry when the list does not change.
    EXPECT_EQ(m.srcbox->itemIndex(), 0);
    EXPECT_EQ(m.srcbox->text(), "WQBB222=Bob Bell");
    EXPECT_EQ(dm->memberscallsign->asString(), "AB1CD");

    dm->members.append();
    dm->memberscallsign->setAsString("wqaa111");
    // "AL ABBOT" is listed proper-cased as "Al Abbot", and its call sign sorts it ahead of
    // WQBB222.
    dm->membersName->setAsString("AL ABBOT");
    dm->membersType->setAsString("GMRS");
    dm->members.post();
    const std::vector<std::string> gmrs{"WQAA111=Al Abbot", "WQBB222=Bob Bell"};
    EXPECT_EQ(QuickEntries(), gmrs);
    // The box moves to the newly stored member's entry.
    EXPECT_EQ(m.srcbox->text(), "WQAA111=Al Abbot");

    // W1AAA is a HAM member, so deleting it leaves the GMRS list as it was.
    ASSERT_TRUE(dm->members.locate({"callsign"}, {"W1AAA"}));
    dm->members.remove();
    EXPECT_EQ(QuickEntries(), gmrs);
    while (!dm->members.isEmpty()) dm->members.remove();
    // With no members left, the list is empty and the box has no entry selected.
    EXPECT_TRUE(QuickEntries().empty());
    EXPECT_EQ(m.srcbox->itemIndex(), -1);
    EXPECT_EQ(m.srcbox->text(), "");
}

TEST_F(MainWindow, QuickSearchBoxTakesTheFocusOnlyOnTheCheckInsPage) {
    Seed(LogRows);
    Start();
    Tmainfrm& m = *mainfrm;
    // Clicking the box focuses it and selects its text.
    m.srcbox->setText("W1");
    m.controltxt->setFocus();
    m.srcboxClick();
    EXPECT_TRUE(QuickSearchFocused());
    EXPECT_TRUE(QuickSearchTextSelected());

    m.pages->setCurrentWidget(m.peeptab);
    m.membergrid->setFocus();
    m.srcbox->lineEdit()->deselect();
    // On the People page the focus stays on the grid, yet the box's text is still selected.
    m.ReturnToQuickSearch();
    EXPECT_EQ(m.focusWidget(), m.membergrid);
    EXPECT_TRUE(QuickSearchTextSelected());

    // Activation: the net of the shown session again, and the box on the Check Ins page.
    m.pages->setCurrentWidget(m.chktab);
    // Moves the nets dataset off the shown session's net; activation below locates it again.
    dm->nets.last();
    m.controltxt->setFocus();
    m.FormActivate();
    EXPECT_TRUE(QuickSearchFocused());
    EXPECT_EQ(dm->netsname->asString(), "TUESDAY NET");
}

TEST_F(MainWindow, ClosedLogTablesAreReportedOnceAndActivationStaysQuiet) {
    // A file of filler bytes in place of the log database, which the tables then fail to open.
    WriteFile(folders.data() + "net.db", std::string(4096, 'x'));
    Start();
    EXPECT_FALSE(dm->sess.active());
    // The count after start, used to show that activation and a net name change add no further
    // errors.
    const auto reported = sink.errors.size();
    EXPECT_GE(reported, 1u);
    mainfrm->FormActivate();
    mainfrm->netnametxtChange();
    EXPECT_EQ(sink.errors.size(), reported);
}
