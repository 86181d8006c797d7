/*
 * Gives assistive technologies a windowed view of item views: GridAccessible stands for a
 * registered grid or list and hands out CellAccessible objects only for the column titles and the
 * rows currently in view, while its table interface still reaches any cell by row and column.
 * Cells have no QObject of their own, so each is registered with QAccessible and its id kept in
 * the grid's map, keyed by row and column. That map is emptied when the model changes, when the
 * grid's interface goes away, or when it grows too large. ExposeRowsInView installs the factory
 * that builds these interfaces, and TellCellEvent reports focus and selection events by a cell's
 * place among the children.
 */
#include "platform/tableaccess.h"

#include <QAccessibleWidget>
#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QTableView>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace plat {
namespace {

// A cell of a grid or an item of a list, or the title of a grid's column (row -1).
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
public:
    // The grid is held through a QPointer, so a cell that outlives its view reports invalid
    // instead of touching a destroyed widget.
    CellAccessible(QAbstractItemView* grid, int row, int column) : grid_(grid), row_(row), column_(column) {}

    bool isValid() const override {
        const QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
        // A title has row -1, which is always below rowCount(), so for a title only the column is
        // checked.
        return m && column_ < m->columnCount() && row_ < m->rowCount();
    }
    // No QObject backs a cell; it is reached only through the id its grid registered.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        // A title reads the model's horizontal header; a cell reads its index's display data.
        if (title()) return grid_->model()->headerData(column_, Qt::Horizontal).toString();
        return index().data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        if (title()) {
            // Titles exist only when the grid's interface counted a shown header, which it does
            // only for a QTableView, so this cast holds.
            const QHeaderView* h = static_cast<QTableView*>(grid_.data())->horizontalHeader();
            return {h->mapToGlobal(QPoint(h->sectionViewportPosition(column_), 0)), QSize(h->sectionSize(column_), h->height())};
        }
        const QRect r = grid_->visualRect(index());
        // visualRect is in viewport coordinates; the client wants screen coordinates.
        return {grid_->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }

    QAccessible::Role role() const override {
        if (title()) return QAccessible::ColumnHeader;
        return qobject_cast<QListView*>(grid_.data()) ? QAccessible::ListItem : QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (title()) return s;
        const QModelIndex i = index();
        // A cell scrolled out of the viewport, or one in a hidden grid, is reported invisible
        // though it can still be reached through cellAt.
        s.invisible = !grid_->isVisible() || !grid_->viewport()->rect().intersects(grid_->visualRect(i));
        s.selectable = true;
        s.selected = grid_->selectionModel()->isSelected(i);
        s.focusable = true;
        s.focused = grid_->hasFocus() && grid_->currentIndex() == i;
        s.readOnly = !(i.flags() & Qt::ItemIsEditable);
        if (i.data(Qt::CheckStateRole).isValid()) {
            s.checkable = true;
            s.checked = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // A title is not a table cell, so it offers only the action interface, whose action list
        // is empty for it.
        if (t == QAccessible::TableCellInterface && !title()) return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && !title() && grid_->selectionModel()->isSelected(index()); }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // A tick cell ticks as a click does, through the grid's own model.
    QStringList actionNames() const override {
        // Checkable cells get both actions; a disabled grid or a title gets none, and doAction
        // then ignores every name.
        if (!isValid() || title() || !grid_->isEnabled()) return {};
        if (index().flags() & Qt::ItemIsUserCheckable) return {toggleAction(), setFocusAction()};
        return {setFocusAction()};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) return;
        const QModelIndex i = index();
        if (name == toggleAction()) {
            // Anything not Checked counts as unticked, so a partly checked cell becomes Checked.
            const bool ticked = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            grid_->model()->setData(i, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        } else {
            grid_->setFocus();
            grid_->setCurrentIndex(i);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return row_; }
    int column() const { return column_; }

private:
    bool title() const { return row_ < 0; }
    QModelIndex index() const { return grid_->model()->index(row_, column_); }

    QPointer<QAbstractItemView> grid_;
    int row_, column_;
};

// A grid: its children are the column titles (when shown), then the cells of the rows in view, row
// by row. A list, such as a combo box's drop-down: its items, while it is shown.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(QAbstractItemView* grid)
        : QAccessibleWidget(grid, qobject_cast<QTableView*>(grid) ? QAccessible::Table : QAccessible::List),
          table_(qobject_cast<QTableView*>(grid)) {}
    // Destroying the grid's interface also deletes every cell interface it registered.
    ~GridAccessible() override { forgetCells(); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override {
        // Scrolling through a long log would gather cells without end; a client asks for the count
        // before it asks for children, so none of the cells forgotten here is in use.
        if (cells_.size() >= KeptCells) forgetCells();
        const auto [first, last] = rowsInView();
        // With the header shown, 5 columns and rows 10 to 29 in view, the count is 5 + 20 × 5 =
        // 105.
        return titles() + (last - first + 1) * columnCount();
    }
    QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        if (index < 0 || columns == 0) return nullptr;
        if (index < titles()) return cell(-1, index);
        const auto [first, last] = rowsInView();
        // Children after the titles run row by row: with 5 titles, 5 columns and row 10 first in
        // view, child 12 is row 10 + 7 / 5 = 11, column 7 % 5 = 2.
        const int row = first + (index - titles()) / columns;
        return row <= last ? cell(row, (index - titles()) % columns) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* c = dynamic_cast<const CellAccessible*>(child);
        return c ? childIndex(c->row(), c->column()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex i = grid()->indexAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
        // Points outside any cell go to the widget's own children, such as its scroll bars.
        return i.isValid() ? cell(i.row(), i.column()) : QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex i = grid()->currentIndex();
        return grid()->hasFocus() && i.isValid() ? cell(i.row(), i.column()) : nullptr;
    }

    // The cell's place among the children; -1 when its row is out of view.
    int childIndex(int row, int column) const {
        // A title lies out of range when the header is hidden, since titles() is then 0.
        if (row < 0) return column < titles() ? column : -1;
        const auto [first, last] = rowsInView();
        return row >= first && row <= last ? titles() + (row - first) * columnCount() + column : -1;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Unlike child(), any cell in the model can be reached here, in view or not.
        return row >= 0 && row < rowCount() && column >= 0 && column < columnCount() ? cell(row, column) : nullptr;
    }
    int selectedCellCount() const override { return int(selection()->selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& i : selection()->selectedIndexes()) cells << cell(i.row(), i.column());
        return cells;
    }
    QString columnDescription(int column) const override {
        return grid()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return grid()->model() ? grid()->model()->columnCount() : 0; }
    int rowCount() const override { return grid()->model() ? grid()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override {
        QList<int> columns;
        for (const QModelIndex& i : selection()->selectedColumns()) columns << i.column();
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& i : selection()->selectedRows()) rows << i.row();
        return rows;
    }
    bool isColumnSelected(int column) const override { return selection()->isColumnSelected(column, {}); }
    bool isRowSelected(int row) const override { return selection()->isRowSelected(row, {}); }
    bool selectRow(int row) override {
        if (row < 0 || row >= rowCount()) return false;
        // Selecting is done by moving the current index to the row's first column, so the view's
        // own selection settings decide what gets selected.
        grid()->setCurrentIndex(grid()->model()->index(row, 0));
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override {
        if (row < 0 || row >= rowCount()) return false;
        // Deselection covers the whole row, not only its first cell.
        selection()->select(grid()->model()->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // Rows came, went or changed place: a cell is named by its row, so every cell is made anew.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

private:
    // Once this many cells are registered, childCount drops them all.
    static constexpr std::size_t KeptCells = 4096;

    QAbstractItemView* grid() const { return static_cast<QAbstractItemView*>(object()); }
    QItemSelectionModel* selection() const { return grid()->selectionModel(); }
    // Lists have no table_ and so no titles.
    int titles() const { return table_ && !table_->horizontalHeader()->isHidden() ? columnCount() : 0; }

    std::pair<int, int> rowsInView() const {
        const int rows = rowCount();
        // {0, -1} makes the row range empty, so only titles are counted.
        if (rows == 0 || columnCount() == 0) return {0, -1};
        // A list shows all of its items while visible and none while hidden.
        if (!table_) return {0, grid()->isVisible() ? rows - 1 : -1};
        const int first = table_->rowAt(0), last = table_->rowAt(table_->viewport()->height() - 1);
        // rowAt gives -1 where no row lies at that height: a viewport taller than 3 rows gets -1
        // at its bottom, so last becomes row 2.
        return {first < 0 ? 0 : first, last < 0 ? rows - 1 : last};
    }

    QAccessibleInterface* cell(int row, int column) const {
        const auto found = cells_.find({row, column});
        // Each place keeps one interface, so a client that asks again gets the same object back.
        if (found != cells_.end()) return QAccessible::accessibleInterface(found->second);
        auto* made = new CellAccessible(grid(), row, column);
        // QAccessible takes ownership on registration; forgetCells releases the interface by its
        // id.
        cells_[{row, column}] = QAccessible::registerAccessibleInterface(made);
        return made;
    }
    void forgetCells() const {
        for (const auto& [place, id] : cells_) QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    QTableView* table_;
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    auto* grid = dynamic_cast<GridAccessible*>(parent());
    if (!grid || !isValid() || !qobject_cast<QTableView*>(grid_.data())) return {};
    if (static_cast<QTableView*>(grid_.data())->horizontalHeader()->isHidden()) return {};
    // Titles come first among the grid's children, so child(column_) is this column's title.
    return {grid->child(column_)};
}

std::set<std::string>& GridClasses() {
    // A function-local static is created on first use, before any factory call needs it.
    static std::set<std::string> names;
    return names;
}

QAccessibleInterface* MakeGridAccessible(const QString& className, QObject* object) {
    auto* grid = qobject_cast<QAbstractItemView*>(object);
    // Returning null for other objects leaves them to the interfaces QAccessible would build
    // otherwise.
    return grid && GridClasses().count(className.toStdString()) ? new GridAccessible(grid) : nullptr;
}

}  // namespace

void ExposeRowsInView(const char* className) {
    // The factory is installed only with the first registered name; registering a name twice adds
    // nothing.
    if (GridClasses().empty()) QAccessible::installFactory(MakeGridAccessible);
    GridClasses().insert(className);
}

void TellCellEvent(QAbstractItemView* grid, QAccessible::Event event, const QModelIndex& cell) {
    if (!QAccessible::isActive() || !cell.isValid()) return;
    auto* table = dynamic_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    // The event needs the cell's place among the grid's children, so a cell out of view, or a grid
    // built by another factory, sends nothing.
    const int child = table ? table->childIndex(cell.row(), cell.column()) : -1;
    if (child < 0) return;
    QAccessibleEvent e(grid, event);
    e.setChild(child);
    QAccessible::updateAccessibility(&e);
}

RowsInViewGrid::RowsInViewGrid(QWidget* parent) : QTableView(parent) {
    ExposeRowsInView(staticMetaObject.className());
}

// The table view would name the cell by its place among every cell of the grid.
void RowsInViewGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Calling the base item view directly skips QTableView's own handler, so only TellCellEvent
    // reports the focus.
    QAbstractItemView::currentChanged(current, previous);
    TellCellEvent(this, QAccessible::Focus, current);
}

void RowsInViewGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    // Only the first selected and first deselected index are reported; an empty range gives an
    // invalid index, which TellCellEvent ignores.
    TellCellEvent(this, QAccessible::SelectionAdd, selected.indexes().value(0));
    TellCellEvent(this, QAccessible::SelectionRemove, deselected.indexes().value(0));
}

}  // namespace plat
