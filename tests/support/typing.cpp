#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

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

QString Times(const QString& s, int n) {
    QString all;
    for (int i = 0; i < n; ++i) all += s;
    return all;
}

}  // namespace testsupport
