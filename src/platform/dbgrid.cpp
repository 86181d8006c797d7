#include "platform/dbgrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "platform/dbcontrols.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"

namespace plat {

// ---- DatasetRowSource ----

Dataset* DatasetRowSource::openDataset() const {
    Dataset* ds = dataset();
    return ds && ds->active() ? ds : nullptr;
}

int DatasetRowSource::rowCount() {
    Dataset* ds = openDataset();
    return ds ? ds->recordCount() : 0;
}

int DatasetRowSource::currentIndex() {
    Dataset* ds = dataset();
    return DatasetHasRow(ds) ? ds->recNo() - 1 : -1;
}

std::string DatasetRowSource::text(int row, const std::string& column) {
    Dataset* ds = openDataset();
    Field* f = ds ? ds->findField(column) : nullptr;
    if (!f) return {};
    try {
        return ds->textAt(row, *f);
    } catch (const Error&) {
        return {};  // a cell being painted cannot report; the next move or re-read meets the same fault
    }
}

void DatasetRowSource::moveTo(int row) {
    if (Dataset* ds = openDataset()) ds->moveTo(row);
}

// ---- GridModel ----

const QString IndicatorBrowse = QStringLiteral("\u25B6"), IndicatorEdit = QStringLiteral("I"),
              IndicatorInsert = QStringLiteral("*");

// Holds the row count of its last reset, so that the view and the model agree between a change of
// the rows and the reset that follows it.
class GridModel : public QAbstractTableModel {
public:
    GridModel(DatasetRowSource& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

    std::vector<GridColumn> columns;
    bool readOnly = false;
    int busy = 0;  // the grid itself is moving or writing the dataset
    // A write moved the dataset to another row (a tick clicked on a row that was not current).
    std::function<void()> movedByWrite;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const GridColumn& c = column(index);
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                if (c.checkBox) return {};
                return toQ(rows_.text(index.row(), c.field));
            case Qt::CheckStateRole:
                if (!c.checkBox) return {};
                return FieldTextTicked(rows_.text(index.row(), c.field), c.checkedText) ? Qt::Checked
                                                                                          : Qt::Unchecked;
            default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid() && !readOnly) f |= column(index).checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || readOnly) return false;
        const GridColumn& c = column(index);
        const bool tick = c.checkBox && role == Qt::CheckStateRole;
        const bool text = !c.checkBox && role == Qt::EditRole;
        if (!tick && !text) return false;
        bool ok = false;
        const bool moves = index.row() != rows_.currentIndex();
        ++busy;
        Guard([&] {
            if (moves) rows_.moveTo(index.row());
            Field* f = field(index);
            if (!f || !rows_.source()->edit()) return;
            if (tick)
                WriteTick(*f, value.toInt() == Qt::Checked, c.checkedText, c.uncheckedText);
            else
                f->setAsString(fromQ(value.toString()));
            ok = true;
        });
        --busy;
        if (moves && movedByWrite) movedByWrite();
        if (ok) rowChanged(rows_.currentIndex());
        return ok;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal)
            return section < columnCount() ? toQ(columns[static_cast<size_t>(section)].title) : QVariant();
        if (section != rows_.currentIndex()) return QString();
        Dataset* ds = rows_.dataset();
        const DsState s = ds ? ds->state() : DsState::Inactive;
        return s == DsState::Insert ? IndicatorInsert : s == DsState::Edit ? IndicatorEdit : IndicatorBrowse;
    }

    void reset(const std::function<void()>& change = [] {}) {
        beginResetModel();
        change();
        count_ = rows_.rowCount();
        indicated_ = rows_.currentIndex();
        endResetModel();
    }
    void allChanged() {
        if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1));
    }
    void rowChanged(int row) {
        if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    // Only the row that showed it and the row that shows it now: a header of thousands of rows is
    // walked whole for every row its change names.
    void indicatorChanged() {
        const int now = rows_.currentIndex();
        for (int row : {indicated_, now})
            if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
        indicated_ = now;
    }
    Field* field(const QModelIndex& index) const {
        Dataset* ds = rows_.dataset();
        return ds && index.isValid() ? ds->findField(column(index).field) : nullptr;
    }

private:
    const GridColumn& column(const QModelIndex& index) const { return columns[static_cast<size_t>(index.column())]; }
    DatasetRowSource& rows_;
    int count_ = 0;
    int indicated_ = -1;  // the row whose header shows the indicator
};

// The row indicator keeps the width of its widest marker whatever marker it shows, so the columns
// never shift under the mouse between two clicks.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

    QSize sizeHint() const override {
        QSize size = QHeaderView::sizeHint();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        QFont bold = font();
        bold.setBold(true);  // as the header measures its sections
        opt.fontMetrics = QFontMetrics(bold);
        for (const QString& marker : {IndicatorBrowse, IndicatorEdit, IndicatorInsert}) {
            opt.text = marker;
            size.setWidth(std::max(size.width(), style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, {}, this).width()));
        }
        return size;
    }
};

// ---- DBGrid::Link, DBGrid::Delegate ----

class DBGrid::Link : public DataLink {
public:
    explicit Link(DBGrid& grid) : grid_(grid) {}
    void stateChanged() override { grid_.model_->indicatorChanged(); }
    void dataChanged(Field* field) override {
        if (field)
            grid_.model_->rowChanged(grid_.rows_.currentIndex());
        else
            grid_.rowMoved();
    }
    void rowsChanged() override { grid_.rowsChanged(); }
    void dataSourceDestroyed() override { grid_.sourceDestroyed(); }

private:
    DBGrid& grid_;
};

// Cell editors take at most the column's size; Enter stores the cell and stays on it, Tab too.
class DBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        auto* edit = qobject_cast<QLineEdit*>(w);
        Field* f = grid_.model_->field(index);
        if (edit) LimitText(edit, f ? f->size() : 0);
        return w;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (!editor || event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(object, event);
        auto* ke = static_cast<QKeyEvent*>(event);
        switch (ke->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                finish(editor);
                int key = 13;
                grid_.runKeyHook(key, ke);
                return true;
            }
            case Qt::Key_Tab:
            case Qt::Key_Backtab: finish(editor); return true;
            default: {
                int key = KeyChar(ke);
                if (key != 0 && !grid_.runKeyHook(key, ke)) return true;
                return QStyledItemDelegate::eventFilter(object, event);
            }
        }
    }

private:
    void finish(QWidget* editor) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    DBGrid& grid_;
};

// ---- DBGrid ----

DBGrid::DBGrid(DataSource* source, QWidget* parent)
    : RowsInViewGrid(parent),
      rows_(source),
      link_(std::make_unique<Link>(*this)),
      model_(new GridModel(rows_, this)) {
    auto* indicator = new IndicatorHeader(this);
    indicator->setSectionsClickable(true);
    indicator->setHighlightSections(true);
    setVerticalHeader(indicator);
    setModel(model_);
    model_->movedByWrite = [this] { syncSelection(); };
    setItemDelegate(new Delegate(*this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(false);
    setReadOnly(false);
    // The current row stays marked while another control has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    ConfirmDelete = [this] {
        return QMessageBox::question(this, QApplication::applicationName(), QStringLiteral("Delete record?"),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    if (source) source->addLink(link_.get());
    reload();
}

DBGrid::~DBGrid() {
    if (DataSource* source = rows_.source()) source->removeLink(link_.get());
}

void DBGrid::setColumns(const std::vector<GridColumn>& columns) {
    model_->reset([&] { model_->columns = columns; });
    applyColumnLayout();
    syncSelection();
}

const std::vector<GridColumn>& DBGrid::columns() const { return model_->columns; }

void DBGrid::applyColumnLayout() {
    for (size_t i = 0; i < model_->columns.size(); ++i) {
        const int section = static_cast<int>(i);
        setColumnWidth(section, model_->columns[i].width);
        setColumnHidden(section, !model_->columns[i].visible);
    }
}

void DBGrid::setReadOnly(bool on) {
    readOnly_ = on;
    model_->readOnly = on;
    setEditTriggers(on ? NoEditTriggers
                       : DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
}

void DBGrid::setShowTitles(bool on) { horizontalHeader()->setVisible(on); }
void DBGrid::setShowIndicator(bool on) { verticalHeader()->setVisible(on); }
void DBGrid::setColumnsMovable(bool on) { horizontalHeader()->setSectionsMovable(on); }

std::string DBGrid::selectedField() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? model_->columns[static_cast<size_t>(i.column())].field : std::string();
}

std::string DBGrid::selectedText() const {
    Field* f = model_->field(currentIndex());
    return f && DatasetHasRow(rows_.dataset()) ? f->asString() : std::string();
}

void DBGrid::reload() { resetRows(); }

// A change the grid itself caused (a click that stores the row) is followed once the view has
// finished handling the click: resetting the model under it would pull indexes from under its feet.
void DBGrid::rowsChanged() {
    if (model_->busy == 0) return resetRows();
    if (resetQueued_) return;
    resetQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (resetQueued_) resetRows();
    });
}

// A scroll; values of the current row may have changed too (a cancelled edit).
void DBGrid::rowMoved() {
    model_->allChanged();
    model_->indicatorChanged();
    if (model_->busy == 0) syncSelection();
}

void DBGrid::sourceDestroyed() {
    rows_.forgetSource();
    resetRows();
}

void DBGrid::resetRows() {
    resetQueued_ = false;
    const QByteArray layout = horizontalHeader()->saveState();
    model_->reset();
    horizontalHeader()->restoreState(layout);
    syncSelection();
}

// A hidden grid follows the current row once it is shown: each move lays the whole view out again,
// and a batch of stored rows would pay that for every row.
void DBGrid::syncSelection() {
    if (!isVisible()) {
        syncQueued_ = true;
        return;
    }
    syncQueued_ = false;
    const int row = rows_.currentIndex();
    syncing_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clear();
    } else {
        const QModelIndex now = currentIndex();
        int column = now.isValid() ? now.column() : 0;
        while (column < model_->columnCount() - 1 && isColumnHidden(column)) ++column;
        const QModelIndex target = model_->index(row, column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    syncing_ = false;
}

void DBGrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    if (syncQueued_) syncSelection();
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    RowsInViewGrid::currentChanged(current, previous);
    if (syncing_ || !current.isValid() || current.row() == rows_.currentIndex()) return;
    ++model_->busy;
    Guard([&] { rows_.moveTo(current.row()); });
    --model_->busy;
    // The move may have been refused, or a rule may have put the cursor elsewhere.
    if (rows_.currentIndex() != current.row()) {
        moveMissed_ = true;
        syncSelection();
    } else if (OnRowPicked) {
        Guard(OnRowPicked);
    }
}

// A mouse makes the line under it current before it selects that line: once the view is done, the
// highlight goes back to the dataset's row when the dataset did not go there.
void DBGrid::mousePressEvent(QMouseEvent* e) {
    moveMissed_ = false;
    QTableView::mousePressEvent(e);
    if (moveMissed_) syncSelection();
}

void DBGrid::mouseMoveEvent(QMouseEvent* e) {
    moveMissed_ = false;
    QTableView::mouseMoveEvent(e);
    if (moveMissed_) syncSelection();
}

bool DBGrid::runKeyHook(int& key, const QKeyEvent* e) {
    if (!OnKeyPress) return true;
    QWidget* focused = QApplication::focusWidget();
    Guard([&] { OnKeyPress(key); });
    if (key == 0) return false;
    QWidget* now = QApplication::focusWidget();
    if (now == focused) return true;
    // A typed character goes on to the control the handler gave the focus to, instead of being lost.
    if (key >= ' ' && now && e) {
        QKeyEvent moved(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
        QCoreApplication::sendEvent(now, &moved);
    }
    return false;
}

void DBGrid::keyPressEvent(QKeyEvent* e) {
    // Tab leaves the grid for the next control; it neither moves the cell cursor nor types.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return e->ignore();
    int key = KeyChar(e);
    if (key != 0 && !runKeyHook(key, e)) return e->accept();
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Insert: return e->accept();  // no advancing, no new rows from the grid
        case Qt::Key_Delete:
            if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::ControlModifier) {
                deleteCurrentRow();
                return e->accept();
            }
            break;
        default: break;
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::deleteCurrentRow() {
    if (readOnly_) return;
    Guard([&] {
        Dataset* ds = rows_.dataset();
        if (!ds || !ds->active()) return;
        if (ds->state() == DsState::Insert) return ds->cancel();  // a row not yet stored just goes
        if (!DatasetHasRow(ds)) return;
        if (ConfirmDelete && !ConfirmDelete()) return;
        ds->remove();
    });
}

}  // namespace plat
