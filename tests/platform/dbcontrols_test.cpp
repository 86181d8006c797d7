// Data-aware controls on a real SQLite table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <functional>

#include <memory>

#include "platform/dataset.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/flagtext.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "support/env.h"
#include "support/typing.h"

using namespace plat;
using testsupport::Paste;
using testsupport::TempDir;
using testsupport::Times;
using testsupport::TypeEach;

namespace {

// A small members-like table: call sign (15), name (50), flag text (5), Boolean, memo.
class DbControls : public ::testing::Test {
protected:
    // Each test gets a fresh database file in a temporary directory with three seeded rows. The
    // declared field sizes match the column declarations, and those sizes are what the controls'
    // text limits later report. Controls built by the tests attach through source.
    void SetUp() override {
        conn.database = (dir.path() / "t.db").string();
        conn.connect();
        // The three flag texts "-1", "0" and "yes " cover a true number, a false number and a word
        // with a trailing space. The checkbox tests expect these to read as checked, unchecked and
        // checked.
        conn.execute(
            "CREATE TABLE people (callsign varchar(15) NOT NULL, name varchar(50), flag varchar(5), "
            "ok boolean, notes text);"
            "INSERT INTO people VALUES ('K1AAA', 'Ann', '-1', 1, 'first');"
            "INSERT INTO people VALUES ('K2BBB', 'Bob', '0', 0, 'second');"
            "INSERT INTO people VALUES ('K3CCC', 'Cid', 'yes ', 0, '');");
        table = std::make_unique<Table>(conn, "people", "people");
        table->addField("callsign", FieldKind::Text, 15, true);
        table->addField("name", FieldKind::Text, 50);
        table->addField("flag", FieldKind::Text, 5);
        table->addField("ok", FieldKind::Boolean);
        table->addField("notes", FieldKind::Memo);
        // Sorting by callsign makes recNo 1, 2 and 3 stand for K1AAA, K2BBB and K3CCC, and grid
        // rows 0, 1 and 2 for the same records. Every recNo and row index checked below relies on
        // this order.
        table->setSortedFields("callsign Asc");
        table->open();
        source.setDataSet(table.get());
    }
    // Reads the first column of the first row through a separate Query on the same connection. It
    // therefore shows what reached the database, not the Table's pending field values.
    std::string stored(const std::string& sql) {
        Query q(conn, "q");
        q.sql = sql;
        q.open();
        return q.fields().front()->asString();
    }
    // The returned Field reflects the current record, including an unposted value while the table
    // is in Edit state.
    Field& field(const char* column) { return table->fieldByName(column); }

    // Members are destroyed bottom-up. So the data source goes before the table, the table before
    // the connection, and the connection before the directory holding t.db.
    TempDir dir;
    // Tests that expect a quiet failure assert that sink.errors stays empty.
    testsupport::RecordingSink sink;
    Connection conn;
    std::unique_ptr<Table> table;
    DataSource source;
};

// The cases show the rules. Matching ignores case and trailing spaces, but a leading space fails.
// "-1" is true while "1" is false, and "YESS" does not count as a prefix match of "yes".
TEST(FlagText, ReadsTruthValues) {
    struct Case {
        const char* text;
        bool truth;
    } cases[] = {{"-1", true},  {"T", true},     {"true", true},  {"Y", true},   {"yes   ", true},
                 {"On", true},  {"TrUe ", true}, {"0", false},    {"F", false},  {"", false},
                 {" T", false}, {"1", false},    {"FALSE", false}, {"no", false}, {"YESS", false}};
    // The text is printed between quotes so that a failing case shows its surrounding spaces.
    for (const Case& c : cases) EXPECT_EQ(FlagTextIsTrue(c.text), c.truth) << '"' << c.text << '"';
}

TEST_F(DbControls, EditShowsTheCurrentRowAndFollowsScrolling) {
    DBEdit edit(&source, "name");
    int changes = 0;
    // Filling the edit at construction is not counted. Only the two later scrolls raise changes to
    // 2.
    edit.OnChange = [&] { ++changes; };
    EXPECT_EQ(edit.text(), "Ann");
    EXPECT_EQ(plat::TextLimit(&edit), 50);
    table->next();
    EXPECT_EQ(edit.text(), "Bob");
    table->last();
    EXPECT_EQ(edit.text(), "Cid");
    EXPECT_EQ(changes, 2);

    // A value set by code shows at once.
    table->edit();
    // In Edit state, a value written by code appears in the control before any post. Cancel then
    // puts back the stored value.
    field("name").setAsString("Cyd");
    EXPECT_EQ(edit.text(), "Cyd");
    table->cancel();
    EXPECT_EQ(edit.text(), "Cid");
}

TEST_F(DbControls, TypingPutsTheRowIntoEditAndWritesTheField) {
    DBEdit edit(&source, "callsign");
    EXPECT_EQ(plat::TextLimit(&edit), 15);
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    // Position 5 is the end of "K1AAA", so the typed text is appended.
    edit.setCursorPosition(5);
    QTest::keyClicks(&edit, "/P");
    EXPECT_EQ(table->state(), DsState::Edit);
    EXPECT_EQ(field("callsign").asString(), "K1AAA/P");
    // Each keystroke is written to the field and echoed back to the control. The caret ends at 5 +
    // 2 = 7 rather than jumping when the text is reset.
    EXPECT_EQ(edit.cursorPosition(), 7);  // the echo from the field leaves the caret alone
    // One change per typed character.
    EXPECT_EQ(changes, 2);

    ASSERT_TRUE(table->post());
    // The row is looked up by name because its callsign has just changed.
    EXPECT_EQ(stored("SELECT callsign FROM people WHERE name = 'Ann'"), "K1AAA/P");

    // Beyond the column's size nothing more is taken.
    edit.setCursorPosition(7);
    // Trace: "K1AAA/P" is 7 characters and the limit is 15, so only 8 of the 10 digits are taken,
    // giving "K1AAA/P12345678".
    QTest::keyClicks(&edit, "1234567890");
    EXPECT_EQ(field("callsign").asString(), "K1AAA/P12345678");
}

namespace {
const QString Smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 halves
}  // namespace

// The limit counts whole characters: an emoji is never cut in half (which would store a "?"), and
// control characters are not taken.
TEST_F(DbControls, EditTakesWholeCharactersUpToItsSizeAndNoControlCharacters) {
    DBEdit edit(&source, "callsign");
    struct Case {
        const char* name;
        QString before;
        int caret;
        std::function<void(QWidget*)> input;
        QString stored;
    };
    // Traces, with the limit at 15 characters. "paste beyond the size" offers 4 + 12 = 16
    // characters, so 11 emoji are kept even though that is 26 UTF-16 units. "paste into a full
    // text" already holds 2 + 13 = 15 characters, so the whole paste is refused, including the
    // "B". "paste into the middle" has room for 10, so it inserts 10 emoji at caret 2 and drops
    // the 11th and "XY". Lone surrogate halves are dropped. Three of the direction marks are
    // removed, but 0x200F is kept.
    const Case cases[] = {
        {"paste within the size", "", 0, [](QWidget* w) { Paste(w, "WRAB" + Times(Smile, 10)); },
         "WRAB" + Times(Smile, 10)},
        {"paste beyond the size", "", 0, [](QWidget* w) { Paste(w, "WRAB" + Times(Smile, 12)); },
         "WRAB" + Times(Smile, 11)},
        {"typed beyond the size", "", 0, [](QWidget* w) { TypeEach(w, Times(Smile, 16)); }, Times(Smile, 15)},
        {"paste into a full text", "K1" + Times("A", 13), 2, [](QWidget* w) { Paste(w, Smile + "B"); },
         "K1" + Times("A", 13)},
        {"paste into the middle", "K1AAA", 2, [](QWidget* w) { Paste(w, Times(Smile, 11) + "XY"); },
         "K1" + Times(Smile, 10) + "AAA"},
        {"control characters", "", 0,
         [](QWidget* w) { Paste(w, QString("K\a1") + QChar(0) + "A\tB\r\nC" + QChar(0x7F)); }, "K1ABC"},
        {"half a character", "", 0, [](QWidget* w) { Paste(w, "W" + Smile.left(1) + "1" + Smile.right(1)); },
         "W1"},
        // They reverse what follows on screen; a right-to-left mark only places itself.
        {"direction overrides", "", 0,
         [](QWidget* w) { Paste(w, QString("W") + QChar(0x202E) + "1" + QChar(0x2067) + "A" + QChar(0x2069) + QChar(0x200F)); },
         QString("W1A") + QChar(0x200F)},
    };
    // Each case starts on row 1 in Edit state with its own starting text. Cancel at the end
    // restores the seeded row, so the cases cannot affect each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->first();
        table->edit();
        field("callsign").setAsString(fromQ(c.before));
        edit.setCursorPosition(c.caret);
        c.input(&edit);
        // The field and the displayed text are compared separately, so a control showing something
        // other than what it wrote would fail.
        EXPECT_EQ(field("callsign").asString(), fromQ(c.stored));
        EXPECT_EQ(edit.text(), c.stored);
        table->cancel();
    }
}

// Unlike the edit, the memo keeps tab and newline. It drops other control characters such as \a
// and NUL, and it appends after the existing "first" because the cursor was moved to the end.
TEST_F(DbControls, MemoKeepsLinesAndTabsButNoOtherControlCharacters) {
    DBMemo memo(&source, "notes");
    memo.moveCursor(QTextCursor::End);
    Paste(&memo, QString("\tline\a one\nline") + QChar(0) + " two");
    EXPECT_EQ(field("notes").asString(), "first\tline one\nline two");
    // After the paste the caret sits at the very end of the text. The typed "!" therefore lands
    // last.
    EXPECT_EQ(memo.textCursor().position(), memo.toPlainText().size());
    TypeEach(&memo, "!");
    EXPECT_EQ(field("notes").asString(), "first\tline one\nline two!");
}

// With no current row, typing neither shows the character nor puts the dataset into Edit state.
// The same holds once the dataset is closed, and nothing is reported to the sink.
TEST_F(DbControls, TypingWithoutARowIsRefused) {
    conn.execute("DELETE FROM people");
    table->refresh();
    DBEdit edit(&source, "name");
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(table->state(), DsState::Browse);
    EXPECT_TRUE(table->isEmpty());

    table->close();
    QTest::keyClicks(&edit, "y");
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(sink.errors.empty());
}

// Row 1 has flag "-1", so the box stays checked. Neither the key nor the click moves the table out
// of Browse.
TEST_F(DbControls, ReadOnlyControlsLeaveTheRowAlone) {
    DBEdit edit(&source, "name");
    edit.setReadOnly(true);
    QTest::keyClicks(&edit, "x");
    DBCheckBox box(&source, "flag", "Member");
    box.setReadOnly(true);
    box.click();
    EXPECT_EQ(edit.text(), "Ann");
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(table->state(), DsState::Browse);
}

// The memo and the label each follow the current row. Only the memo is typed into, and its text
// becomes the field value at once.
TEST_F(DbControls, MemoAndTextShowAndMemoWrites) {
    DBMemo memo(&source, "notes");
    DBText label(&source, "callsign");
    EXPECT_EQ(memo.toPlainText(), "first");
    EXPECT_EQ(label.text(), "K1AAA");
    table->next();
    EXPECT_EQ(memo.toPlainText(), "second");
    EXPECT_EQ(label.text(), "K2BBB");

    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, " line");
    EXPECT_EQ(table->state(), DsState::Edit);
    EXPECT_EQ(field("notes").asString(), "second line");
    EXPECT_EQ(memo.toPlainText(), "second line");
}

// On a text field the box writes "-1" and "0", not the original wording. Two clicks on "yes "
// therefore leave "-1", which is posted.
TEST_F(DbControls, CheckBoxReadsAndStoresFlagTexts) {
    DBCheckBox box(&source, "flag", "Member");
    EXPECT_TRUE(box.isChecked());  // "-1"
    table->next();
    EXPECT_FALSE(box.isChecked());  // "0"
    table->next();
    EXPECT_TRUE(box.isChecked());  // "yes "

    box.click();
    EXPECT_EQ(table->state(), DsState::Edit);
    EXPECT_EQ(field("flag").asString(), "0");
    box.click();
    EXPECT_EQ(field("flag").asString(), "-1");
    ASSERT_TRUE(table->post());
    EXPECT_EQ(stored("SELECT flag FROM people WHERE callsign = 'K3CCC'"), "-1");
}

// Row 1 has ok = 1. Unticking sets the Boolean false, and SQLite then stores it as 0.
TEST_F(DbControls, CheckBoxOnABooleanField) {
    DBCheckBox box(&source, "ok", "OK");
    EXPECT_TRUE(box.isChecked());
    box.click();
    EXPECT_FALSE(field("ok").asBoolean());
    ASSERT_TRUE(table->post());
    EXPECT_EQ(stored("SELECT ok FROM people WHERE callsign = 'K1AAA'"), "0");
    table->next();
    EXPECT_FALSE(box.isChecked());
}

// ---- grid ----

class GridTest : public DbControls {
protected:
    // Judging by the checks below, the fourth column entry hides the column and the fifth shows a
    // tick. The field ok appears twice: once as a tick and once as plain text.
    void SetUp() override {
        DbControls::SetUp();
        // Counts the dataset's scroll notifications.
        table->AfterScroll = [this](Dataset&) { ++scrolls; };
        grid = std::make_unique<DBGrid>(&source);
        grid->setColumns({{"CallSign", "callsign", 120},
                          {"Name", "name", 200},
                          {"", "notes", 50, false},
                          {"Member", "flag", 80, true, true},
                          {"OK", "ok", 60, true, true},
                          {"OK text", "ok", 60}});
        // Counts each question asked. The reply is whatever answer holds, which is false unless a
        // test sets it.
        grid->ConfirmDelete = [this] {
            ++questions;
            return answer;
        };
        grid->resize(700, 300);
        grid->show();
        QApplication::processEvents();
        // Scrolls caused by showing the grid are cleared, so each test counts only its own moves.
        scrolls = 0;
    }
    QAbstractItemModel& model() { return *grid->model(); }
    // Clicks the centre of the column 1 (name) cell. That is a plain text column, not a tick.
    void clickRow(int row) {
        const QRect r = grid->visualRect(model().index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Returns -1 unless exactly one row is selected.
    int selectedRow() {
        const auto rows = grid->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }

    std::unique_ptr<DBGrid> grid;
    int scrolls = 0, questions = 0;
    bool answer = false;
};

TEST_F(GridTest, ShowsRowsColumnsTicksAndHiddenColumns) {
    ASSERT_EQ(model().rowCount(), 3);
    ASSERT_EQ(model().columnCount(), 6);
    // Column 5 is ok without a tick, so row 1's true value appears as the text "TRUE".
    EXPECT_EQ(model().index(0, 5).data().toString(), "TRUE");  // a Boolean not shown as a tick
    EXPECT_EQ(model().headerData(0, Qt::Horizontal).toString(), "CallSign");
    EXPECT_EQ(model().index(1, 0).data().toString(), "K2BBB");
    EXPECT_EQ(model().index(2, 1).data().toString(), "Cid");
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_EQ(grid->columnWidth(1), 200);
    // Rows hold flag/ok as -1/1, 0/0 and "yes "/0. The flag ticks therefore read checked,
    // unchecked, checked, and the ok ticks read checked, unchecked, unchecked.
    const int ticks[3][2] = {{Qt::Checked, Qt::Checked}, {Qt::Unchecked, Qt::Unchecked}, {Qt::Checked, Qt::Unchecked}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(model().index(r, 3).data(Qt::CheckStateRole).toInt(), ticks[r][0]) << r;
        EXPECT_EQ(model().index(r, 4).data(Qt::CheckStateRole).toInt(), ticks[r][1]) << r;
    }
    EXPECT_EQ(selectedRow(), 0);

    // Reading the rows moves nothing that anyone hears, and leaves the dataset where it was.
    table->next();
    // next() caused the one scroll. The reload reads every row but adds no scroll and leaves recNo
    // at 2, which is selected grid row 1.
    grid->reload();
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(table->recNo(), 2);
    EXPECT_EQ(selectedRow(), 1);
}

// recNo is 1-based and grid rows are 0-based, so selected row 2 is recNo 3.
TEST_F(GridTest, SelectionFollowsTheDatasetAndAClickMovesIt) {
    table->last();
    EXPECT_EQ(selectedRow(), 2);
    table->prior();
    EXPECT_EQ(selectedRow(), 1);

    scrolls = 0;
    clickRow(0);
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_EQ(field("callsign").asString(), "K1AAA");
    EXPECT_EQ(scrolls, 1);
    clickRow(2);
    EXPECT_EQ(table->recNo(), 3);
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(selectedRow(), 2);
    // The click was in column 1, so the selected cell is the name of row 3.
    EXPECT_EQ(grid->selectedText(), "Cid");
    EXPECT_EQ(grid->selectedField(), "name");
}

TEST_F(GridTest, FollowsRowsAddedAndRemovedByCode) {
    // An appended row appears at the end while it is still unposted, and it stays there after the
    // post.
    table->append();
    field("callsign").setAsString("K4DDD");
    field("name").setAsString("Dee");
    QApplication::processEvents();
    EXPECT_EQ(model().rowCount(), 4);  // the new row shows while it is pending
    EXPECT_EQ(model().index(3, 1).data().toString(), "Dee");
    ASSERT_TRUE(table->post());
    QApplication::processEvents();
    EXPECT_EQ(model().rowCount(), 4);
    EXPECT_EQ(model().index(3, 0).data().toString(), "K4DDD");

    clickRow(1);
    // An inserted row appears at the current position, index 1, pushing K2BBB down to index 2.
    // Cancel removes it again.
    table->insert();
    QApplication::processEvents();
    ASSERT_EQ(model().rowCount(), 5);
    EXPECT_EQ(selectedRow(), 1);  // a new row stands where it is inserted
    EXPECT_EQ(model().index(1, 0).data().toString(), "");
    EXPECT_EQ(model().index(2, 0).data().toString(), "K2BBB");
    table->cancel();
    QApplication::processEvents();
    EXPECT_EQ(model().rowCount(), 4);
    EXPECT_EQ(model().index(1, 0).data().toString(), "K2BBB");

    // A change made behind the table shows once the table is refreshed and the grid reloaded.
    conn.execute("UPDATE people SET name = 'Bea' WHERE callsign = 'K2BBB'");
    table->refresh();
    grid->reload();
    EXPECT_EQ(model().index(1, 1).data().toString(), "Bea");
    EXPECT_EQ(grid->columnWidth(1), 200);  // re-reading keeps the column layout
}

TEST_F(GridTest, DeleteKeysAskFirst) {
    clickRow(1);
    answer = false;
    // Both Delete and Ctrl+Delete ask first. A false answer leaves all 3 records, and a true
    // answer removes the selected K2BBB from the database.
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(table->recordCount(), 3);

    answer = true;
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(stored("SELECT count(*) FROM people"), "2");
    EXPECT_EQ(stored("SELECT count(*) FROM people WHERE callsign = 'K2BBB'"), "0");
    QApplication::processEvents();
    EXPECT_EQ(model().rowCount(), 2);

    // A read-only grid asks nothing and reports no error.
    grid->setReadOnly(true);
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(sink.errors.empty());
}

// With no rows, Delete asks no question and reports no error.
TEST_F(GridTest, DeleteOnAnEmptyTableAsksNothing) {
    conn.execute("DELETE FROM people");
    table->refresh();
    QApplication::processEvents();
    EXPECT_EQ(model().rowCount(), 0);
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(GridTest, NoRowsAreInsertedFromTheGrid) {
    clickRow(2);
    // Starting on the last row, none of these keys appends or inserts a row, opens an edit or
    // moves the record. Up still moves, to recNo 2.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Insert, Qt::Key_Return, Qt::Key_Tab}) {
        QTest::keyClick(grid.get(), k);
        QApplication::processEvents();
        EXPECT_EQ(table->state(), DsState::Browse) << k;
        EXPECT_EQ(table->recordCount(), 3) << k;
        EXPECT_EQ(table->recNo(), 3) << k;
        EXPECT_EQ(model().rowCount(), 3) << k;
    }
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(table->recNo(), 2);
}

TEST_F(GridTest, KeyHandlerHearsKeysFirst) {
    std::vector<int> heard;
    // The handler gets each key before the grid does. Return arrives as 13 and X as the lowercase
    // 'x', and setting the key to 0 swallows it.
    grid->OnKeyPress = [&](int& key) {
        heard.push_back(key);
        if (key == 'x') key = 0;
    };
    QTest::keyClick(grid.get(), Qt::Key_Return);
    QTest::keyClick(grid.get(), Qt::Key_X);
    QTest::keyClick(grid.get(), Qt::Key_Down);  // types nothing
    // Down is not reported because it types no character.
    EXPECT_EQ(heard, (std::vector<int>{13, 'x'}));
    EXPECT_EQ(table->state(), DsState::Browse);  // the swallowed x opened no editor
    EXPECT_EQ(table->recNo(), 2);
}

TEST_F(GridTest, TicksAndCellsWriteTheRowWhichIsStoredWhenLeft) {
    clickRow(1);
    // Writing through the model puts the row into Edit state. The row header then shows "I", and
    // processing events does not re-read the rows while the edit is pending.
    ASSERT_TRUE(model().setData(model().index(1, 3), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(model().setData(model().index(1, 4), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(model().setData(model().index(1, 1), QString("Rob"), Qt::EditRole));
    EXPECT_EQ(table->state(), DsState::Edit);
    EXPECT_EQ(field("flag").asString(), "-1");
    EXPECT_TRUE(field("ok").asBoolean());
    EXPECT_EQ(model().index(1, 1).data().toString(), "Rob");
    EXPECT_EQ(model().headerData(1, Qt::Vertical).toString(), "I");
    QApplication::processEvents();
    EXPECT_EQ(table->state(), DsState::Edit);  // re-reading the rows waits for the row to be stored

    // Clicking another row posts the pending row first. The concatenation "-1/1/Rob" confirms all
    // three writes were stored.
    clickRow(0);
    EXPECT_EQ(table->state(), DsState::Browse);
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_EQ(stored("SELECT flag || '/' || ok || '/' || name FROM people WHERE callsign = 'K2BBB'"), "-1/1/Rob");
    QApplication::processEvents();
    EXPECT_EQ(model().index(1, 1).data().toString(), "Rob");
    EXPECT_EQ(model().index(1, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(GridTest, RowIndicatorKeepsOneWidthWhateverItShows) {
    // Whatever marker the row header shows for each state, the viewport's left edge and column 1's
    // position stay the same. Column 1 stays at 120, the width of column 0.
    const int left = grid->viewport()->x();
    const struct {
        std::function<void()> step;
        const char* marker;
    } steps[] = {
        {[] {}, "\u25B6"},
        {[this] { table->edit(); }, "I"},
        {[this] { table->cancel(); table->insert(); }, "*"},
        {[this] { table->cancel(); }, "\u25B6"},
    };
    for (const auto& s : steps) {
        s.step();
        QApplication::processEvents();
        SCOPED_TRACE(s.marker);
        // The header row is recNo - 1 because header rows are 0-based.
        EXPECT_EQ(model().headerData(table->recNo() - 1, Qt::Vertical).toString(), QString(s.marker));
        EXPECT_EQ(grid->viewport()->x(), left);
        EXPECT_EQ(grid->columnViewportPosition(1), 120);
    }
}

// A read-only grid offers neither editing nor ticking, and a direct setData on a tick is refused.
TEST_F(GridTest, ReadOnlyGridTakesNoChanges) {
    grid->setReadOnly(true);
    EXPECT_FALSE(model().flags(model().index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model().flags(model().index(0, 3)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model().setData(model().index(0, 3), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(table->state(), DsState::Browse);
}

TEST_F(GridTest, CellEditorTakesAtMostTheColumnSize) {
    // After setup the current cell is row 0, column 0, so F2 opens the editor on callsign with
    // that column's limit of 15.
    ASSERT_EQ(grid->selectedField(), "callsign");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(plat::TextLimit(editor), 15);
    // Enter stores the cell first, then the window's key handler hears it and may store the row.
    std::string seen;
    // Only Enter (13) is handled. The handler reads the field and posts the row, which shows that
    // the cell value is already written when the handler runs.
    grid->OnKeyPress = [&](int& key) {
        if (key != 13) return;
        seen = field("callsign").asString();
        table->post();
    };
    editor->setText("K1ZZZ");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(seen, "K1ZZZ");
    EXPECT_EQ(stored("SELECT count(*) FROM people WHERE callsign = 'K1ZZZ'"), "1");
}

// The detail keeps only calls whose owner equals the master's current callsign, sorted by heard.
// K1AAA has W1X and W1Y, K2BBB has W2Z, and K3CCC has none.
TEST_F(DbControls, GridOfADetailFollowsItsMaster) {
    conn.execute(
        "CREATE TABLE calls (owner varchar(15), heard varchar(15));"
        "INSERT INTO calls VALUES ('K1AAA', 'W1X'), ('K1AAA', 'W1Y'), ('K2BBB', 'W2Z');");
    Table calls(conn, "calls", "calls");
    calls.addField("owner", FieldKind::Text, 15);
    calls.addField("heard", FieldKind::Text, 15);
    calls.setSortedFields("heard Asc");
    calls.setMaster(&source, "callsign", "owner");
    calls.open();
    DataSource callsrc(&calls);
    DBGrid grid(&callsrc);
    grid.setColumns({{"Heard", "heard", 100}});
    QAbstractItemModel& m = *grid.model();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.index(1, 0).data().toString(), "W1Y");

    table->next();
    QApplication::processEvents();
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.index(0, 0).data().toString(), "W2Z");
    table->next();
    QApplication::processEvents();
    EXPECT_EQ(m.rowCount(), 0);
}

// Counts the detail's re-reads.
struct RowsCounter : DataLink {
    int rows = 0;
    void rowsChanged() override { ++rows; }
};

// Painting every row of a grid over the master must not move the master. So nothing is heard: no
// detail re-read, no change in the bound edit and no scroll.
TEST_F(DbControls, GridOverAMasterPaintsWithoutMovingIt) {
    conn.execute(
        "CREATE TABLE calls (owner varchar(15), heard varchar(15));"
        "INSERT INTO calls VALUES ('K1AAA', 'W1X'), ('K2BBB', 'W2Z');");
    Table calls(conn, "calls", "calls");
    calls.addField("owner", FieldKind::Text, 15);
    calls.addField("heard", FieldKind::Text, 15);
    calls.setMaster(&source, "callsign", "owner");
    calls.open();
    DataSource callsrc(&calls);
    RowsCounter rereads;
    callsrc.addLink(&rereads);
    int scrolls = 0, changes = 0;
    table->AfterScroll = [&](Dataset&) { ++scrolls; };
    DBEdit edit(&source, "name");
    edit.OnChange = [&] { ++changes; };

    DBGrid grid(&source);
    grid.setColumns({{"CallSign", "callsign", 120}, {"Name", "name", 200}});
    grid.resize(400, 200);
    grid.show();
    QApplication::processEvents();
    grid.reload();
    grid.grab();  // paints every row
    QAbstractItemModel& m = *grid.model();
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.index(2, 1).data().toString(), "Cid");
    EXPECT_EQ(rereads.rows, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(table->recNo(), 1);

    // Choosing a line is one move, heard once by each.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m.index(1, 1)).center());
    QApplication::processEvents();
    EXPECT_EQ(table->recNo(), 2);
    EXPECT_EQ(rereads.rows, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(edit.text(), "Bob");
    EXPECT_EQ(calls.fieldByName("heard").asString(), "W2Z");
    // rereads is destroyed before callsrc, so it is detached first.
    callsrc.removeLink(&rereads);
}

// Once the data source is destroyed, every control must drop its link. No change handler may fire
// and the grid must show no rows.
TEST_F(DbControls, ControlsOutliveTheirDataSource) {
    auto gone = std::make_unique<DataSource>(table.get());
    DBEdit edit(gone.get(), "name");
    DBMemo memo(gone.get(), "notes");
    DBCheckBox box(gone.get(), "ok", "OK");
    DBGrid grid(gone.get());
    grid.setColumns({{"Name", "name", 100}});
    grid.show();
    QApplication::processEvents();
    int changes = 0;
    edit.OnChange = [&] { ++changes; };

    gone.reset();  // as the data module goes before the main window at exit
    EXPECT_EQ(edit.link().dataSource(), nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(changes, 0) << "no change handler runs during teardown";

    // What the user can still do to them touches nothing that is gone.
    table->next();
    QTest::keyClicks(&edit, "x");
    QTest::mouseClick(&box, Qt::LeftButton);
    grid.reload();
    grid.grab();
    QTest::keyClick(&grid, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(table->state(), DsState::Browse);
    EXPECT_EQ(grid.selectedText(), "");
    EXPECT_TRUE(sink.errors.empty());

    // A dataset that goes first leaves its data source and controls just as safe.
    DataSource later(table.get());
    DBGrid other(&later);
    DBEdit otherEdit(&later, "name");
    // Destroying the dataset itself also empties the grid and the edit's link text. The data
    // source and both controls are still alive at this point.
    table.reset();
    other.reload();
    other.grab();
    EXPECT_EQ(other.model()->rowCount(), 0);
    EXPECT_EQ(otherEdit.link().text(), "");
}

}  // namespace
