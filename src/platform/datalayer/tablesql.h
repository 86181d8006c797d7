#pragma once
// SQL of a table's statements: its columns, select list, order, keyset steps and locate conditions.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/datalayer/statement.h"

namespace plat::datalayer {

struct OrderKey {
    std::size_t index;  // field
    bool desc;
    bool nocase;
    bool notNull;
};

struct ColumnInfo {
    std::string name, type;
    bool notNull;
};

// Declared type to field kind and size, for tables opened without declared fields.
FieldKind kindOfType(const std::string& type);
int sizeOfType(const std::string& type);

std::vector<ColumnInfo> tableColumns(sqlite3* db, const std::string& table);

class TableSql {
public:
    TableSql(const std::string& table, const std::vector<std::unique_ptr<Field>>& fields,
             const std::vector<OrderKey>& order)
        : table_(table), fields_(fields), order_(order) {}

    std::string select() const;
    std::string orderBy(bool reverse) const;
    // Rows after `from` in the direction of travel: first those sharing the longest prefix of the order.
    std::optional<Sql> stepCondition(std::size_t depth, const Row& from, bool forward) const;
    static std::string locateCondition(const Field& f, const std::string& value, LocateOptions opts, Sql& c);

private:
    std::string column(const OrderKey& k) const { return quoteId(fields_[k.index]->fieldName()); }
    static std::string collate(const OrderKey& k) { return k.nocase ? " COLLATE NOCASE" : ""; }
    FieldKind kindOf(const OrderKey& k) const { return fields_[k.index]->kind(); }
    std::string equals(const OrderKey& k, const Row& from, Sql& c) const;

    const std::string& table_;
    const std::vector<std::unique_ptr<Field>>& fields_;
    const std::vector<OrderKey>& order_;
};

}  // namespace plat::datalayer
