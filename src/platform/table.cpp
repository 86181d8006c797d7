// A table of the database: its columns, order, master link, and the rows it holds or pages through.
#include "platform/dataset.h"

#include <algorithm>
#include <exception>
#include <map>

#include "platform/datalayer/statement.h"
#include "platform/datalayer/tablerows.h"
#include "platform/errors.h"

namespace plat {

using namespace datalayer;

namespace {
const std::string DeletedMeanwhile = "the row is no longer in the database (deleted meanwhile); nothing was stored";
}

struct Table::Impl {
    Impl(Connection& conn, const std::string& table, const std::vector<std::unique_ptr<Field>>& fields)
        : shape{conn, table, fields, order}, rows(std::make_unique<CachedRows>(shape)) {}

    std::vector<std::pair<std::string, bool>> orderSpec;  // column, descending
    std::vector<OrderKey> order;
    DataSource* master = nullptr;
    std::vector<std::string> masterFields, linkedFields;
    std::vector<std::size_t> linkedIndex;
    std::optional<std::int64_t> onlyRow;  // a copy of one row: its rowid (0: no row)
    bool gone = false;                     // that row was deleted since it was read
    std::int64_t masterRowRead = 0;        // the master's row when the detail's rows were last read

    std::int64_t masterRow() const {
        Dataset* m = master ? master->dataSet() : nullptr;
        return m && m->active() ? m->rowId() : 0;
    }
    TableShape shape;
    std::unique_ptr<TableRows> rows;
    // The statements that store rows, prepared at their first use while the table is open: rows
    // stored one after another (an import) would otherwise parse the same text each time.
    std::map<std::string, std::unique_ptr<Prepared>> writes;

    void write(const Sql& q, const std::string& context) {
        auto& s = writes[q.text];
        if (!s) s = std::make_unique<Prepared>(shape.db(), q.text, context);
        s->scalar(q.binds);
    }

    std::optional<Sql> linkFilter(const Table& t) const;
};

Table::Table(Connection& conn, std::string objectName, std::string tableName)
    : Dataset(conn, std::move(objectName)), table_(std::move(tableName)) {
    d_ = std::make_unique<Impl>(conn_, table_, fields_);
    label_ = table_;
}

Table::~Table() {
    if (d_->master) std::erase(d_->master->details_, this);
    closeQuietly();
}

void Table::setLarge(bool large) {
    if (large == this->large()) return;
    if (active()) throw DbError(label_ + ": a table is made large or small while closed");
    if (large)
        d_->rows = std::make_unique<KeysetRows>(d_->shape);
    else
        d_->rows = std::make_unique<CachedRows>(d_->shape);
}

bool Table::large() const { return dynamic_cast<const KeysetRows*>(d_->rows.get()) != nullptr; }

void Table::setSortedFields(const std::string& order) {
    d_->orderSpec.clear();
    for (const auto& part : split(order, ',')) {
        const auto space = part.find_first_of(" \t");
        const std::string column = part.substr(0, space);
        const bool desc = space != std::string::npos && sameName(trimmed(part.substr(space)), "desc");
        d_->orderSpec.emplace_back(column, desc);
    }
    if (active()) {
        checkBrowseMode();
        doOpen();
        setEofBof(!hasRow(), true);
        notifyRows();
        rowMoved();
    }
}

void Table::setMaster(DataSource* master, const std::string& masterFields, const std::string& linkedFields) {
    if (d_->master) std::erase(d_->master->details_, this);
    d_->master = master;
    d_->masterFields = split(masterFields, ';');
    d_->linkedFields = split(linkedFields, ';');
    if (d_->masterFields.size() != d_->linkedFields.size())
        throw DbError(label_ + ": master and linked fields differ in number");
    if (master) master->details_.push_back(this);
    masterChanged();
}

void Table::openOnRow(std::int64_t rowid) {
    close();
    d_->onlyRow = rowid;
    conn_.watchDeletions();
    open();
}

// A copy's row is known gone for good: the rowid may already name a row stored since.
void Table::rowDeleted(const std::string& table, std::int64_t rowid) {
    const Row* held = d_->onlyRow ? currentRowIfAny() : nullptr;
    if (held && held->rowid == rowid && sameName(table, table_)) d_->gone = true;
}

void Table::detachMaster() { d_->master = nullptr; }

// The detail always follows: rows of the master's old row must not stay in sight under its new one.
void Table::masterChanged() {
    if (!active()) return;
    // The master still on the same stored row (stored anew, say): an edit pending here stays, as under
    // a re-read.
    if (state() == DsState::Edit && modified() && d_->masterRow() != 0 && d_->masterRow() == d_->masterRowRead)
        return refresh();
    std::exception_ptr failure;
    // A closing master takes the pending detail row with it: closing never stores a row.
    if (d_->master && !(d_->master->dataSet() && d_->master->dataSet()->active())) {
        cancel();
    } else {
        try {
            checkBrowseMode();
        } catch (...) {
            failure = std::current_exception();
            cancel();
        }
    }
    // Only the rows change: the columns, the order and the link were resolved when the table opened.
    d_->rows->close();
    d_->masterRowRead = d_->masterRow();
    d_->rows->open(d_->linkFilter(*this));
    setEofBof(!hasRow(), true);
    notifyRows();
    rowMoved();
    if (failure) std::rethrow_exception(failure);
}

// Opens or re-reads: checks the columns, resolves order and link, then reads (cached) or stands on
// the first row (large).
void Table::doOpen() {
    d_->gone = false;
    const auto cols = tableColumns(conn_.handle(), table_);
    if (fields_.empty())
        for (const auto& c : cols) addField(c.name, kindOfType(c.type), sizeOfType(c.type));
    auto columnOf = [&](const std::string& name) -> const ColumnInfo& {
        for (const auto& c : cols)
            if (sameName(c.name, name)) return c;
        throw DbError("Table " + table_ + ": column " + name + " not found");
    };
    for (const auto& f : fields_) columnOf(f->fieldName());

    const bool fold = d_->rows->foldsTextOrder();
    d_->order.clear();
    for (const auto& [column, desc] : d_->orderSpec) {
        const Field& f = fieldByName(column);
        const bool text = f.kind() == FieldKind::Text || f.kind() == FieldKind::Memo;
        d_->order.push_back({std::size_t(f.index_), desc, fold && text, columnOf(column).notNull});
    }
    d_->linkedIndex.clear();
    for (const auto& column : d_->linkedFields) d_->linkedIndex.push_back(std::size_t(fieldByName(column).index_));
    d_->masterRowRead = d_->masterRow();
    d_->rows->open(d_->linkFilter(*this));
}

// The WHERE clause of a detail; none when the master has no stored current row (the detail is empty).
std::optional<Sql> Table::Impl::linkFilter(const Table& t) const {
    Sql filter;
    if (onlyRow) {
        if (*onlyRow == 0) return std::nullopt;
        return Sql{" WHERE rowid = ?", {intBound(*onlyRow)}};
    }
    if (!master) return filter;
    Dataset* m = master->dataSet();
    if (!m || !m->active() || m->state() == DsState::Insert || m->isEmpty()) return std::nullopt;
    std::vector<std::string> conds;
    for (std::size_t i = 0; i < masterFields.size(); ++i) {
        const auto& value = m->fieldByName(masterFields[i]).saved();
        if (!value) return std::nullopt;
        conds.push_back(quoteId(linkedFields[i]) + " = ?");
        filter.binds.push_back(bound(value, t.fields_[linkedIndex[i]]->kind()));
    }
    filter.text = " WHERE " + andJoin(conds);
    return filter;
}

void Table::doClose() {
    d_->rows->close();
    d_->writes.clear();
}
void Table::doFirst() { d_->rows->first(); }
void Table::doLast() { d_->rows->last(); }
bool Table::doNext() { return d_->rows->next(); }
bool Table::doPrior() { return d_->rows->prior(); }
int Table::doRecordCount() { return d_->rows->count(); }
int Table::doRecNo() { return d_->rows->recNo(); }

bool Table::doLocate(const std::vector<Field*>& fields, const std::vector<std::string>& values, LocateOptions opts) {
    std::vector<Wanted> wanted;
    for (std::size_t i = 0; i < fields.size(); ++i) wanted.push_back({*fields[i], std::size_t(fields[i]->index_), values[i]});
    return d_->rows->locate(wanted, opts);
}

void Table::doRefresh() {
    const Row* r = currentRowIfAny();
    d_->masterRowRead = d_->masterRow();
    d_->rows->refresh(r ? r->rowid : 0, d_->linkFilter(*this));
}

const Row* Table::currentRowIfAny() const { return d_->rows->current(); }
const Row* Table::rowAt(int index) const { return d_->rows->at(index); }
void Table::doMoveTo(int index) { d_->rows->moveTo(index); }
int Table::indexOfRowid(std::int64_t rowid, int fallback) const { return d_->rows->indexOfRowid(rowid, fallback); }
bool Table::doLocateRow(std::int64_t rowid) { return d_->rows->standOn(rowid); }

void Table::doStoreInsert(Row& row) {
    std::string columns, marks;
    Sql q;
    for (const auto& f : fields_) {
        columns += (columns.empty() ? "" : ", ") + quoteId(f->fieldName());
        marks += marks.empty() ? "?" : ", ?";
        q.binds.push_back(bound(row.values[std::size_t(f->index_)], f->kind()));
    }
    q.text = "INSERT INTO " + quoteId(table_) + " (" + columns + ") VALUES (" + marks + ")";
    d_->write(q, "Table " + table_);
    row.rowid = sqlite3_last_insert_rowid(conn_.handle());
}

void Table::doStoreEdit(const Row& row) {
    if (d_->gone) throw DbError("Table " + table_ + ": " + DeletedMeanwhile);
    const Row& before = *currentRowIfAny();
    std::string sets;
    Sql q;
    for (const auto& f : fields_) {
        const auto i = std::size_t(f->index_);
        if (row.values[i] == before.values[i]) continue;
        sets += (sets.empty() ? "" : ", ") + quoteId(f->fieldName()) + " = ?";
        q.binds.push_back(bound(row.values[i], f->kind()));
    }
    if (sets.empty()) return;
    q.binds.push_back(intBound(row.rowid));
    q.text = "UPDATE " + quoteId(table_) + " SET " + sets + " WHERE rowid = ?";
    d_->write(q, "Table " + table_);
    if (sqlite3_changes(conn_.handle()) == 0) throw DbError("Table " + table_ + ": " + DeletedMeanwhile);
}

void Table::keepStored(const Row& row) { d_->rows->stored(row); }

void Table::doRemove() {
    const Row gone = *currentRowIfAny();
    Stmt s(conn_.handle(), {"DELETE FROM " + quoteId(table_) + " WHERE rowid = ?", {intBound(gone.rowid)}},
           "Table " + table_);
    s.step();
    d_->rows->removed(gone);
}

void Table::placePending(bool atEnd) { d_->rows->placePending(atEnd, emptyRow()); }
void Table::dropPending() { d_->rows->dropPending(); }

void Table::initNewRow(Row& row) {
    Dataset* m = d_->master ? d_->master->dataSet() : nullptr;
    if (!m || !m->active()) return;
    for (std::size_t i = 0; i < d_->masterFields.size(); ++i)
        row.values[d_->linkedIndex[i]] = m->fieldByName(d_->masterFields[i]).saved();
}

}  // namespace plat
