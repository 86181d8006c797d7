// The main window's commands on the running program: the windows they open, quitting, the printer
// choice, the license look-ups, the cleanup and the People page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "base/globals.h"
#include "core/about.h"
#include "core/addpeeps.h"
#include "core/config.h"
#include "core/data.h"
#include "core/editpeeps.h"
#include "core/exportdb.h"
#include "core/hist.h"
#include "core/import.h"
#include "core/main.h"
#include "core/maint.h"
#include "core/quickadd.h"
#include "core/script.h"
#include "core/warning.h"
#include "fcc/fcc.h"
#include "fcc/fccdb.h"
#include "platform/dbgrid.h"
#include "platform/form.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"
#include "support/modal.h"
#include "support/program.h"
#include "support/typing.h"

using namespace testsupport;

namespace {

// Seed rows for the log database. The Tuesday Net session S1 is the one on show when the tests
// start, and it has no check-ins. Of the three members, only WQBB222 is both current ('T') and of
// type GMRS.
const char* const LogRows = R"sql(
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES ('Tuesday Net', 'Tuesdays', 'Weekly', 'Bob Bell', 'GMRS');
INSERT INTO members (callsign, Name, location, current, Type) VALUES
  ('K2CCC', 'Cy Cole', 'Eagle', 'F', 'HAM'),
  ('WQBB222', 'Bob Bell', 'Nampa', 'T', 'GMRS'),
  ('WQDD444', 'Dee Dunn', 'Kuna', 'T', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S1', '10/05/2026', '9:00', '', 'Bob Bell', 'Tuesday Net', '2026-10-05 09:00:00.000', 'GMRS');
)sql";

// The single license row that the look-up tests expect to find. It is stored in capitals, 'BELL,
// BOB', and the window shows it as "Bell, Bob".
const char* const Licensees =
    "INSERT INTO GEN (callsign, name, city) VALUES ('WQBB222', 'BELL, BOB', 'NAMPA');";

// A fixture for a fully started program. Each test gets the seeded log and license rows, and the
// main window is already showing.
class Commands : public RunningProgram {
protected:
    void SetUp() override {
        // The seeding has to come after the base SetUp and before Start, so the program opens
        // databases that already hold these rows.
        RunningProgram::SetUp();
        Seed(LogRows);
        SeedLicenses(Licensees);
        Start();
    }

    // Fails instead of hanging when the next event loop finds a modal window open; armed right
    // before a step that must not ask anything.
    static void FailOnModal() {
        QTimer::singleShot(0, mainfrm, [] {  // goes with the window at the end of the test
            if (QWidget* w = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "unexpected modal window: " << w->windowTitle().toStdString();
                w->close();
            }
        });
    }

    // Moving the grid's current index is how the look-up commands learn which cell to read.
    static void SelectCell(plat::DBGrid* grid, int row, int column) {
        grid->setCurrentIndex(grid->model()->index(row, column));
    }

    // Joins the stored call signs in alphabetical order, so deletions can be checked with one
    // string compare, such as "K2CCC,WQBB222".
    std::string Members() { return Stored("SELECT group_concat(callsign) FROM (SELECT callsign FROM members ORDER BY callsign)"); }
};

}  // namespace

// Each menu item must show its window without making it modal. FailOnModal is armed before each
// trigger, so a dialog that opened by mistake is reported and closed instead of blocking the run.
// processEvents lets that check fire. Each window is hidden again so the next case starts clean.
TEST_F(Commands, MenusOpenTheirWindowsBesideTheMainWindow) {
    Tmainfrm& m = *mainfrm;
    const struct {
        QAction* item;
        plat::Form* window;
    } cases[] = {{m.histmnu, histfrm},       {m.MenuItem1, histfrm},  {m.cfgmnu, cfgfrm},
                 {m.maintmnu, netfrm},       {m.MenuItem7, impdb},    {m.MenuItem8, fccfrm},
                 {m.aboutmnu, aboutfrm},     {m.showscriptmnu, scriptfrm}, {m.edpeeps, edpeepfrm}};
    for (const auto& c : cases) {
        // histfrm appears twice in the table. Naming the case by its item text tells the two
        // entries apart when one fails.
        SCOPED_TRACE(c.item->text().toStdString());
        FailOnModal();
        c.item->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(c.window->showing());
        EXPECT_FALSE(c.window->isModal());
        c.window->hide();
    }
    EXPECT_TRUE(m.showing());
    EXPECT_TRUE(sink.errors.empty());
}

// Each of these commands opens a modal window and must not return until that window has closed.
// The WhenModal callback records whether the window that opened is the one expected, then closes
// it.
TEST_F(Commands, ModalCommandsWaitForTheirWindow) {
    Tmainfrm& m = *mainfrm;
    const struct {
        const char* name;
        std::function<void()> run;
        plat::Form* window;
        bool refocuses;
    } cases[] = {{"Export Database", [&] { m.expmnu->trigger(); }, exportfrm, false},
                 {"Net Maint.", [&] { m.sessmnu->trigger(); }, netfrm, false},
                 {"Add People", [&] { m.addpeeps->trigger(); }, addpeepfrm, false},
                 {"Quick Add", [&] { m.MenuItem3->trigger(); }, quickfrm, true},
                 {"Find Net Type", [&] { m.findbtn->click(); }, histfrm, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.controltxt->setFocus();
        // The quick-search box is given text before each case, so the focus and selection checks
        // that follow have something to select.
        LeaveQuickSearchText("wq");
        bool seen = false;
        WhenModal([&](QWidget* w) {
            seen = w == c.window;
            w->close();
        });
        c.run();
        // This fails if the modal window never opened, which would mean the callback never ran.
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_TRUE(seen);
        EXPECT_FALSE(c.window->showing());
        // Only Quick Add and Find send the focus back to the quick-search box with its text
        // selected. The other windows leave the focus where it is.
        if (c.refocuses) {
            EXPECT_TRUE(QuickSearchFocused());
            EXPECT_TRUE(QuickSearchTextSelected());
        }
    }
    EXPECT_TRUE(sink.errors.empty());
}

// While a session is running, Find opens no history window. FailOnModal catches any dialog it
// might raise, and the quick-search box still gets the focus and the selection.
TEST_F(Commands, FindOpensNoHistoryWhileASessionRuns) {
    NewSession("Tuesday Net");
    mainfrm->controltxt->setFocus();
    LeaveQuickSearchText("wq");
    FailOnModal();
    mainfrm->findbtn->click();
    QApplication::processEvents();
    EXPECT_FALSE(histfrm->showing());
    EXPECT_TRUE(QuickSearchFocused());
    EXPECT_TRUE(QuickSearchTextSelected());
}

// Help has nothing to show, so the main window stays up and no dialog opens.
TEST_F(Commands, QuitCloseAndHelp) {
    FailOnModal();
    mainfrm->helpmnu->trigger();  // there is no help to show
    QApplication::processEvents();
    EXPECT_TRUE(mainfrm->showing());

    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {{"Main > Quit", [] { mainfrm->mnuquit->trigger(); }},
                 {"grid menu Quit", [] { mainfrm->quitmnu->trigger(); }},
                 {"Close", [] { mainfrm->closebtn->click(); }}};
    // Each way of quitting hides the main window. It is shown again before every case, so each
    // case starts from a visible window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainfrm->Show();
        ASSERT_TRUE(mainfrm->showing());
        c.run();
        EXPECT_FALSE(mainfrm->showing());
    }
}

// A running session is ended before the window closes.
TEST_F(Commands, QuitEndsTheRunningSession) {
    NewSession("Tuesday Net");
    // The clock is fixed at 10:07. The stored end time is "10:7", with no zero before the minute.
    plat::SetClock(plat::DateTime{2026, 10, 5, 10, 7, 0, 0});
    mainfrm->mnuquit->trigger();
    // The query orders by mod to pick the newest session, which here is the one just started.
    EXPECT_EQ(Stored("SELECT etime FROM sessions ORDER BY mod DESC LIMIT 1"), "10:7");
}

TEST_F(Commands, ChosenPrinterIsSelectedAndSaved) {
    QComboBox* box = mainfrm->prnbox;
    ASSERT_EQ(plat::Printer().PrinterIndex(), 0);
    // Choosing the second entry selects printer 1 at once and saves that printer's name.
    box->setCurrentIndex(1);
    EXPECT_EQ(plat::Printer().PrinterIndex(), 1);
    // The saved name is blanked in memory before LoadConfig. "Beta" can then only have come back
    // from the file.
    cfg.prnname.set("");
    LoadConfig();
    EXPECT_EQ(cfg.prnname.str(), "Beta");

    // Typing letter by letter passes through texts that name no printer: they report nothing and
    // are not saved, and nothing would print on them; the full name selects.
    box->setEditText("");
    // The box is typed into one prefix at a time. Only the full name "Alpha" selects printer 0 and
    // gets saved.
    for (const char* text : {"A", "Al", "Alph", "Alpha"}) box->setEditText(text);
    EXPECT_EQ(plat::Printer().PrinterIndex(), 0);
    cfg.prnname.set("");
    LoadConfig();
    EXPECT_EQ(cfg.prnname.str(), "Alpha");
    // "Alp" names no printer, so the index becomes -1 and the saved name stays "Alpha".
    box->setEditText("Alp");
    EXPECT_EQ(plat::Printer().PrinterIndex(), -1);
    cfg.prnname.set("");
    LoadConfig();
    EXPECT_EQ(cfg.prnname.str(), "Alpha");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Commands, PrinterSetupChangesNeitherTheBoxNorTheConfiguration) {
    mainfrm->prnbox->setCurrentIndex(1);
    // A byte copy of the config file, taken after the choice above has been saved, so any write
    // made by the set-up dialog would show up as a difference.
    const std::string saved = ReadFile(folders.data() + "net.cfg");
    // It reads as printer set-up: its title says so and its button confirms rather than prints.
    WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Printer Setup");
        const auto* buttons = w->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(buttons->button(QDialogButtonBox::Ok), nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "OK");
        // The '&' is removed first, so a mnemonic spelling such as "&Print" is caught as well.
        for (const QAbstractButton* b : buttons->buttons())
            EXPECT_NE(b->text().remove('&'), "Print");
        w->close();
    });
    mainfrm->prnmnu->trigger();
    EXPECT_TRUE(ModalActionsDone());
    // Closing the dialog leaves the box, the selected printer and the file as they were before it
    // opened.
    EXPECT_EQ(mainfrm->prnbox->currentText(), "Beta");
    EXPECT_EQ(plat::Printer().PrinterIndex(), 1);
    EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), saved);
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Commands, LookUpsSearchTheSelectedCell) {
    // The shown session has no check-ins yet: "FCC Search" only shows the window, "FCC Lookup"
    // searches even the empty text.
    mainfrm->fccbtn->click();
    EXPECT_TRUE(myhttp->showing());
    EXPECT_TRUE(sink.messages.empty());
    myhttp->hide();
    // With no row selected, the look-up runs on empty text. That gives the message with two
    // spaces, "Callsign  NOT found."
    mainfrm->MenuItem9->trigger();
    EXPECT_TRUE(myhttp->showing());
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Callsign  NOT found."}));
    myhttp->hide();
    sink.clear();

    // A check-in for WQBB222 is added, so the check-in grid has a cell to select.
    dm->checkins.append();
    dm->checkinscallsign->setAsString("WQBB222");
    dm->checkinsname->setAsString("Bob Bell");
    dm->checkins.post();
    ASSERT_EQ(dm->checkins.recordCount(), 1);
    // A null item stands for clicking the FCC Search button. MenuItem9 is the FCC Lookup menu
    // item. Both must fill in the call sign and the name, shown in mixed case, from the license
    // row.
    for (QAction* item : {static_cast<QAction*>(nullptr), mainfrm->MenuItem9}) {
        SCOPED_TRACE(item ? "FCC Lookup" : "FCC Search");
        SelectCell(mainfrm->chkgrid, 0, 0);
        item ? item->trigger() : mainfrm->fccbtn->click();
        EXPECT_EQ(myhttp->calltxt->text(), "WQBB222");
        EXPECT_EQ(myhttp->namelbl->text(), "Bell, Bob");
        myhttp->hide();
    }

    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    ASSERT_TRUE(dm->members.locate({"callsign"}, {"WQBB222"}));
    // recNo counts from 1 and the grid rows from 0, so 1 is subtracted. Column 1 is the name. The
    // search runs on the cell's text, "Bob Bell", which finds nothing.
    SelectCell(mainfrm->membergrid, dm->members.recNo() - 1, 1);  // the name: not a call sign
    mainfrm->srcpeeps->trigger();
    EXPECT_TRUE(myhttp->showing());
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Callsign Bob Bell NOT found."}));
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Commands, CleanupCompactsTheLicenseDatabase) {
    // 5000 rows are inserted and then deleted, which leaves the license file holding free pages.
    // Only a cleanup that compacts the file can make it smaller than the size taken next.
    SeedLicenses("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                 "INSERT INTO GEN (callsign, name, city) SELECT 'X' || i, 'SOME LONG NAME ' || i, 'CITY' FROM n;"
                 "DELETE FROM GEN WHERE callsign LIKE 'X%';");
    const std::string fcc = folders.data() + "fcc.db";
    const auto before = std::filesystem::file_size(fcc);
    // The same check runs on both pages. Each time, the focus is put in the member grid and the
    // quick-search box is given text.
    for (QWidget* page : {mainfrm->peeptab, mainfrm->chktab}) {
        SCOPED_TRACE(page == mainfrm->chktab ? "Check Ins" : "People");
        mainfrm->pages->setCurrentWidget(page);
        mainfrm->membergrid->setFocus();
        QApplication::processEvents();
        LeaveQuickSearchText("wq");
        FailOnModal();
        mainfrm->cleanmnu->trigger();
        QApplication::processEvents();
        // The focus leaves the member grid only for a quick-search box that is showing.
        EXPECT_EQ(QuickSearchFocused(), page == mainfrm->chktab);
        EXPECT_TRUE(QuickSearchTextSelected());
    }
    // A single size comparison after both runs. It shows that the cleanup shrank the file and
    // raised no message.
    EXPECT_LT(std::filesystem::file_size(fcc), before);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Commands, DeleteMemberAsksForTheCurrentOne) {
    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    // WQDD444 is made the current member, and the question must name it.
    ASSERT_TRUE(dm->members.locate({"callsign"}, {"WQDD444"}));
    // Cancel comes first and leaves all three members. OK then deletes WQDD444, and K2CCC and
    // WQBB222 remain.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        WhenModal([ok](QWidget* w) {
            ASSERT_EQ(w, warnfrm);
            EXPECT_EQ(warnfrm->msglbl->text(), "Delete WQDD444?");
            (ok ? warnfrm->okbtn : warnfrm->cancelbtn)->click();
        });
        mainfrm->delpeeps->trigger();
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_EQ(Members(), ok ? "K2CCC,WQBB222" : "K2CCC,WQBB222,WQDD444");
    }
    // The list of the service's members is rebuilt without the deleted member.
    EXPECT_EQ(QuickEntries(), (std::vector<std::string>{"WQBB222=Bob Bell"}));

    // With the table emptied, Delete has no current member, so it must ask nothing. FailOnModal
    // catches any question it might raise.
    Seed("DELETE FROM members;");
    dm->members.refresh();
    FailOnModal();
    mainfrm->delpeeps->trigger();  // nothing to delete: no question
    QApplication::processEvents();
    EXPECT_TRUE(sink.errors.empty());
}

// Return held on "Delete Entries" of the member grid's menu asks the question and no more: its
// repeats do not answer it.
TEST_F(Commands, ReturnHeldOnDeleteEntriesLeavesTheQuestionOpen) {
    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    ASSERT_TRUE(dm->members.locate({"callsign"}, {"WQDD444"}));
    plat::DBGrid* grid = mainfrm->membergrid;
    // The centre of the current row, mapped from the grid's viewport into the main window's
    // coordinates. The right click below must land on that row to open the member menu.
    const QPoint row = grid->viewport()->mapTo(mainfrm, grid->visualRect(grid->currentIndex()).center());
    QTest::mouseClick(mainfrm->windowHandle(), Qt::RightButton, {}, row);
    ASSERT_TRUE(mainfrm->peepsmnu->isVisible());
    // The Down key is pressed at most five times, so a menu that never reaches Delete Entries
    // cannot loop forever. The ASSERT that follows reports the miss.
    for (int i = 0; i < 5 && mainfrm->peepsmnu->activeAction() != mainfrm->delpeeps; ++i)
        QTest::keyClick(mainfrm->peepsmnu, Qt::Key_Down);
    ASSERT_EQ(mainfrm->peepsmnu->activeAction(), mainfrm->delpeeps);
    WhenModal([](QWidget* w) {
        ASSERT_EQ(w, warnfrm);
        // Repeats of Return, both marked and unmarked, come while the question is open. None of
        // them may answer it.
        RepeatKey(Qt::Key_Return, 15, Repeats::Unmarked);
        RepeatKey(Qt::Key_Return, 15, Repeats::Marked);
        EXPECT_TRUE(warnfrm->showing());
        // Escape closes the question. The answer is then 2, and no member has been deleted.
        QTest::keyClick(warnfrm->windowHandle(), Qt::Key_Escape);
    });
    // Return is held on the highlighted menu item. Its first press opens the question, and the
    // callback above sends the repeats.
    HoldKey(Qt::Key_Return, 0);
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(warnanswer, 2);
    EXPECT_EQ(Members(), "K2CCC,WQBB222,WQDD444");
}

TEST_F(Commands, EnterInTheMemberGridStoresTheRowBeingEdited) {
    Tmainfrm& m = *mainfrm;
    m.pages->setCurrentWidget(m.peeptab);
    LeaveQuickSearchText("wq");
    m.membergrid->setFocus();
    // Key 13 is Return. The handler takes the key by reference, so the check after the call shows
    // whether the handler changed or swallowed it.
    int key = 13;
    m.membergridKeyPress(key);  // nothing changed: nothing stored
    EXPECT_EQ(key, 13);
    EXPECT_EQ(m.focusWidget(), m.membergrid);
    EXPECT_TRUE(QuickSearchTextSelected());

    ASSERT_TRUE(dm->members.locate({"callsign"}, {"K2CCC"}));
    dm->members.edit();
    // A location change leaves the members table in Edit state. Only Return posts it, and it is
    // stored with a capital first letter: "star" becomes "Star".
    dm->memberslocation->setAsString("star");
    key = 'x';
    m.membergridKeyPress(key);  // another key stores nothing
    EXPECT_EQ(dm->members.state(), plat::DsState::Edit);
    key = 13;
    m.membergridKeyPress(key);
    EXPECT_EQ(dm->members.state(), plat::DsState::Browse);
    EXPECT_EQ(Stored("SELECT location FROM members WHERE callsign = 'K2CCC'"), "Star");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Commands, PagesAndBackReturnToTheQuickSearchBox) {
    Tmainfrm& m = *mainfrm;
    m.pages->setCurrentWidget(m.peeptab);
    m.membergrid->setFocus();
    LeaveQuickSearchText("wq");
    EXPECT_EQ(m.focusWidget(), m.membergrid);
    // Back switches to the Check Ins page and moves the focus from the member grid to the
    // quick-search box, selecting its text.
    m.backbtn->click();
    EXPECT_EQ(m.pages->currentWidget(), m.chktab);
    EXPECT_TRUE(QuickSearchFocused());
    EXPECT_TRUE(QuickSearchTextSelected());

    m.pages->setCurrentWidget(m.peeptab);
    m.membergrid->setFocus();
    // Picking the tab directly has the same focus effect as Back.
    m.pages->setCurrentWidget(m.chktab);  // as the operator picks the tab
    EXPECT_TRUE(QuickSearchFocused());
}
