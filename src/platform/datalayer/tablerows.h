#pragma once
// The two back ends of a table: every row held in order (the small log tables), or one row at a
// time reached by keyset queries on the order (the license tables, far too large to read whole).
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/datalayer/tablesql.h"

namespace plat::datalayer {

// What a back end sees of its table.
struct TableShape {
    Connection& conn;
    const std::string& table;
    const std::vector<std::unique_ptr<Field>>& fields;
    const std::vector<OrderKey>& order;

    sqlite3* db() const { return conn.handle(); }
    std::string context() const { return "Table " + table; }
    TableSql sql() const { return {table, fields, order}; }
};

// One searched value of a locate: the field, its place in the row, the text.
struct Wanted {
    const Field& field;
    std::size_t index;
    const std::string& value;
};

class TableRows {
public:
    explicit TableRows(const TableShape& shape) : t_(shape) {}
    virtual ~TableRows() = default;
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;

    virtual bool foldsTextOrder() const = 0;  // text order keys sort case-blind, as the index does
    // Reads (or stands on the first row). `filter` is a detail's WHERE clause; none: no rows.
    virtual void open(std::optional<Sql> filter) = 0;
    virtual void close() = 0;
    virtual void first() = 0;
    virtual void last() = 0;
    virtual bool next() = 0;
    virtual bool prior() = 0;
    virtual int count() = 0;
    virtual int recNo() = 0;
    virtual bool locate(const std::vector<Wanted>& wanted, LocateOptions opts) = 0;
    // Re-reads, standing on the row with this rowid where it still exists.
    virtual void refresh(std::int64_t rowid, std::optional<Sql> filter) = 0;
    virtual const Row* current() const = 0;
    virtual const Row* at(int index) const = 0;
    virtual void moveTo(int index) = 0;
    virtual int indexOfRowid(std::int64_t rowid, int fallback) const = 0;
    virtual bool standOn(std::int64_t rowid) = 0;  // the stored row with this rowid; false: not held
    virtual void stored(const Row& row) = 0;  // the current row as just written
    virtual void removed(const Row& gone) = 0;  // the current row was deleted: stand on the next
    virtual void placePending(bool atEnd, Row empty) = 0;
    virtual void dropPending() = 0;

protected:
    const TableShape& t_;
};

class CachedRows final : public TableRows {
public:
    using TableRows::TableRows;
    bool foldsTextOrder() const override { return false; }
    void open(std::optional<Sql> filter) override;
    void close() override;
    void first() override;
    void last() override;
    bool next() override;
    bool prior() override;
    int count() override;
    int recNo() override;
    bool locate(const std::vector<Wanted>& wanted, LocateOptions opts) override;
    void refresh(std::int64_t rowid, std::optional<Sql> filter) override;
    const Row* current() const override;
    const Row* at(int index) const override;
    void moveTo(int index) override;
    int indexOfRowid(std::int64_t rowid, int fallback) const override;
    bool standOn(std::int64_t rowid) override;
    void stored(const Row& row) override;
    void removed(const Row& gone) override;
    void placePending(bool atEnd, Row empty) override;
    void dropPending() override;

private:
    std::vector<Row> rows_;  // all rows of the table (or of the master's current row), in order
    int cur_ = -1;
    int before_ = -1;  // the row that was current when a new row was placed
};

class KeysetRows final : public TableRows {
public:
    using TableRows::TableRows;
    bool foldsTextOrder() const override { return true; }
    void open(std::optional<Sql> filter) override;
    void close() override;
    void first() override;
    void last() override;
    bool next() override;
    bool prior() override;
    int count() override;
    int recNo() override;
    bool locate(const std::vector<Wanted>& wanted, LocateOptions opts) override;
    void refresh(std::int64_t rowid, std::optional<Sql> filter) override;
    const Row* current() const override;
    const Row* at(int index) const override;
    void moveTo(int index) override;
    int indexOfRowid(std::int64_t rowid, int fallback) const override { return (void)rowid, fallback; }
    bool standOn(std::int64_t rowid) override;
    void stored(const Row& row) override;
    void removed(const Row& gone) override;
    void placePending(bool atEnd, Row empty) override;
    void dropPending() override;

private:
    std::optional<Row> step(const Row& from, bool forward) const;
    bool moveBy(bool forward);
    std::optional<Row> firstOf(const Sql& sql) const;
    std::int64_t countOf(const Sql& sql) const;
    Prepared& prepared(const std::string& text) const;

    std::optional<Row> row_, rowBefore_;
    mutable std::optional<Row> peek_;  // the last row read by index
    // Each statement is prepared at its first use after opening: the order fixes their texts.
    mutable std::map<std::string, std::unique_ptr<Prepared>> statements_;
};

}  // namespace plat::datalayer
