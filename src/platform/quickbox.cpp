#include "platform/quickbox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/keys.h"
#include "platform/qtext.h"
#include "platform/tableaccess.h"

namespace plat {

namespace {

// Sorted order: the whole text ignoring letter case; equal texts by their bytes.
bool SortsBefore(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

}  // namespace

QuickBox::QuickBox(const std::string& prompt, QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(NoInsert);
    setCompleter(nullptr);  // the completion below replaces Qt's own
    setMaxVisibleItems(DropDownRows);
    ExposeRowsInView(view()->metaObject()->className());  // every member, read out while closed
    lineEdit()->setPlaceholderText(toQ(prompt));
    setToolTip(toQ(prompt));
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) { complete(typed); });
    connect(this, &QComboBox::activated, this, [this] {
        if (!popupClosing_) return;
        popupClosing_ = false;
        emit clicked();
    });
}

int QuickBox::addEntry(const std::string& entry) {
    const QString text = toQ(entry);
    int at = count();
    while (at > 0 && SortsBefore(text, itemText(at - 1))) --at;
    const QString shown = lineEdit()->text();
    insertItem(at, text);
    // Inserting into an empty list would otherwise make the first entry the text.
    if (lineEdit()->text() != shown) lineEdit()->setText(shown);
    return at;
}

void QuickBox::addEntries(const std::vector<std::string>& entries) {
    QStringList all;
    for (int i = 0; i < count(); ++i) all.push_back(itemText(i));
    for (const std::string& e : entries) all.push_back(toQ(e));
    std::stable_sort(all.begin(), all.end(), SortsBefore);
    const QString shown = lineEdit()->text();
    const int current = currentIndex();
    const QString currentText = current >= 0 ? itemText(current) : QString();
    clear();
    insertItems(0, all);
    setCurrentIndex(current >= 0 ? static_cast<int>(all.indexOf(currentText)) : -1);
    // Filling an empty list would otherwise make the first entry the text.
    if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

void QuickBox::clearAll() {
    clear();
    clearEditText();
}

std::string QuickBox::entry(int index) const { return fromQ(itemText(index)); }

std::string QuickBox::text() const { return fromQ(lineEdit()->text()); }

void QuickBox::setText(const std::string& text) { lineEdit()->setText(toQ(text)); }

void QuickBox::selectAllText() { lineEdit()->selectAll(); }

int QuickBox::itemIndex() const {
    const int i = currentIndex();
    return i >= 0 && itemText(i) == lineEdit()->text() ? i : -1;
}

void QuickBox::setItemIndex(int index) {
    setCurrentIndex(index);
    if (index < 0) clearEditText();
}

// Completes only at the end of the text, and never after a deletion, so that the operator can
// take back what the completion added.
void QuickBox::complete(const QString& typed) {
    QLineEdit* edit = lineEdit();
    if (std::exchange(deleting_, false) || typed.isEmpty() || edit->cursorPosition() != typed.size()) return;
    for (int i = 0; i < count(); ++i) {
        const QString candidate = itemText(i);
        if (!candidate.startsWith(typed, Qt::CaseInsensitive)) continue;
        setCurrentIndex(i);
        edit->setText(candidate);
        edit->setSelection(static_cast<int>(typed.size()), static_cast<int>(candidate.size() - typed.size()));
        return;
    }
}

// Keys reach the box itself when it has the focus (it hands them to its line edit directly, past
// any filter), and the line edit when that has the focus: both come here first.
bool QuickBox::previewKey(QKeyEvent* key) {
    if (holding_) {
        heldKeys_.emplace_back(key->clone());
        return true;
    }
    deleting_ = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
    int ch = KeyChar(key);
    if (ch == 0 || !OnKeyPress) return false;
    OnKeyPress(ch);
    return ch == 0;
}

void QuickBox::keyPressEvent(QKeyEvent* event) {
    if (!previewKey(event)) QComboBox::keyPressEvent(event);
}

bool QuickBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            if (previewKey(static_cast<QKeyEvent*>(event))) return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // After the release, so that the line edit has placed its caret first.
            QTimer::singleShot(0, this, [this] { emit clicked(); });
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void QuickBox::holdKeys() { holding_ = true; }

// A held Enter may hold the keys again: the keys after it then wait for the end of that hold.
void QuickBox::releaseKeys() {
    holding_ = false;
    while (!holding_ && !heldKeys_.empty()) {
        const std::unique_ptr<QKeyEvent> key = std::move(heldKeys_.front());
        heldKeys_.pop_front();
        QCoreApplication::sendEvent(lineEdit(), key.get());
    }
}

void QuickBox::hidePopup() {
    QComboBox::hidePopup();
    // A pick from the list closes it and is reported at once; a close without a pick is not.
    popupClosing_ = true;
    QTimer::singleShot(0, this, [this] { popupClosing_ = false; });
}

}  // namespace plat
