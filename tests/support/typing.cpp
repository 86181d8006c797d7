/*
 * Sends text and keys to widgets and windows as a paste, a keyboard or an input method would.
 * Paste and TypeEach target a widget directly, while HoldKey and RepeatKey both go through
 * SendKey, which remembers the last focused window so keys still land after focus goes missing.
 */
#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

namespace testsupport {

void Paste(QWidget* w, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

void TypeEach(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is a high surrogate plus its low half; both travel
        // in one event, and the loop then steps over the low half.
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(w, &key);
        i += n - 1;
    }
}

namespace {

// The offscreen platform may leave no window focused once a modal one closes; a keyboard's keys
// then still reach the window that had them.
void SendKey(Qt::Key key, bool press, bool repeated) {
    // Kept across calls; QPointer turns null once that window is destroyed, so a closed window is
    // never targeted.
    static QPointer<QWindow> last;
    if (QWindow* focused = QGuiApplication::focusWindow()) last = focused;
    if (!last) return;
    const char typed = QTest::keyToAscii(key);
    // keyToAscii gives 0 for keys with no character, such as arrows, which then carry empty text.
    QTest::simulateEvent(last.data(), press, key, Qt::NoModifier, typed ? QString(QChar(typed)) : QString(), repeated);
}

}  // namespace

void HoldKey(Qt::Key key, int repeats, Repeats style) {
    SendKey(key, true, false);
    RepeatKey(key, repeats, style);
    SendKey(key, false, false);
}

void RepeatKey(Qt::Key key, int repeats, Repeats style) {
    const bool marked = style == Repeats::Marked;
    for (int i = 0; i < repeats; ++i) {
        // Marked repeats arrive as a flagged release before each flagged press; unmarked ones are
        // bare presses.
        if (marked) SendKey(key, false, true);
        SendKey(key, true, marked);
    }
}

QString Times(const QString& s, int n) {
    QString all;
    for (int i = 0; i < n; ++i) all += s;
    return all;
}

}  // namespace testsupport
