/*
 * Holds every row of the table, or of a detail's filter, in a vector in the table's order, with
 * cur_ the current index or -1 for none. Only open reads the database; moves, locate and rowid
 * lookups then use the vector alone, and stored, removed, placePending and dropPending keep it in
 * step with writes made elsewhere.
 */
#include <algorithm>

#include "platform/datalayer/tablerows.h"

namespace plat::datalayer {

// No filter leaves no rows and reads nothing. The filter's WHERE text goes between the select list
// and the ORDER BY, and its binds are carried along.
void CachedRows::open(std::optional<Sql> filter) {
    rows_.clear();
    cur_ = -1;
    if (!filter) return;
    const TableSql sql = t_.sql();
    filter->text = sql.select() + filter->text + sql.orderBy(false);
    Stmt s(t_.db(), *filter, t_.context());
    while (s.step()) rows_.push_back(readRow(s.get(), t_.fields.size()));
    cur_ = rows_.empty() ? -1 : 0;
}

void CachedRows::close() {
    rows_.clear();
    cur_ = -1;
}

void CachedRows::first() { cur_ = rows_.empty() ? -1 : 0; }

void CachedRows::last() { cur_ = int(rows_.size()) - 1; }

bool CachedRows::next() {
    if (cur_ + 1 >= int(rows_.size())) return false;
    ++cur_;
    return true;
}

bool CachedRows::prior() {
    if (cur_ <= 0) return false;
    --cur_;
    return true;
}

int CachedRows::count() { return int(rows_.size()); }

// One-based: cur_ 0 gives 1, and no current row gives 0.
int CachedRows::recNo() { return cur_ + 1; }

bool CachedRows::locate(const std::vector<Wanted>& wanted, LocateOptions opts) {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const Wanted& w) {
            return matches(w.field.kind(), row.values[w.index], w.value, opts);
        });
        if (all) {
            cur_ = int(r);
            return true;
        }
    }
    return false;
}

void CachedRows::refresh(std::int64_t rowid, std::optional<Sql> filter) {
    open(std::move(filter));
    cur_ = indexOfRowid(rowid, cur_);
}

const Row* CachedRows::current() const { return cur_ >= 0 ? &rows_[std::size_t(cur_)] : nullptr; }

const Row* CachedRows::at(int index) const {
    return index >= 0 && std::size_t(index) < rows_.size() ? &rows_[std::size_t(index)] : nullptr;
}

void CachedRows::moveTo(int index) { cur_ = std::min(index, int(rows_.size()) - 1); }

int CachedRows::indexOfRowid(std::int64_t rowid, int fallback) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].rowid == rowid) return int(i);
    return fallback;
}

bool CachedRows::standOn(std::int64_t rowid) {
    const int index = indexOfRowid(rowid, -1);
    if (index >= 0) cur_ = index;
    return index >= 0;
}

void CachedRows::stored(const Row& row) { rows_[std::size_t(cur_)] = row; }

// The following row slides into cur_; erasing the last row steps back one, and erasing the only
// row leaves -1.
void CachedRows::removed(const Row&) {
    rows_.erase(rows_.begin() + cur_);
    cur_ = std::min(cur_, int(rows_.size()) - 1);
}

// With 5 rows and cur_ 2, the empty row takes index 2 and pushes the old row to 3; before_ keeps 2
// for dropPending.
void CachedRows::placePending(bool atEnd, Row empty) {
    before_ = cur_;
    const int at = atEnd || cur_ < 0 ? int(rows_.size()) : cur_;
    rows_.insert(rows_.begin() + at, std::move(empty));
    cur_ = at;
}

void CachedRows::dropPending() {
    rows_.erase(rows_.begin() + cur_);
    cur_ = before_;
}

}  // namespace plat::datalayer
