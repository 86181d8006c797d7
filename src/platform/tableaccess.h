#pragma once
// What assistive technologies see of a grid: its column titles and the cells of the rows in view; of
// a drop-down list, its items while it is shown. A client reads every object it meets one call at a
// time, and a log's grids hold hundreds of thousands of cells; the table interface still reaches any
// cell by its row and column.
#include <QAccessible>
#include <QTableView>


namespace plat {

// Makes item views of the class named `className` (a table or list view) show themselves so.
void ExposeRowsInView(const char* className);

// Tells assistive technologies of an event of a grid's cell (focus, selection), when it is in view.
void TellCellEvent(QAbstractItemView* grid, QAccessible::Event event, const QModelIndex& cell);

// A table view that shows assistive technologies its titles and the rows in view, and names the cell
// of a focus or selection event by its place among those.
class RowsInViewGrid : public QTableView {
    Q_OBJECT
public:
    explicit RowsInViewGrid(QWidget* parent = nullptr);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};

}  // namespace plat
