#include "platform/messages.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/qtext.h"

namespace plat {

namespace {
MessageSink* sink = nullptr;

QWidget* dialogParent() { return QApplication::activeWindow(); }
}  // namespace

void SetMessageSink(MessageSink* s) { sink = s; }
MessageSink* CurrentMessageSink() { return sink; }

void ShowMessage(const std::string& text) {
    if (sink) return sink->message(text);
    QMessageBox::information(dialogParent(), QApplication::applicationName(), toQ(text));
}

void ReportError(const std::string& message) {
    if (sink) return sink->error(message);
    QMessageBox::critical(dialogParent(), QStringLiteral("Error"), toQ(message));
}

void ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace plat
