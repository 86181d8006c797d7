/*
 * Builds the SQL text the table back ends run: the select list, the ORDER BY for either direction,
 * the keyset conditions for stepping and counting, and the locate conditions. Each piece collects
 * its bound values in an Sql alongside the text. The file also reads a table's columns and maps
 * each declared type to a field kind and a size.
 */
#include "platform/datalayer/tablesql.h"

#include <charconv>

#include "platform/errors.h"

namespace plat::datalayer {

// The tests run in this order: "boolean" gives Boolean, "datetime" DateTime, "bigint" Int64 and
// "varchar(40)" Text. Anything else, such as "text" or an empty type, gives Memo.
FieldKind kindOfType(const std::string& type) {
    const std::string t = lowerAscii(type);
    if (t.find("bool") != std::string::npos) return FieldKind::Boolean;
    if (t.find("date") != std::string::npos || t.find("time") != std::string::npos) return FieldKind::DateTime;
    if (t.find("int") != std::string::npos) return FieldKind::Int64;
    if (t.find("char") != std::string::npos) return FieldKind::Text;
    return FieldKind::Memo;
}

// "varchar(40)" gives 40; no parenthesis, or no digits after it, gives 0.
int sizeOfType(const std::string& type) {
    const auto open = type.find('(');
    if (open == std::string::npos) return 0;
    int n = 0;
    std::from_chars(type.data() + open + 1, type.data() + type.size(), n);
    return n;
}

std::vector<ColumnInfo> tableColumns(sqlite3* db, const std::string& table) {
    std::vector<ColumnInfo> cols;
    Stmt s(db, "PRAGMA table_info(" + quoteId(table) + ")", "Table " + table);
    while (s.step())
        cols.push_back({*columnValue(s.get(), 1), columnValue(s.get(), 2).value_or(""),
                        sqlite3_column_int(s.get(), 3) != 0});
    if (cols.empty()) throw DbError("Table " + table + " not found");
    return cols;
}

std::string TableSql::select() const {
    std::string s = "SELECT rowid";
    for (const auto& f : fields_) s += ", " + quoteId(f->fieldName());
    return s + " FROM " + quoteId(table_);
}

// reverse flips every key's direction and the final rowid, so the order stays total. A key name
// ASC becomes "name DESC, rowid DESC".
std::string TableSql::orderBy(bool reverse) const {
    std::string s = " ORDER BY ";
    for (const auto& k : order_) {
        s += column(k) + (k.nocase ? " COLLATE NOCASE" : "") + ((k.desc != reverse) ? " DESC, " : " ASC, ");
    }
    return s + (reverse ? "rowid DESC" : "rowid ASC");
}

// Matches rows that equal from on the first depth keys and lie strictly beyond it on the next key,
// or on rowid at full depth. NULL sorts first, so going later from NULL means any non-NULL value.
// Going earlier from NULL finds nothing. Going earlier from a value also takes NULLs unless the
// column is NOT NULL.
std::optional<Sql> TableSql::stepCondition(std::size_t depth, const Row& from, bool forward) const {
    Sql c;
    std::vector<std::string> conds;
    for (std::size_t i = 0; i < depth; ++i) conds.push_back(equals(order_[i], from, c));
    if (depth == order_.size()) {
        conds.push_back(std::string("rowid ") + (forward ? ">" : "<") + " ?");
        c.binds.push_back(intBound(from.rowid));
    } else {
        const OrderKey& k = order_[depth];
        const Value& v = from.values[k.index];
        const bool later = forward != k.desc;
        if (later && !v) {
            conds.push_back(column(k) + " IS NOT NULL");
        } else if (later) {
            conds.push_back(column(k) + " > ?" + collate(k));
            c.binds.push_back(bound(v, kindOf(k)));
        } else if (!v) {
            return std::nullopt;  // nothing sorts before null
        } else {
            std::string cond = column(k) + " < ?" + collate(k);
            if (!k.notNull) cond = "(" + cond + " OR " + column(k) + " IS NULL)";
            conds.push_back(cond);
            c.binds.push_back(bound(v, kindOf(k)));
        }
    }
    c.text = andJoin(conds);
    return c;
}

// A partial empty value matches every row through "1", and an exact empty value matches NULL or
// ''. A case-sensitive prefix uses instr at position 1. A case-blind one escapes LIKE's wildcards,
// so "50%" becomes the pattern "50\%%".
std::string TableSql::locateCondition(const Field& f, const std::string& value, LocateOptions opts, Sql& c) {
    const std::string col = quoteId(f.fieldName());
    if (opts.partialKey && value.empty()) return "1";
    if (value.empty()) return "coalesce(" + col + ", '') = ''";
    if (opts.partialKey) {
        if (!opts.caseInsensitive) {
            c.binds.push_back(value);
            return "instr(" + col + ", ?) = 1";
        }
        std::string pattern;
        for (char ch : value) {
            if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
            pattern += ch;
        }
        c.binds.push_back(pattern + "%");
        return col + " LIKE ? ESCAPE '\\'";
    }
    c.binds.push_back(bound(value, f.kind()));
    return col + " = ?" + (opts.caseInsensitive ? " COLLATE NOCASE" : "");
}

// A NULL key needs IS NULL, since = never matches NULL.
std::string TableSql::equals(const OrderKey& k, const Row& from, Sql& c) const {
    const Value& v = from.values[k.index];
    if (!v) return column(k) + " IS NULL";
    c.binds.push_back(bound(v, kindOf(k)));
    return column(k) + " = ?" + collate(k);
}

}  // namespace plat::datalayer
