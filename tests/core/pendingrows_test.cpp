// What one window has typed but not saved stays that window's own while the operator works in the
// others, and every check-in lands in the running session under the date that session has stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <string>

#include "base/globals.h"
#include "core/addnet.h"
#include "core/data.h"
#include "core/editpeeps.h"
#include "core/ednet.h"
#include "core/edsession.h"
#include "core/exportdb.h"
#include "core/hist.h"
#include "core/import.h"
#include "core/main.h"
#include "core/maint.h"
#include "core/quickadd.h"
#include "core/warning.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

const char* const LogRows = R"sql(
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES
  ('Tuesday Net', 'Tuesdays', 'Weekly', 'Bob Bell', 'GMRS'),
  ('Alpha Net', 'Daily', 'Drill', 'Ann Able', 'HAM');
INSERT INTO members (callsign, Name, location, current, Type) VALUES
  ('WQBB222', 'Bob Bell', 'Nampa', '-1', 'GMRS'),
  ('WQCC333', 'Cy Cole', 'Eagle', '-1', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S-OLD', '09/01/2026', '15:0', '21:0', 'Bob Bell', 'Tuesday Net', '2026-09-01 21:00:00.000', 'GMRS');
)sql";

const char* const Licensees = R"sql(
INSERT INTO GEN (callsign, name, city) VALUES ('WQZZ123', 'ZORN, ZED', 'BOISE'), ('WQZZ789', 'YOUNG, YVES', 'NAMPA'),
  ('WQZZ456', 'XU, XAN', 'EAGLE'), ('WQDD444', 'DOE, DEE', 'BURLEY'), ('WQEE555', 'ELM, EVE', 'BUHL');
)sql";

// The program on a log with an older session and two nets, New Session not yet clicked.
class PendingRows : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        StartOn(LogRows, Licensees);
    }

    void ClickNewSession() {
        RunningProgram::ClickNewSession("Tuesday Net", "bob bell");
        ASSERT_FALSE(cursession.empty());
    }

    // A click on a bare spot of the main window, which makes it the active window.
    static void ClickMainWindow() {
        QApplication::setActiveWindow(mainfrm);
        QTest::mouseClick(mainfrm->pages->currentWidget(), Qt::LeftButton, {}, {1300, 300});
        QApplication::processEvents();
    }

    static void TypeAndEnter(const char* text) {
        mainfrm->pages->setCurrentWidget(mainfrm->chktab);
        mainfrm->srcbox->setFocus();
        mainfrm->srcbox->lineEdit()->selectAll();
        QTest::keyClicks(mainfrm->srcbox, text);
        QTest::keyClick(mainfrm->srcbox, Qt::Key_Return);
    }

    static void Retype(QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    static void ClickRow(plat::DBGrid* grid, int row) {
        grid->reload();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }

    // A right click on a grid's line, then a click on the item of the menu it pops up.
    static void RightClickMenu(plat::DBGrid* grid, int row, QMenu* menu, QAction* item) {
        grid->reload();
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &press);
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // Main > History, and a click on the session's line.
    static void ChooseInHistory(const std::string& session) {
        if (!histfrm->showing()) mainfrm->histmnu->trigger();
        QApplication::setActiveWindow(histfrm);
        int row = 0;
        while (row < dm->sess.recordCount() && dm->sess.textAt(row, *dm->sesssession) != session) ++row;
        ClickRow(histfrm->DBGrid1, row);
        ASSERT_EQ(dm->sesssession->asString(), session);
    }

    // Edit Session on the session's line, and a new end time typed but not saved.
    static void TypeEndTimeInEditor(const std::string& session, const char* etime) {
        ChooseInHistory(session);
        RightClickMenu(histfrm->DBGrid1, dm->sess.recNo() - 1, histfrm->sesmnu, histfrm->edmnu);
        ASSERT_TRUE(edsesfrm->showing());
        QApplication::setActiveWindow(edsesfrm);
        Retype(edsesfrm->etxt, etime);
    }

    // Quick Add from the check-in grid's menu, one line typed cell by cell, then Add All.
    static void QuickAdd(const char* call, const char* name) {
        WhenModal([call, name](QWidget* w) {
            ASSERT_EQ(w, quickfrm);
            quickfrm->addgrid->editItem(quickfrm->addgrid->item(0, 0));
            for (const char* text : {call, name}) {
                auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_NE(editor, nullptr);
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Tab);  // stores the cell and opens the next one
            }
            QTest::mouseClick(quickfrm->addbtn, Qt::LeftButton);
        });
        mainfrm->pages->setCurrentWidget(mainfrm->chktab);
        RightClickMenu(mainfrm->chkgrid, 0, mainfrm->chkmnu, mainfrm->MenuItem3);
        EXPECT_TRUE(ModalActionsDone());
    }

    std::string Etime(const std::string& session) {
        return Stored("SELECT ifnull(etime, '') FROM sessions WHERE session = '" + session + "'");
    }
    std::string WhereStored(const std::string& call) {
        return Stored("SELECT session || ' ' || date FROM checkin WHERE callsign = '" + call + "'");
    }
};

}  // namespace

// Whatever the history shows and whatever the session editor holds, a check-in goes to the running
// session by every road, and the main window shows that session afterwards.
TEST_F(PendingRows, EveryCheckInRoadStoresIntoTheRunningSession) {
    ClickNewSession();
    const std::string id = cursession;
    enum Road { QuickAddRoad, Typed, Picked };
    const struct {
        bool editorOpen;
        Road road;
        const char* text;
        const char* call;
    } cases[] = {
        {false, QuickAddRoad, "wqqq111", "WQQQ111"}, {false, Typed, "wqzz123", "WQZZ123"},
        {false, Picked, "wqbb", "WQBB222"},         {true, QuickAddRoad, "wqqq222", "WQQQ222"},
        {true, Typed, "wqzz789", "WQZZ789"},        {true, Picked, "wqcc", "WQCC333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.editorOpen ? " with the editor open" : " with the history open"));
        if (c.editorOpen)
            TypeEndTimeInEditor("S-OLD", "21:4");
        else
            ChooseInHistory("S-OLD");
        ClickMainWindow();
        if (c.road == QuickAddRoad)
            QuickAdd(c.text, "quinn quill");
        else
            TypeAndEnter(c.text);
        EXPECT_EQ(WhereStored(c.call), id + " 10/05/2026");
        EXPECT_EQ(mainfrm->sesslbl->text().toStdString(), id);
        EXPECT_EQ(Stored("SELECT count(*) FROM checkin WHERE session = 'S-OLD'"), "0");
        EXPECT_EQ(Etime("S-OLD"), "21:0");
        if (c.editorOpen) QTest::mouseClick(edsesfrm->closebtn, Qt::LeftButton);
    }
    EXPECT_EQ(mainfrm->chknum->text(), "6");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// The editor's change waits for its own Save, which stores it into the session it opened, or for its
// Close, which drops it, while stations are logged in the running session meanwhile.
TEST_F(PendingRows, TheSessionEditorKeepsItsChangeUntilItsOwnSaveOrClose) {
    ClickNewSession();
    const std::string id = cursession;
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Save" : "Close");
        TypeEndTimeInEditor("S-OLD", save ? "21:4" : "23:9");
        ClickMainWindow();
        TypeAndEnter(save ? "wqzz123" : "wqzz789");
        EXPECT_EQ(Etime("S-OLD"), save ? "21:0" : "21:4");
        EXPECT_EQ(edsesfrm->etxt->text().toStdString(), save ? "21:4" : "23:9");
        EXPECT_EQ(edsesfrm->datetxt->text().toStdString(), "09/01/2026");
        EXPECT_EQ(mainfrm->sesslbl->text().toStdString(), id);

        QApplication::setActiveWindow(edsesfrm);
        QTest::mouseClick(save ? edsesfrm->savebtn : edsesfrm->closebtn, Qt::LeftButton);
        EXPECT_FALSE(edsesfrm->showing());
        EXPECT_EQ(Etime("S-OLD"), "21:4");
        EXPECT_EQ(Etime(id), "");
    }
    EXPECT_EQ(Stored("SELECT group_concat(callsign) FROM checkin WHERE session = '" + id + "'"), "WQZZ123,WQZZ789");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// A date typed into the main window but not saved is not a date of the session: check-ins logged
// meanwhile take the stored one, and a saved new date takes every check-in along.
TEST_F(PendingRows, CheckInsAlwaysCarryTheSessionsStoredDate) {
    plat::SetClock(plat::DateTime{2026, 12, 12, 19, 5, 0, 0});
    ClickNewSession();
    const std::string id = cursession;
    for (const char* call : {"wqzz123", "wqzz789", "wqzz456"}) TypeAndEnter(call);
    const auto dates = [&] {
        return Stored("SELECT group_concat(date, ' ') FROM (SELECT date FROM checkin WHERE session = '" + id +
                      "' ORDER BY seq)");
    };

    Retype(mainfrm->datetxt, "12/12/2027");
    TypeAndEnter("wqdd444");
    EXPECT_EQ(WhereStored("WQDD444"), id + " 12/12/2026");
    EXPECT_EQ(mainfrm->chknum->text(), "4");
    Retype(mainfrm->datetxt, "12/12/2026");
    QTest::mouseClick(mainfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(dates(), "12/12/2026 12/12/2026 12/12/2026 12/12/2026");

    Retype(mainfrm->datetxt, "12/12/2027");
    TypeAndEnter("wqee555");
    QTest::mouseClick(mainfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(Stored("SELECT date FROM sessions WHERE session = '" + id + "'"), "12/12/2027");
    EXPECT_EQ(dates(), "12/12/2027 12/12/2027 12/12/2027 12/12/2027 12/12/2027");
    EXPECT_EQ(dm->checkins.recordCount(), 5);
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();

    // A store that fails on either table leaves both as they were, and the new date still typed.
    for (const char* table : {"checkin", "sessions"}) {
        SCOPED_TRACE(table);
        sink.clear();
        dm->ndb.execute(std::string("CREATE TRIGGER refuse BEFORE UPDATE OF date ON ") + table +
                        " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
        Retype(mainfrm->datetxt, "01/02/2028");
        QTest::mouseClick(mainfrm->savebtn, Qt::LeftButton);
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_NE(sink.errors.front().find("disk I/O error"), std::string::npos) << sink.errors.front();
        EXPECT_EQ(Stored("SELECT date FROM sessions WHERE session = '" + id + "'"), "12/12/2027");
        EXPECT_EQ(dates(), "12/12/2027 12/12/2027 12/12/2027 12/12/2027 12/12/2027");
        EXPECT_EQ(mainfrm->datetxt->text().toStdString(), "01/02/2028");
        dm->ndb.execute("DROP TRIGGER refuse;");
    }
    QTest::mouseClick(mainfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(dates(), "01/02/2028 01/02/2028 01/02/2028 01/02/2028 01/02/2028");
}

// Activating the main window keeps the session chosen in the history on screen, while check-ins
// still go to the running one; Net Maintenance acts on the net highlighted there, though activation
// put the shared net table on the shown session's net.
TEST_F(PendingRows, ActivationKeepsTheChosenSessionAndTheHighlightedNet) {
    // As a window manager does it: the platform is asked, and the window is active once it says so.
    const auto activate = [](QWidget* w) {
        w->activateWindow();
        for (int i = 0; i < 500 && QApplication::activeWindow() != w; ++i) QTest::qWait(10);
        ASSERT_EQ(QApplication::activeWindow(), w);
    };
    ClickNewSession();
    ChooseInHistory("S-OLD");
    activate(mainfrm);
    EXPECT_EQ(dm->sesssession->asString(), "S-OLD");
    TypeAndEnter("wqzz123");
    EXPECT_EQ(Stored("SELECT session FROM checkin WHERE callsign = 'WQZZ123'"), cursession);

    mainfrm->maintmnu->trigger();
    activate(netfrm);
    int alpha = 0;
    while (dm->nets.textAt(alpha, *dm->netsname) != "Alpha Net") ++alpha;
    ClickRow(netfrm->DBGrid1, alpha);
    activate(mainfrm);
    ASSERT_EQ(dm->netsname->asString(), "Tuesday Net");  // the script viewer follows the session

    WhenModal([](QWidget*) { QTest::mouseClick(warnfrm->cancelbtn, Qt::LeftButton); });
    QTest::mouseClick(netfrm->delbtn, Qt::LeftButton);
    ASSERT_TRUE(ModalActionsDone());
    EXPECT_EQ(warnfrm->msglbl->text(), "Delete Alpha Net?");
    activate(mainfrm);
    QTest::mouseClick(netfrm->editbtn, Qt::LeftButton);
    ASSERT_TRUE(ednetfrm->showing());
    EXPECT_EQ(ednetfrm->nettxt->text(), "Alpha Net");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// Clicks on the main window (which puts the net table on the shown session's net) neither store nor
// drop what the net windows hold; their own Save and Close do.
TEST_F(PendingRows, NetWindowsKeepTheirRowUntilTheirOwnSaveOrClose) {
    const auto nets = [&] { return Stored("SELECT name || '/' || Sced || '/' || ifnull(servtyp, '') FROM nets ORDER BY name"); };
    const std::string before = nets();
    mainfrm->maintmnu->trigger();
    ASSERT_TRUE(netfrm->showing());
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save" : "Close");
        ClickRow(netfrm->DBGrid1, 0);
        ASSERT_EQ(dm->netsname->asString(), "Alpha Net");
        QTest::mouseClick(netfrm->editbtn, Qt::LeftButton);
        ASSERT_TRUE(ednetfrm->showing());
        Retype(ednetfrm->nettxt, "Alpha Drill Net");
        ClickMainWindow();
        EXPECT_EQ(nets(), before);
        EXPECT_EQ(ednetfrm->nettxt->text(), "Alpha Drill Net");
        QTest::mouseClick(save ? ednetfrm->savebtn : ednetfrm->closebtn, Qt::LeftButton);
    }
    EXPECT_EQ(nets(), "Alpha Drill Net/Daily/HAM|Tuesday Net/Tuesdays/GMRS");

    QTest::mouseClick(netfrm->addbtn, Qt::LeftButton);
    ASSERT_TRUE(addnetfrm->showing());
    Retype(addnetfrm->nettxt, "night OWL net");
    Retype(addnetfrm->purtxt, "Late checks");
    Retype(addnetfrm->contxt, "OTTO oak");
    ClickMainWindow();  // the schedule still empty
    Retype(addnetfrm->scedtxt, "fridays LATE");
    ClickMainWindow();
    EXPECT_EQ(Stored("SELECT count(*) FROM nets"), "2");
    QTest::mouseClick(addnetfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(Stored("SELECT name || '/' || Sced || '/' || purp || '/' || controller || '/' || servtyp FROM nets "
                     "WHERE name LIKE 'Night%'"),
              "Night Owl Net/Fridays Late/Late checks/Otto Oak/HAM");
    EXPECT_EQ(dm->netsname->asString(), "Night Owl Net");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// Stations logged meanwhile (each looks the member up) leave the change in Edit People pending.
TEST_F(PendingRows, EditPeopleKeepsItsChangeWhileStationsAreLogged) {
    ClickNewSession();
    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    ClickRow(mainfrm->membergrid, 1);
    ASSERT_EQ(dm->memberscallsign->asString(), "WQCC333");
    RightClickMenu(mainfrm->membergrid, 1, mainfrm->peepsmnu, mainfrm->edpeeps);
    ASSERT_TRUE(edpeepfrm->showing());
    Retype(edpeepfrm->nametxt, "Cyrus Cole");

    ClickMainWindow();
    TypeAndEnter("wqbb");     // a picked member
    TypeAndEnter("wqzz123");  // a licensee who becomes a member
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "2");
    EXPECT_EQ(Stored("SELECT Name FROM members WHERE callsign = 'WQCC333'"), "Cy Cole");
    EXPECT_EQ(edpeepfrm->nametxt->text(), "Cyrus Cole");
    EXPECT_EQ(edpeepfrm->calltxt->text(), "WQCC333");

    QApplication::setActiveWindow(edpeepfrm);
    QTest::mouseClick(edpeepfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(Stored("SELECT group_concat(callsign || '=' || Name) FROM (SELECT * FROM members ORDER BY callsign)"),
              "WQBB222=Bob Bell,WQCC333=Cyrus Cole,WQZZ123=Zorn, Zed");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// The main window and the session editor change different fields of the running session: each
// store writes what its own window changed, and neither takes back the other's.
TEST_F(PendingRows, TwoWindowsChangingOneSessionKeepEachOthersChanges) {
    ClickNewSession();
    const std::string id = cursession;
    TypeEndTimeInEditor(id, "22:1");
    ClickMainWindow();
    Retype(mainfrm->netnametxt, "swap net");  // not saved yet
    QApplication::setActiveWindow(edsesfrm);
    QTest::mouseClick(edsesfrm->savebtn, Qt::LeftButton);
    ClickMainWindow();
    QTest::mouseClick(mainfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(Stored("SELECT netname || ' ' || etime FROM sessions WHERE session = '" + id + "'"), "Swap Net 22:1");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// A row deleted while a window held a change to it: Save says so, stores nothing and leaves the
// change in the window, which Close then drops.
TEST_F(PendingRows, SavingARowDeletedMeanwhileSaysSoAndStoresNothing) {
    mainfrm->maintmnu->trigger();
    ClickRow(netfrm->DBGrid1, 0);
    QTest::mouseClick(netfrm->editbtn, Qt::LeftButton);
    Retype(ednetfrm->purtxt, "Changed");
    WhenModal([](QWidget*) { QTest::mouseClick(warnfrm->okbtn, Qt::LeftButton); });
    QTest::mouseClick(netfrm->delbtn, Qt::LeftButton);
    ASSERT_TRUE(ModalActionsDone());

    TypeEndTimeInEditor("S-OLD", "21:4");
    WhenModal([](QWidget*) { QTest::mouseClick(warnfrm->okbtn, Qt::LeftButton); });
    histfrm->delmnu->trigger();
    ASSERT_TRUE(ModalActionsDone());

    const std::string before = Stored("SELECT count(*) FROM nets") + Stored("SELECT count(*) FROM sessions");
    ASSERT_EQ(before, "10");
    for (TRowWindow* w : std::initializer_list<TRowWindow*>{ednetfrm, edsesfrm}) {
        SCOPED_TRACE(w->caption());
        sink.clear();
        QApplication::setActiveWindow(w);
        QTest::mouseClick(w == ednetfrm ? ednetfrm->savebtn : edsesfrm->savebtn, Qt::LeftButton);
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_NE(sink.errors.front().find("deleted meanwhile"), std::string::npos) << sink.errors.front();
        EXPECT_TRUE(w->showing());
        EXPECT_TRUE(w->row.modified());
        QTest::mouseClick(w == ednetfrm ? ednetfrm->closebtn : edsesfrm->closebtn, Qt::LeftButton);
        EXPECT_FALSE(w->showing());
    }
    EXPECT_EQ(Stored("SELECT count(*) FROM nets") + Stored("SELECT count(*) FROM sessions"), before);
}

// A log import reopens the log: the edit windows' rows go with it, so the windows close, and what
// they held unsaved is stored nowhere.
TEST_F(PendingRows, ALogImportClosesTheEditWindowsAndStoresNoneOfTheirChanges) {
    mainfrm->maintmnu->trigger();
    ClickRow(netfrm->DBGrid1, 0);
    QTest::mouseClick(netfrm->editbtn, Qt::LeftButton);
    Retype(ednetfrm->purtxt, "Changed");
    TypeEndTimeInEditor("S-OLD", "21:4");

    const fs::path folder = folders.root.path() / "incoming";
    fs::create_directories(folder);
    fs::copy_file(TemplateDir() / "net.db1", folder / ExportDbName);
    impdb->Show();
    impdb->dbtxt->setText(QString::fromStdString(folder.string() + "/"));
    QTest::mouseClick(impdb->startbtn, Qt::LeftButton);
    EXPECT_FALSE(ednetfrm->showing());
    EXPECT_FALSE(edsesfrm->showing());
    EXPECT_EQ(Stored("SELECT purp FROM nets WHERE name = 'Alpha Net'"), "Drill");
    EXPECT_EQ(Etime("S-OLD"), "21:0");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// SQLite gives a new row the highest rowid deleted before: an edit window left open on a deleted row
// says so at Save and writes nothing into the row that took its place, whichever window made it.
TEST_F(PendingRows, AStaleEditWindowNeverWritesIntoTheRowThatTookItsRowid) {
    const auto confirmDelete = [] { WhenModal([](QWidget*) { QTest::mouseClick(warnfrm->okbtn, Qt::LeftButton); }); };
    const auto saveSaysDeleted = [&](TRowWindow* w, plat::StyledButton* save) {
        sink.clear();
        QApplication::setActiveWindow(w);
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_NE(sink.errors.front().find("deleted meanwhile"), std::string::npos) << sink.errors.front();
        EXPECT_TRUE(w->showing());
    };

    // Nets: the newest net edited, deleted, and a new one added in its place.
    const std::string alphaRowid = Stored("SELECT rowid FROM nets WHERE name = 'Alpha Net'");
    mainfrm->maintmnu->trigger();
    ClickRow(netfrm->DBGrid1, 0);
    ASSERT_EQ(dm->netsname->asString(), "Alpha Net");
    QTest::mouseClick(netfrm->editbtn, Qt::LeftButton);
    Retype(ednetfrm->purtxt, "Stale purpose");
    confirmDelete();
    QTest::mouseClick(netfrm->delbtn, Qt::LeftButton);
    ASSERT_TRUE(ModalActionsDone());
    QTest::mouseClick(netfrm->addbtn, Qt::LeftButton);
    Retype(addnetfrm->nettxt, "Zulu Net");
    Retype(addnetfrm->scedtxt, "Sundays");
    Retype(addnetfrm->purtxt, "Zulu purpose");
    QTest::mouseClick(addnetfrm->savebtn, Qt::LeftButton);
    ASSERT_EQ(Stored("SELECT rowid FROM nets WHERE name = 'Zulu Net'"), alphaRowid);
    saveSaysDeleted(ednetfrm, ednetfrm->savebtn);
    EXPECT_EQ(Stored("SELECT name || '/' || purp FROM nets ORDER BY name"), "Tuesday Net/Weekly|Zulu Net/Zulu purpose");
    QTest::mouseClick(ednetfrm->closebtn, Qt::LeftButton);
    QTest::mouseClick(addnetfrm->closebtn, Qt::LeftButton);
    QTest::mouseClick(netfrm->closebtn, Qt::LeftButton);

    // Sessions: the running session's date and start time changed in the editor, the session deleted,
    // and a new one started that gets its rowid and two check-ins.
    ClickNewSession();
    const std::string gone = cursession;
    TypeEndTimeInEditor(gone, "22:2");
    Retype(edsesfrm->datetxt, "01/01/2020");
    Retype(edsesfrm->stxt, "1:11");
    const std::string sessionRowid = Stored("SELECT rowid FROM sessions WHERE session = '" + gone + "'");
    confirmDelete();
    histfrm->delmnu->trigger();
    ASSERT_TRUE(ModalActionsDone());
    QTest::mouseClick(histfrm->closebtn, Qt::LeftButton);
    plat::SetClock(plat::DateTime{2026, 10, 5, 9, 30, 0, 0});
    ClickMainWindow();
    ClickNewSession();
    const std::string id = cursession;
    ASSERT_NE(id, gone);
    ASSERT_EQ(Stored("SELECT rowid FROM sessions WHERE session = '" + id + "'"), sessionRowid);
    TypeAndEnter("wqzz123");
    TypeAndEnter("wqbb");
    saveSaysDeleted(edsesfrm, edsesfrm->savebtn);
    EXPECT_EQ(Stored("SELECT date || ' ' || stime || ' ' || ifnull(etime, '') FROM sessions WHERE session = '" + id + "'"),
              "10/05/2026 9:30 ");
    EXPECT_EQ(Stored("SELECT group_concat(callsign || ' ' || date) FROM checkin WHERE session = '" + id + "'"),
              "WQZZ123 10/05/2026,WQBB222 10/05/2026");
    QTest::mouseClick(edsesfrm->closebtn, Qt::LeftButton);

    // Members: the newest member edited, deleted, and a licensee logged who becomes a member.
    const std::string memberRowid = Stored("SELECT max(rowid) FROM members");
    ASSERT_EQ(Stored("SELECT callsign FROM members WHERE rowid = " + memberRowid), "WQZZ123");
    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    RightClickMenu(mainfrm->membergrid, 2, mainfrm->peepsmnu, mainfrm->edpeeps);
    ASSERT_EQ(edpeepfrm->calltxt->text(), "WQZZ123");
    Retype(edpeepfrm->loctxt, "Stale town");
    ClickMainWindow();
    ClickRow(mainfrm->membergrid, 2);
    confirmDelete();
    RightClickMenu(mainfrm->membergrid, 2, mainfrm->peepsmnu, mainfrm->delpeeps);
    ASSERT_TRUE(ModalActionsDone());
    TypeAndEnter("wqzz789");
    ASSERT_EQ(Stored("SELECT callsign FROM members WHERE rowid = " + memberRowid), "WQZZ789");
    saveSaysDeleted(edpeepfrm, edpeepfrm->savebtn);
    EXPECT_EQ(Stored("SELECT callsign || ' ' || location FROM members WHERE rowid = " + memberRowid), "WQZZ789 Nampa");
}

// A window's Save stores its own change; what another window holds typed and unsaved in the same row
// stays pending there, shown, until that window's own Save stores it.
TEST_F(PendingRows, ASaveStoresNoOtherWindowsUnsavedChange) {
    ClickNewSession();
    const std::string id = cursession;
    TypeAndEnter("wqzz123");
    TypeEndTimeInEditor(id, "22:2");
    Retype(edsesfrm->datetxt, "10/06/2026");
    ClickMainWindow();
    Retype(mainfrm->netnametxt, "alpha net");
    mainfrm->chkgrid->reload();
    QTest::mouseClick(mainfrm->chkgrid->viewport(), Qt::LeftButton, {}, TickBox(mainfrm->chkgrid, 0, 7));  // Traffic
    ASSERT_TRUE(dm->checkins.modified());
    QApplication::setActiveWindow(edsesfrm);
    Retype(edsesfrm->sestxt, "beta net");
    QTest::mouseClick(edsesfrm->savebtn, Qt::LeftButton);
    const auto session = [&] {
        return Stored("SELECT netname || ' ' || etime || ' ' || date FROM sessions WHERE session = '" + id + "'");
    };
    const auto checkin = [&] { return Stored("SELECT ifnull(traffic, 0) || ' ' || date FROM checkin"); };
    EXPECT_EQ(session(), "Beta Net 22:2 10/06/2026");
    EXPECT_EQ(checkin(), "0 10/06/2026");
    // The main window's changes stay pending and shown, over what the editor stored.
    EXPECT_EQ(mainfrm->netnametxt->text(), "alpha net");
    EXPECT_TRUE(dm->sess.modified());
    EXPECT_EQ(dm->sessetime->asString(), "22:2");
    EXPECT_EQ(mainfrm->datetxt->text(), "10/06/2026");
    EXPECT_TRUE(dm->checkins.modified());
    EXPECT_TRUE(dm->checkinstraffic->asBoolean());
    ClickMainWindow();
    QTest::mouseClick(mainfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(session(), "Alpha Net 22:2 10/06/2026");
    EXPECT_EQ(checkin(), "0 10/06/2026");
    mainfrm->chkgrid->setFocus();
    QTest::keyClick(mainfrm->chkgrid, Qt::Key_Return);
    EXPECT_EQ(checkin(), "1 10/06/2026");

    // A cell typed in the People grid, and Edit People saving the same member.
    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    ClickRow(mainfrm->membergrid, 1);
    ASSERT_EQ(dm->memberscallsign->asString(), "WQCC333");
    QApplication::setActiveWindow(mainfrm);
    mainfrm->membergrid->setFocus();
    mainfrm->membergrid->setCurrentIndex(mainfrm->membergrid->model()->index(1, 2));
    QTest::keyClick(mainfrm->membergrid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "grid town");
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(dm->memberslocation->asString(), "grid town");
    RightClickMenu(mainfrm->membergrid, 1, mainfrm->peepsmnu, mainfrm->edpeeps);
    ASSERT_EQ(edpeepfrm->calltxt->text(), "WQCC333");
    Retype(edpeepfrm->loctxt, "window city");
    QTest::mouseClick(edpeepfrm->savebtn, Qt::LeftButton);
    EXPECT_EQ(Stored("SELECT location FROM members WHERE callsign = 'WQCC333'"), "Window City");
    EXPECT_TRUE(dm->members.modified());
    EXPECT_EQ(dm->memberscallsign->asString(), "WQCC333");
    EXPECT_EQ(dm->memberslocation->asString(), "grid town");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// A check-in edit left in the grid that cannot be stored (its call sign blanked) is reported and
// taken back, as by the other check-in roads: Quick Add still logs its lines, with their service.
TEST_F(PendingRows, QuickAddSettlesABrokenGridEditFirst) {
    ClickNewSession();
    TypeAndEnter("wqzz123");
    sink.clear();
    QApplication::setActiveWindow(mainfrm);
    mainfrm->chkgrid->setFocus();
    QTest::keyClick(mainfrm->chkgrid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(dm->checkinscallsign->asString(), "");
    QuickAdd("wqqq111", "quinn quill");
    EXPECT_EQ(Stored("SELECT group_concat(callsign || ' ' || type) FROM (SELECT * FROM checkin ORDER BY seq)"),
              "WQZZ123 GMRS,WQQQ111 GMRS");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors.front().find("callsign"), std::string::npos) << sink.errors.front();
    EXPECT_FALSE(quickfrm->isVisible());
    EXPECT_EQ(mainfrm->chknum->text().toStdString(), "2");
}

// A log import reopens the log under the shown session: its count still reads its check-ins.
TEST_F(PendingRows, TheCheckInCountIsTrueAfterALogImport) {
    ClickNewSession();
    for (int i = 0; i < 25; ++i)
        dm->ndb.execute("INSERT INTO checkin (callsign, name, date, session, seq, type) VALUES ('WQX" +
                        std::to_string(100 + i) + "', 'X', '10/05/2026', '" + cursession +
                        "', '2026-10-05 09:06:00.000', 'GMRS')");
    dm->checkins.refresh();
    ASSERT_EQ(mainfrm->chknum->text().toStdString(), "25");
    const fs::path folder = folders.root.path() / "incoming";
    fs::create_directories(folder);
    fs::copy_file(TemplateDir() / "net.db1", folder / ExportDbName);
    mainfrm->MenuItem7->trigger();
    ASSERT_TRUE(impdb->showing());
    impdb->dbtxt->setText(QString::fromStdString(folder.string() + "/"));
    QTest::mouseClick(impdb->startbtn, Qt::LeftButton);
    QTest::mouseClick(impdb->closebtn, Qt::LeftButton);
    ClickMainWindow();
    EXPECT_EQ(mainfrm->sesslbl->text().toStdString(), cursession);
    EXPECT_EQ(mainfrm->chknum->text().toStdString(), "25");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

// New Session whose store fails at its very end, after the session row was posted: neither the
// windows nor the cached rows keep a session the log does not hold.
TEST_F(PendingRows, ANewSessionThatCannotBeCommittedLeavesNoSessionBehind) {
    dm->ndb.execute("PRAGMA foreign_keys = ON;"
                    "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                    "CREATE TABLE child (ref INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED);"
                    "CREATE TRIGGER orphan AFTER INSERT ON sessions BEGIN INSERT INTO child VALUES (42); END;");
    mainfrm->histmnu->trigger();
    ClickMainWindow();
    RunningProgram::ClickNewSession("Tuesday Net", "bob bell");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors.front().find("FOREIGN KEY"), std::string::npos) << sink.errors.front();
    EXPECT_EQ(Stored("SELECT group_concat(session) FROM sessions"), "S-OLD");
    EXPECT_EQ(dm->sess.recordCount(), 1);
    EXPECT_EQ(dm->sesssession->asString(), "S-OLD");
    EXPECT_EQ(histfrm->DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(mainfrm->sesslbl->text().toStdString(), "S-OLD");
    EXPECT_TRUE(cursession.empty());
    EXPECT_FALSE(mainfrm->sessactive);
    EXPECT_TRUE(mainfrm->newbtn->isEnabled());
    EXPECT_FALSE(mainfrm->endbtn->isEnabled());
    TypeAndEnter("wqzz123");
    EXPECT_EQ(Stored("SELECT session FROM checkin"), "S-OLD");
}
