#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

namespace testsupport {

void Paste(QWidget* w, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

void TypeEach(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(w, &key);
        i += n - 1;
    }
}

namespace {

// With no window focused, as when the one that had the key has just closed, the key reaches nothing.
void SendKey(Qt::Key key, bool press, bool repeated) {
    QWindow* focused = QGuiApplication::focusWindow();
    if (!focused) return;
    const char typed = QTest::keyToAscii(key);
    QTest::simulateEvent(focused, press, key, Qt::NoModifier, typed ? QString(QChar(typed)) : QString(), repeated);
}

}  // namespace

void HoldKey(Qt::Key key, int repeats) {
    SendKey(key, true, false);
    RepeatKey(key, repeats);
    SendKey(key, false, false);
}

void RepeatKey(Qt::Key key, int repeats) {
    for (int i = 0; i < repeats; ++i) {
        SendKey(key, false, true);
        SendKey(key, true, true);
    }
}

QString Times(const QString& s, int n) {
    QString all;
    for (int i = 0; i < n; ++i) all += s;
    return all;
}

}  // namespace testsupport
