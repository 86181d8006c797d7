#pragma once
// The prepared-statement wrapper and the pieces of SQL the data layer binds values into.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/datalayer/text.h"
#include "platform/dataset.h"

namespace plat::datalayer {

using Row = Dataset::Row;

[[noreturn]] void fail(sqlite3* db, const std::string& context);

// A value to bind, with the kind that decides its storage class.
struct Bound {
    Value value;
    FieldKind kind = FieldKind::Text;
};

Bound intBound(std::int64_t n);

// SQL text with its bound values, built piece by piece.
struct Sql {
    std::string text;
    std::vector<Bound> binds;
};

class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql, const std::string& context, const std::vector<Bound>& binds = {});
    Stmt(sqlite3* db, const Sql& sql, const std::string& context) : Stmt(db, sql.text, context, sql.binds) {}
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool step();  // true: a row came; false: done; raises DbError on failure
    sqlite3_stmt* get() const { return s_; }

private:
    void bind(int i, const Bound& b);

    sqlite3* db_;
    std::string context_;
    sqlite3_stmt* s_ = nullptr;
};

Value columnValue(sqlite3_stmt* s, int col);
// Column 0 is the rowid, the rest are the values.
Row readRow(sqlite3_stmt* s, std::size_t nValues);
std::int64_t scalar(sqlite3* db, const Sql& sql, const std::string& context);
std::optional<Row> firstRow(sqlite3* db, const Sql& sql, std::size_t nValues, const std::string& context);

}  // namespace plat::datalayer
