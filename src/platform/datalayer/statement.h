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

// A field's stored text as the value to bind: the kind decides its storage class.
DbValue bound(const Value& value, FieldKind kind);
inline DbValue intBound(std::int64_t n) { return n; }

// SQL text with its bound values, built piece by piece.
struct Sql {
    std::string text;
    DbParams binds;
};

// Binds the values in order to the statement's parameters, from the first.
void bindAll(sqlite3* db, sqlite3_stmt* s, const DbParams& values, const std::string& context);

class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql, const std::string& context, const DbParams& binds = {});
    Stmt(sqlite3* db, const Sql& sql, const std::string& context) : Stmt(db, sql.text, context, sql.binds) {}
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool step();  // true: a row came; false: done; raises DbError on failure
    sqlite3_stmt* get() const { return s_; }
    const char* tail() const { return tail_; }  // the text after the first statement

private:
    sqlite3* db_;
    std::string context_;
    sqlite3_stmt* s_ = nullptr;
    const char* tail_ = nullptr;
};

// A statement prepared once and run many times; reset after every run, so it holds no lock.
class Prepared {
public:
    Prepared(sqlite3* db, const std::string& sql, const std::string& context);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // The first row of a run with these values (column 0 the rowid), or none.
    std::optional<Row> firstRow(const DbParams& values, std::size_t nValues);
    std::int64_t scalar(const DbParams& values);  // column 0 of the first row; 0 without one

private:
    bool start(const DbParams& values);  // binds and steps once: answers whether a row came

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
