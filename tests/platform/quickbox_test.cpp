// The quick-search box: sorted entries, completion while typing, the key hook and the click.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "platform/quickbox.h"
#include "platform/qtext.h"

using plat::QuickBox;

namespace {

// The entries are added out of order, with a duplicate call sign W1ABC and a lower-case k2xyz.
// Sorted without regard to case, they sit at AA1A 0, k2xyz 1, N0ZZ 2, W1ABC=Al Hart 3 and
// W1ABC=John Smith 4, the indexes the tests below expect.
class QuickBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* e : {"W1ABC=John Smith", "k2xyz=Ann Poe", "AA1A=Bob Ray", "W1ABC=Al Hart", "N0ZZ=Cy Dee"})
            box.addEntry(e);
        // Showing the box and focusing its line edit lets the simulated key clicks reach it.
        box.show();
        box.lineEdit()->setFocus();
        QApplication::processEvents();
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> all;
        for (int i = 0; i < box.count(); ++i) all.push_back(box.entry(i));
        return all;
    }
    // The selected text is the completed part after the caret.
    std::string selected() const { return plat::fromQ(box.lineEdit()->selectedText()); }

    QuickBox box{"Quick Search"};
};

}  // namespace

TEST_F(QuickBoxTest, KeepsEntriesSortedIgnoringCaseAndShowsThePrompt) {
    EXPECT_EQ(entries(), (std::vector<std::string>{"AA1A=Bob Ray", "k2xyz=Ann Poe", "N0ZZ=Cy Dee",
                                                   "W1ABC=Al Hart", "W1ABC=John Smith"}));
    // BB2B sorts between AA1A and k2xyz, so it lands at index 1.
    EXPECT_EQ(box.addEntry("BB2B=Eve"), 1);
    EXPECT_EQ(box.text(), "");  // adding never changes the text
    EXPECT_EQ(box.itemIndex(), -1);
    EXPECT_EQ(box.lineEdit()->placeholderText(), "Quick Search");
    EXPECT_EQ(box.toolTip(), "Quick Search");
    EXPECT_EQ(box.maxVisibleItems(), 21);
}

TEST_F(QuickBoxTest, CompletesTypedTextToTheFirstMatchingEntryWhileTheCaretIsAtTheEnd) {
    // For example, typing "w1abc=j" matches W1ABC=John Smith at index 4 and selects "ohn Smith",
    // the part not typed. In the last case, typing x replaces the selected completion, so no entry
    // matches.
    struct Case {
        const char* typed;
        const char* text;
        const char* selection;
        int index;
    } cases[] = {
        {"w", "W1ABC=Al Hart", "1ABC=Al Hart", 3},          // first match in list order, any case
        {"w1abc=j", "W1ABC=John Smith", "ohn Smith", 4},
        {"K2", "k2xyz=Ann Poe", "xyz=Ann Poe", 1},          // the entry's own letter case
        {"n0zz=cy dee", "N0ZZ=Cy Dee", "", 2},              // typed in full: the entry itself
        {"Q", "Q", "", -1},                                  // nothing matches
        {"w1abc=x", "W1ABC=x", "", -1},                     // completion taken back by typing on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing before each case makes completion start from empty text.
        box.clearEditText();
        QTest::keyClicks(box.lineEdit(), c.typed);
        EXPECT_EQ(box.text(), c.text);
        EXPECT_EQ(selected(), c.selection);
        EXPECT_EQ(box.itemIndex(), c.index);
    }
}

TEST_F(QuickBoxTest, DeletingOrTypingInsideTheTextDoesNotComplete) {
    QTest::keyClicks(box.lineEdit(), "aa");
    ASSERT_EQ(box.text(), "AA1A=Bob Ray");
    // Backspace removes the selected completion, leaving "AA", which is no whole entry, so the
    // index is -1.
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);  // removes the completed part
    EXPECT_EQ(box.text(), "AA");
    EXPECT_EQ(box.itemIndex(), -1);

    QTest::keyClick(box.lineEdit(), Qt::Key_Home);
    QTest::keyClicks(box.lineEdit(), "N");
    EXPECT_EQ(box.text(), "NAA");
    EXPECT_EQ(box.itemIndex(), -1);

    box.setText("AA1A=Bob Ra");
    QTest::keyClick(box.lineEdit(), Qt::Key_End);
    QTest::keyClicks(box.lineEdit(), "y");
    // The final letter makes the text equal entry 0, so the index follows the text even without
    // completion.
    EXPECT_EQ(box.itemIndex(), 0);
    QTest::keyClicks(box.lineEdit(), "s");  // one more letter: no entry any longer
    EXPECT_EQ(box.text(), "AA1A=Bob Rays");
    EXPECT_EQ(box.itemIndex(), -1);
}

TEST_F(QuickBoxTest, ItemIndexAndClearing) {
    box.setItemIndex(2);
    EXPECT_EQ(box.text(), "N0ZZ=Cy Dee");
    EXPECT_EQ(box.itemIndex(), 2);
    box.setText("N0ZZ=Cy De");
    EXPECT_EQ(box.itemIndex(), -1);
    box.setItemIndex(-1);
    EXPECT_EQ(box.text(), "");

    box.setItemIndex(0);
    box.clearAll();
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.text(), "");
    EXPECT_EQ(box.itemIndex(), -1);
    QTest::keyClicks(box.lineEdit(), "w1");  // nothing left to complete to
    EXPECT_EQ(box.text(), "w1");
}

TEST_F(QuickBoxTest, KeyHookSeesCharacterKeysAndCanSwallowThem) {
    std::vector<int> seen;
    // The hook gets the key code by reference, and setting it to 0 swallows the key. 13 is the
    // Return character. Left arrow produces no character, so the hook never sees it.
    box.OnKeyPress = [&](int& key) {
        seen.push_back(key);
        if (key == 13) key = 0;
    };
    QTest::keyClicks(box.lineEdit(), "k2");
    QTest::keyClick(box.lineEdit(), Qt::Key_Left);  // types nothing
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(seen, (std::vector<int>{'k', '2', 13}));
    EXPECT_EQ(box.text(), "k2xyz=Ann Poe");
    EXPECT_EQ(box.count(), 5);  // Enter never adds the text as an entry
}

TEST_F(QuickBoxTest, ClickIntoTheTextOrAPickFromTheListIsReported) {
    // The click into the text counts once. A popup closed without a pick adds nothing, and picking
    // row 1 with Return counts again and sets the text to that entry.
    QSignalSpy clicks(&box, &QuickBox::clicked);
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(clicks.count(), 1);

    box.showPopup();
    QApplication::processEvents();
    box.hidePopup();  // closed without a pick
    QApplication::processEvents();
    EXPECT_EQ(clicks.count(), 1);

    box.showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = box.view();
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(box.text(), "k2xyz=Ann Poe");
    EXPECT_EQ(box.itemIndex(), 1);
}
