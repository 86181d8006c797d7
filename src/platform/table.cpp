// A table of the database: its columns, order, master link, and the rows it holds or pages through.
#include "platform/dataset.h"

#include <algorithm>

#include "platform/datalayer/statement.h"
#include "platform/datalayer/tablesql.h"
#include "platform/errors.h"

namespace plat {

using namespace datalayer;

struct Table::Impl {
    std::vector<std::pair<std::string, bool>> orderSpec;  // column, descending
    std::vector<OrderKey> order;
    DataSource* master = nullptr;
    std::vector<std::string> masterFields, linkedFields;
    std::vector<std::size_t> linkedIndex;

    // Cached: all rows of the table (or of the master's current row), in order.
    std::vector<Row> rows;
    int cur = -1;
    int before = -1;  // the row that was current when a new row was placed

    // Large: only the current row, and the last row read by index.
    std::optional<Row> row, rowBefore, peek;

    std::optional<Sql> linkFilter(const Table& t) const;
    void readRows(const Table& t, sqlite3* db, Sql filter);
};

Table::Table(Connection& conn, std::string objectName, std::string tableName)
    : Dataset(conn, std::move(objectName)), d_(std::make_unique<Impl>()), table_(std::move(tableName)) {
    label_ = table_;
}

Table::~Table() {
    if (d_->master) std::erase(d_->master->details_, this);
    closeQuietly();
}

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

void Table::detachMaster() { d_->master = nullptr; }

void Table::masterChanged() {
    if (!active()) return;
    checkBrowseMode();
    doClose();
    doOpen();
    setEofBof(!hasRow(), true);
    notifyRows();
    rowMoved();
}

// Opens or re-reads: checks the columns, resolves order and link, then reads (cached) or stands on
// the first row (large).
void Table::doOpen() {
    const auto cols = tableColumns(conn_.handle(), table_);
    if (fields_.empty())
        for (const auto& c : cols) addField(c.name, kindOfType(c.type), sizeOfType(c.type));
    auto columnOf = [&](const std::string& name) -> const ColumnInfo& {
        for (const auto& c : cols)
            if (sameName(c.name, name)) return c;
        throw DbError("Table " + table_ + ": column " + name + " not found");
    };
    for (const auto& f : fields_) columnOf(f->fieldName());

    d_->order.clear();
    for (const auto& [column, desc] : d_->orderSpec) {
        const Field& f = fieldByName(column);
        const bool text = f.kind() == FieldKind::Text || f.kind() == FieldKind::Memo;
        d_->order.push_back({std::size_t(f.index_), desc, large_ && text, columnOf(column).notNull});
    }
    d_->linkedIndex.clear();
    for (const auto& column : d_->linkedFields) d_->linkedIndex.push_back(std::size_t(fieldByName(column).index_));

    d_->rows.clear();
    d_->cur = -1;
    d_->row.reset();
    if (large_) return doFirst();
    if (auto filter = d_->linkFilter(*this)) d_->readRows(*this, conn_.handle(), std::move(*filter));
}

// The WHERE clause of a detail; none when the master has no stored current row (the detail is empty).
std::optional<Sql> Table::Impl::linkFilter(const Table& t) const {
    Sql filter;
    if (!master) return filter;
    Dataset* m = master->dataSet();
    if (!m || !m->active() || m->state() == DsState::Insert || m->isEmpty()) return std::nullopt;
    std::vector<std::string> conds;
    for (std::size_t i = 0; i < masterFields.size(); ++i) {
        const Field& mf = m->fieldByName(masterFields[i]);
        if (mf.isNull()) return std::nullopt;
        conds.push_back(quoteId(linkedFields[i]) + " = ?");
        filter.binds.push_back({mf.stored(), t.fields_[linkedIndex[i]]->kind()});
    }
    filter.text = " WHERE " + andJoin(conds);
    return filter;
}

void Table::Impl::readRows(const Table& t, sqlite3* db, Sql filter) {
    const TableSql sql(t.table_, t.fields_, order);
    filter.text = sql.select() + filter.text + sql.orderBy(false);
    Stmt s(db, filter, "Table " + t.table_);
    while (s.step()) rows.push_back(readRow(s.get(), t.fields_.size()));
    cur = rows.empty() ? -1 : 0;
}

void Table::doClose() {
    d_->rows.clear();
    d_->cur = -1;
    d_->row.reset();
    d_->rowBefore.reset();
}

void Table::doFirst() {
    if (!large_) {
        d_->cur = d_->rows.empty() ? -1 : 0;
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = firstRow(conn_.handle(), {sql.select() + sql.orderBy(false) + " LIMIT 1", {}}, fields_.size(),
                       "Table " + table_);
}

void Table::doLast() {
    if (!large_) {
        d_->cur = int(d_->rows.size()) - 1;
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = firstRow(conn_.handle(), {sql.select() + sql.orderBy(true) + " LIMIT 1", {}}, fields_.size(),
                       "Table " + table_);
}

namespace {

// The neighbour of `from` by the keyset: each query is one index seek.
std::optional<Row> keysetStep(sqlite3* db, const TableSql& sql, std::size_t depthCount, const Row& from,
                              bool forward, std::size_t nValues, const std::string& context) {
    for (std::size_t depth = depthCount + 1; depth-- > 0;) {
        auto cond = sql.stepCondition(depth, from, forward);
        if (!cond) continue;
        cond->text = sql.select() + " WHERE " + cond->text + sql.orderBy(!forward) + " LIMIT 1";
        if (auto r = firstRow(db, *cond, nValues, context)) return r;
    }
    return std::nullopt;
}

}  // namespace

bool Table::doNext() {
    if (!large_) {
        if (d_->cur + 1 >= int(d_->rows.size())) return false;
        ++d_->cur;
        return true;
    }
    if (!d_->row) return false;
    const TableSql sql(table_, fields_, d_->order);
    auto r = keysetStep(conn_.handle(), sql, d_->order.size(), *d_->row, true, fields_.size(), "Table " + table_);
    if (!r) return false;
    d_->row = std::move(r);
    return true;
}

bool Table::doPrior() {
    if (!large_) {
        if (d_->cur <= 0) return false;
        --d_->cur;
        return true;
    }
    if (!d_->row) return false;
    const TableSql sql(table_, fields_, d_->order);
    auto r = keysetStep(conn_.handle(), sql, d_->order.size(), *d_->row, false, fields_.size(), "Table " + table_);
    if (!r) return false;
    d_->row = std::move(r);
    return true;
}

int Table::doRecordCount() {
    if (!large_) return int(d_->rows.size());
    return int(scalar(conn_.handle(), {"SELECT count(*) FROM " + quoteId(table_), {}}, "Table " + table_));
}

// Large tables count the rows before the current one: as costly as a walk of that part of the index.
int Table::doRecNo() {
    if (!large_) return d_->cur + 1;
    if (!d_->row || d_->row->rowid == 0) return 0;
    const TableSql sql(table_, fields_, d_->order);
    std::int64_t before = 0;
    for (std::size_t depth = 0; depth <= d_->order.size(); ++depth) {
        auto cond = sql.stepCondition(depth, *d_->row, false);
        if (!cond) continue;
        cond->text = "SELECT count(*) FROM " + quoteId(table_) + " WHERE " + cond->text;
        before += scalar(conn_.handle(), *cond, "Table " + table_);
    }
    return int(before) + 1;
}

bool Table::doLocate(const std::vector<Field*>& fields, const std::vector<std::string>& values, LocateOptions opts) {
    if (!large_) {
        for (std::size_t r = 0; r < d_->rows.size(); ++r) {
            const Row& row = d_->rows[r];
            bool all = true;
            for (std::size_t i = 0; i < fields.size() && all; ++i)
                all = matches(fields[i]->kind(), row.values[std::size_t(fields[i]->index_)], values[i], opts);
            if (all) {
                d_->cur = int(r);
                return true;
            }
        }
        return false;
    }
    const TableSql sql(table_, fields_, d_->order);
    Sql q;
    std::vector<std::string> conds;
    for (std::size_t i = 0; i < fields.size(); ++i)
        conds.push_back(TableSql::locateCondition(*fields[i], values[i], opts, q));
    q.text = sql.select() + " WHERE " + andJoin(conds) + sql.orderBy(false) + " LIMIT 1";
    auto r = firstRow(conn_.handle(), q, fields_.size(), "Table " + table_);
    if (!r) return false;
    d_->row = std::move(r);
    return true;
}

void Table::doRefresh() {
    const Row* r = currentRowIfAny();
    const std::int64_t rowid = r ? r->rowid : 0;
    if (!large_) {
        doOpen();
        for (std::size_t i = 0; i < d_->rows.size(); ++i)
            if (d_->rows[i].rowid == rowid) d_->cur = int(i);
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = firstRow(conn_.handle(), {sql.select() + " WHERE rowid = ?", {intBound(rowid)}}, fields_.size(),
                       "Table " + table_);
    if (!d_->row) doFirst();
}

const Row* Table::currentRowIfAny() const {
    if (large_) return d_->row ? &*d_->row : nullptr;
    return d_->cur >= 0 ? &d_->rows[std::size_t(d_->cur)] : nullptr;
}

const Row* Table::rowAt(int index) const {
    if (index < 0) return nullptr;
    if (!large_) return std::size_t(index) < d_->rows.size() ? &d_->rows[std::size_t(index)] : nullptr;
    const TableSql sql(table_, fields_, d_->order);
    d_->peek = firstRow(conn_.handle(),
                        {sql.select() + sql.orderBy(false) + " LIMIT 1 OFFSET ?", {intBound(index)}},
                        fields_.size(), "Table " + table_);
    return d_->peek ? &*d_->peek : nullptr;
}

void Table::doMoveTo(int index) {
    if (!large_) {
        d_->cur = std::min(index, int(d_->rows.size()) - 1);
        return;
    }
    if (const Row* r = rowAt(index))
        d_->row = *r;
    else
        doLast();
}

int Table::indexOfRowid(std::int64_t rowid, int fallback) const {
    if (large_) return fallback;
    for (std::size_t i = 0; i < d_->rows.size(); ++i)
        if (d_->rows[i].rowid == rowid) return int(i);
    return fallback;
}

void Table::doStoreInsert(Row& row) {
    std::string columns, marks;
    Sql q;
    for (const auto& f : fields_) {
        columns += (columns.empty() ? "" : ", ") + quoteId(f->fieldName());
        marks += marks.empty() ? "?" : ", ?";
        q.binds.push_back({row.values[std::size_t(f->index_)], f->kind()});
    }
    q.text = "INSERT INTO " + quoteId(table_) + " (" + columns + ") VALUES (" + marks + ")";
    sqlite3* db = conn_.handle();
    Stmt s(db, q, "Table " + table_);
    s.step();
    row.rowid = sqlite3_last_insert_rowid(db);
    if (large_)
        d_->row = row;
    else
        d_->rows[std::size_t(d_->cur)] = row;
}

void Table::doStoreEdit(const Row& row) {
    std::string sets;
    Sql q;
    for (const auto& f : fields_) {
        sets += (sets.empty() ? "" : ", ") + quoteId(f->fieldName()) + " = ?";
        q.binds.push_back({row.values[std::size_t(f->index_)], f->kind()});
    }
    q.binds.push_back(intBound(row.rowid));
    q.text = "UPDATE " + quoteId(table_) + " SET " + sets + " WHERE rowid = ?";
    Stmt s(conn_.handle(), q, "Table " + table_);
    s.step();
    if (large_)
        d_->row = row;
    else
        d_->rows[std::size_t(d_->cur)] = row;
}

void Table::doRemove() {
    const Row gone = *currentRowIfAny();
    Stmt s(conn_.handle(), {"DELETE FROM " + quoteId(table_) + " WHERE rowid = ?", {intBound(gone.rowid)}},
           "Table " + table_);
    s.step();
    if (!large_) {
        d_->rows.erase(d_->rows.begin() + d_->cur);
        d_->cur = std::min(d_->cur, int(d_->rows.size()) - 1);
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = keysetStep(conn_.handle(), sql, d_->order.size(), gone, true, fields_.size(), "Table " + table_);
    if (!d_->row) doLast();
}

void Table::placePending(bool atEnd) {
    if (large_) {
        d_->rowBefore = d_->row;
        d_->row = emptyRow();
        return;
    }
    d_->before = d_->cur;
    const int at = atEnd || d_->cur < 0 ? int(d_->rows.size()) : d_->cur;
    d_->rows.insert(d_->rows.begin() + at, emptyRow());
    d_->cur = at;
}

void Table::dropPending() {
    if (large_) {
        d_->row = std::move(d_->rowBefore);
        d_->rowBefore.reset();
        return;
    }
    d_->rows.erase(d_->rows.begin() + d_->cur);
    d_->cur = d_->before;
}

void Table::initNewRow(Row& row) {
    Dataset* m = d_->master ? d_->master->dataSet() : nullptr;
    if (!m || !m->active()) return;
    for (std::size_t i = 0; i < d_->masterFields.size(); ++i)
        row.values[d_->linkedIndex[i]] = m->fieldByName(d_->masterFields[i]).stored();
}

}  // namespace plat
