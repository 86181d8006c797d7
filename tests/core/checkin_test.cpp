// The check-in road on the running program: typed call signs looked up in the license tables, picked
// members, duplicates, deletion and the grid's keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "base/globals.h"
#include "core/data.h"
#include "core/main.h"
#include "core/warning.h"
#include "fcc/fcc.h"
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
  ('WQBB222', 'Bob Bell', 'Nampa', '-1', 'GMRS'),
  ('K2CCC', 'Cy Cole', 'Eagle', 'F', 'HAM');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S1', '10/05/2026', '9:00', '', 'Bob Bell', 'Tuesday Net', '2026-10-05 09:00:00.000', 'GMRS');
)sql";

const char* const Licensees = R"sql(
INSERT INTO GEN (callsign, name, city) VALUES ('WQAB123', 'GABLE, ANN', 'BOISE'), ('WQCC333', 'COLE, CY', 'EAGLE');
INSERT INTO HEN (callsign, name, city) VALUES ('K1XYZ', 'KAY, XAVIER', 'TACOMA');
)sql";

class CheckIn : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        Seed(LogRows);
        SeedLicenses(Licensees);
        Start();
    }

    // Fails instead of hanging when the next event loop finds the warning dialog open; a test arms
    // it right before a step that must not warn and lets events run right after.
    static void FailOnWarning() {
        QTimer::singleShot(0, warnfrm, [] {
            if (!warnfrm->showing()) return;
            ADD_FAILURE() << "unexpected warning: " << warnfrm->msglbl->text().toStdString();
            warnfrm->okbtnClick();
        });
    }

    std::string CheckinRows() {
        return Stored("SELECT callsign || ',' || name || ',' || location || ',' || member || ',' || type || ',' || "
                      "session || ',' || date FROM checkin ORDER BY seq");
    }
};

}  // namespace

TEST_F(CheckIn, TypedLicenseeIsLoggedAndBecomesAMember) {
    ASSERT_TRUE(gmrsmode);
    TypeAndEnter("wqab123");
    EXPECT_EQ(CheckinRows(), "WQAB123,Gable, Ann,Boise,0,GMRS,S1,10/05/2026");
    EXPECT_EQ(Stored("SELECT substr(seq, 1, 16) FROM checkin"), "2026-10-05 09:05");
    EXPECT_EQ(Stored("SELECT current || ',' || Type || ',' || location FROM members WHERE callsign = 'WQAB123'"),
              "F,GMRS,Boise");
    EXPECT_EQ(QuickEntries(), (std::vector<std::string>{"WQAB123=Gable, Ann", "WQBB222=Bob Bell"}));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Added new User Gable, Ann"});
    EXPECT_EQ(mainfrm->chknum->text().toStdString(), "1");
    EXPECT_TRUE(QuickSearchFocused());
    EXPECT_EQ(mainfrm->srcbox->lineEdit()->text(), "");  // emptied by the refilled list

    // Typed again, the box completes it to the member's entry: the duplicate test refuses it.
    WhenModal([](QWidget* w) {
        ASSERT_EQ(w, warnfrm);
        EXPECT_EQ(warnfrm->msglbl->text().toStdString(), "Duplicate entry ignored");
        warnfrm->okbtnClick();
    });
    TypeAndEnter("wqab");
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "1");
}

// A paste larger than any entry is cut as it arrives, so the lookup and its answer come at once.
TEST_F(CheckIn, HugePasteIntoTheQuickSearchIsCutToAnEntrysLength) {
    QApplication::clipboard()->setText(QString(100'000, 'w'));
    mainfrm->srcbox->setFocus();
    QTest::keyClick(mainfrm->srcbox, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(mainfrm->srcbox->text().size(), 15u + 1 + 50);  // call sign, "=", name
    QTest::keyClick(mainfrm->srcbox, Qt::Key_Return);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(66, 'W') + " license not found."});
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "0");
}

// Texts of a license longer than the log's columns are stored cut at whole characters, as the edits cut.
TEST_F(CheckIn, LongLicenseTextsAreStoredCutToTheColumns) {
    std::string name = "LONG, ", city;
    for (int i = 0; i < 60; ++i) name += "\xC3\x89", city += "\xE2\x82\xAC";
    SeedLicenses("INSERT INTO GEN (callsign, name, city) VALUES ('WQLONG1', '" + name + "', '" + city + "')");
    TypeAndEnter("wqlong1");
    const std::string name50 = "Long, " + QString::fromUtf8(name).mid(6, 44).toUtf8().toStdString();
    const std::string city50 = QString::fromUtf8(city).left(50).toUtf8().toStdString();
    const std::string stored = "WQLONG1," + name50 + "," + city50;
    EXPECT_EQ(Stored("SELECT callsign || ',' || name || ',' || location FROM checkin"), stored);
    EXPECT_EQ(Stored("SELECT callsign || ',' || Name || ',' || location FROM members WHERE callsign = 'WQLONG1'"),
              stored);
}

TEST_F(CheckIn, CallSignOfTheOtherServiceOrEmptyIsNotFound) {
    FailOnWarning();
    TypeAndEnter("k1xyz");
    mainfrm->srcbox->setText("");
    int enter = 13;
    mainfrm->srcboxKeyPress(enter);
    QApplication::processEvents();
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"K1XYZ license not found.", " license not found."}));
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "0");
    EXPECT_EQ(Stored("SELECT count(*) FROM members"), "2");
}

TEST_F(CheckIn, LicenseeAlreadyAMemberIsLoggedWithoutANewMember) {
    dm->members.append();
    dm->memberscallsign->setAsString("WQAB123");
    dm->membersName->setAsString("gable, ann");
    dm->membersType->setAsString("GMRS");
    dm->members.post();
    sink.clear();
    // The member is of the other service's list entry form: the text stays no entry.
    mainfrm->srcbox->setItemIndex(-1);
    mainfrm->srcbox->setText("wqab123");
    int enter = 13;
    mainfrm->srcboxKeyPress(enter);
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin WHERE callsign = 'WQAB123'"), "1");
    EXPECT_EQ(Stored("SELECT count(*) FROM members WHERE callsign = 'WQAB123'"), "1");
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(CheckIn, PickedMemberIsLoggedOncePerSession) {
    auto pick = [](const std::string& entry) {
        const int i = mainfrm->srcbox->findText(QString::fromStdString(entry));
        ASSERT_GE(i, 0) << entry;
        mainfrm->srcbox->setItemIndex(i);
        int enter = 13;
        mainfrm->srcboxKeyPress(enter);
    };
    pick("WQBB222=Bob Bell");
    EXPECT_EQ(CheckinRows(), "WQBB222,Bob Bell,Nampa,1,GMRS,S1,10/05/2026");

    WhenModal([](QWidget*) {
        EXPECT_EQ(warnfrm->msglbl->text().toStdString(), "Duplicate entry ignored");
        warnfrm->okbtnClick();
    });
    pick("WQBB222=Bob Bell");
    EXPECT_TRUE(ModalActionsDone());

    // An entry whose member has the other service type logs nothing and says why.
    mainfrm->srcbox->addEntry("K2CCC=Cy Cole");
    FailOnWarning();
    pick("K2CCC=Cy Cole");
    QApplication::processEvents();
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "1");
    EXPECT_EQ(sink.messages, std::vector<std::string>{"K2CCC is no GMRS member: nothing logged."});
    sink.messages.clear();

    // A new session logs the same member again.
    NewSession("Tuesday Net");
    pick("WQBB222=Bob Bell");
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin WHERE callsign = 'WQBB222'"), "2");
}

TEST_F(CheckIn, KeysTypedDuringACheckInAreTypedAfterItInOrder) {
    // A paste of two call signs, each with Enter: everything after the first Enter waits in the event
    // queue and arrives while the first check-in lets events run.
    QLineEdit* edit = mainfrm->srcbox->lineEdit();
    edit->setFocus();
    auto post = [edit](Qt::Key key, const QString& text) {
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    };
    for (const QChar c : QString("wqab123")) post(Qt::Key_unknown, c);
    post(Qt::Key_Return, "\r");
    for (const QChar c : QString("wqcc333")) post(Qt::Key_unknown, c);
    post(Qt::Key_Return, "\r");
    for (const QChar c : QString("wq")) post(Qt::Key_unknown, c);
    QApplication::processEvents();

    EXPECT_EQ(CheckinRows(), "WQAB123,Gable, Ann,Boise,0,GMRS,S1,10/05/2026|WQCC333,Cole, Cy,Eagle,0,GMRS,S1,10/05/2026");
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Added new User Gable, Ann", "Added new User Cole, Cy"}));
    EXPECT_EQ(Stored("SELECT count(*) FROM members WHERE callsign IN ('WQAB123', 'WQCC333')"), "2");
    // The keys typed after the last Enter are still in the box, completed as typed.
    EXPECT_EQ(edit->text().left(2), "WQ");
    EXPECT_EQ(edit->selectionStart(), 2);
}

TEST_F(CheckIn, AClickDuringACheckInStartsNoCommand) {
    // A click on FCC Search waits in the event queue and arrives while the check-in lets events run.
    plat::StyledButton* button = mainfrm->fccbtn;
    const QPoint at = button->rect().center();
    for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                       std::pair{QEvent::MouseButtonRelease, Qt::NoButton}})
        QCoreApplication::postEvent(button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                                            buttons, Qt::NoModifier));
    TypeAndEnter("wqab123");
    QApplication::processEvents();
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "1");
    EXPECT_FALSE(myhttp->isVisible());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(CheckIn, NothingToLogIntoLeavesNoPendingRow) {
    dm->ndb.execute("DELETE FROM sessions;");
    dm->sess.refresh();
    mainfrm->srcbox->setText("wqab123");
    int enter = 13;
    mainfrm->srcboxKeyPress(enter);
    EXPECT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(dm->checkins.state(), plat::DsState::Browse);
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "0");
    EXPECT_TRUE(QuickSearchTextSelected());
}

TEST_F(CheckIn, DeleteAsksAndKeepsOnCancel) {
    FailOnWarning();
    mainfrm->delchkmnuClick();  // an empty grid asks nothing
    QApplication::processEvents();

    TypeAndEnter("wqab123");
    TypeAndEnter("wqcc333");
    ASSERT_EQ(Stored("SELECT count(*) FROM checkin"), "2");
    for (int answer : {2, 1}) {
        WhenModal([answer](QWidget*) {
            EXPECT_EQ(warnfrm->msglbl->text().toStdString(), "Delete WQCC333?");
            answer == 1 ? warnfrm->okbtnClick() : warnfrm->cancelbtnClick();
        });
        mainfrm->delchkmnuClick();
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_EQ(Stored("SELECT group_concat(callsign) FROM checkin"), answer == 1 ? "WQAB123" : "WQAB123,WQCC333");
    }
    EXPECT_TRUE(QuickSearchFocused());
}

TEST_F(CheckIn, GridEnterStoresATickAndKeysReturnToTheQuickSearch) {
    TypeAndEnter("wqab123");
    dm->checkins.edit();
    dm->checkinstraffic->setAsBoolean(true);
    mainfrm->chkgrid->setFocus();
    int key = 13;
    mainfrm->chkgridKeyPress(key);
    EXPECT_EQ(dm->checkins.state(), plat::DsState::Browse);
    EXPECT_EQ(Stored("SELECT traffic FROM checkin"), "1");
    EXPECT_TRUE(QuickSearchFocused());

    // On the People page the focus stays where it is, but the text is still selected.
    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    QApplication::processEvents();
    LeaveQuickSearchText("wqab");
    EXPECT_TRUE(FindCall("WQAB123"));
    EXPECT_FALSE(QuickSearchFocused());
    EXPECT_TRUE(QuickSearchTextSelected());
}

TEST_F(CheckIn, TickLeftPendingIsStoredWhenTheWindowCloses) {
    // No session started in this run: the check-in goes to the shown one, and closing ends nothing.
    TypeAndEnter("wqab123");
    QAbstractItemModel* cells = mainfrm->chkgrid->model();
    ASSERT_TRUE(cells->setData(cells->index(0, 7), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(dm->checkins.state(), plat::DsState::Edit);
    mainfrm->close();
    EXPECT_EQ(Stored("SELECT traffic FROM checkin"), "1");
}

TEST_F(CheckIn, ABrokenEditWaitingInTheGridDoesNotStopTheNextCheckIn) {
    TypeAndEnter("wqab123");
    sink.clear();
    dm->checkins.edit();
    dm->checkinscallsign->setAsString("");  // the operator blanked the call sign cell
    TypeAndEnter("wqcc333");
    EXPECT_EQ(Stored("SELECT group_concat(callsign) FROM checkin"), "WQAB123,WQCC333");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find("callsign"), std::string::npos) << sink.errors[0];

    // Nor the end of a running session at close.
    NewSession("Tuesday Net");
    TypeAndEnter("wqab123");
    dm->checkins.edit();
    dm->checkinscallsign->setAsString("");
    mainfrm->close();
    EXPECT_NE(Stored("SELECT etime FROM sessions WHERE session <> 'S1'"), "");
}

// The license file is damaged: the log starts and works; a call sign that needs the license data
// gets a plain report naming the file.
class CheckInWithDamagedLicenseFile : public CheckIn {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        Seed(LogRows);
        WriteFile(folders.data() + "fcc.db", std::string(4096, 'x'));
        Start();
    }
};

TEST_F(CheckInWithDamagedLicenseFile, MembersAreLoggedAndATypedCallSignNamesTheFile) {
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    TypeAndEnter("wqab123");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_TRUE(sink.errors[0].starts_with("The license file " + folders.data() + "fcc.db cannot be used (file is "
                                           "not a database"))
        << sink.errors[0];
    sink.errors.clear();

    mainfrm->srcbox->setItemIndex(mainfrm->srcbox->findText("WQBB222=Bob Bell"));
    int enter = 13;
    mainfrm->srcboxKeyPress(enter);
    EXPECT_EQ(CheckinRows(), "WQBB222,Bob Bell,Nampa,1,GMRS,S1,10/05/2026");
    EXPECT_TRUE(sink.errors.empty());
}
