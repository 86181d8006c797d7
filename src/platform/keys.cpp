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

int LeaveGridPress(const QEvent* e) {
    if (e->type() != QEvent::KeyPress) return 0;
    const auto* key = static_cast<const QKeyEvent*>(e);
    if (!(key->modifiers() & Qt::ControlModifier)) return 0;
    // Shift+Tab arrives as Backtab from most keyboards.
    if (key->key() == Qt::Key_Backtab) return -1;
    if (key->key() == Qt::Key_Tab) return key->modifiers() & Qt::ShiftModifier ? -1 : 1;
    return 0;
}

}  // namespace plat
