#pragma once
// The data-aware grid: the rows of a dataset, one line each, with the dataset's current row
// selected. Choosing a line moves the dataset; moving the dataset moves the selection.
#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset.h"

namespace plat {

struct GridColumn {
    std::string title;
    std::string field;  // column name of the dataset
    int width = 64;
    bool visible = true;
    // Shown as a tick box: a Boolean, or a text field read by the flag-text rule; a tick stores
    // the Boolean or the checked/unchecked text.
    bool checkBox = false;
    std::string checkedText = "-1";
    std::string uncheckedText = "0";
};

// What the grid reads: the rows in order, without moving the current row to paint them.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() = 0;
    virtual std::string text(int row, const std::string& column) = 0;
    virtual int currentIndex() = 0;  // -1 without a current row
    virtual void moveTo(int row) = 0;
};

// Rows of a dataset, held as a copy made by walking the dataset once with its scroll event
// silenced; the current row is always read live, and a row being inserted shows in its place.
class DatasetRowSource : public RowSource {
public:
    explicit DatasetRowSource(DataSource& source) : source_(source) {}

    int rowCount() override;
    std::string text(int row, const std::string& column) override;
    int currentIndex() override;
    // Makes the row current. A pending change is stored first, then one scroll event fires.
    void moveTo(int row) override;

    // Whether the copy no longer matches the dataset (force: re-read it whenever the dataset
    // allows, that is while it is browsing).
    bool stale(bool force);
    void reload();
    bool walking() const { return walking_; }

private:
    Dataset* dataset() const { return source_.dataSet(); }
    bool currentRowMatches(Dataset& ds);
    void walk(Dataset& ds);

    DataSource& source_;
    std::map<std::string, size_t> columnIndex_;
    std::vector<std::vector<std::string>> rows_;
    int pendingAt_ = -1;  // line of a row being inserted, which the copy lacks
    bool walking_ = false;
};

class GridModel;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    DBGrid(DataSource* source, QWidget* parent = nullptr);
    ~DBGrid() override;

    void setColumns(const std::vector<GridColumn>& columns);
    const std::vector<GridColumn>& columns() const;

    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    void setShowTitles(bool on);
    void setShowIndicator(bool on);
    void setColumnsMovable(bool on);

    // Key presses of character keys (Enter is 13) reach this first, also from a cell being edited
    // (Enter after the cell's text is stored). Setting the key to 0 swallows it; a key after which
    // the focus has left the grid goes no further either.
    std::function<void(int& key)> OnKeyPress;
    // Asked before Delete or Ctrl+Delete removes the current row; default: a question box.
    std::function<bool()> ConfirmDelete;

    // The field text of the selected column on the current row.
    std::string selectedText() const;
    // Column name of the selected column; "" when none.
    std::string selectedField() const;

    // Re-reads the rows now (the grid otherwise does so once control returns to the event loop).
    void reload();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Link;
    class Delegate;
    friend class Delegate;

    bool runKeyHook(int& key);  // answers whether the key goes on
    void deleteCurrentRow();
    void rowsMayHaveChanged(bool force);
    void reloadRows();
    void syncSelection();
    void applyColumnLayout();

    DataSource* source_;
    DatasetRowSource rows_;
    std::unique_ptr<Link> link_;
    GridModel* model_;
    bool readOnly_ = false;
    bool syncing_ = false;
    bool moving_ = false;
    bool reloadQueued_ = false;
    bool forceQueued_ = false;
};

}  // namespace plat
