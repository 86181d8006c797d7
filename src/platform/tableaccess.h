#pragma once
// What assistive technologies see of a grid: its column titles and the cells of the rows in view; of
// a drop-down list, its items while it is shown. A client reads every object it meets one call at a
// time, and a log's grids hold hundreds of thousands of cells; the table interface still reaches any
// cell by its row and column.
#include <QAccessible>

class QModelIndex;
class QAbstractItemView;

namespace plat {

// Makes item views of the class named `className` (a table or list view) show themselves so.
void ExposeRowsInView(const char* className);

// Tells assistive technologies of an event of a grid's cell (focus, selection), when it is in view.
void TellCellEvent(QAbstractItemView* grid, QAccessible::Event event, const QModelIndex& cell);

}  // namespace plat
