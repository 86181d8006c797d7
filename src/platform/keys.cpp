#include "platform/keys.h"

#include <QKeyEvent>

namespace plat {

int KeyChar(const QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return 13;
    const QList<uint> text = e->text().toUcs4();
    if (text.isEmpty() || text.front() == 127) return 0;
    return static_cast<int>(text.front());
}

}  // namespace plat
