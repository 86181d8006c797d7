#include "platform/dbcontrols.h"

#include <utility>

#include "platform/flagtext.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"

namespace plat {

// ---- FieldDataLink ----

FieldDataLink::FieldDataLink(DataSource* source, std::string column, std::function<void()> onShow)
    : source_(source), column_(std::move(column)), onShow_(std::move(onShow)) {
    if (source_) source_->addLink(this);
}

FieldDataLink::~FieldDataLink() {
    if (source_) source_->removeLink(this);
}

void FieldDataLink::setDataSource(DataSource* source) {
    if (source_) source_->removeLink(this);
    source_ = source;
    if (source_) source_->addLink(this);
    onShow_();
}

Field* FieldDataLink::field() const {
    Dataset* ds = source_ ? source_->dataSet() : nullptr;
    return ds ? ds->findField(column_) : nullptr;
}

bool FieldDataLink::hasRow() const {
    Dataset* ds = source_ ? source_->dataSet() : nullptr;
    return DatasetHasRow(ds);
}

std::string FieldDataLink::text() const {
    Field* f = field();
    return f && hasRow() ? f->asString() : std::string();
}

bool FieldDataLink::edit() { return field() && source_->edit(); }

void FieldDataLink::activeChanged() { onShow_(); }
void FieldDataLink::stateChanged() { onShow_(); }
void FieldDataLink::dataChanged(Field* f) {
    if (!f || f == field()) onShow_();
}

// Only forgets: showing the now empty field would run the control's change handlers during teardown.
void FieldDataLink::dataSourceDestroyed() { source_ = nullptr; }

bool DatasetHasRow(Dataset* ds) {
    return ds && ds->active() && (ds->state() != DsState::Browse || !ds->isEmpty());
}

bool FieldTextTicked(const std::string& text, const std::string& checkedText) {
    return text == checkedText || FlagTextIsTrue(text);
}

void WriteTick(Field& field, bool ticked, const std::string& checkedText, const std::string& uncheckedText) {
    if (field.kind() == FieldKind::Boolean)
        field.setAsBoolean(ticked);
    else
        field.setAsString(ticked ? checkedText : uncheckedText);
}

// Writes a change the user made into the field; answers whether the field took it.
static bool WriteByUser(FieldDataLink& link, const std::function<void(Field&)>& write) {
    bool ok = false;
    Guard([&] {
        if (!link.edit()) return;
        write(*link.field());
        ok = true;
    });
    return ok;
}

// ---- DBEdit ----

DBEdit::DBEdit(DataSource* source, const std::string& column, QWidget* parent)
    : QLineEdit(parent), link_(source, column, [this] { showField(); }) {
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) Guard(OnChange);
    });
    showField();
}

void DBEdit::showField() {
    if (writing_) return;
    Field* f = link_.field();
    LimitText(this, f ? f->size() : 0);
    const QString shown = toQ(link_.text());
    if (shown != text()) setText(shown);  // an equal text would only move the caret
}

void DBEdit::userEdited(const QString& typed) {
    const std::string value = fromQ(typed);
    writing_ = true;
    const bool ok = WriteByUser(link_, [&](Field& f) { f.setAsString(value); });
    writing_ = false;
    // Refused (no row to edit), or a rule changed what was stored: show the field as it is.
    if (!ok || link_.text() != value) showField();
}

// ---- DBMemo ----

DBMemo::DBMemo(DataSource* source, const std::string& column, QWidget* parent)
    : QPlainTextEdit(parent), link_(source, column, [this] { showField(); }) {
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::textChangedByUser);
    showField();
}

void DBMemo::showField() {
    if (writing_) return;
    const QString shown = toQ(link_.text());
    if (shown == toPlainText()) return;
    showing_ = true;
    setPlainText(shown);
    showing_ = false;
}

void DBMemo::textChangedByUser() {
    if (showing_ || writing_) return;
    dropControls();
    const std::string value = fromQ(toPlainText());
    writing_ = true;
    const bool ok = WriteByUser(link_, [&](Field& f) { f.setAsString(value); });
    writing_ = false;
    if (!ok || link_.text() != value) showField();
}

// A paste may bring them; the caret stays where it was among what is kept.
void DBMemo::dropControls() {
    const QString typed = toPlainText();
    int caret = textCursor().position();
    const QString kept = StorableText(typed, true, caret);
    if (kept == typed) return;
    showing_ = true;
    setPlainText(kept);
    QTextCursor c = textCursor();
    c.setPosition(caret);
    setTextCursor(c);
    showing_ = false;
}

// ---- DBText ----

DBText::DBText(DataSource* source, const std::string& column, QWidget* parent)
    : QLabel(parent), link_(source, column, [this] { setText(toQ(link_.text())); }) {
    setText(toQ(link_.text()));
}

// ---- DBCheckBox ----

DBCheckBox::DBCheckBox(DataSource* source, const std::string& column, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), link_(source, column, [this] { showField(); }) {
    // Every change but showing the field is the user's: a click, the space bar, or the toggle of an
    // assistive technology, which does not click.
    connect(this, &QCheckBox::toggled, this, &DBCheckBox::userToggled);
    showField();
}

void DBCheckBox::showField() {
    showing_ = true;
    setChecked(FieldTextTicked(link_.text(), checkedText));
    showing_ = false;
}

void DBCheckBox::userToggled(bool checked) {
    if (showing_) return;
    const bool ok = !readOnly_ && WriteByUser(link_, [&](Field& f) {
        WriteTick(f, checked, checkedText, uncheckedText);
    });
    if (!ok) showField();
}

}  // namespace plat
