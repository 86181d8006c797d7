// A query on a connection, read as its cursor moves.
#include "platform/dataset.h"

#include <algorithm>

#include "platform/datalayer/statement.h"
#include "platform/errors.h"

namespace plat {

using namespace datalayer;


struct Query::Impl {
    sqlite3_stmt* stmt = nullptr;
    Row row;
    Row peek;  // the last row read by index
    std::optional<int> peekAt;  // its index: asking for its columns one by one reads it once
    bool has = false;    // row holds a row of the result
    bool done = false;   // the statement has run to its end
    bool stale = false;  // the statement was reset under the cursor: re-step to pos before moving on
    int pos = 0;         // 1-based position of row
    std::optional<int> count;

    void finalize() {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }

    void rewind() {
        sqlite3_reset(stmt);
        has = done = stale = false;
        pos = 0;
    }

    // Steps once; answers whether a row came.
    bool step(sqlite3* db, const std::string& context) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            done = true;
            return false;
        }
        if (rc != SQLITE_ROW) fail(db, context);
        row.values.clear();
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) row.values.push_back(columnValue(stmt, i));
        ++pos;
        has = true;
        return true;
    }
};

Query::Query(Connection& conn, std::string name) : Dataset(conn, std::move(name)), d_(std::make_unique<Impl>()) {}

Query::~Query() { closeQuietly(); }

void Query::execSQL() {
    Stmt s(conn_.handle(), sql, "Query " + name_, params);
    while (s.step()) {
    }
}

namespace {

std::string withoutTrailingSemicolons(std::string s) {
    s = trimmed(s);
    while (!s.empty() && s.back() == ';') s = trimmed(s.substr(0, s.size() - 1));
    return s;
}

// The query's values, then a row's offset as the last parameter of the statement that wraps it.
DbParams withOffset(sqlite3_stmt* query, DbParams params, int index) {
    params.resize(std::max(params.size(), std::size_t(sqlite3_bind_parameter_count(query))));
    params.emplace_back(std::in_place_type<std::int64_t>, index);
    return params;
}

// Code of the windowing library leaves the upper halves of the AVX registers in use, and until they
// are cleared every SSE instruction of SQLite's text matching pays for the switch: a name search
// through every licensee takes a third longer.
void ClearVectorUpperHalves() {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace

void Query::doOpen() {
    sqlite3* db = conn_.handle();
    if (trimmed(sql).empty()) throw DbError("Query " + name_ + ": no SQL text");
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        fail(db, "Query " + name_);
    }
    d_->stmt = s;
    try {
        bindAll(db, s, params, "Query " + name_);
    } catch (...) {
        d_->finalize();
        throw;
    }
    // Fields stay the same objects when a reopened query gives the same columns.
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(s); ++i) names.push_back(sqlite3_column_name(s, i));
    bool same = names.size() == fields_.size();
    for (std::size_t i = 0; same && i < names.size(); ++i) same = fields_[i]->fieldName() == names[i];
    if (!same) {
        fields_.clear();
        for (const auto& n : names) addField(n, FieldKind::Text);
    }
    d_->count.reset();
    d_->peekAt.reset();
    ClearVectorUpperHalves();
    try {
        doFirst();
    } catch (...) {
        d_->finalize();
        throw;
    }
}

void Query::doClose() {
    d_->rewind();
    d_->finalize();
    d_->count.reset();
    d_->peekAt.reset();
}

void Query::doFirst() {
    d_->rewind();
    doNext();
}

// Walks to the end: as costly as reading the whole result once.
void Query::doLast() {
    while (doNext()) {
    }
}

bool Query::doNext() {
    if (d_->stale) {
        const int pos = d_->pos;
        d_->rewind();
        while (d_->pos < pos && d_->step(conn_.handle(), "Query " + name_)) {
        }
    }
    if (d_->done) return false;
    return d_->step(conn_.handle(), "Query " + name_);
}

// Re-runs the statement up to the row before: as costly as reading the result up to here.
bool Query::doPrior() {
    if (d_->pos <= 1) return false;
    const int target = d_->pos - 1;
    doFirst();
    while (d_->pos < target && doNext()) {
    }
    return true;
}

int Query::doRecordCount() {
    if (!d_->count) {
        const std::string inner = withoutTrailingSemicolons(sql);
        d_->count = int(scalar(conn_.handle(), {"SELECT count(*) FROM (" + inner + ")", params}, "Query " + name_));
    }
    return *d_->count;
}

int Query::doRecNo() { return d_->pos; }

// Searches from the first row: as costly as reading the result up to the row found.
bool Query::doLocate(const std::vector<Field*>& fields, const std::vector<std::string>& values, LocateOptions opts) {
    const int from = d_->pos;
    for (doFirst(); d_->has && !d_->done; doNext()) {
        bool all = true;
        for (std::size_t i = 0; i < fields.size() && all; ++i)
            all = matches(fields[i]->kind(), d_->row.values[std::size_t(fields[i]->index_)], values[i], opts);
        if (all) return true;
    }
    doFirst();
    while (d_->pos < from && doNext()) {
    }
    return false;
}

void Query::doRefresh() {
    const int at = std::max(d_->pos, 1);
    d_->count.reset();
    d_->peekAt.reset();
    doFirst();
    while (d_->pos < at && doNext()) {
    }
}

const Row* Query::currentRowIfAny() const { return d_->has ? &d_->row : nullptr; }

const Row* Query::rowAt(int index) const {
    if (index < 0) return nullptr;
    if (d_->has && index + 1 == d_->pos) return &d_->row;
    if (d_->peekAt == index) return &d_->peek;
    d_->peekAt.reset();
    Stmt s(conn_.handle(),
           {"SELECT * FROM (" + withoutTrailingSemicolons(sql) + ") LIMIT 1 OFFSET ?", withOffset(d_->stmt, params, index)},
           "Query " + name_);
    if (!s.step()) return nullptr;
    d_->peek.values.clear();
    for (int i = 0; i < sqlite3_column_count(s.get()); ++i) d_->peek.values.push_back(columnValue(s.get(), i));
    d_->peekAt = index;
    return &d_->peek;
}

// Steps forward from here, or from the start for a row behind.
void Query::doMoveTo(int index) {
    if (index + 1 < d_->pos) doFirst();
    while (d_->pos < index + 1 && doNext()) {
    }
}

void Query::releaseStatement() {
    if (!d_->stmt || !sqlite3_stmt_busy(d_->stmt)) return;
    sqlite3_reset(d_->stmt);
    d_->stale = true;
}

}  // namespace plat
