// The running session on the running program: End Session, Close and check-ins keep to the session
// New Session started, whatever else moved the shared session row or failed to store.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "base/globals.h"
#include "core/data.h"
#include "core/exportdb.h"
#include "core/hist.h"
#include "core/import.h"
#include "core/main.h"
#include "core/netsel.h"
#include "core/warning.h"
#include "platform/dbcontrols.h"
#include "platform/errors.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

// S-OLD is a finished session; each test ends by checking it still reads "S-OLD 15:0-21:0", so no
// step wrote an end time onto it.
const char* const LogRows = R"sql(
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES ('Tuesday Net', 'Tuesdays', 'Weekly', 'Bob Bell', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S-OLD', '09/01/2026', '15:0', '21:0', 'Bob Bell', 'Tuesday Net', '2026-09-01 21:00:00.000', 'GMRS');
)sql";

// These are the two call signs that the tests type as check-ins.
const char* const Licensees = R"sql(
INSERT INTO GEN (callsign, name, city) VALUES ('WQZZ123', 'ZORN, ZED', 'BOISE'), ('WQZZ789', 'YOUNG, YVES', 'NAMPA');
)sql";

class RunningSession : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        // cursession is shared outside the fixture, so it is cleared before Start so that no
        // earlier value can make the program look in session.
        cursession = "";
        Seed(LogRows);
        SeedLicenses(Licensees);
        Start();
    }

    // New Session by a click on its button, the net selector answering for the net.
    void ClickNewSession() {
        // The answer is registered before the click because the net selector is modal and the
        // click does not return until it closes.
        AnswerNetSelector("Tuesday Net", "bob bell");
        QTest::mouseClick(mainfrm->newbtn, Qt::LeftButton);
        EXPECT_TRUE(ModalActionsDone());
    }

    void TypeAndEnter(const char* text) {
        mainfrm->srcbox->setFocus();
        // Selecting all makes the typed call replace the box's old text; Return then submits it.
        mainfrm->srcbox->lineEdit()->selectAll();
        QTest::keyClicks(mainfrm->srcbox, text);
        QTest::keyClick(mainfrm->srcbox, Qt::Key_Return);
    }

    // Every session as "id start-end", in id order.
    std::string Sessions() {
        // FILL rows are padding from the full-disk test; ifnull makes a missing time print as
        // empty instead of blanking the whole line.
        return Stored("SELECT session || ' ' || ifnull(stime, '') || '-' || ifnull(etime, '') FROM sessions "
                      "WHERE session NOT LIKE 'FILL%' ORDER BY session");
    }
    std::string CheckinsOf(const std::string& id) {
        return Stored("SELECT callsign FROM checkin WHERE session = '" + id + "' ORDER BY seq");
    }
    // Lists check-ins whose session row no longer exists; an empty string means there are none.
    std::string Orphans() {
        return Stored("SELECT callsign || '@' || session FROM checkin WHERE session NOT IN "
                      "(SELECT session FROM sessions)");
    }

    void ExpectOutOfSessionMode() {
        EXPECT_FALSE(mainfrm->sessactive);
        EXPECT_TRUE(mainfrm->newbtn->isEnabled());
        EXPECT_FALSE(mainfrm->endbtn->isEnabled());
    }
};

}  // namespace

TEST_F(RunningSession, DeletedInTheHistoryItEndsNoOtherSession) {
    ClickNewSession();
    const std::string id = cursession;
    ASSERT_FALSE(id.empty());
    TypeAndEnter("wqzz123");
    const std::string before = Sessions();

    mainfrm->histmnu->trigger();
    // The session row is shared: the history form's cursor is the same one the main window uses.
    ASSERT_EQ(dm->sesssession->asString(), id);  // the history opens on the newest: the running one
    WhenModal([](QWidget*) { warnfrm->okbtnClick(); });
    histfrm->delmnu->trigger();
    EXPECT_TRUE(ModalActionsDone());
    QTest::mouseClick(histfrm->closebtn, Qt::LeftButton);
    ExpectOutOfSessionMode();

    // After the running session is deleted, End Session at this time must leave S-OLD's stored end
    // time alone.
    plat::SetClock(plat::DateTime{2026, 10, 5, 15, 48, 0, 0});
    mainfrm->endsesmnu->trigger();
    mainfrm->close();
    EXPECT_EQ(Sessions(), "S-OLD 15:0-21:0");
    EXPECT_EQ(Orphans(), "");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

TEST_F(RunningSession, ALogImportedMeanwhileTakesNeitherCheckInsNorTheEndTime) {
    ClickNewSession();
    const std::string id = cursession;
    TypeAndEnter("wqzz123");

    // The other log has a session newer than the running one.
    const fs::path folder = folders.root.path() / "incoming";
    fs::create_directories(folder);
    fs::copy_file(TemplateDir() / "net.db1", folder / ExportDbName);
    ExecSql(folder / ExportDbName,
            "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES "
            "('S-IMP', '12/01/2030', '19:0', '22:0', 'Cy Cole', 'Far Net', '2030-12-01 22:00:00.000', 'GMRS');");
    impdb->Show();
    impdb->dbtxt->setText(plat::toQ(folder.string() + "/"));
    QTest::mouseClick(impdb->startbtn, Qt::LeftButton);
    ASSERT_EQ(Stored("SELECT etime FROM sessions WHERE session = 'S-IMP'"), "22:0");
    // The import added a newer session, yet the shared session row and the label still show the
    // running one.
    EXPECT_EQ(dm->sesssession->asString(), id);
    EXPECT_EQ(mainfrm->sesslbl->text().toStdString(), id);

    TypeAndEnter("wqzz789");
    plat::SetClock(plat::DateTime{2026, 10, 5, 10, 30, 0, 0});
    QTest::mouseClick(mainfrm->endbtn, Qt::LeftButton);
    // The 10:30 end time from the clock lands only on the running session; S-IMP keeps its
    // imported 22:0.
    EXPECT_EQ(Sessions(), id + " 9:05-10:30|S-IMP 19:0-22:0|S-OLD 15:0-21:0");
    EXPECT_EQ(CheckinsOf(id), "WQZZ123|WQZZ789");
    EXPECT_EQ(CheckinsOf("S-IMP"), "");
    ExpectOutOfSessionMode();
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

TEST_F(RunningSession, ANewSessionThatCannotBeStoredLeavesNoPhantom) {
    // A full disk: the log may not grow by a page, and the pages it has are filled with rows.
    dm->ndb.execute("PRAGMA max_page_count = 1");
    // The first pass fills space with 60-character rows, and the second fills the gaps left with
    // empty ones; each pass stops at the first DbError.
    for (const std::string& filler : {std::string(60, 'x'), std::string()})
        for (int i = 0; i < 2000; ++i) {
            try {
                // The prefix "FILLx" or "FILL" keeps the ids of the two passes apart.
                dm->ndb.execute("INSERT INTO sessions (session, netname) VALUES ('FILL" + filler.substr(0, 1) +
                                std::to_string(i) + "', '" + filler + "')");
            } catch (const plat::DbError&) {
                break;
            }
        }
    const std::string shown = dm->sesssession->asString();

    ClickNewSession();
    ASSERT_FALSE(sink.errors.empty());
    EXPECT_NE(sink.errors.front().find("database or disk is full"), std::string::npos) << sink.errors.front();
    ExpectOutOfSessionMode();
    // The failed store must leave no session id, no pending insert, and the session that was shown
    // before.
    EXPECT_EQ(cursession, "");
    EXPECT_EQ(dm->sess.state(), plat::DsState::Browse);
    EXPECT_EQ(dm->sesssession->asString(), shown);

    // Space freed: a check-in goes to a session that exists, and closing changes no session.
    sink.clear();
    dm->ndb.execute("PRAGMA max_page_count = 1000000");
    // Out of session mode, this check-in must not land on a session that was never stored.
    TypeAndEnter("wqzz123");
    mainfrm->close();
    EXPECT_EQ(Orphans(), "");
    EXPECT_EQ(Sessions(), "S-OLD 15:0-21:0");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}
