#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "base/globals.h"
#include "core/data.h"
#include "core/edsession.h"
#include "core/hist.h"
#include "core/main.h"
#include "core/warning.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "print/pzprnt.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

const char* const DeleteQuestion =
    "You are about to delete this item and any items linked to it, inculing any history records. Be certain "
    "that this is what you intend to do as it is NOT reversible. Continue?";

// Three sessions, newest first: S3 (no check-ins), S2 (five), S1 (two). Among the check-ins are
// rows that share only the id or only the date of S2: they belong to no session shown here and
// must survive anything done to S2.
class History : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        CreateWindows();
        dm->ndb.execute(
            "INSERT INTO sessions VALUES "
            "('S1', '01/05/2025', '19:00', '20:00', 'Ann Lee', 'Monday Net', '2025-01-05 19:00:00.000', 'HAM'),"
            "('S2', '02/09/2025', '19:00', '20:10', 'Bob Ray', 'Sunday Net', '2025-02-09 19:00:00.000', 'GMRS'),"
            "('S3', '03/02/2025', '9:05', '', 'Cy Doe', 'Coffee Net', '2025-03-02 09:05:00.000', '');");
        for (int i = 1; i <= 5; ++i) AddCheckin("K" + std::to_string(i) + "S2", "S2", "02/09/2025");
        AddCheckin("W1A", "S1", "01/05/2025");
        AddCheckin("W1B", "S1", "01/05/2025");
        AddCheckin("N0ID", "S2", "02/10/2025");
        AddCheckin("N0DATE", "S9", "02/09/2025");
        dm->sess.refresh();
        dm->sess.first();
    }

    static void AddCheckin(const std::string& call, const std::string& session, const std::string& date) {
        dm->ndb.execute("INSERT INTO checkin (callsign, name, location, date, member, session, seq) VALUES ('" +
                        call + "', 'N " + call + "', 'Town', '" + date + "', 1, '" + session + "', '" + date +
                        " 19:00:00.000');");
    }

    std::vector<Row> Sessions() {
        return StoredRows("SELECT session, date, stime, etime, control, netname, ifnull(servtyp, '') "
                          "FROM sessions ORDER BY mod DESC");
    }
    std::vector<Row> Checkins() {
        return StoredRows("SELECT callsign, session, date FROM checkin ORDER BY callsign");
    }

    static void Current(const std::string& session) { ASSERT_TRUE(dm->sess.locate({"session"}, {session})); }

    static std::vector<std::string> ShownCheckins() {
        std::vector<std::string> calls;
        for (int i = 0; i < dm->checkins.recordCount(); ++i) calls.push_back(dm->checkins.textAt(i, *dm->checkinscallsign));
        return calls;
    }

    static void Activate(QWidget* w) {
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
};

std::vector<std::string> Columns(plat::DBGrid* g) {
    std::vector<std::string> out;
    for (const auto& c : g->columns())
        out.push_back(c.title + "=" + c.field + ":" + std::to_string(c.width) + (c.checkBox ? "x" : ""));
    return out;
}

}  // namespace

TEST_F(History, LayoutOfBothWindows) {
    EXPECT_EQ(histfrm->maximumSize(), QSize(1210, 806));
    EXPECT_EQ(edsesfrm->maximumSize(), QSize(967, 215));
    EXPECT_EQ(histfrm->GroupBox1->title(), "Net Sessions");
    EXPECT_EQ(histfrm->GroupBox2->title(), "Checkins");
    EXPECT_EQ(Columns(histfrm->DBGrid1),
              (std::vector<std::string>{"Date=date:110", "Net name=netname:500", "Net control=control:300",
                                        "Type=servtyp:75", "Start=stime:100", "End=etime:100"}));
    EXPECT_EQ(Columns(histfrm->DBGrid2),
              (std::vector<std::string>{"Callsign=callsign:150", "Name=name:300", "Location=location:300",
                                        "Chk Only=chkonly:100x", "Traffic=traffic:100x", "Member=member:100"}));
    for (plat::DBGrid* g : {histfrm->DBGrid1, histfrm->DBGrid2}) {
        EXPECT_TRUE(g->isReadOnly());
        EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    QStringList menu;
    for (QAction* a : histfrm->sesmnu->actions()) menu << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(menu, (QStringList{"Edit Session", "Delete Session", "-", "Print"}));

    const std::pair<plat::DBEdit*, int> sizes[] = {
        {edsesfrm->datetxt, 10}, {edsesfrm->sestxt, 100}, {edsesfrm->stxt, 8}, {edsesfrm->etxt, 8}, {edsesfrm->contxt, 50}};
    for (const auto& [edit, size] : sizes) EXPECT_EQ(plat::TextLimit(edit), size);
    EXPECT_EQ(edsesfrm->srvbox->title(), "Service type");
    EXPECT_EQ(edsesfrm->srvbox->item(0)->text(), "GMRS");
    EXPECT_EQ(edsesfrm->srvbox->item(1)->text(), "HAM");
}

// Whichever session was current, the history opens on the newest; choosing a line moves the one
// session row the whole program shares, and closing leaves it there.
TEST_F(History, OpensOnTheNewestSessionAndMovesTheSharedRow) {
    Current("S1");
    histfrm->Show();
    EXPECT_EQ(dm->sesssession->asString(), "S3");
    EXPECT_TRUE(ShownCheckins().empty());

    histfrm->DBGrid1->reload();
    const QRect line = histfrm->DBGrid1->visualRect(histfrm->DBGrid1->model()->index(1, 0));
    QTest::mouseClick(histfrm->DBGrid1->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_EQ(dm->sesssession->asString(), "S2");
    EXPECT_EQ(ShownCheckins(), (std::vector<std::string>{"K1S2", "K2S2", "K3S2", "K4S2", "K5S2"}));

    histfrm->closebtn->click();
    EXPECT_FALSE(histfrm->isVisible());
    EXPECT_EQ(dm->sesssession->asString(), "S2");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(History, DeleteSessionRemovesItAndOnlyItsCheckinsWhenConfirmed) {
    const auto sessionsBefore = Sessions();
    const auto checkinsBefore = Checkins();
    histfrm->Show();
    Current("S2");

    WhenModal([](QWidget* w) {
        ASSERT_EQ(w, warnfrm);
        warnfrm->cancelbtn->click();
    });
    histfrm->delmnu->trigger();
    EXPECT_EQ(plat::fromQ(warnfrm->msglbl->text()), DeleteQuestion);
    EXPECT_EQ(Sessions(), sessionsBefore);
    EXPECT_EQ(Checkins(), checkinsBefore);

    WhenModal([](QWidget*) { warnfrm->okbtn->click(); });
    histfrm->delmnu->trigger();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(StoredRows("SELECT session FROM sessions ORDER BY mod DESC"), (std::vector<Row>{{"S3"}, {"S1"}}));
    EXPECT_EQ(Checkins(), (std::vector<Row>{{"N0DATE", "S9", "02/09/2025"},
                                            {"N0ID", "S2", "02/10/2025"},
                                            {"W1A", "S1", "01/05/2025"},
                                            {"W1B", "S1", "01/05/2025"}}));
    // The neighbour in the list takes its place, with its check-ins, on the main window too.
    EXPECT_EQ(dm->sesssession->asString(), "S1");
    ASSERT_NE(mainfrm->sesslbl, nullptr);
    EXPECT_EQ(mainfrm->sesslbl->text(), "S1");
    EXPECT_EQ(ShownCheckins(), (std::vector<std::string>{"W1A", "W1B"}));
    EXPECT_TRUE(sink.errors.empty());
}

// A date retyped but not saved does not decide which check-ins go: those of the stored session do,
// even when the check-in list was re-read meanwhile (as storing a check-in does).
TEST_F(History, DeleteTakesTheSessionAsStoredNotItsUnsavedChanges) {
    Current("S2");
    dm->sess.edit();
    dm->sessdate->setAsString("02/10/2025");
    dm->checkins.refresh();
    WhenModal([](QWidget*) { warnfrm->okbtn->click(); });
    histfrm->delmnuClick();
    EXPECT_EQ(StoredRows("SELECT callsign FROM checkin ORDER BY callsign"),
              (std::vector<Row>{{"N0DATE"}, {"N0ID"}, {"W1A"}, {"W1B"}}));
    EXPECT_EQ(StoredRows("SELECT session FROM sessions ORDER BY mod DESC"), (std::vector<Row>{{"S3"}, {"S1"}}));
}

TEST_F(History, DeleteWithNoSessionShowsNoDialog) {
    dm->ndb.execute("DELETE FROM checkin; DELETE FROM sessions;");
    dm->sess.refresh();
    warnfrm->msglbl->setText("before");
    // Should the dialog open after all, answer it so that the test fails instead of hanging; the
    // timer goes with the dialog at the end of the test, so it can never answer a later test's one.
    QTimer::singleShot(2000, warnfrm, [] {
        if (warnfrm->isVisible()) warnfrm->cancelbtn->click();
    });
    histfrm->delmnuClick();
    EXPECT_EQ(warnfrm->msglbl->text(), "before");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(History, EditorShowsTheStoredServiceEachTimeItBecomesActive) {
    const std::pair<std::string, int> cases[] = {{"GMRS", 0}, {"HAM", 1}, {"", 1}, {"gmrs", 1}};
    histfrm->Show();
    for (const auto& [servtyp, item] : cases) {
        SCOPED_TRACE(servtyp);
        dm->ndb.execute("UPDATE sessions SET servtyp = '" + servtyp + "' WHERE session = 'S1';");
        dm->sess.refresh();
        Current("S1");
        histfrm->edmnu->trigger();
        Activate(edsesfrm);
        EXPECT_TRUE(edsesfrm->isVisible());
        EXPECT_EQ(edsesfrm->srvbox->itemIndex(), item);
        // An unsaved choice gives way to the stored value when the editor is activated again.
        edsesfrm->srvbox->setItemIndex(1 - item);
        Activate(histfrm);
        Activate(edsesfrm);
        EXPECT_EQ(edsesfrm->srvbox->itemIndex(), item);
        edsesfrm->closebtn->click();
    }
}

TEST_F(History, EditorSavesTypedChangesWithTheChosenServiceAndCloses) {
    histfrm->Show();
    Current("S1");
    edsesfrm->Show();
    Activate(edsesfrm);
    edsesfrm->contxt->selectAll();
    QTest::keyClicks(edsesfrm->contxt, "jane doe");
    edsesfrm->etxt->selectAll();
    QTest::keyClicks(edsesfrm->etxt, "20:45");
    EXPECT_EQ(edsesfrm->row.state(), plat::DsState::Edit);
    EXPECT_EQ(dm->sess.state(), plat::DsState::Browse);  // the editor's change is its own
    edsesfrm->srvbox->setItemIndex(0);
    edsesfrm->savebtn->click();

    EXPECT_FALSE(edsesfrm->isVisible());
    EXPECT_EQ(edsesfrm->row.state(), plat::DsState::Browse);
    EXPECT_EQ(StoredRows("SELECT control, etime, servtyp FROM sessions WHERE session = 'S1'"),
              (std::vector<Row>{{"Jane Doe", "20:45", "GMRS"}}));
    EXPECT_EQ(dm->sesssession->asString(), "S3");  // back on the newest session, not the edited one
    EXPECT_TRUE(sink.errors.empty());
}

// Nothing typed: the editor puts the row into edit itself, so a new service type alone is stored.
TEST_F(History, EditorSavesAServiceChangeWithNothingTyped) {
    Current("S3");  // service type empty: the editor shows HAM
    edsesfrm->Show();
    Activate(edsesfrm);
    EXPECT_EQ(edsesfrm->srvbox->itemIndex(), 1);
    edsesfrm->savebtn->click();
    EXPECT_EQ(StoredRows("SELECT servtyp, control FROM sessions WHERE session = 'S3'"),
              (std::vector<Row>{{"HAM", "Cy Doe"}}));
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(History, EditorClosedByButtonOrFrameDiscardsTypedChanges) {
    const auto before = Sessions();
    for (bool byFrame : {false, true}) {
        SCOPED_TRACE(byFrame ? "frame" : "Close button");
        Current("S2");
        edsesfrm->Show();
        QTest::keyClicks(edsesfrm->sestxt, " changed");
        ASSERT_EQ(edsesfrm->row.state(), plat::DsState::Edit);
        byFrame ? (void)edsesfrm->close() : edsesfrm->closebtn->click();
        EXPECT_FALSE(edsesfrm->isVisible());
        EXPECT_EQ(edsesfrm->row.state(), plat::DsState::Browse);
        EXPECT_EQ(dm->sessnetname->asString(), "Sunday Net");
        dm->sess.first();  // a later move stores nothing either
    }
    EXPECT_EQ(Sessions(), before);
}

class HistoryPrint : public History {
protected:
    void SetUp() override {
        History::SetUp();
        cfg.orgname.set("Valley Radio Club");
        plat::Printer().UsePdfFile((dir.path() / "history.pdf").string());
        plat::Printer().StartRecording();
    }

    std::vector<plat::PrintRecord> Texts() const {
        std::vector<plat::PrintRecord> out;
        for (const auto& r : plat::Printer().Records())
            if (r.kind == plat::PrintRecord::Text && !r.text.empty()) out.push_back(r);
        return out;
    }
    int Pages() const {
        int pages = 0;
        for (const auto& r : plat::Printer().Records()) pages = std::max(pages, r.page);
        return pages;
    }

    TempDir dir;
};

// At 600 dpi: margins of 0.375 inch (225 dots), Arial 12 lines of a fixed height; the rows start
// on line 4 with their columns at the margin, 1.5, 3.5 and 6.5 inches.
TEST_F(HistoryPrint, PrintsTheSelectedSessionsCheckinsUnderTheTitleBlock) {
    dm->ndb.execute("UPDATE checkin SET member = 0 WHERE callsign = 'W1B';");
    Current("S1");
    for (int job = 0; job < 2; ++job) {  // a second job lays out the same
        SCOPED_TRACE(job);
        plat::Printer().StartRecording();
        histfrm->MenuItem1->trigger();
        const auto t = Texts();
        ASSERT_EQ(t.size(), 11u);
        EXPECT_EQ(t[0].text, "Valley Radio Club");
        EXPECT_EQ(t[1].text, "01/05/2025");
        const int line = t[1].y - t[0].y;
        EXPECT_GT(line, 0);
        const int x[] = {225, 900, 2100, 3900};
        const Row expected[] = {{"W1A", "N W1A", "Town", "TRUE"}, {"W1B", "N W1B", "Town", "FALSE"}};
        for (std::size_t r = 0; r < 2; ++r)
            for (std::size_t c = 0; c < 4; ++c) {
                const auto& rec = t[2 + r * 4 + c];
                EXPECT_EQ(rec.text, expected[r][c]);
                EXPECT_EQ(rec.y, t[0].y + (3 + int(r)) * line);
                EXPECT_EQ(rec.x, x[c]);
            }
        EXPECT_EQ(t[10].text, "Page 1");
        EXPECT_EQ(Pages(), 1);
    }
    EXPECT_EQ(dm->checkinscallsign->asString(), "W1B");  // the walk ends on the last row
    EXPECT_EQ(dm->sesssession->asString(), "S1");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(HistoryPrint, NoticesInsteadOfAPrinterJob) {
    const struct {
        const char* session;
        bool stopped;
        const char* notice;
    } cases[] = {{"S3", false, "No checkins to print!"},
                 {"S2", true, "Your printer is not responding. Check it and try again."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        Current(c.session);
        plat::Printer().SetTestStopped(c.stopped);
        plat::Printer().StartRecording();
        WhenModal([](QWidget* w) {
            ASSERT_EQ(w, warnfrm);
            warnfrm->okbtn->click();
        });
        histfrm->MenuItem1Click();
        EXPECT_EQ(plat::fromQ(warnfrm->msglbl->text()), c.notice);
        EXPECT_TRUE(plat::Printer().Records().empty());
    }
    plat::Printer().SetTestStopped(false);
    EXPECT_TRUE(ModalActionsDone());
}

// A session longer than a page goes on to the next page rather than off the bottom of the first.
TEST_F(HistoryPrint, LongSessionContinuesOnFurtherPages) {
    for (int i = 0; i < 80; ++i) AddCheckin("X" + std::to_string(100 + i), "S3", "03/02/2025");
    Current("S3");
    histfrm->MenuItem1Click();
    std::vector<plat::PrintRecord> calls;
    for (const auto& r : Texts())
        if (r.text.rfind("X1", 0) == 0) calls.push_back(r);
    ASSERT_EQ(calls.size(), 80u);
    EXPECT_GE(Pages(), 2);
    const int pageHeight = 6600 - 225;
    for (const auto& r : calls) EXPECT_LT(r.y, pageHeight) << r.text;
    const auto pageTwo = std::find_if(calls.begin(), calls.end(), [](const auto& r) { return r.page == 2; });
    ASSERT_NE(pageTwo, calls.end());
    EXPECT_EQ(pageTwo->y, 225);  // continues at the top margin
}

// Edit Session asked for again while the editor is open goes to the session now chosen, unless the
// editor holds a change, which stays on its own session until Save or Close.
TEST_F(History, EditSessionAgainFollowsTheChoiceUnlessTheEditorHoldsAChange) {
    histfrm->Show();
    Current("S1");
    histfrm->edmnu->trigger();
    Current("S2");
    histfrm->edmnu->trigger();
    EXPECT_EQ(edsesfrm->sestxt->text(), "Sunday Net");
    QTest::keyClicks(edsesfrm->sestxt, " Extra");
    Current("S1");
    histfrm->edmnu->trigger();
    EXPECT_EQ(edsesfrm->sestxt->text(), "Sunday Net Extra");
    edsesfrm->savebtn->click();
    EXPECT_EQ(StoredRows("SELECT session FROM sessions WHERE netname = 'Sunday Net Extra'"), (std::vector<Row>{{"S2"}}));
    EXPECT_TRUE(sink.errors.empty());
}
