#include "platform/datalayer/statement.h"

#include "platform/errors.h"

namespace plat::datalayer {

void fail(sqlite3* db, const std::string& context) {
    const std::string msg = sqlite3_errmsg(db);
    throw DbError(context.empty() ? msg : context + ": " + msg);
}

Bound intBound(std::int64_t n) { return {std::to_string(n), FieldKind::Int64}; }

Stmt::Stmt(sqlite3* db, const std::string& sql, const std::string& context, const std::vector<Bound>& binds)
    : db_(db), context_(context) {
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s_, nullptr) != SQLITE_OK) fail(db, context);
    for (std::size_t i = 0; i < binds.size(); ++i) bind(int(i) + 1, binds[i]);
}

Stmt::~Stmt() { sqlite3_finalize(s_); }

bool Stmt::step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, context_);
}

void Stmt::bind(int i, const Bound& b) {
    int rc;
    if (!b.value) {
        rc = sqlite3_bind_null(s_, i);
    } else if (b.kind == FieldKind::Boolean) {
        rc = sqlite3_bind_int(s_, i, truthText(*b.value) ? 1 : 0);
    } else if (const auto n = b.kind == FieldKind::Int64 ? parseInt(*b.value) : std::nullopt) {
        rc = sqlite3_bind_int64(s_, i, *n);
    } else {
        rc = sqlite3_bind_text(s_, i, b.value->data(), int(b.value->size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db_, context_);
}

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
