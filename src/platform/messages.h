#pragma once
// Message boxes, the default error report, the handler guard, and holding commands off while long
// work runs.
#include <QPointer>
#include <exception>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace plat {

// The plain message box (modal, OK).
void ShowMessage(const std::string& text);

// Lets pending window events run once.
void ProcessMessages();

// Long work in the user-interface thread lets window events run so that the windows stay painted,
// yet no command may start inside it. While a hold stands, every visible window except `kept`, and
// the widgets `alsoHeld`, are disabled: clicks and keys reach nothing. They are enabled again when
// the hold ends.
class CommandHold {
public:
    explicit CommandHold(const std::vector<QWidget*>& kept, const std::vector<QWidget*>& alsoHeld = {});
    ~CommandHold();
    CommandHold(const CommandHold&) = delete;
    CommandHold& operator=(const CommandHold&) = delete;

private:
    std::vector<QPointer<QWidget>> held_;
};

// Whether a CommandHold stands: an application-wide key must then start nothing.
bool CommandsHeld();

// While a CommandHold stands, lets pending window events run when they last ran RepaintEveryMs ago,
// or at once before a step known to be long; cheap enough to call for every row of a long loop.
// Without a hold it does nothing.
void KeepPainted(bool now = false);
extern int RepaintEveryMs;  // tests set 0: every call lets events run

// The default error report: a modal error box with the message; the program goes on afterwards.
void ReportError(const std::string& message);

// Runs one event handler: an escaping exception becomes the default error report, so no exception
// ever crosses Qt's event loop. Answers whether the handler finished without an error.
template <class F>
bool Guard(F&& handler) {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
    return false;
}

// Tests install a sink: message boxes and error reports then go to it instead of the screen.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void message(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
};
void SetMessageSink(MessageSink* sink);
MessageSink* CurrentMessageSink();

}  // namespace plat
