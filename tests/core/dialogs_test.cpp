/*
 * Exercises the program's small forms through their global pointers: the warning, the service-type
 * chooser, the busy notice and the about box. Each fixture creates one form and points the
 * matching global at it for the length of the test. It clears that global again before the form is
 * destroyed. A modal showing is driven by registering an action with WhenModal before calling
 * ShowModal, since ShowModal does not return until the window closes; the action then presses
 * buttons or closes the window from inside the modal loop. Results are read from the globals the
 * forms write, warnanswer and gmrsmode.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include "base/busy.h"
#include "base/choice.h"
#include "base/globals.h"
#include "core/about.h"
#include "core/warning.h"
#include "platform/qtext.h"
#include "support/env.h"
#include "support/modal.h"

namespace {

using testsupport::WhenModal;

// Renders the widget into an image and reads one pixel, so colours are checked as actually painted
// rather than as set in a palette.
QColor PixelAt(QWidget* w, int x, int y) { return QColor(w->grab().toImage().pixel(x, y)); }

class WarningDialog : public ::testing::Test {
protected:
    // The global warnfrm must point at the form because the form's own code and the WhenModal
    // actions reach it through that pointer.
    WarningDialog() : form(plat::Create<Twarnfrm>()) { warnfrm = form.get(); }
    // Clearing the global here runs before the form member is destroyed, so no dangling pointer
    // outlives the form.
    ~WarningDialog() override { warnfrm = nullptr; }

    // Shows the warning modally as a caller does and presses one of its buttons.
    void Ask(const std::string& message, plat::StyledButton* Twarnfrm::*button) {
        warnfrm->msglbl->setText(plat::toQ(message));
        // The action has to be registered before ShowModal, which blocks; the member pointer picks
        // okbtn or cancelbtn on the global form.
        WhenModal([button](QWidget*) { (warnfrm->*button)->click(); });
        warnfrm->ShowModal();
    }

    // Collects the errors reported while the test runs; tests expect it to stay empty on normal
    // use.
    testsupport::RecordingSink sink;
    std::unique_ptr<Twarnfrm> form;
};

TEST_F(WarningDialog, IsAFixedRedDialogWithoutTitleBarButtons) {
    EXPECT_EQ(warnfrm->caption(), "Warning");
    EXPECT_EQ(warnfrm->minimumSize(), QSize(593, 240));
    EXPECT_EQ(warnfrm->maximumSize(), QSize(593, 240));
    const Qt::WindowFlags flags = warnfrm->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // None of the close, system-menu or min/max buttons may be offered, so the frame gives no way
    // out other than the dialog's buttons.
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint));

    EXPECT_EQ(warnfrm->attlbl->text(), "Attention!");
    EXPECT_EQ(warnfrm->msglbl->size(), QSize(536, 144));
    EXPECT_TRUE(warnfrm->msglbl->wordWrap());
    EXPECT_TRUE(warnfrm->msglbl->font().bold());
    EXPECT_EQ(warnfrm->msglbl->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(warnfrm->attlbl->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(warnfrm->okbtn->text(), "OK");
    EXPECT_EQ(warnfrm->cancelbtn->text(), "Cancel");
    EXPECT_GT(warnfrm->cancelbtn->x(), warnfrm->okbtn->x());
    EXPECT_GT(warnfrm->okbtn->y(), warnfrm->msglbl->geometry().bottom());

    // A point on the form's own background, left of the labels, must show the red fill.
    EXPECT_EQ(PixelAt(warnfrm, 5, 120), QColor(234, 0, 0));
    // The attention label paints a blue background of its own.
    EXPECT_EQ(PixelAt(warnfrm->attlbl, 5, 5), QColor(0, 0, 255));
}

// The answer is whatever button was pressed last; showing the dialog never resets it.
TEST_F(WarningDialog, AnswerFollowsTheLastButtonPressed) {
    Ask("Delete W1AW?", &Twarnfrm::okbtn);
    // OK answers 1 and Cancel answers 2.
    EXPECT_EQ(warnanswer, 1);
    EXPECT_FALSE(warnfrm->showing());
    Ask("Delete K2ABC?", &Twarnfrm::cancelbtn);
    EXPECT_EQ(warnanswer, 2);
    // A Cancel followed by an OK checks that only the last press counts.
    Ask("Duplicate entry ignored", &Twarnfrm::cancelbtn);
    Ask("Delete N0CALL?", &Twarnfrm::okbtn);
    EXPECT_EQ(warnanswer, 1);
    EXPECT_EQ(warnfrm->msglbl->text(), "Delete N0CALL?");

    EXPECT_TRUE(sink.errors.empty());
}

// A close by the window manager would leave the previous answer for the new question.
TEST_F(WarningDialog, OnlyItsButtonsCloseIt) {
    Ask("Delete W1AW?", &Twarnfrm::okbtn);
    warnfrm->msglbl->setText("Delete K2ABC?");
    bool stillShowing = false;
    WhenModal([&](QWidget* w) {
        // Asks the window manager to close the window, then the program's Close, and records
        // whether either took effect before Cancel is pressed.
        w->windowHandle()->close();
        warnfrm->Close();
        stillShowing = warnfrm->showing();
        warnfrm->cancelbtn->click();
    });
    warnfrm->ShowModal();
    EXPECT_TRUE(stillShowing);
    // Answer 2 comes from the Cancel press; had a frame close ended the showing, the answer 1 from
    // the first question would have remained.
    EXPECT_EQ(warnanswer, 2);
}

// Show without ShowModal gives a notice that does not block, and its Cancel button still closes it
// and sets the answer.
TEST_F(WarningDialog, ANonModalNoticeClosesWithItsButton) {
    warnfrm->msglbl->setText("Created /tmp/CVexport.zip");
    warnfrm->Show();
    EXPECT_TRUE(warnfrm->showing());
    EXPECT_FALSE(warnfrm->isModal());
    warnfrm->cancelbtn->click();
    EXPECT_FALSE(warnfrm->showing());
    EXPECT_EQ(warnanswer, 2);
}

class ChoiceDialog : public ::testing::Test {
protected:
    // Same arrangement as the warning fixture, for the global choosefrm.
    ChoiceDialog() : form(plat::Create<Tchoosefrm>()) { choosefrm = form.get(); }
    ~ChoiceDialog() override { choosefrm = nullptr; }
    testsupport::RecordingSink sink;
    std::unique_ptr<Tchoosefrm> form;
};

TEST_F(ChoiceDialog, OkSetsTheModeAndTheChoiceStaysForTheNextShowing) {
    EXPECT_EQ(choosefrm->caption(), "Choose");
    EXPECT_EQ(choosefrm->size(), QSize(222, 123));
    EXPECT_EQ(choosefrm->grp->title(), "Service type");
    EXPECT_EQ(choosefrm->grp->item(0)->text(), "GMRS");
    EXPECT_EQ(choosefrm->grp->item(1)->text(), "HAM");
    // Item 0, the first choice, is selected before anything is shown.
    EXPECT_EQ(choosefrm->grp->itemIndex(), 0);
    EXPECT_EQ(choosefrm->BCButton1->text(), "OK");

    // Clearing the flag first means the true read after OK can only come from the form.
    gmrsmode = false;
    WhenModal([](QWidget*) { choosefrm->BCButton1->click(); });
    choosefrm->ShowModal();
    EXPECT_TRUE(gmrsmode);

    WhenModal([](QWidget*) {
        // Selecting the second item and pressing OK must set the mode back to false.
        choosefrm->grp->item(1)->click();
        choosefrm->BCButton1->click();
    });
    choosefrm->ShowModal();
    EXPECT_FALSE(gmrsmode);

    int shownWith = -1;
    WhenModal([&](QWidget*) {
        shownWith = choosefrm->grp->itemIndex();
        choosefrm->BCButton1->click();
    });
    choosefrm->ShowModal();
    // The third showing opens with the second item still selected, so the choice is not reset
    // between showings.
    EXPECT_EQ(shownWith, 1);
    EXPECT_FALSE(gmrsmode);
}

TEST_F(ChoiceDialog, ClosingByTheFrameLeavesTheModeButKeepsTheShownChoice) {
    // Unlike the warning, this dialog keeps the usual title-bar buttons.
    EXPECT_FALSE(choosefrm->windowFlags() & Qt::CustomizeWindowHint);  // the usual title-bar buttons
    gmrsmode = true;
    WhenModal([](QWidget* w) {
        choosefrm->grp->setItemIndex(1);
        w->windowHandle()->close();
    });
    // Closing by the frame returns mrCancel, leaves gmrsmode as it was and keeps the item chosen
    // during the showing.
    EXPECT_EQ(choosefrm->ShowModal(), plat::mrCancel);
    EXPECT_TRUE(gmrsmode);
    EXPECT_EQ(choosefrm->grp->itemIndex(), 1);
}

TEST(BusyNotice, LetsPendingEventsRunWhenShownSoItIsPaintedBeforeTheWork) {
    auto busy = plat::Create<Tbusyfrm>();
    EXPECT_EQ(busy->caption(), "System Busy");
    EXPECT_TRUE(busy->Label1->text().startsWith("Database import in progress."));
    EXPECT_TRUE(busy->Label1->text().endsWith("This dialog will close once the operation is complete."));
    EXPECT_EQ(busy->Label1->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(PixelAt(busy.get(), 2, 2), QColor(255, 255, 0));

    // It is shown inside the work's hold.
    bool pendingRan = false;
    // Queued before Show; the flag is set only if Show lets pending events run.
    QTimer::singleShot(0, [&] { pendingRan = true; });
    {
        // The hold lasts until the closing brace, so Show is called while the hold is in force, as
        // it is during real work.
        const plat::CommandHold hold({busy.get()});
        busy->Show();
    }
    EXPECT_TRUE(pendingRan);
    busy->Close();
    EXPECT_FALSE(busy->showing());
}

TEST(AboutBox, CloseButtonClosesIt) {
    auto about = plat::Create<Taboutfrm>();
    EXPECT_EQ(about->caption(), "About");
    EXPECT_TRUE(about->Label1->wordWrap());
    about->Show();
    // The close button alone is enough to hide the about box.
    about->closebtn->click();
    EXPECT_FALSE(about->showing());
}

}  // namespace
