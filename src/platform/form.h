#pragma once
// The base of every window: caption, fixed size, centred on the screen, shown non-modally or
// modally with a result. Every handler runs through plat::Guard.
#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/messages.h"

class QEventLoop;

namespace plat {

// Modal results; a window closed without one (by its frame or by Close) answers mrCancel.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class Form;

// Constructs a window and then runs its FormCreate, so that the derived class's override is the
// one that runs. Every window is made this way.
template <class T, class... Args>
std::unique_ptr<T> Create(Args&&... args);

class Form : public QWidget {
    Q_OBJECT
public:
    // A top-level window of fixed size (minimum = maximum), hidden until shown.
    Form(const std::string& caption, int width, int height);

    void setCaption(const std::string& caption);
    std::string caption() const;

    // Shows the window without blocking; an already showing window is brought to the front.
    void Show();
    // Shows the window modally in a nested event loop and answers its modal result. A window that
    // is already showing cannot be made modal (plat::Error). After ExitProgram it answers mrCancel
    // at once without showing.
    int ShowModal();
    // Closes the window after FormClose agrees; a window that is not showing is left alone.
    void Close();

    // Sets the modal result; a result other than mrNone closes a modally shown window.
    void setModalResult(int result);
    int modalResult() const { return modalResult_; }

    bool showing() const { return isVisible(); }
    bool modal() const { return loop_ != nullptr; }

    // Handlers, each run through the guard.
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    // Runs before the window closes; clearing `allow` keeps it open. When the handler fails, the
    // error is reported and the window closes all the same, so no failing handler traps the user.
    virtual void FormClose(bool& allow) { (void)allow; }

    // The window's Cancel button, which Escape presses.
    void setCancelButton(QAbstractButton* button) { cancelButton_ = button; }

protected:
    // No title-bar buttons: neither close box nor system menu.
    void HideBorderIcons();

    void keyPressEvent(QKeyEvent* event) override;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    template <class T, class... Args>
    friend std::unique_ptr<T> Create(Args&&... args);

    void centreOnScreen();
    // The window stays above its owner (none: it stands alone).
    void setOwner(QWidget* owner);

    int modalResult_ = mrNone;
    QEventLoop* loop_ = nullptr;
    QAbstractButton* cancelButton_ = nullptr;
};

template <class T, class... Args>
std::unique_ptr<T> Create(Args&&... args) {
    static_assert(std::is_base_of_v<Form, T>);
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    Form& base = *form;
    Guard([&base] { base.FormCreate(); });
    return form;
}

// Runs the program's event loop with `mainForm` as the main window, shown once the loop runs.
// Closing the main window ends the program with exit code 0; ExitProgram ends it with its code.
// Every other window shown without a modal one up stays above the main window meanwhile.
int RunApplication(Form& mainForm);

// Ends the program with `code`: every open modal loop returns at once, later ShowModal calls return
// mrCancel without showing, and RunApplication returns `code`. It never ends the process itself,
// so the caller returns normally and a test can check the code with ExitRequested.
void ExitProgram(int code);
// The code given to ExitProgram, if any; tests clear it again.
std::optional<int> ExitRequested();
void ClearExitRequest();

namespace detail {
// Outside the generic lambda below, so that the branch not taken is never compiled (some compilers
// check a call without dependent arguments inside a generic lambda at once).
template <class Handler, class... Args>
void CallWithOrWithout(const Handler& handler, Args&... args) {
    if constexpr (std::is_invocable_v<const Handler&, Args&...>)
        handler(args...);
    else
        handler();
}
}  // namespace detail

// Connects a Qt signal to a handler that runs through the guard. The handler takes the signal's
// arguments or none.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection Connect(Sender* sender, Signal signal, QObject* context, Handler handler) {
    return QObject::connect(sender, signal, context, [handler](auto... args) {
        Guard([&] { detail::CallWithOrWithout(handler, args...); });
    });
}

// A button's click handler, run through the guard.
template <class Handler>
QMetaObject::Connection OnClick(QAbstractButton* button, Handler handler) {
    return QObject::connect(button, &QAbstractButton::clicked, button, [handler] { Guard(handler); });
}

// Colours of a widget: its background (filled) and its text.
void SetBackground(QWidget* widget, const QColor& colour);
void SetTextColour(QWidget* widget, const QColor& colour);
// The face colour of an edit, list or grid.
void SetBase(QWidget* widget, const QColor& colour);
// Makes a widget's font bold, optionally with a pixel height.
void SetBold(QWidget* widget, int pixelHeight = 0);

}  // namespace plat
