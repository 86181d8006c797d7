/*
 * Runs queued test actions on modal windows. WhenModal appends a step to one process-wide Driver,
 * whose 10 ms timer polls QApplication::activeModalWidget. A visible window other than the last
 * one acted on gets the front step, and the Driver then watches that window's Hide event until it
 * closes. A timeout, a throwing action, or a test ending with steps left records a failure, clears
 * the queue and closes every modal window.
 */
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <exception>

namespace testsupport {

namespace {

// One queued action with a single limit, used both for its window to appear and for that window to
// close after the action.
struct Step {
    std::function<void(QWidget*)> act;
    int timeoutMs;
};

// Hides any window that stays visible after close, and repeats until no modal window is active, so
// a failed test leaves no modal loop running.
void CloseModalWindows() {
    while (QWidget* w = QApplication::activeModalWidget()) {
        w->close();
        if (w->isVisible()) w->hide();
    }
}

// Polls for modal windows while actions wait or a window acted on is still open.
class Driver : public QObject {
public:
    Driver() {
        connect(&timer_, &QTimer::timeout, this, &Driver::poll);
    }

    // The clock restarts only when the timer was idle, so a step queued behind others counts its
    // timeout from the previous action.
    void add(Step step) {
        steps_.push_back(std::move(step));
        if (!timer_.isActive()) {
            since_.start();
            timer_.start(10);
        }
    }

    bool done() const { return steps_.empty(); }

    // At the end of a test: nothing may be left waiting for the next test.
    void finish() {
        if (!steps_.empty()) fail("the test ended before the expected modal window appeared");
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A Hide of the window acted on means it closed, so the poll stops waiting for it.
        if (watched == acted_ && event->type() == QEvent::Hide) forgetActed();
        return false;
    }

private:
    void poll() {
        if (!steps_.empty()) {
            QWidget* w = QApplication::activeModalWidget();
            // The window just acted on is skipped while it stays open, so a step is never spent on
            // it twice. A modal window opened by the action itself differs from it and passes.
            if (w && w != acted_ && w->isVisible()) return act(w);
            if (since_.elapsed() > steps_.front().timeoutMs)
                fail("no modal window appeared within " + std::to_string(steps_.front().timeoutMs) + " ms");
            return;
        }
        if (acted_) {
            if (since_.elapsed() > actedTimeoutMs_)
                fail("the modal window was still open " + std::to_string(actedTimeoutMs_) + " ms after acting on it");
            return;
        }
        // Nothing is queued and no acted window is open; the next add starts the timer again.
        timer_.stop();
    }

    // The action runs from its own timer event: an action that opens a further modal loop must
    // leave this poll free to handle the next window.
    void act(QWidget* w) {
        // The step leaves the queue before its action runs, so a poll re-entered from the action's
        // own modal loop already sees the next step.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        forgetActed();
        acted_ = w;
        w->installEventFilter(this);
        actedTimeoutMs_ = step.timeoutMs;
        // Starts the close timeout for the acted window. It starts again after the action returns,
        // since the action may block inside a modal loop.
        since_.restart();
        QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(w), run = std::move(step.act)] {
            // The QPointer turns null if the window was deleted between scheduling and running.
            if (!target) return fail("the modal window disappeared before its action ran");
            try {
                run(target);
            } catch (const std::exception& e) {
                fail(std::string("the action on the modal window threw: ") + e.what());
            }
            since_.restart();
        });
    }

    void forgetActed() {
        if (acted_) acted_->removeEventFilter(this);
        acted_ = nullptr;
    }

    // Resets every piece of state, so one failure does not cascade into timeouts for later steps
    // or later tests.
    void fail(const std::string& why) {
        ADD_FAILURE() << "WhenModal: " << why;
        steps_.clear();
        forgetActed();
        timer_.stop();
        CloseModalWindows();
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QElapsedTimer since_;
    QPointer<QWidget> acted_;
    int actedTimeoutMs_ = 0;
};

Driver& driver() {
    // Created on first use and never deleted, so it is not destroyed at program exit.
    static Driver* d = new Driver;
    return *d;
}

class EndOfTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { driver().finish(); }
};

// Registers the listener once per process however often WhenModal is called; gtest owns the
// listener once it is appended.
void InstallEndOfTestCheck() {
    static const bool installed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new EndOfTest);
        return true;
    }();
    (void)installed;
}

}  // namespace

void WhenModal(std::function<void(QWidget*)> act, int timeoutMs) {
    InstallEndOfTestCheck();
    driver().add({std::move(act), timeoutMs});
}

bool ModalActionsDone() { return driver().done(); }

}  // namespace testsupport
