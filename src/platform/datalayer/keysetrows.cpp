/*
 * Serves a table too large to read whole: only the current row is held, and each move runs a query
 * that seeks from that row's order-key values to its neighbour. Query texts depend only on the
 * table's order, so each is prepared once per opening, kept in a map by its text and rerun with
 * new binds. Counts and record numbers come from count queries. A pending new row stands in for
 * the current one until it is stored or dropped.
 */
#include "platform/datalayer/tablerows.h"

namespace plat::datalayer {

// A failed prepare erases the empty entry that operator[] made, so the next call with this text
// tries again rather than finding a null pointer.
Prepared& KeysetRows::prepared(const std::string& text) const {
    auto& s = statements_[text];
    if (!s) {
        try {
            s = std::make_unique<Prepared>(t_.db(), text, t_.context());
        } catch (...) {
            statements_.erase(text);
            throw;
        }
    }
    return *s;
}

std::optional<Row> KeysetRows::firstOf(const Sql& sql) const {
    return prepared(sql.text).firstRow(sql.binds, t_.fields.size());
}

std::int64_t KeysetRows::countOf(const Sql& sql) const { return prepared(sql.text).scalar(sql.binds); }

// The neighbour of `from` by the keyset: each query is one index seek.
std::optional<Row> KeysetRows::step(const Row& from, bool forward) const {
    const TableSql sql = t_.sql();
    // Depth runs from order.size() down to 0. The deepest condition keeps every key equal and
    // compares rowid, which gives the nearest neighbour. Each shallower depth frees one more key.
    // With order (name), a forward step first tries equal name with a greater rowid, then a
    // greater name. The first depth that finds a row wins.
    for (std::size_t depth = t_.order.size() + 1; depth-- > 0;) {
        auto cond = sql.stepCondition(depth, from, forward);
        if (!cond) continue;
        cond->text = sql.select() + " WHERE " + cond->text + sql.orderBy(!forward) + " LIMIT 1";
        if (auto r = firstOf(*cond)) return r;
    }
    return std::nullopt;
}

// Only the current row is held; a detail's filter does not apply (large tables follow no master).
void KeysetRows::open(std::optional<Sql>) {
    statements_.clear();
    row_.reset();
    first();
}

void KeysetRows::close() {
    statements_.clear();
    row_.reset();
    rowBefore_.reset();
}

void KeysetRows::first() {
    const TableSql sql = t_.sql();
    row_ = firstOf({sql.select() + sql.orderBy(false) + " LIMIT 1", {}});
}

void KeysetRows::last() {
    const TableSql sql = t_.sql();
    row_ = firstOf({sql.select() + sql.orderBy(true) + " LIMIT 1", {}});
}

bool KeysetRows::next() { return moveBy(true); }

bool KeysetRows::prior() { return moveBy(false); }

// One row on in the order (or back); at either end the current row stays.
bool KeysetRows::moveBy(bool forward) {
    if (!row_) return false;
    auto r = step(*row_, forward);
    if (!r) return false;
    row_ = std::move(r);
    return true;
}

int KeysetRows::count() {
    return int(countOf({"SELECT count(*) FROM " + quoteId(t_.table), {}}));
}

// Counts the rows before the current one: as costly as a walk of that part of the index.
int KeysetRows::recNo() {
    if (!row_ || row_->rowid == 0) return 0;
    const TableSql sql = t_.sql();
    std::int64_t before = 0;
    // Each depth's backward condition picks out rows before the current one, and no row is picked
    // twice, so the counts add up; 3 rows before gives record number 4.
    for (std::size_t depth = 0; depth <= t_.order.size(); ++depth) {
        auto cond = sql.stepCondition(depth, *row_, false);
        if (!cond) continue;
        cond->text = "SELECT count(*) FROM " + quoteId(t_.table) + " WHERE " + cond->text;
        before += countOf(*cond);
    }
    return int(before) + 1;
}

bool KeysetRows::locate(const std::vector<Wanted>& wanted, LocateOptions opts) {
    const TableSql sql = t_.sql();
    Sql q;
    std::vector<std::string> conds;
    for (const Wanted& w : wanted) conds.push_back(TableSql::locateCondition(w.field, w.value, opts, q));
    q.text = sql.select() + " WHERE " + andJoin(conds) + sql.orderBy(false) + " LIMIT 1";
    auto r = firstOf(q);
    if (!r) return false;
    row_ = std::move(r);
    return true;
}

void KeysetRows::refresh(std::int64_t rowid, std::optional<Sql>) {
    if (!standOn(rowid)) first();
}

bool KeysetRows::standOn(std::int64_t rowid) {
    auto r = firstOf({t_.sql().select() + " WHERE rowid = ?", {intBound(rowid)}});
    if (!r) return false;
    row_ = std::move(r);
    return true;
}

const Row* KeysetRows::current() const { return row_ ? &*row_ : nullptr; }

// Each call runs an OFFSET query, which walks the index up to that place. The row is kept in
// peek_, so the pointer stays valid until the next call.
const Row* KeysetRows::at(int index) const {
    if (index < 0) return nullptr;
    const TableSql sql = t_.sql();
    peek_ = firstOf({sql.select() + sql.orderBy(false) + " LIMIT 1 OFFSET ?", {intBound(index)}});
    return peek_ ? &*peek_ : nullptr;
}

void KeysetRows::moveTo(int index) {
    if (const Row* r = at(index))
        row_ = *r;
    else
        last();
}

void KeysetRows::stored(const Row& row) { row_ = row; }

// The deleted row's values still locate its successor through the keyset. At the end of the order,
// the last row is taken instead.
void KeysetRows::removed(const Row& gone) {
    row_ = step(gone, true);
    if (!row_) last();
}

void KeysetRows::placePending(bool, Row empty) {
    rowBefore_ = row_;
    row_ = std::move(empty);
}

void KeysetRows::dropPending() {
    row_ = std::move(rowBefore_);
    rowBefore_.reset();
}

}  // namespace plat::datalayer
