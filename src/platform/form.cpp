/*
 * Holds the window base and the program-wide run state. The globals record the main window,
 * whether the event loop runs, the exit code from ExitProgram and the stack of nested modal loops.
 * ShowModal pushes its own QEventLoop and shows the window. Hiding the window or calling
 * ExitProgram ends that loop. Closing the main window, or calling ExitProgram, ends
 * QApplication::exec inside RunApplication.
 */
#include "platform/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "platform/errors.h"
#include "platform/qtext.h"

namespace plat {

namespace {
// Once set, ShowModal answers mrCancel without showing and RunApplication returns it.
std::optional<int> exitCode;
bool applicationRunning = false;
Form* mainWindow = nullptr;  // while the program runs
// Every modal loop that is running now, innermost last, so that ExitProgram can end them all.
std::vector<QEventLoop*> modalLoops;
}  // namespace

Form::Form(const std::string& caption, int width, int height) : QWidget(nullptr, Qt::Window) {
    setCaption(caption);
    setFixedSize(width, height);
}

void Form::setCaption(const std::string& caption) { setWindowTitle(toQ(caption)); }
std::string Form::caption() const { return fromQ(windowTitle()); }

void Form::HideBorderIcons() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void Form::centreOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

// The window manager keeps a window above its owner; under X11 it learns of the owner only for a dialog.
void Form::setOwner(QWidget* owner) {
    // Turning the window into a dialog tells X11 about the owner. winId creates the native window,
    // so that windowHandle exists before the transient parent is set.
    if (owner == this) owner = nullptr;
    if (owner && windowType() != Qt::Dialog) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    if (owner) winId();
    if (windowHandle()) windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

void Form::Show() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // A window opened while a modal one is up must still take input, which the modality lets
    // through only to the modal window's own windows. Any other window is the main window's.
    if (!modal()) {
        QWidget* owner = QApplication::activeModalWidget();
        setOwner(owner ? owner : mainWindow);
    }
    centreOnScreen();
    show();
    activateWindow();
}

int Form::ShowModal() {
    // If the exit flag is set, ShowModal returns before touching modality or ownership.
    if (isVisible()) throw Error("Cannot make a visible window modal");
    if (exitCode) return mrCancel;
    modalResult_ = mrNone;
    // The window stays above whichever window was active when ShowModal was called.
    setOwner(QApplication::activeWindow());
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    loop_ = &loop;
    modalLoops.push_back(&loop);
    Show();
    // FormShow may already have closed the window.
    if (isVisible() && !exitCode) loop.exec(QEventLoop::DialogExec);
    std::erase(modalLoops, &loop);
    loop_ = nullptr;
    hide();  // still showing only when ExitProgram ended the loop
    setWindowModality(Qt::NonModal);
    setOwner(nullptr);
    // A window closed by its frame or by Close, without setModalResult, answers mrCancel.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void Form::Close() {
    if (isVisible()) close();
}

void Form::setModalResult(int result) {
    modalResult_ = result;
    // For a window that is not modal, the result is only stored.
    if (loop_ && result != mrNone) close();
}

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, do not run FormShow again.
    if (!event->spontaneous()) Guard([this] { FormShow(); });
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding a modal window ends its loop, which lets ShowModal go on.
    if (loop_ && !event->spontaneous()) loop_->exit();
}

void Form::closeEvent(QCloseEvent* event) {
    bool allow = true;
    Guard([&] { FormClose(allow); });
    // The result is reset so that the setModalResult that asked for the close is not returned
    // later. The window stays open and its modal loop keeps running.
    if (!allow) {
        modalResult_ = mrNone;
        event->ignore();
        return;
    }
    event->accept();
    // Only the main window ends the program, and only while RunApplication is running the loop.
    if (this == mainWindow && applicationRunning) QCoreApplication::exit(exitCode.value_or(0));
}

// Escape reaches the window when the focused control has no use for it.
void Form::keyPressEvent(QKeyEvent* event) {
    // The button is clicked only while it is visible and enabled, so a hidden Cancel button does
    // not catch Escape.
    if (event->key() == Qt::Key_Escape && cancelButton_ && cancelButton_->isVisible() && cancelButton_->isEnabled())
        return cancelButton_->click();
    QWidget::keyPressEvent(event);
}

bool Form::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Guard([this] { FormActivate(); });
    return QWidget::event(event);
}

int RunApplication(Form& mainForm) {
    if (exitCode) return *exitCode;
    // Closing other windows must not end the program; only the main window's close or ExitProgram
    // does.
    QApplication::setQuitOnLastWindowClosed(false);
    mainWindow = &mainForm;
    // Deferred until exec runs, so FormShow and the owner logic in Show run with the event loop
    // live.
    QTimer::singleShot(0, &mainForm, [&mainForm] { mainForm.Show(); });
    applicationRunning = true;
    const int rc = QApplication::exec();
    applicationRunning = false;
    mainWindow = nullptr;
    return exitCode.value_or(rc);
}

void ExitProgram(int code) {
    exitCode = code;
    // Ends every modal loop that is open, and each ShowModal then returns after hiding its window.
    for (QEventLoop* loop : modalLoops) loop->exit();
    if (applicationRunning) QCoreApplication::exit(code);
}

std::optional<int> ExitRequested() { return exitCode; }
void ClearExitRequest() { exitCode.reset(); }

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
}

void SetBase(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, colour);
    widget->setPalette(p);
}

void SetBold(QWidget* widget, int pixelHeight) {
    QFont f = widget->font();
    f.setBold(true);
    if (pixelHeight > 0) f.setPixelSize(pixelHeight);
    widget->setFont(f);
}

}  // namespace plat
