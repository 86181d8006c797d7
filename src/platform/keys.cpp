#include "platform/keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <map>
#include <optional>

namespace plat {

namespace {

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Sees each key event once, as it reaches its window and before any control has it. A press is a
// repeat when the window system marks it so, when no release of its key came since the key's last
// press (unless long after it: a release that went to no window of the program must not silence
// the key for good), or, on X11, when it comes at the very millisecond of that release: X11 without
// detectable auto-repeat sends each repeat as a release and a press with one time, which Qt leaves
// unmarked when the press comes too late for it to see.
class HeldKeys : public QObject {
public:
    bool repeated(const QKeyEvent* e) const {
        return e->isAutoRepeat() || (last_.key == e->key() && last_.time == e->timestamp() && last_.repeated);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() == QEvent::ApplicationStateChange && QGuiApplication::applicationState() != Qt::ApplicationActive)
            keys_.clear();
        if (!receiver->isWindowType() || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<const QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress) pressed(key);
        if (e->type() == QEvent::KeyRelease && !key->isAutoRepeat()) released(key);
        return false;
    }

private:
    // Longer than any keyboard waits before it starts repeating.
    static constexpr qint64 RepeatGapMs = 1500;

    struct Key {
        quint64 pressed = 0;
        std::optional<quint64> released;
    };

    void pressed(const QKeyEvent* e) {
        bool repeated = e->isAutoRepeat();
        if (const auto it = keys_.find(e->key()); it != keys_.end()) {
            const qint64 gap = qint64(e->timestamp()) - qint64(it->second.pressed);
            repeated = repeated || (it->second.released ? x11_ && *it->second.released == e->timestamp()
                                                        : gap >= 0 && gap < RepeatGapMs);
        }
        last_ = {e->key(), e->timestamp(), repeated};
        keys_[e->key()] = {e->timestamp(), std::nullopt};
    }

    void released(const QKeyEvent* e) {
        if (const auto it = keys_.find(e->key()); it != keys_.end()) it->second.released = e->timestamp();
    }

    const bool x11_ = QGuiApplication::platformName() == "xcb";
    std::map<int, Key> keys_;
    struct {
        int key = 0;
        quint64 time = 0;
        bool repeated = false;
    } last_;
};

HeldKeys* heldKeys = nullptr;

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

void WatchHeldKeys() {
    if (heldKeys || !QCoreApplication::instance()) return;
    heldKeys = new HeldKeys;
    heldKeys->setParent(QCoreApplication::instance());
    QObject::connect(heldKeys, &QObject::destroyed, [] { heldKeys = nullptr; });
    QCoreApplication::instance()->installEventFilter(heldKeys);
}

bool IsRepeatedPress(const QKeyEvent* e) { return heldKeys ? heldKeys->repeated(e) : e->isAutoRepeat(); }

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
