#pragma once
// Data-aware controls: each shows one field of its data source's current row and writes what the
// user changes back into that row, putting it into edit first (auto-edit).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <vector>

#include "platform/dataset.h"

namespace plat {

// Whether the dataset has a row to show: open and not empty, or holding a new row.
bool DatasetHasRow(Dataset* ds);
// A tick box's reading of a field's text: the checked text or any true flag text ("TRUE" of a
// Boolean included).
bool FieldTextTicked(const std::string& text, const std::string& checkedText);
// Stores a tick: a Boolean as such, a text field as the checked or unchecked text.
void WriteTick(Field& field, bool ticked, const std::string& checkedText, const std::string& uncheckedText);

// Binds a control to one column of a data source and tells it when to show the field again (the
// control shows it first itself, once constructed).
class FieldDataLink : public DataLink {
public:
    FieldDataLink(DataSource* source, std::string column, std::function<void()> onShow);
    ~FieldDataLink() override;
    FieldDataLink(const FieldDataLink&) = delete;
    FieldDataLink& operator=(const FieldDataLink&) = delete;

    // Rebinds; nullptr unbinds. A data source destroyed first unbinds itself.
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    const std::string& column() const { return column_; }

    // The bound field, or nullptr while the dataset is absent or lacks the column.
    Field* field() const;
    // Whether there is a row to show: the dataset is open and not empty (or holds a new row).
    bool hasRow() const;
    // The field's text on the current row; "" without a row.
    std::string text() const;
    // Puts the row into edit for a change by the user; answers whether the field can take it now.
    bool edit();

    void activeChanged() override;
    void stateChanged() override;
    void dataChanged(Field* f) override;
    void dataSourceDestroyed() override;

private:
    DataSource* source_ = nullptr;
    std::string column_;
    std::function<void()> onShow_;
};

// One-line edit of a text field; accepts at most the column's size in whole characters, and no
// control characters.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    DBEdit(DataSource* source, const std::string& column, QWidget* parent = nullptr);

    FieldDataLink& link() { return link_; }
    // Every change of the text, typed or shown from a new row.
    std::function<void()> OnChange;

private:
    void showField();
    void userEdited(const QString& text);
    FieldDataLink link_;
    bool writing_ = false;
};

// Multi-line edit of a memo field; control characters other than line breaks and tabs are dropped.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    DBMemo(DataSource* source, const std::string& column, QWidget* parent = nullptr);

    FieldDataLink& link() { return link_; }

private:
    void showField();
    void textChangedByUser();
    void dropControls();
    FieldDataLink link_;
    bool showing_ = false;
    bool writing_ = false;
};

// Read-only display of a field.
class DBText : public QLabel {
    Q_OBJECT
public:
    DBText(DataSource* source, const std::string& column, QWidget* parent = nullptr);

    FieldDataLink& link() { return link_; }

private:
    FieldDataLink link_;
};

// Tick box of a Boolean field, or of a text field holding flag texts: it reads ticked for the
// checked text or any true flag text, and stores checkedText or uncheckedText.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    DBCheckBox(DataSource* source, const std::string& column, const QString& caption,
               QWidget* parent = nullptr);

    FieldDataLink& link() { return link_; }
    std::string checkedText = "-1";
    std::string uncheckedText = "0";
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }

private:
    void showField();
    void userToggled(bool checked);
    FieldDataLink link_;
    bool readOnly_ = false;
    bool showing_ = false;
};

}  // namespace plat
