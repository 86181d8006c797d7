/*
 * Sends message boxes and error reports to an installed sink or, without one, to the error output
 * and then a modal box over the active window. CommandHold disables windows and counts nested
 * holds in a shared counter. The first hold starts the timer that KeepPainted reads to space out
 * event runs.
 */
#include "platform/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QWidget>
#include <iostream>

#include "platform/qtext.h"

namespace plat {

namespace {
MessageSink* sink = nullptr;

QWidget* dialogParent() { return QApplication::activeWindow(); }
}  // namespace

void SetMessageSink(MessageSink* s) { sink = s; }
MessageSink* CurrentMessageSink() { return sink; }

// A box's text also goes to the error output, where a session log keeps it after the box is gone.
void ShowMessage(const std::string& text) {
    if (sink) return sink->message(text);
    std::cerr << "Message: " << text << std::endl;
    QMessageBox::information(dialogParent(), QApplication::applicationName(), toQ(text));
}

void ReportError(const std::string& message) {
    if (sink) return sink->error(message);
    std::cerr << "Error: " << message << std::endl;
    QMessageBox::critical(dialogParent(), QStringLiteral("Error"), toQ(message));
}

void ProcessMessages() { QCoreApplication::processEvents(); }

int RepaintEveryMs = 100;

namespace {
int holds = 0;
QElapsedTimer sinceEvents;
}  // namespace

CommandHold::CommandHold(const std::vector<QWidget*>& kept, const std::vector<QWidget*>& alsoHeld) {
    // Hidden or already disabled windows are left out, so ending the hold leaves them as they
    // were.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isEnabled() && std::find(kept.begin(), kept.end(), w) == kept.end())
            held_.emplace_back(w);
    for (QWidget* w : alsoHeld)
        if (w->isEnabled()) held_.emplace_back(w);
    for (QWidget* w : held_) w->setEnabled(false);
    if (holds++ == 0) sinceEvents.start();
}

CommandHold::~CommandHold() {
    --holds;
    // A widget destroyed during the hold reads as null through QPointer and is skipped.
    for (QWidget* w : held_)
        if (w) w->setEnabled(true);
}

bool CommandsHeld() { return holds > 0; }

void KeepPainted(bool now) {
    // With RepaintEveryMs at 100, a call 40 ms after the last run returns at once.
    if (holds == 0 || (!now && sinceEvents.elapsed() < RepaintEveryMs)) return;
    ProcessMessages();
    sinceEvents.start();
}

}  // namespace plat
