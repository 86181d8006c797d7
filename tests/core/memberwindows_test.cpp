/*
 * Tests for the member windows: adding people by hand or from the licence search, editing them,
 * quick-adding check-ins in a grid, and how typed or pasted text is cut and cleaned on the way to
 * the database. Each test drives the windows through their handlers, key presses or accessibility
 * actions, then reads the rows back with Stored, which joins columns in SQL and rows with "|". The
 * fixture seeds two licences, starts the program and sets GMRS mode, so every test begins in that
 * mode. Messages and errors the program reports are gathered in sink and checked after each step.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "base/globals.h"
#include "core/addnet.h"
#include "core/addpeeps.h"
#include "core/data.h"
#include "core/editpeeps.h"
#include "core/main.h"
#include "core/quickadd.h"
#include "fcc/fcc.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "support/program.h"
#include "support/typing.h"

using namespace testsupport;

namespace {

// The program started on a complete configuration, with a few licensees in fcc.db.
class MemberWindows : public RunningProgram {
protected:
    // The licences are seeded before Start, so the GEN and HEN tables already hold one licensee
    // each when the windows first open.
    void SetUp() override {
        RunningProgram::SetUp();
        SeedLicenses(
            "INSERT INTO GEN (callsign, name, city, phone) VALUES ('WQAB123', 'GABLE, ANN', 'BOISE', '2085550101');"
            "INSERT INTO HEN (callsign, name, city, phone) VALUES ('K1XYZ', 'KAY, XAVIER', 'TACOMA', '2535550102');");
        Start();
        // Set after Start, so every test here begins in GMRS mode unless it clears the flag
        // itself.
        gmrsmode = true;
    }

    static void Type(QWidget* edit, const char* text) {
        // Ctrl+A selects whatever the edit already holds, so the typed text replaces it rather
        // than adding to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // The quick-add tests need a session row, since each check-in takes the session and date from
    // it; without one the add reports an error.
    void AddSession() {
        dm->sess.append();
        dm->sesssession->setAsString("S1");
        dm->sessdate->setAsString("03/04/2026");
        dm->sessmod->setAsDateTime(plat::Now());
        dm->sess.post();
    }
};

// True only when all eight input widgets are disabled and both the call and name edits are empty,
// which is how the add window looks after a save or a refused save.
bool Locked(Taddpeepfrm* f) {
    for (QWidget* w : std::initializer_list<QWidget*>{f->calltxt, f->nametxt, f->loctxt, f->phonetxt, f->handletxt,
                                                      f->membox, f->arrlbox, f->srchbtn})
        if (w->isEnabled()) return false;
    return f->calltxt->text().isEmpty() && f->nametxt->text().isEmpty();
}

}  // namespace

TEST_F(MemberWindows, AddPeopleGuessesTheServiceFromTheCallSign) {
    addpeepfrm->Show();
    const struct {
        const char* call;
        int service;
    } cases[] = {{"K1ABC", 1}, {"KB1ABC", 1}, {"W1", 1}, {"WQAB123", 0}, {"K", 0}, {"", 0}, {"KB", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The box is first set to the opposite of the expected index, so a passing check shows
        // that calltxtExit chose the index and did not just leave it as it was.
        addpeepfrm->srvbox->setItemIndex(1 - c.service);
        addpeepfrm->calltxt->setText(c.call);
        addpeepfrm->calltxtExit();
        EXPECT_EQ(addpeepfrm->srvbox->itemIndex(), c.service);
    }
    // Leaving the edit for real runs the same guess.
    QApplication::setActiveWindow(addpeepfrm);
    addpeepfrm->calltxt->setFocus();
    addpeepfrm->calltxt->setText("N0CALL");
    addpeepfrm->nametxt->setFocus();
    EXPECT_EQ(addpeepfrm->srvbox->itemIndex(), 1);
}

TEST_F(MemberWindows, AddPeopleTypedSearchedAndNotFound) {
    addpeepfrm->Show();
    // Showing the window opens a new row at once; Add Another stays off until that row is saved.
    EXPECT_EQ(addpeepfrm->row.state(), plat::DsState::Insert);
    EXPECT_FALSE(addpeepfrm->addbtn->isEnabled());

    // Typed by hand and saved: the chosen service becomes the member's type.
    Type(addpeepfrm->calltxt, "W1ABC");
    Type(addpeepfrm->nametxt, "John Smith");
    Type(addpeepfrm->loctxt, "Boise");
    addpeepfrm->membox->click();
    // Leaving the call edit guesses index 1 for W1ABC, which is why the stored Type comes out as
    // HAM; the ticked membox is stored as -1 in current.
    addpeepfrm->calltxtExit();
    addpeepfrm->savebtnClick();
    EXPECT_EQ(Stored("SELECT callsign || ',' || Name || ',' || location || ',' || current || ',' || Type "
                     "FROM members"),
              "W1ABC,John Smith,Boise,-1,HAM");
    EXPECT_TRUE(addpeepfrm->addbtn->isEnabled());
    EXPECT_FALSE(addpeepfrm->savebtn->isEnabled());
    EXPECT_TRUE(Locked(addpeepfrm));

    // Found by the search in GEN: filled from the licence and stored at once; Save stores no more.
    addpeepfrm->addbtnClick();
    EXPECT_FALSE(Locked(addpeepfrm));
    EXPECT_EQ(addpeepfrm->row.state(), plat::DsState::Insert);
    // Typed in lower case; the check further down compares with upper() on both sides, so it does
    // not depend on how the case is stored.
    Type(addpeepfrm->calltxt, "wqab123");
    addpeepfrm->calltxtExit();
    addpeepfrm->srchbtnClick();
    EXPECT_TRUE(found);
    // A found licence is stored during the search itself, so the window locks with no Save; the
    // Save that follows stores nothing more.
    EXPECT_TRUE(Locked(addpeepfrm));
    addpeepfrm->savebtnClick();
    // Found in HEN while the service mode is amateur.
    gmrsmode = false;
    addpeepfrm->addbtnClick();
    Type(addpeepfrm->calltxt, "K1XYZ");
    addpeepfrm->calltxtExit();
    addpeepfrm->srchbtnClick();
    // WQAB123 was found while in GMRS mode and gets Type GMRS; K1XYZ, found after the mode was
    // cleared, gets HAM. Neither box was ticked, so current and arrl join as "FF".
    EXPECT_EQ(Stored("SELECT upper(callsign) || ',' || upper(Name) || ',' || upper(location) || ',' || phone || ','"
                     " || current || arrl || ',' || Type FROM members WHERE callsign <> 'W1ABC' ORDER BY rowid"),
              "WQAB123,GABLE, ANN,BOISE,2085550101,FF,GMRS|K1XYZ,KAY, XAVIER,TACOMA,2535550102,FF,HAM");

    // Not found: a message, the row stays as typed and pending.
    addpeepfrm->savebtnClick();
    addpeepfrm->addbtnClick();
    Type(addpeepfrm->calltxt, "ZZ9ZZZ");
    addpeepfrm->srchbtnClick();
    EXPECT_FALSE(found);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"No FCC license found for ZZ9ZZZ"});
    EXPECT_EQ(addpeepfrm->row.fieldByName("callsign").asString(), "ZZ9ZZZ");
    EXPECT_EQ(addpeepfrm->row.state(), plat::DsState::Insert);

    // Close discards it.
    addpeepfrm->closebtnClick();
    EXPECT_FALSE(addpeepfrm->showing());
    EXPECT_EQ(addpeepfrm->row.state(), plat::DsState::Browse);
    // Three members remain: W1ABC, WQAB123 and K1XYZ; the pending ZZ9ZZZ row was dropped by Close.
    EXPECT_EQ(Stored("SELECT count(*) FROM members"), "3");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

TEST_F(MemberWindows, AddPeopleReportsARefusedMember) {
    // Cancelling inside BeforePost makes the members table refuse every post, so Save has to
    // report the refusal rather than count the row as stored.
    dm->members.BeforePost = [](plat::Dataset& t) { t.cancel(); };  // as the members' rule does
    addpeepfrm->Show();
    addpeepfrm->savebtnClick();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"The member was not saved: it needs a call sign."});
    EXPECT_EQ(Stored("SELECT count(*) FROM members"), "0");
    EXPECT_TRUE(Locked(addpeepfrm));
}

// An edit's limit counts whole characters: a pasted emoji is never cut in half into a stored "?".
TEST_F(MemberWindows, PastedTextsKeepWholeCharactersUpToEachLimit) {
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    addpeepfrm->Show();
    addnetfrm->Show();
    const std::pair<QLineEdit*, int> edits[] = {
        {addpeepfrm->calltxt, 15}, {addpeepfrm->nametxt, 50}, {addnetfrm->nettxt, 100}, {addnetfrm->contxt, 60},
        {mainfrm->srcbox->lineEdit(), 66},  // a call sign, "=" and a name
        {myhttp->calltxt, 200}};
    // Each paste is four letters plus limit smiles, four characters over the limit; only whole
    // smiles are kept up to the limit, so calltxt with limit 15 ends as WRAB and 11 smiles.
    for (const auto& [edit, limit] : edits) {
        SCOPED_TRACE(limit);
        edit->clear();
        Paste(edit, "WRAB" + Times(smile, limit));
        EXPECT_EQ(edit->text(), "WRAB" + Times(smile, limit - 4));
    }
    // Closing the add-net window drops the net row its Show left pending.
    addnetfrm->closebtnClick();

    addpeepfrm->calltxt->clear();
    Paste(addpeepfrm->calltxt, "WRAB" + Times(smile, 10));
    addpeepfrm->nametxt->clear();
    // The bell and the trailing NUL are dropped and the name is stored in proper case, as "Ann
    // Lee"; the 14-character call sign is under 15 and is stored whole.
    Paste(addpeepfrm->nametxt, QString("ann\a lee") + QChar(0));
    addpeepfrm->savebtnClick();
    EXPECT_EQ(Stored("SELECT callsign || '|' || Name FROM members"), plat::fromQ("WRAB" + Times(smile, 10)) + "|Ann Lee");
}

// A call sign of spaces names nobody: the member is not stored.
TEST_F(MemberWindows, AddPeopleRefusesACallSignOfSpaces) {
    addpeepfrm->Show();
    Type(addpeepfrm->calltxt, "   ");
    Type(addpeepfrm->nametxt, "Nobody");
    // The same message as a refused member is shown, and the count below shows nothing reached the
    // table.
    addpeepfrm->savebtnClick();
    EXPECT_EQ(sink.messages, std::vector<std::string>{"The member was not saved: it needs a call sign."});
    EXPECT_EQ(Stored("SELECT count(*) FROM members"), "0");
}

TEST_F(MemberWindows, EditPeopleSavesOrDiscards) {
    // W2DEF is inserted without current or arrl, so both columns start out null.
    dm->ndb.execute("INSERT INTO members (callsign, Name, current, arrl, Type) VALUES ('W1ABC', 'Ann', '0', '0', 'HAM');"
                    "INSERT INTO members (callsign, Name, Type) VALUES ('W2DEF', 'Bea', 'HAM');");
    dm->members.refresh();
    ASSERT_TRUE(dm->members.locate({"callsign"}, {"W2DEF"}));

    edpeepfrm->Show();
    // The edit window edits the current member in place, so locating W2DEF first decides which row
    // it shows.
    EXPECT_EQ(edpeepfrm->row.state(), plat::DsState::Edit);
    EXPECT_EQ(edpeepfrm->calltxt->text(), "W2DEF");
    Type(edpeepfrm->nametxt, "Beatrice");
    edpeepfrm->DBCheckBox2->click();
    edpeepfrm->savebtnClick();
    EXPECT_FALSE(edpeepfrm->showing());
    // Only DBCheckBox2 was clicked, so arrl becomes -1 while current stays null and shows as an
    // empty string through ifnull.
    EXPECT_EQ(Stored("SELECT Name || ',' || ifnull(current, '') || ',' || arrl || ',' || Type FROM members "
                     "WHERE callsign = 'W2DEF'"),
              "Beatrice,,-1,HAM");
    // The GMRS net's quick-search box neither lists nor shows a member of the other service.
    EXPECT_TRUE(QuickEntries().empty());
    EXPECT_EQ(mainfrm->srcbox->text(), "");

    ASSERT_TRUE(dm->members.locate({"callsign"}, {"W1ABC"}));
    edpeepfrm->Show();
    Type(edpeepfrm->nametxt, "Changed");
    edpeepfrm->DBCheckBox1->click();
    edpeepfrm->closebtnClick();
    EXPECT_EQ(edpeepfrm->row.state(), plat::DsState::Browse);
    // Close discards both the new name and the tick, so W1ABC keeps "Ann" and current 0.
    EXPECT_EQ(Stored("SELECT Name || ifnull(current, '') FROM members ORDER BY rowid"), "Ann0|Beatrice");
    EXPECT_TRUE(sink.errors.empty());
}

// A screen reader ticks a box through the box's own accessible action, which is no click: the tick is
// stored all the same.
TEST_F(MemberWindows, BoxesTickedByAssistiveTechnologyAreStored) {
    // Inside this lambda a failing ASSERT returns only from the lambda; the test goes on and
    // reports the failure.
    const auto actOn = [](QWidget* box) {
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(object, nullptr);
        QAccessibleActionInterface* actions = object->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_FALSE(actions->actionNames().isEmpty());
        actions->doAction(actions->actionNames().front());  // what a client's first action runs
    };
    dm->ndb.execute("INSERT INTO members (callsign, Name, current, arrl, Type) VALUES ('W2DEF', 'Bea', '0', '0', 'HAM');");
    dm->members.refresh();
    ASSERT_TRUE(dm->members.locate({"callsign"}, {"W2DEF"}));
    edpeepfrm->Show();
    actOn(edpeepfrm->DBCheckBox1);
    actOn(edpeepfrm->DBCheckBox2);
    EXPECT_TRUE(edpeepfrm->DBCheckBox2->isChecked());
    QTest::mouseClick(edpeepfrm->savebtn, Qt::LeftButton);
    // Both boxes began at '0' and were ticked through the accessible action alone, and both come
    // back as -1.
    EXPECT_EQ(Stored("SELECT current || ',' || arrl FROM members WHERE callsign = 'W2DEF'"), "-1,-1");

    addpeepfrm->Show();
    Type(addpeepfrm->calltxt, "W1ABC");
    actOn(addpeepfrm->arrlbox);
    QTest::mouseClick(addpeepfrm->savebtn, Qt::LeftButton);
    // Only arrl was ticked on the new member; current was never set, stays null and shows as the
    // empty string.
    EXPECT_EQ(Stored("SELECT ifnull(current, '') || ',' || arrl FROM members WHERE callsign = 'W1ABC'"), ",-1");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(MemberWindows, QuickAddChecksInTheFilledLines) {
    AddSession();
    quickfrm->Show();
    QTableWidget* grid = quickfrm->addgrid;
    ASSERT_EQ(grid->rowCount(), 1);
    const auto fill = [grid](int row, const char* call, const char* name, const char* loc) {
        grid->item(row, 0)->setText(call);
        grid->item(row, 1)->setText(name);
        grid->item(row, 2)->setText(loc);
    };
    fill(0, "w1aaa", "john smith", "boise");
    // Return on the grid adds a second line and moves to its first column, ready for the next call
    // sign.
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    char enter = 13;
    // 13 is the carriage-return character, so the handler adds a third line just as the Return key
    // did.
    quickfrm->addgridKeyPress(enter);
    // Enter while a cell is being edited keeps its text and adds a line as well.
    grid->editItem(grid->item(2, 0));
    QLineEdit* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    Paste(editor, "k2\abbb");  // a control character pasted along is not taken
    QTest::keyClick(editor, Qt::Key_Return);
    // Committing the edit with Return adds a fourth line and moves to it, and the call cell keeps
    // "k2bbb" without the pasted control character.
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->currentRow(), 3);
    grid->item(2, 1)->setText("ann lee");
    // Column 3's tick becomes the member flag 1 in the stored check-in.
    grid->item(2, 3)->setCheckState(Qt::Checked);

    quickfrm->addbtnClick();
    EXPECT_EQ(Stored("SELECT callsign || ',' || name || ',' || location || ',' || member || ',' || session || ','"
                     " || date || ',' || type FROM checkin ORDER BY seq"),
              "W1AAA,John Smith,Boise,0,S1,03/04/2026,GMRS|K2BBB,Ann Lee,,1,S1,03/04/2026,GMRS");
    EXPECT_FALSE(quickfrm->showing());
    EXPECT_EQ(grid->rowCount(), 1);
    // After a successful add the grid is reset to one empty line for the next use.
    EXPECT_TRUE(grid->item(0, 0)->text().isEmpty());
    EXPECT_TRUE(sink.errors.empty());

    // Nothing to add: nothing stored, the window stays.
    quickfrm->Show();
    quickfrm->addbtnClick();
    EXPECT_TRUE(quickfrm->showing());
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "2");
}

TEST_F(MemberWindows, QuickAddStoresTextsCutToTheColumns) {
    AddSession();
    quickfrm->Show();
    QTableWidget* grid = quickfrm->addgrid;
    // 40 letters go into the call column; 15 upper-cased ones are stored.
    grid->item(0, 0)->setText(QString(40, 'w'));
    grid->item(0, 1)->setText("ann " + QString(80, QChar(0x00E9)));
    const std::string clef = "\xF0\x9D\x84\x9E";  // one character of two UTF-16 halves
    // 48 letters and three clefs make 51 characters; 50 are kept, so the third clef is dropped
    // whole rather than split, and the first letter becomes "X".
    grid->item(0, 2)->setText(plat::toQ(std::string(48, 'x') + clef + clef + clef));
    quickfrm->addbtnClick();
    // The name keeps "Ann " and 46 accented letters, 50 characters in all, out of the 84 given.
    EXPECT_EQ(Stored("SELECT callsign || '|' || name || '|' || location FROM checkin"),
              std::string(15, 'W') + "|Ann " + QString(46, QChar(0x00E9)).toUtf8().toStdString() + "|X" +
                  std::string(47, 'x') + clef + clef);
}

TEST_F(MemberWindows, QuickAddCloseKeepsTheLinesAndAFailureLosesNone) {
    quickfrm->Show();
    quickfrm->addgrid->item(0, 0)->setText("W1AAA");
    // The close handler only hides the window; the grid lines are still there when it is shown
    // again.
    quickfrm->ClosebtnClick();
    EXPECT_FALSE(quickfrm->showing());
    quickfrm->Show();
    EXPECT_EQ(quickfrm->addgrid->item(0, 0)->text(), "W1AAA");

    // No session to check in to: the error is reported, nothing is left pending, the line stays.
    quickfrm->addbtn->click();
    EXPECT_EQ(sink.errors.size(), 1u);
    // The failed add leaves no check-in pending, so the next add starts from Browse.
    EXPECT_EQ(dm->checkins.state(), plat::DsState::Browse);
    EXPECT_TRUE(quickfrm->showing());
    EXPECT_EQ(quickfrm->addgrid->item(0, 0)->text(), "W1AAA");
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "0");
}
