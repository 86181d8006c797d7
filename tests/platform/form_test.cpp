/*
 * Exercises plat::Form's show, close and modal life cycle, how failing handlers are turned into
 * error reports, program exit from nested modal loops, and the styled button and radio group
 * widgets. Probe derives from Form and counts each handler call, so the tests assert on counters
 * instead of on window state alone. testsupport::WhenModal queues actions that are taken in turn
 * as modal windows appear, and the fixture's RecordingSink collects the messages of errors that
 * handlers raised. The fixture clears any exit request when it ends, because a pending request
 * makes later ShowModal calls return mrCancel at once.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <stdexcept>
#include <utility>

#include "platform/errors.h"
#include "platform/form.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"
#include "support/env.h"
#include "support/modal.h"
#include "support/typing.h"

namespace {

// A window that counts its handlers and can be told to refuse closing or to fail.
class Probe : public plat::Form {
public:
    // The button is parented to the form, so it is deleted with it. The creation test shows that
    // 300 by 200 becomes both the minimum and the maximum size.
    Probe() : plat::Form("Probe", 300, 200) { okbtn = new QPushButton("OK", this); }
    void FormCreate() override { ++created; }
    void FormShow() override {
        ++shown;
        if (onShow) onShow();
    }
    void FormActivate() override { ++activated; }
    // allow is set before the throw, so a failing close handler has already agreed to the close;
    // the failing-handlers test expects the window to be gone after "close failed".
    void FormClose(bool& allow) override {
        ++closed;
        allow = !refuseClose;
        if (failClose) throw plat::Error("close failed");
    }

    QPushButton* okbtn;
    // Called after shown is counted, so a show handler that throws still counts as a show.
    std::function<void()> onShow;
    int created = 0, shown = 0, activated = 0, closed = 0;
    bool refuseClose = false, failClose = false;
};

// Runs a nested event loop for ms milliseconds so that timers, activation and paint events get
// delivered. The single shot is bound to loop as its context, so it is dropped if the loop is
// gone.
void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class FormTest : public ::testing::Test {
protected:
    // Without this, an ExitProgram in one test would leave every later modal showing returning
    // mrCancel.
    ~FormTest() override { plat::ClearExitRequest(); }
    testsupport::RecordingSink sink;
};

TEST_F(FormTest, CreateRunsTheDerivedCreateHandlerOnceAndGivesAFixedCentredWindow) {
    auto f = plat::Create<Probe>();
    EXPECT_EQ(f->created, 1);
    EXPECT_FALSE(f->showing());
    EXPECT_EQ(f->caption(), "Probe");
    EXPECT_EQ(f->minimumSize(), QSize(300, 200));
    EXPECT_EQ(f->maximumSize(), QSize(300, 200));

    f->Show();
    EXPECT_TRUE(f->showing());
    EXPECT_EQ(f->shown, 1);
    // The window's centre against the primary screen's available centre; a distance of 1 allows
    // for rounding when an odd size is halved.
    const QPoint off = f->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(off.manhattanLength(), 1);
    // Show is idempotent while the window is visible, and Close is idempotent while it is hidden.
    f->Show();  // already showing: no second show handler
    EXPECT_EQ(f->shown, 1);
    f->Close();
    EXPECT_FALSE(f->showing());
    EXPECT_EQ(f->closed, 1);
    f->Close();  // not showing: the close handler does not run again
    EXPECT_EQ(f->closed, 1);
}

// The three ways to end a modal loop are a handler setting the result, the window system closing
// the frame, and Close. The last two give mrCancel, and each of the three ShowModal calls runs the
// show handler once.
TEST_F(FormTest, ModalResultComesFromTheHandlerAndAFrameCloseGivesCancel) {
    auto f = plat::Create<Probe>();
    plat::OnClick(f->okbtn, [&] { f->setModalResult(plat::mrOk); });

    testsupport::WhenModal([&](QWidget* w) {
        EXPECT_EQ(w, f.get());
        f->okbtn->click();
    });
    EXPECT_EQ(f->ShowModal(), plat::mrOk);
    EXPECT_FALSE(f->showing());

    // Closes through the QWindow, which is the path a frame close button takes, and not through
    // Form::Close.
    testsupport::WhenModal([](QWidget* w) { w->windowHandle()->close(); });
    EXPECT_EQ(f->ShowModal(), plat::mrCancel);

    testsupport::WhenModal([&](QWidget*) { f->Close(); });
    EXPECT_EQ(f->ShowModal(), plat::mrCancel);
    EXPECT_EQ(f->shown, 3);
    // Once the loop has ended the form is no longer modal, so it can be shown normally again.
    EXPECT_FALSE(f->isModal());
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(FormTest, ShowingAVisibleWindowModallyIsAnError) {
    auto f = plat::Create<Probe>();
    f->Show();
    EXPECT_THROW(f->ShowModal(), plat::Error);
    EXPECT_TRUE(f->showing());
}

// A refused close resets the result to mrNone and keeps the loop running. The second request
// succeeds, so the close handler has run twice.
TEST_F(FormTest, TheCloseHandlerCanKeepAModalWindowOpen) {
    auto f = plat::Create<Probe>();
    f->refuseClose = true;
    testsupport::WhenModal([&](QWidget*) {
        f->setModalResult(plat::mrOk);
        EXPECT_TRUE(f->showing());
        EXPECT_EQ(f->modalResult(), plat::mrNone);
        f->refuseClose = false;
        f->setModalResult(plat::mrOk);
    });
    EXPECT_EQ(f->ShowModal(), plat::mrOk);
    EXPECT_EQ(f->closed, 2);
}

// Errors from the show, click and close handlers are reported in that order instead of escaping
// the loop, and the window goes on working between them.
TEST_F(FormTest, FailingHandlersBecomeErrorReportsAndTheWindowGoesOn) {
    auto f = plat::Create<Probe>();
    f->onShow = [] { throw plat::Error("show failed"); };
    f->failClose = true;
    plat::OnClick(f->okbtn, [] { throw std::runtime_error("click failed"); });

    testsupport::WhenModal([&](QWidget*) {
        f->okbtn->click();
        EXPECT_TRUE(f->showing());
        f->Close();
    });
    EXPECT_EQ(f->ShowModal(), plat::mrCancel);
    EXPECT_FALSE(f->showing());
    EXPECT_EQ(sink.errors, (std::vector<std::string>{"show failed", "click failed", "close failed"}));
}

TEST_F(FormTest, ActivationRunsTheActivateHandler) {
    auto f = plat::Create<Probe>();
    f->Show();
    Spin(50);
    // Activation comes from the window system asynchronously, so the test waits and accepts one or
    // more activations.
    EXPECT_GE(f->activated, 1);
    f->Close();
}

// Connect accepts slots that take the signal's argument or no argument. When one slot throws, its
// error is reported and the other slot still runs, so plain reaches 2 even on the change to index
// 1.
TEST_F(FormTest, ConnectPassesSignalArgumentsThroughTheGuard) {
    plat::RadioGroup grp("Service type", {"GMRS", "HAM"}, 2, nullptr);
    std::vector<int> seen;
    plat::Connect(&grp, &plat::RadioGroup::itemIndexChanged, &grp, [&](int i) {
        seen.push_back(i);
        if (i == 1) throw plat::Error("no HAM");
    });
    int plain = 0;
    plat::Connect(&grp, &plat::RadioGroup::itemIndexChanged, &grp, [&] { ++plain; });
    EXPECT_EQ(grp.itemIndex(), -1);
    grp.setItemIndex(0);
    grp.setItemIndex(1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(sink.errors, std::vector<std::string>{"no HAM"});
    grp.setItemIndex(-1);
    EXPECT_EQ(grp.itemIndex(), -1);
}

// Two modal windows in a row: the first one's button opens the second from inside its own loop.
TEST_F(FormTest, ChainedModalWindowsAreDrivenInTurn) {
    // WhenModal actions are taken in the order they were queued. The first acts on outer, and the
    // second acts on inner, which opens from inside outer's loop with outer's window as its
    // transient parent. Any int, such as 7, passes through as a modal result.
    auto outer = plat::Create<Probe>();
    auto inner = plat::Create<Probe>();
    int innerResult = 0;
    plat::OnClick(outer->okbtn, [&] {
        innerResult = inner->ShowModal();
        outer->setModalResult(plat::mrOk);
    });
    testsupport::WhenModal([&](QWidget* w) {
        EXPECT_EQ(w, outer.get());
        outer->okbtn->click();
    });
    testsupport::WhenModal([&](QWidget* w) {
        EXPECT_EQ(w, inner.get());
        EXPECT_EQ(w->windowHandle()->transientParent(), outer->windowHandle());
        inner->setModalResult(7);
    });
    EXPECT_EQ(outer->ShowModal(), plat::mrOk);
    EXPECT_EQ(innerResult, 7);
    // Both queued actions were used up, so none is left over for a later test.
    EXPECT_TRUE(testsupport::ModalActionsDone());
}

// A window shown non-modally from inside a modal one takes the mouse; shown later on its own, it
// belongs to nobody again.
TEST_F(FormTest, AWindowOpenedFromAModalOneTakesInput) {
    auto outer = plat::Create<Probe>();
    auto other = plat::Create<Probe>();
    int clicks = 0;
    plat::OnClick(other->okbtn, [&] { ++clicks; });
    auto clickOther = [&] {
        // Lets pending show and layout events run before clicking at the button's centre in window
        // coordinates.
        QApplication::processEvents();
        QTest::mouseClick(other->windowHandle(), Qt::LeftButton, {}, other->okbtn->geometry().center());
    };
    testsupport::WhenModal([&](QWidget*) {
        other->Show();
        clickOther();
        other->Close();
        outer->setModalResult(plat::mrOk);
    });
    outer->ShowModal();
    EXPECT_EQ(clicks, 1);
    other->Show();
    // The earlier transient parent set during the modal loop is not kept.
    EXPECT_EQ(other->windowHandle()->transientParent(), nullptr);
    clickOther();
    EXPECT_EQ(clicks, 2);
}

// With a 100 ms limit, the helper records a non-fatal failure instead of waiting forever. Spin
// gives that timeout time to fire, and the action is then never run.
TEST_F(FormTest, TheModalHelperFailsInsteadOfHanging) {
    bool acted = false;
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::WhenModal([&](QWidget*) { acted = true; }, 100);
            Spin(400);
        },
        "no modal window appeared within 100 ms");
    EXPECT_FALSE(acted);
    EXPECT_TRUE(testsupport::ModalActionsDone());

    // An action that leaves its window open: the window is closed and the test fails.
    auto f = plat::Create<Probe>();
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::WhenModal([](QWidget*) {}, 100);
            result = f->ShowModal();
        },
        "still open");
    // The helper closes a window that its action left open, so ShowModal returns mrCancel.
    EXPECT_EQ(result, plat::mrCancel);
}

// ExitProgram(5) is raised from inside inner's loop, which runs nested in outer's through a zero
// timer. Both loops end with mrCancel, code after the inner ShowModal still runs, and later modal
// showings return at once without running the show handler.
TEST_F(FormTest, ExitProgramEndsNestedModalLoopsAndLaterModalShowings) {
    auto outer = plat::Create<Probe>();
    auto inner = plat::Create<Probe>();
    int innerResult = 0;
    bool afterExit = false;
    outer->onShow = [&] {
        QTimer::singleShot(0, [&] {
            innerResult = inner->ShowModal();
            afterExit = true;
        });
    };
    inner->onShow = [] { QTimer::singleShot(0, [] { plat::ExitProgram(5); }); };

    EXPECT_EQ(outer->ShowModal(), plat::mrCancel);
    Spin(20);
    EXPECT_EQ(plat::ExitRequested(), 5);
    EXPECT_EQ(innerResult, plat::mrCancel);
    EXPECT_TRUE(afterExit);
    EXPECT_FALSE(outer->showing());
    EXPECT_FALSE(inner->showing());

    const int shownBefore = outer->shown;
    EXPECT_EQ(outer->ShowModal(), plat::mrCancel);
    EXPECT_EQ(outer->shown, shownBefore);
}

// RunApplication returns 0 when the main window closes. When an exit is requested, it returns that
// code and the show handler checks ExitRequested to stop its remaining steps.
TEST_F(FormTest, RunApplicationEndsWithZeroWhenTheMainWindowClosesOrWithTheExitCode) {
    auto mainfrm = plat::Create<Probe>();
    mainfrm->onShow = [&] { QTimer::singleShot(0, [&] { mainfrm->Close(); }); };
    EXPECT_EQ(plat::RunApplication(*mainfrm), 0);
    EXPECT_EQ(mainfrm->closed, 1);

    // The first-run gate's road: a modal dialog inside the main window's show handler, then exit 5.
    auto gate = plat::Create<Probe>();
    gate->onShow = [] { QTimer::singleShot(0, [] { plat::ExitProgram(5); }); };
    bool stepAfterGate = false;
    mainfrm->onShow = [&] {
        gate->ShowModal();
        if (plat::ExitRequested()) return;
        stepAfterGate = true;
    };
    EXPECT_EQ(plat::RunApplication(*mainfrm), 5);
    EXPECT_FALSE(stepAfterGate);
    EXPECT_FALSE(gate->showing());
    // Hidden directly with QWidget::hide, so the close handler does not run.
    mainfrm->hide();
}

TEST(StyledButton, PaintsANavyFaceInsideAYellowBorderWithTheHintAsTooltip) {
    plat::StyledButton b("New Session", plat::Picture::Plus, nullptr);
    b.resize(192, 33);
    b.setHint("Starts a new Net session.");
    EXPECT_EQ(b.toolTip(), "Starts a new Net session.");
    EXPECT_TRUE(b.font().bold());
    EXPECT_EQ(b.font().pixelSize(), 18);

    const QImage img = b.grab().toImage();
    // Sampled pixels: y=1 at mid-width is on the yellow border, 8 pixels in from the right at
    // mid-height is the navy face, and (1,1) lies outside the rounded corner.
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, 1)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(img.pixel(img.width() - 8, img.height() / 2)), QColor(0, 0, 128));
    const QColor corner(img.pixel(1, 1));  // outside the rounded border
    EXPECT_NE(corner, QColor(255, 255, 0));
    EXPECT_NE(corner, QColor(0, 0, 128));

    plat::StyledButton pictureOnly("", plat::Picture::Magnifier, nullptr);
    // With no caption, the size hint is only the picture's width plus padding, so it is narrower.
    EXPECT_LT(pictureOnly.sizeHint().width(), b.sizeHint().width());
}

// However long a key is held on a focused button, and however the window system marks the repeats,
// the button acts once; the next press acts again.
TEST(StyledButton, AHeldKeyPressesOnce) {
    plat::Form window("Held", 300, 100);
    auto* button = new plat::StyledButton("Print Session", plat::Picture::Printer, &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.Show();
    window.activateWindow();
    // Key events go to the active window, so the rest of the test would say nothing if activation
    // never came.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    const std::pair<const char*, Qt::Key> keys[] = {
        {"Return", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    for (const auto& [name, key] : keys)
        for (const auto style : {testsupport::Repeats::Marked, testsupport::Repeats::Unmarked}) {
            SCOPED_TRACE(std::string(name) + (style == testsupport::Repeats::Marked ? ", marked" : ", unmarked"));
            clicks = 0;
            // Every key is held with its repeats both marked and unmarked as auto-repeats; clicks
            // is reset each round so the counts stay per combination.
            testsupport::HoldKey(key, 15, style);
            EXPECT_EQ(clicks, 1);
            QTest::keyClick(window.windowHandle(), key);
            EXPECT_EQ(clicks, 2);
        }
    window.hide();
}

}  // namespace

TEST(RadioGroupTest, ChoosesOneItemOrNone) {
    plat::RadioGroup g("Service Type", {"GMRS", "HAM"}, 2, nullptr);
    // -1 means no item is chosen; it is the starting value and can be set again.
    EXPECT_EQ(g.itemIndex(), -1);
    for (int i : {1, 0, -1}) {
        g.setItemIndex(i);
        EXPECT_EQ(g.itemIndex(), i);
    }
}
