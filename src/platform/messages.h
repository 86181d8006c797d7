#pragma once
// Message boxes, the default error report and the handler guard.
#include <exception>
#include <string>
#include <utility>

namespace plat {

// The plain message box (modal, OK).
void ShowMessage(const std::string& text);

// Lets pending window events run once.
void ProcessMessages();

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
