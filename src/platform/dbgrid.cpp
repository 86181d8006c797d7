#include "platform/dbgrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/dbcontrols.h"
#include "platform/messages.h"
#include "platform/qtext.h"

namespace plat {

namespace {

std::string ColumnKey(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Silences a dataset's scroll event while it is walked or stepped through.
class QuietScroll {
public:
    explicit QuietScroll(Dataset& ds) : ds_(ds), saved_(std::exchange(ds.AfterScroll, nullptr)) {}
    ~QuietScroll() { ds_.AfterScroll = std::move(saved_); }
    QuietScroll(const QuietScroll&) = delete;
    QuietScroll& operator=(const QuietScroll&) = delete;

private:
    Dataset& ds_;
    Dataset::Event saved_;
};

// The character a key press types, as a code point (Enter is 13); 0 for keys that type none.
// Delete types nothing here, as in classic grids.
int KeyChar(const QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return 13;
    const QList<uint> text = e->text().toUcs4();
    if (text.isEmpty() || text.front() == 127) return 0;
    return static_cast<int>(text.front());
}

}  // namespace

// ---- DatasetRowSource ----

int DatasetRowSource::rowCount() { return static_cast<int>(rows_.size()) + (pendingAt_ >= 0 ? 1 : 0); }

int DatasetRowSource::currentIndex() {
    Dataset* ds = dataset();
    if (!DatasetHasRow(ds)) return -1;
    if (ds->state() == DsState::Insert) return pendingAt_;
    return ds->recNo() - 1;
}

std::string DatasetRowSource::text(int row, const std::string& column) {
    Dataset* ds = dataset();
    if (ds && ds->active() && ds->state() != DsState::Browse && row == currentIndex()) {
        Field* f = ds->findField(column);
        return f ? f->asString() : std::string();
    }
    if (pendingAt_ >= 0 && row > pendingAt_) --row;  // the copy lacks the row being inserted
    const auto col = columnIndex_.find(ColumnKey(column));
    if (row < 0 || row >= static_cast<int>(rows_.size()) || col == columnIndex_.end()) return {};
    return rows_[static_cast<size_t>(row)][col->second];
}

bool DatasetRowSource::stale(bool force) {
    Dataset* ds = dataset();
    if (!ds || !ds->active()) return !rows_.empty() || pendingAt_ >= 0;
    switch (ds->state()) {
        case DsState::Insert: return pendingAt_ < 0;
        case DsState::Edit: return false;  // walking now would store the row
        default:
            return force || pendingAt_ >= 0 || ds->recordCount() != static_cast<int>(rows_.size()) ||
                   !currentRowMatches(*ds);
    }
}

void DatasetRowSource::reload() {
    Dataset* ds = dataset();
    pendingAt_ = -1;
    if (!ds || !ds->active()) {
        rows_.clear();
        return;
    }
    if (ds->state() == DsState::Insert) {
        // Where the dataset places the new row; at the end when it does not tell.
        const int size = static_cast<int>(rows_.size());
        const int at = ds->recNo() - 1;
        pendingAt_ = at < 0 || at > size ? size : at;
    }
    if (ds->state() == DsState::Browse) walk(*ds);
}

bool DatasetRowSource::currentRowMatches(Dataset& ds) {
    const int at = ds.recNo() - 1;
    if (at < 0 || at >= static_cast<int>(rows_.size())) return false;
    const auto& row = rows_[static_cast<size_t>(at)];
    const auto& fields = ds.fields();
    if (fields.size() != row.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->asString() != row[i]) return false;
    return true;
}

void DatasetRowSource::walk(Dataset& ds) {
    QuietScroll quiet(ds);
    auto savedChange = std::exchange(source_.OnDataChange, nullptr);
    walking_ = true;
    struct Restore {
        DatasetRowSource& self;
        std::function<void(Field*)>& change;
        std::function<void(Field*)> saved;
        ~Restore() {
            change = std::move(saved);
            self.walking_ = false;
        }
    } restore{*this, source_.OnDataChange, std::move(savedChange)};

    const int back = ds.recNo();
    const auto& fields = ds.fields();
    columnIndex_.clear();
    for (size_t i = 0; i < fields.size(); ++i) columnIndex_[ColumnKey(fields[i]->fieldName())] = i;
    rows_.clear();
    for (ds.first(); !ds.eof(); ds.next()) {
        std::vector<std::string> row;
        row.reserve(fields.size());
        for (const auto& f : fields) row.push_back(f->asString());
        rows_.push_back(std::move(row));
    }
    const int n = static_cast<int>(rows_.size());
    if (back < 1 || back > n) return;
    if (back - 1 < n - back) {
        ds.first();
        for (int i = 1; i < back; ++i) ds.next();
    } else {
        ds.last();
        for (int i = n; i > back; --i) ds.prior();
    }
}

void DatasetRowSource::moveTo(int row) {
    Dataset* ds = dataset();
    if (!ds || !ds->active()) return;
    // Stored first, so that the steps below count from where the store leaves the cursor.
    if (ds->state() != DsState::Browse) {
        if (ds->modified())
            ds->post();
        else
            ds->cancel();
    }
    const int n = ds->recordCount();
    if (n == 0) return;
    row = std::clamp(row, 0, n - 1);
    int at = ds->recNo() - 1;
    if (row == at) return;
    if (row == 0) return ds->first();
    {
        QuietScroll quiet(*ds);
        if (row < std::abs(row - at)) {
            ds->first();
            at = 0;
        }
        for (; at < row - 1; ++at) ds->next();
        for (; at > row + 1; --at) ds->prior();
    }
    // The last step is heard like any other move.
    if (at < row)
        ds->next();
    else
        ds->prior();
}

// ---- GridModel ----

class GridModel : public QAbstractTableModel {
public:
    GridModel(RowSource& rows, DataSource& source, QObject* parent)
        : QAbstractTableModel(parent), rows_(rows), source_(source) {}

    std::vector<GridColumn> columns;
    bool readOnly = false;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.rowCount(); }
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
        Guard([&] {
            if (index.row() != rows_.currentIndex()) rows_.moveTo(index.row());
            Dataset* ds = source_.dataSet();
            Field* f = ds ? ds->findField(c.field) : nullptr;
            if (!f || !source_.edit()) return;
            if (tick)
                WriteTick(*f, value.toInt() == Qt::Checked, c.checkedText, c.uncheckedText);
            else
                f->setAsString(fromQ(value.toString()));
            ok = true;
        });
        if (ok) rowChanged(rows_.currentIndex());
        return ok;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal)
            return section < columnCount() ? toQ(columns[static_cast<size_t>(section)].title) : QVariant();
        if (section != rows_.currentIndex()) return QString();
        Dataset* ds = source_.dataSet();
        const DsState s = ds ? ds->state() : DsState::Inactive;
        return s == DsState::Insert ? QStringLiteral("*") : s == DsState::Edit ? QStringLiteral("I")
                                                                                : QStringLiteral("\u25B6");
    }

    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void rowChanged(int row) {
        if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    void indicatorChanged() {
        if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    Field* field(const QModelIndex& index) const {
        Dataset* ds = source_.dataSet();
        return ds && index.isValid() ? ds->findField(column(index).field) : nullptr;
    }

private:
    const GridColumn& column(const QModelIndex& index) const { return columns[static_cast<size_t>(index.column())]; }
    RowSource& rows_;
    DataSource& source_;
};

// ---- DBGrid::Link, DBGrid::Delegate ----

class DBGrid::Link : public DataLink {
public:
    explicit Link(DBGrid& grid) : grid_(grid) {}
    void activeChanged() override { grid_.rowsMayHaveChanged(true); }
    // A store, cancel or new row may change the rows; a change to edit does not.
    void stateChanged() override { grid_.rowsMayHaveChanged(true); }
    void dataChanged(Field* field) override {
        if (field)
            grid_.model_->rowChanged(grid_.rows_.currentIndex());
        else
            grid_.rowsMayHaveChanged(false);
    }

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
        if (edit && f && f->size() > 0) edit->setMaxLength(f->size());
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
                grid_.runKeyHook(key);
                return true;
            }
            case Qt::Key_Tab:
            case Qt::Key_Backtab: finish(editor); return true;
            default: {
                int key = KeyChar(ke);
                if (key != 0 && !grid_.runKeyHook(key)) return true;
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
    : QTableView(parent),
      source_(source),
      rows_(*source),
      link_(std::make_unique<Link>(*this)),
      model_(new GridModel(rows_, *source, this)) {
    setModel(model_);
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
    source_->addLink(link_.get());
    reload();
}

DBGrid::~DBGrid() { source_->removeLink(link_.get()); }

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
    return f && DatasetHasRow(source_->dataSet()) ? f->asString() : std::string();
}

void DBGrid::rowsMayHaveChanged(bool force) {
    if (rows_.walking()) return;
    forceQueued_ = forceQueued_ || force;
    if (forceQueued_ || rows_.stale(false)) {
        // Re-read once the operation that changed the rows has finished its own moves.
        if (!reloadQueued_) QTimer::singleShot(0, this, [this] {
            if (reloadQueued_) reloadRows();
        });
        reloadQueued_ = true;
        return;
    }
    model_->indicatorChanged();
    if (!moving_) syncSelection();
}

void DBGrid::reload() {
    forceQueued_ = true;
    reloadRows();
}

void DBGrid::reloadRows() {
    reloadQueued_ = false;
    const bool force = std::exchange(forceQueued_, false);
    Guard([&] {
        if (!rows_.stale(force)) return;
        const QByteArray layout = horizontalHeader()->saveState();
        model_->reset([&] { rows_.reload(); });
        horizontalHeader()->restoreState(layout);
    });
    model_->indicatorChanged();
    syncSelection();
}

void DBGrid::syncSelection() {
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

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid() || current.row() == rows_.currentIndex()) return;
    moving_ = true;
    Guard([&] { rows_.moveTo(current.row()); });
    moving_ = false;
    // The move may have been refused, or a rule may have put the cursor elsewhere.
    if (rows_.currentIndex() != current.row()) syncSelection();
}

bool DBGrid::runKeyHook(int& key) {
    if (!OnKeyPress) return true;
    QWidget* focused = QApplication::focusWidget();
    Guard([&] { OnKeyPress(key); });
    return key != 0 && QApplication::focusWidget() == focused;
}

void DBGrid::keyPressEvent(QKeyEvent* e) {
    // Tab leaves the grid for the next control; it neither moves the cell cursor nor types.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return e->ignore();
    int key = KeyChar(e);
    if (key != 0 && !runKeyHook(key)) return e->accept();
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
        Dataset* ds = source_->dataSet();
        if (!ds || !ds->active()) return;
        if (ds->state() == DsState::Insert) return ds->cancel();  // a row not yet stored just goes
        if (!DatasetHasRow(ds)) return;
        if (ConfirmDelete && !ConfirmDelete()) return;
        ds->remove();
    });
}

}  // namespace plat
