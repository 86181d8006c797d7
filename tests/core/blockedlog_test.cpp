// Work on a log that another program holds or that cannot take the work: the operator is told, and
// neither net.db nor the windows change; once the cause is gone the same command works.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <ostream>
#include <string>

#include "base/globals.h"
#include "core/data.h"
#include "core/hist.h"
#include "core/main.h"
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
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES ('Tuesday Net', 'Tuesdays', 'Weekly', 'Bob Bell', 'GMRS');
INSERT INTO members (callsign, Name, location, current, Type) VALUES
  ('WQAA111', 'Al Ames', 'Boise', 'F', 'GMRS'), ('WQBB222', 'Bea Bell', 'Nampa', 'F', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S-OLD', '09/01/2026', '15:0', '21:0', 'Bob Bell', 'Tuesday Net', '2026-09-01 21:00:00.000', 'GMRS');
INSERT INTO checkin (callsign, name, location, date, member, session, seq, type) VALUES
  ('WQAA111', 'Al Ames', 'Boise', '09/01/2026', 0, 'S-OLD', '2026-09-01 15:10:00.000', 'GMRS'),
  ('WQBB222', 'Bea Bell', 'Nampa', '09/01/2026', 0, 'S-OLD', '2026-09-01 15:20:00.000', 'GMRS');
)sql";

class BlockedLog : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        cursession = "";
        Seed(LogRows);
        SeedLicenses("INSERT INTO GEN (callsign, name, city) VALUES ('WQZZ123', 'ZORN, ZED', 'BOISE');");
        Start();
        // The program waits 5 s for a log held by another program; the tests need not.
        dm->ndb.execute("PRAGMA busy_timeout = 300");
        other.database = folders.data() + "net.db";
        other.connect();
    }
    void TearDown() override {
        other.disconnect();
        RunningProgram::TearDown();
    }

    void ClickNewSession() {
        AnswerNetSelector("Tuesday Net", "bob bell");
        QTest::mouseClick(mainfrm->newbtn, Qt::LeftButton);
        EXPECT_TRUE(ModalActionsDone());
    }

    void TypeAndEnter(QWidget* box, const char* text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    static void ClickRow(plat::DBGrid* grid, int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Answers OK to the warning dialog that `command` opens.
    static void ConfirmedBy(QAction* command) {
        WhenModal([](QWidget*) { QTest::mouseClick(warnfrm->okbtn, Qt::LeftButton); });
        command->trigger();
        EXPECT_TRUE(ModalActionsDone());
    }

    void ExpectOneErrorSaying(const std::string& words) {
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_NE(sink.errors.front().find(words), std::string::npos) << sink.errors.front();
        sink.clear();
    }

    // Every session as "id start-end control", and every check-in as "callsign@session", in order.
    std::string Sessions() {
        return Stored("SELECT session || ' ' || ifnull(stime, '') || '-' || ifnull(etime, '') || ' ' || control "
                      "FROM sessions ORDER BY session");
    }
    std::string Checkins() { return Stored("SELECT callsign || '@' || session FROM checkin ORDER BY seq"); }

    plat::Connection other;  // another program on net.db
};

// What keeps New Session from being stored, and what the operator is told.
struct Cause {
    const char* name;
    std::function<void(plat::Connection& other)> hold, release;
    const char* says;
};

const Cause Causes[] = {
    {"AnotherProgramWrites", [](plat::Connection& o) { o.execute("BEGIN EXCLUSIVE"); },
     [](plat::Connection& o) { o.execute("ROLLBACK"); }, "database is locked"},
    // The session row is stored, but the work cannot be committed while the other program reads.
    {"AnotherProgramReads", [](plat::Connection& o) { o.execute("BEGIN; SELECT count(*) FROM sessions;"); },
     [](plat::Connection& o) { o.execute("ROLLBACK"); }, "database is locked"},
    {"ReadOnlyLog", [](plat::Connection&) { dm->ndb.execute("PRAGMA query_only = 1"); },
     [](plat::Connection&) { dm->ndb.execute("PRAGMA query_only = 0"); }, "readonly"},
};

void PrintTo(const Cause& cause, std::ostream* out) { *out << cause.name; }

class NewSessionOnBlockedLog : public BlockedLog, public ::testing::WithParamInterface<Cause> {};

}  // namespace

TEST_P(NewSessionOnBlockedLog, IsTakenBackWholeAndTheNextOneWorks) {
    GetParam().hold(other);
    ClickNewSession();
    GetParam().release(other);
    ExpectOneErrorSaying(GetParam().says);
    EXPECT_EQ(Sessions(), "S-OLD 15:0-21:0 Bob Bell");
    EXPECT_EQ(cursession, "");
    EXPECT_FALSE(mainfrm->sessactive);
    EXPECT_TRUE(mainfrm->newbtn->isEnabled());
    EXPECT_FALSE(mainfrm->endbtn->isEnabled());
    EXPECT_EQ(dm->sess.state(), plat::DsState::Browse);
    EXPECT_EQ(mainfrm->sesslbl->text().toStdString(), "S-OLD");
    EXPECT_EQ(mainfrm->datetxt->text().toStdString(), "09/01/2026");
    EXPECT_EQ(dm->checkins.recordCount(), 2);
    EXPECT_EQ(mainfrm->chknum->text().toStdString(), "2");

    // The cause gone, New Session, a check-in, a saved change and End Session all store.
    ClickNewSession();
    const std::string id = cursession;
    ASSERT_FALSE(id.empty());
    TypeAndEnter(mainfrm->srcbox, "wqzz123");
    TypeAndEnter(mainfrm->controltxt, "cy cole");
    QTest::mouseClick(mainfrm->savebtn, Qt::LeftButton);
    plat::SetClock(plat::DateTime{2026, 10, 5, 10, 30, 0, 0});
    QTest::mouseClick(mainfrm->endbtn, Qt::LeftButton);
    EXPECT_EQ(Sessions(), id + " 9:05-10:30 Cy Cole|S-OLD 15:0-21:0 Bob Bell");
    EXPECT_EQ(Checkins(), "WQAA111@S-OLD|WQBB222@S-OLD|WQZZ123@" + id);
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

INSTANTIATE_TEST_SUITE_P(Causes, NewSessionOnBlockedLog, ::testing::ValuesIn(Causes),
                         [](const auto& cause) { return std::string(cause.param.name); });

// A check-in, a member and a session that cannot be deleted while another program holds the log: each
// failure is said and the rows stay, in net.db and in the windows; afterwards each delete works.
TEST_F(BlockedLog, AFailedDeleteIsSaidAndTheRowsStay) {
    mainfrm->histmnu->trigger();
    const struct {
        const char* name;
        std::function<void()> remove;
        std::function<int()> shown;
        const char* storedAfter;
    } deletes[] = {
        {"check-in",
         [] {
             ClickRow(mainfrm->chkgrid, 1);
             ConfirmedBy(mainfrm->delchkmnu);
         },
         [] { return dm->checkins.recordCount(); }, "WQAA111@S-OLD"},
        {"member",
         [] {
             mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
             ClickRow(mainfrm->membergrid, 1);
             ConfirmedBy(mainfrm->delpeeps);
         },
         [] { return dm->members.recordCount(); }, "WQAA111@S-OLD"},
        {"session", [] { ConfirmedBy(histfrm->delmnu); }, [] { return dm->sess.recordCount(); }, ""},
    };
    for (const auto& d : deletes) {
        SCOPED_TRACE(d.name);
        const std::string members = Stored("SELECT group_concat(callsign) FROM members");
        const std::string sessions = Sessions(), checkins = Checkins();
        const int shown = d.shown();
        other.execute("BEGIN EXCLUSIVE");
        d.remove();
        other.execute("ROLLBACK");
        ExpectOneErrorSaying("database is locked");
        EXPECT_EQ(Stored("SELECT group_concat(callsign) FROM members"), members);
        EXPECT_EQ(Sessions(), sessions);
        EXPECT_EQ(Checkins(), checkins);
        EXPECT_EQ(d.shown(), shown);

        d.remove();
        EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
        EXPECT_EQ(Checkins(), d.storedAfter);
        EXPECT_EQ(d.shown(), shown - 1);
    }
    EXPECT_EQ(Stored("SELECT group_concat(callsign) FROM members"), "WQAA111");
    EXPECT_EQ(Sessions(), "");
}

// Delete Session stopped after the check-ins went (here a rule of the log refuses the session row):
// nothing is deleted, and the history still shows the session with its check-ins.
TEST_F(BlockedLog, DeleteSessionThatFailsPartWayDeletesNothing) {
    other.execute("CREATE TRIGGER keep BEFORE DELETE ON sessions BEGIN SELECT RAISE(ABORT, 'sessions are kept'); END;");
    mainfrm->histmnu->trigger();
    ConfirmedBy(histfrm->delmnu);
    ExpectOneErrorSaying("sessions are kept");
    EXPECT_EQ(Sessions(), "S-OLD 15:0-21:0 Bob Bell");
    EXPECT_EQ(Checkins(), "WQAA111@S-OLD|WQBB222@S-OLD");
    EXPECT_EQ(dm->sesssession->asString(), "S-OLD");
    EXPECT_EQ(histfrm->DBGrid2->model()->rowCount(), 2);
}
