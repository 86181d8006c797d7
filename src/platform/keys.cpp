#include "platform/keys.h"

#include <QKeyEvent>

namespace plat {

namespace {

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

int KeyChar(const QKeyEvent* e) {
    if (IsEnterKey(e->key())) return 13;
    const QList<uint> text = e->text().toUcs4();
    if (text.isEmpty() || text.front() == 127) return 0;
    return static_cast<int>(text.front());
}

bool IsEnterPress(const QEvent* e) {
    return e->type() == QEvent::KeyPress && IsEnterKey(static_cast<const QKeyEvent*>(e)->key());
}

}  // namespace plat
