#pragma once
// The data-aware grid: the rows of a dataset, one line each, with the dataset's current row
// selected. Choosing a line moves the dataset; moving the dataset moves the selection.
#include <QTableView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset.h"
#include "platform/tableaccess.h"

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

// The rows of a grid's data source, read in place: painting them moves no row and tells no one.
class DatasetRowSource {
public:
    explicit DatasetRowSource(DataSource* source) : source_(source) {}

    DataSource* source() const { return source_; }
    Dataset* dataset() const { return source_ ? source_->dataSet() : nullptr; }
    void forgetSource() { source_ = nullptr; }

    int rowCount();
    std::string text(int row, const std::string& column);
    int currentIndex();  // -1 without a current row
    // Makes the row current in one move; a pending change is stored first.
    void moveTo(int row);

private:
    Dataset* openDataset() const;
    DataSource* source_;
};

class GridModel;

class DBGrid : public RowsInViewGrid {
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
    // (Enter after the cell's text is stored). Setting the key to 0 swallows it; a printable key
    // after which the focus has left the grid goes on to the control that has the focus now.
    std::function<void(int& key)> OnKeyPress;
    // The user put the dataset on another row through the grid (a click or a key).
    std::function<void()> OnRowPicked;
    // Asked before Delete or Ctrl+Delete removes the current row; default: a question box.
    std::function<bool()> ConfirmDelete;

    // The field text of the selected column on the current row.
    std::string selectedText() const;
    // Column name of the selected column; "" when none.
    std::string selectedField() const;

    // Reads the rows again now (the grid does so by itself whenever its data source reports that
    // the rows changed).
    void reload();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* e) override;

private:
    class Link;
    class Delegate;
    friend class Delegate;

    bool runKeyHook(int& key, const QKeyEvent* e);  // answers whether the key goes on in the grid
    void deleteCurrentRow();
    void rowsChanged();
    void rowMoved();
    void sourceDestroyed();
    void resetRows();
    void syncSelection();
    void applyColumnLayout();

    DatasetRowSource rows_;
    std::unique_ptr<Link> link_;
    GridModel* model_;
    bool readOnly_ = false;
    bool syncing_ = false;
    bool resetQueued_ = false;
    bool syncQueued_ = false;  // the current row moved while the grid was hidden
    bool moveMissed_ = false;  // the dataset did not go to the line the view made current
};

}  // namespace plat
