/*
 * Wraps SQLite statements for the data layer. Stmt prepares, binds and steps a statement once,
 * while Prepared is kept and rerun with new values and is reset after each run. bindAll maps each
 * DbValue alternative to its SQLite bind call, and readRow turns a result row into a Row of text
 * values. Failures are raised as DbError, carrying the context and SQLite's message.
 */
#include "platform/datalayer/statement.h"

#include "platform/errors.h"

namespace plat::datalayer {

void fail(sqlite3* db, const std::string& context) {
    const std::string msg = sqlite3_errmsg(db);
    throw DbError(context.empty() ? msg : context + ": " + msg);
}

// No value binds NULL, and a Boolean binds 1 or 0 by truthText. An Int64 binds a number only when
// the text parses, so "12" binds 12 while "x" stays text. Every other kind binds the text.
DbValue bound(const Value& value, FieldKind kind) {
    if (!value) return DbNull{};
    if (kind == FieldKind::Boolean) return std::int64_t(truthText(*value) ? 1 : 0);
    if (kind == FieldKind::Int64)
        if (const auto n = parseInt(*value)) return *n;
    return *value;
}

// `sql` must outlive the statement's use of tail().
Stmt::Stmt(sqlite3* db, const std::string& sql, const std::string& context, const DbParams& binds)
    : db_(db), context_(context) {
    // tail_ points into sql's own buffer, just after the first statement.
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s_, &tail_) != SQLITE_OK) fail(db, context);
    bindAll(db, s_, binds, context);
}

Stmt::~Stmt() { sqlite3_finalize(s_); }

bool Stmt::step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, context_);
}

void bindAll(sqlite3* db, sqlite3_stmt* s, const DbParams& values, const std::string& context) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so vector index 0 binds parameter 1. Text is bound
        // with SQLITE_TRANSIENT, so SQLite keeps its own copy.
        const int at = int(i) + 1;
        const DbValue& v = values[i];
        int rc = SQLITE_OK;
        if (std::holds_alternative<DbNull>(v))
            rc = sqlite3_bind_null(s, at);
        else if (const auto* n = std::get_if<std::int64_t>(&v))
            rc = sqlite3_bind_int64(s, at, *n);
        else if (const auto* x = std::get_if<double>(&v))
            rc = sqlite3_bind_double(s, at, *x);
        else if (const auto* t = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(s, at, t->data(), int(t->size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) fail(db, context);
    }
}

Prepared::Prepared(sqlite3* db, const std::string& sql, const std::string& context) : db_(db), context_(context) {
    if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s_);
        fail(db, context);
    }
}

Prepared::~Prepared() { sqlite3_finalize(s_); }

bool Prepared::start(const DbParams& values) {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    bindAll(db_, s_, values, context_);
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const std::string msg = sqlite3_errmsg(db_);
    // The reset comes before the throw, so a failed run leaves the statement holding no lock.
    sqlite3_reset(s_);
    throw DbError(context_ + ": " + msg);
}

std::optional<Row> Prepared::firstRow(const DbParams& values, std::size_t nValues) {
    std::optional<Row> r;
    if (start(values)) r = readRow(s_, nValues);
    sqlite3_reset(s_);
    return r;
}

std::int64_t Prepared::scalar(const DbParams& values) {
    const std::int64_t n = start(values) ? sqlite3_column_int64(s_, 0) : 0;
    sqlite3_reset(s_);
    return n;
}

// Every non-NULL column is read back as text, numbers included. The byte count sets the length, so
// zero bytes inside the text are kept.
Value columnValue(sqlite3_stmt* s, int col) {
    if (sqlite3_column_type(s, col) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(s, col)));
}

Row readRow(sqlite3_stmt* s, std::size_t nValues) {
    Row r;
    r.rowid = sqlite3_column_int64(s, 0);
    for (std::size_t i = 0; i < nValues; ++i) r.values.push_back(columnValue(s, int(i) + 1));
    return r;
}

std::int64_t scalar(sqlite3* db, const Sql& sql, const std::string& context) {
    Stmt s(db, sql, context);
    return s.step() ? sqlite3_column_int64(s.get(), 0) : 0;
}

std::optional<Row> firstRow(sqlite3* db, const Sql& sql, std::size_t nValues, const std::string& context) {
    Stmt s(db, sql, context);
    if (!s.step()) return std::nullopt;
    return readRow(s.get(), nValues);
}

}  // namespace plat::datalayer
