#include "platform/dataset.h"

#include <algorithm>
#include <charconv>

#include "platform/errors.h"

namespace plat {

namespace {

using Row = Dataset::Row;
using Value = std::optional<std::string>;

std::string quoteId(const std::string& id) {
    std::string q = "\"";
    for (char c : id) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool sameName(const std::string& a, const std::string& b) { return lowerAscii(a) == lowerAscii(b); }

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(trimmed(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!trimmed(part).empty()) parts.push_back(trimmed(part));
    return parts;
}

bool truthText(const std::string& s) {
    const std::string t = lowerAscii(trimmed(s));
    return t == "1" || t == "-1" || t == "t" || t == "true" || t == "y" || t == "yes" || t == "on";
}

std::optional<std::int64_t> parseInt(const std::string& s) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// The text a value shows and is compared by: Booleans read TRUE/FALSE, null reads empty.
std::string shownText(FieldKind kind, const Value& v) {
    if (!v) return {};
    if (kind == FieldKind::Boolean) return truthText(*v) ? "TRUE" : "FALSE";
    return *v;
}

[[noreturn]] void fail(sqlite3* db, const std::string& context) {
    const std::string msg = sqlite3_errmsg(db);
    throw DbError(context.empty() ? msg : context + ": " + msg);
}

// A value to bind, with the kind that decides its storage class.
struct Bound {
    Value value;
    FieldKind kind = FieldKind::Text;
};

Bound intBound(std::int64_t n) { return {std::to_string(n), FieldKind::Int64}; }

// SQL text with its bound values, built piece by piece.
struct Sql {
    std::string text;
    std::vector<Bound> binds;
};

class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql, const std::string& context,
         const std::vector<Bound>& binds = {})
        : db_(db), context_(context) {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s_, nullptr) != SQLITE_OK)
            fail(db, context);
        for (std::size_t i = 0; i < binds.size(); ++i) bind(int(i) + 1, binds[i]);
    }
    Stmt(sqlite3* db, const Sql& sql, const std::string& context) : Stmt(db, sql.text, context, sql.binds) {}
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, context_);
    }
    sqlite3_stmt* get() const { return s_; }

private:
    void bind(int i, const Bound& b) {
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

    sqlite3* db_;
    std::string context_;
    sqlite3_stmt* s_ = nullptr;
};

Value columnValue(sqlite3_stmt* s, int col) {
    if (sqlite3_column_type(s, col) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(s, col)));
}

// Column 0 is the rowid, the rest are the values.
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

template <class T, class F>
void forEachLive(const std::vector<T*>& list, F f) {
    const std::vector<T*> copy = list;  // a handler may add or remove entries meanwhile
    for (T* item : copy)
        if (std::find(list.begin(), list.end(), item) != list.end()) f(item);
}

bool matches(FieldKind kind, const Value& stored, const std::string& wanted, LocateOptions opts) {
    std::string have = shownText(kind, stored);
    std::string want = wanted;
    if (opts.caseInsensitive) {
        have = lowerAscii(have);
        want = lowerAscii(want);
    }
    return opts.partialKey ? have.compare(0, want.size(), want) == 0 : have == want;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Connection

Connection::~Connection() {
    try {
        disconnect();
    } catch (const Error&) {
        // a destructor cannot report; SQLite has stored what it could
    }
}

void Connection::connect() {
    if (db_) return;
    if (database.empty()) throw DbError("No database file given");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw DbError(msg + ": " + database);
    }
    sqlite3_busy_timeout(db, 5000);
    // SQLite opens any file lazily: read the schema now so a foreign file fails here, unaltered.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        throw DbError(msg + ": " + database);
    }
    db_ = db;
    if (!autoCommit_) run("BEGIN");
}

void Connection::disconnect() {
    if (!db_) return;
    forEachLive(datasets_, [](Dataset* ds) { ds->close(); });
    std::string failure;
    // A manual transaction is committed, not rolled back: closing must not lose what was written.
    if (!sqlite3_get_autocommit(db_) &&
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        failure = sqlite3_errmsg(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (!failure.empty()) throw DbError(failure + ": " + database);
}

void Connection::execute(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

void Connection::run(const char* sql) { execute(sql); }

void Connection::setAutoCommit(bool on) {
    if (on == autoCommit_) return;
    autoCommit_ = on;
    if (!db_) return;
    if (on && !sqlite3_get_autocommit(db_)) run("COMMIT");
    if (!on && sqlite3_get_autocommit(db_)) run("BEGIN");
}

void Connection::commit() {
    if (autoCommit_) return;
    if (!sqlite3_get_autocommit(handle())) run("COMMIT");
    run("BEGIN");
}

void Connection::rollback() {
    if (autoCommit_) return;
    if (!sqlite3_get_autocommit(handle())) run("ROLLBACK");
    run("BEGIN");
}

sqlite3* Connection::handle() const {
    if (!db_) throw DbError("Not connected to a database: " + database);
    return db_;
}

void Connection::attach(Dataset* ds) {
    if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) datasets_.push_back(ds);
}

void Connection::detach(Dataset* ds) { std::erase(datasets_, ds); }

void Connection::releaseStatements() {
    forEachLive(datasets_, [](Dataset* ds) { ds->releaseStatement(); });
}

// ---------------------------------------------------------------------------------------------
// Field

Field::Field(Dataset& owner, std::string name, std::string column, FieldKind kind, int size, bool required)
    : owner_(owner), name_(std::move(name)), column_(std::move(column)), kind_(kind), size_(size),
      required_(required) {}

const std::optional<std::string>& Field::stored() const {
    static const Value none;
    const Row& r = owner_.valuesForRead();
    return index_ >= 0 && std::size_t(index_) < r.values.size() ? r.values[std::size_t(index_)] : none;
}

void Field::store(std::optional<std::string> value) { owner_.setFieldValue(*this, std::move(value)); }

bool Field::isNull() const { return !stored().has_value(); }

std::string Field::asString() const { return shownText(kind_, stored()); }

bool Field::asBoolean() const {
    const Value& v = stored();
    return v && truthText(*v);
}

std::int64_t Field::asInt64() const {
    const Value& v = stored();
    if (!v || v->empty()) return 0;
    if (const auto n = parseInt(*v)) return *n;
    throw ConvertError("'" + *v + "' is not a valid integer (field '" + column_ + "')");
}

std::optional<DateTime> Field::asDateTime() const {
    const Value& v = stored();
    return v ? DateTime::fromDbText(*v) : std::nullopt;
}

void Field::setAsString(const std::string& value) {
    if (value.empty() && kind_ != FieldKind::Text && kind_ != FieldKind::Memo) return store(std::nullopt);
    if (kind_ == FieldKind::Boolean) return setAsBoolean(truthText(value));
    if (kind_ == FieldKind::Int64 && !parseInt(value))
        throw ConvertError("'" + value + "' is not a valid integer (field '" + column_ + "')");
    store(value);
}

// A truth value stored into a text column is written "T" or "F", as the flag columns expect.
void Field::setAsBoolean(bool value) {
    if (kind_ == FieldKind::Boolean || kind_ == FieldKind::Int64) return store(value ? "1" : "0");
    store(value ? "T" : "F");
}
void Field::setAsInt64(std::int64_t value) { store(std::to_string(value)); }
void Field::setAsDateTime(const DateTime& value) { store(value.toDbText()); }
void Field::clear() { store(std::nullopt); }

// ---------------------------------------------------------------------------------------------
// DataSource

DataSource::DataSource(Dataset* ds) { setDataSet(ds); }

DataSource::~DataSource() {
    if (ds_) std::erase(ds_->sources_, this);
    for (Table* t : details_) t->detachMaster();
    forEachLive(links_, [](DataLink* l) { l->dataSourceDestroyed(); });
}

void DataSource::setDataSet(Dataset* ds) {
    if (ds == ds_) return;
    if (ds_) std::erase(ds_->sources_, this);
    ds_ = ds;
    if (ds_) ds_->sources_.push_back(this);
    notifyActive();
    notifyRows();
}

void DataSource::addLink(DataLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::removeLink(DataLink* link) { std::erase(links_, link); }

bool DataSource::edit() {
    if (!ds_ || !ds_->active()) return false;
    if (autoEdit && ds_->state() == DsState::Browse && ds_->hasRow() && !ds_->readOnly()) ds_->edit();
    return ds_->editing();
}

void DataSource::notifyActive() {
    forEachLive(links_, [](DataLink* l) { l->activeChanged(); });
    followDetails();
}

void DataSource::notifyState() {
    if (auto h = OnStateChange) h();
    forEachLive(links_, [](DataLink* l) { l->stateChanged(); });
}

void DataSource::notifyData(Field* field) {
    if (auto h = OnDataChange) h(field);
    forEachLive(links_, [field](DataLink* l) { l->dataChanged(field); });
    if (!field) followDetails();
}

void DataSource::notifyRows() {
    forEachLive(links_, [](DataLink* l) { l->rowsChanged(); });
}

void DataSource::followDetails() {
    forEachLive(details_, [](Table* t) { t->masterChanged(); });
}

// ---------------------------------------------------------------------------------------------
// Dataset

Dataset::Dataset(Connection& conn, std::string name) : conn_(conn), name_(std::move(name)), label_(name_) {
    conn_.attach(this);
}

Dataset::~Dataset() {
    for (DataSource* s : sources_) s->ds_ = nullptr;
    conn_.detach(this);
}

void Dataset::open() {
    if (active()) return;
    conn_.connect();
    doOpen();
    state_ = DsState::Browse;
    modified_ = false;
    setEofBof(!hasRow(), true);
    forEachLive(sources_, [](DataSource* s) { s->notifyActive(); });
    notifyRows();
    setState(DsState::Browse);
    notifyData(nullptr);
    fire(AfterOpen);
    fire(AfterScroll);
}

void Dataset::close() {
    if (!active()) return;
    closeQuietly();
    forEachLive(sources_, [](DataSource* s) { s->notifyActive(); });
    notifyRows();
    setState(DsState::Inactive);
}

// Closing drops a pending row unstored, as closing a window without saving does.
void Dataset::closeQuietly() noexcept {
    if (!active()) return;
    doClose();
    state_ = DsState::Inactive;
    modified_ = false;
    editBuffer_ = {};
    setEofBof(true, true);
}

void Dataset::first() {
    checkActive();
    checkBrowseMode();
    doFirst();
    setEofBof(!hasRow(), true);
    rowMoved();
}

void Dataset::last() {
    checkActive();
    checkBrowseMode();
    doLast();
    setEofBof(true, !hasRow());
    rowMoved();
}

void Dataset::next() {
    checkActive();
    checkBrowseMode();
    if (!doNext()) {
        eof_ = true;
        return;
    }
    setEofBof(false, false);
    rowMoved();
}

void Dataset::prior() {
    checkActive();
    checkBrowseMode();
    if (!doPrior()) {
        bof_ = true;
        return;
    }
    setEofBof(false, false);
    rowMoved();
}

bool Dataset::isEmpty() { return !active() || !hasRow(); }

int Dataset::recordCount() { return active() ? doRecordCount() : 0; }

int Dataset::recNo() { return active() && hasRow() ? doRecNo() : 0; }

std::string Dataset::textAt(int index, const Field& f) const {
    checkActive();
    if (&f.dataset() != this) throw DbError(label_ + ": field " + f.fieldName() + " is not one of its fields");
    const Row* r = rowAt(index);
    if (!r) return {};
    const Row* cur = currentRowIfAny();
    // A large table reads the current row as a copy: the rowid tells it apart.
    if (editing() && cur && (r == cur || (r->rowid != 0 && r->rowid == cur->rowid))) r = &editBuffer_;
    return shownText(f.kind(), r->values[std::size_t(f.index_)]);
}

void Dataset::moveTo(int index) {
    checkActive();
    // Storing or dropping the pending row may shift the rows: follow the one the index named.
    const Row* named = editing() ? rowAt(index) : nullptr;
    const std::int64_t rowid = named ? named->rowid : 0;
    checkBrowseMode();
    if (rowid != 0) index = indexOfRowid(rowid, index);
    doMoveTo(std::max(index, 0));
    setEofBof(!hasRow(), !hasRow());
    rowMoved();
}

bool Dataset::locate(const std::vector<std::string>& fields, const std::vector<std::string>& values,
                     LocateOptions opts) {
    checkActive();
    if (fields.size() != values.size() || fields.empty())
        throw DbError(label_ + ": locate needs one value for each field");
    std::vector<Field*> found;
    for (const auto& f : fields) found.push_back(&fieldByName(f));
    checkBrowseMode();
    if (!doLocate(found, values, opts)) return false;
    setEofBof(false, false);
    rowMoved();
    return true;
}

void Dataset::insert() { newRow(false); }

void Dataset::append() { newRow(true); }

void Dataset::newRow(bool atEnd) {
    checkActive();
    checkWritable();
    checkBrowseMode();
    placePending(atEnd);
    editBuffer_ = emptyRow();
    initNewRow(editBuffer_);
    modified_ = false;
    setEofBof(false, false);
    setState(DsState::Insert);
    notifyRows();
    notifyData(nullptr);
    fire(AfterInsert);
    fire(AfterScroll);
}

void Dataset::edit() {
    checkActive();
    checkWritable();
    if (editing()) return;
    if (!hasRow()) throw DbError(label_ + ": there is no row to edit");
    editBuffer_ = *currentRowIfAny();
    modified_ = false;
    setState(DsState::Edit);
    fire(AfterEdit);
}

bool Dataset::post() {
    if (!editing()) return false;
    fire(BeforePost);
    if (!editing()) return false;  // the handler refused the row
    checkRequired();
    if (state_ == DsState::Insert)
        doStoreInsert(editBuffer_);
    else
        doStoreEdit(editBuffer_);
    editBuffer_ = {};
    modified_ = false;
    setState(DsState::Browse);
    notifyRows();
    notifyData(nullptr);
    fire(AfterPost);
    return true;
}

void Dataset::cancel() {
    if (!editing()) return;
    const bool wasInsert = state_ == DsState::Insert;
    if (wasInsert) {
        dropPending();
        setEofBof(!hasRow(), !hasRow());
    }
    editBuffer_ = {};
    modified_ = false;
    setState(DsState::Browse);
    if (wasInsert) notifyRows();
    notifyData(nullptr);
    fire(AfterCancel);
    if (wasInsert) fire(AfterScroll);
}

void Dataset::remove() {
    checkActive();
    checkWritable();
    if (state_ == DsState::Insert) return cancel();
    cancel();
    if (!hasRow()) throw DbError(label_ + ": there is no row to delete");
    doRemove();
    setEofBof(!hasRow(), !hasRow());
    notifyRows();
    notifyData(nullptr);
    fire(AfterDelete);
    fire(AfterScroll);
}

void Dataset::refresh() {
    checkActive();
    checkBrowseMode();
    doRefresh();
    setEofBof(!hasRow(), !hasRow());
    notifyRows();
    rowMoved();
}

Field& Dataset::fieldByName(const std::string& column) {
    if (Field* f = findField(column)) return *f;
    throw DbError(label_ + ": field " + column + " not found");
}

Field* Dataset::findField(const std::string& column) {
    for (auto& f : fields_)
        if (sameName(f->fieldName(), column)) return f.get();
    return nullptr;
}

Field& Dataset::addField(const std::string& column, FieldKind kind, int size, bool required) {
    if (active()) throw DbError(label_ + ": fields cannot be added while open");
    fields_.push_back(std::make_unique<Field>(*this, name_ + column, column, kind, size, required));
    fields_.back()->index_ = int(fields_.size()) - 1;
    return *fields_.back();
}

void Dataset::doStoreInsert(Row&) { checkWritable(); }
void Dataset::doStoreEdit(const Row&) { checkWritable(); }
void Dataset::doRemove() { checkWritable(); }
void Dataset::placePending(bool) { checkWritable(); }
void Dataset::dropPending() { checkWritable(); }

void Dataset::checkActive() const {
    if (!active()) throw DbError(label_ + ": the dataset is not open");
}

void Dataset::checkWritable() const {
    if (readOnly()) throw DbError(label_ + ": the dataset is read-only");
}

void Dataset::checkBrowseMode() {
    if (!editing()) return;
    if (modified_)
        post();
    else
        cancel();
}

void Dataset::setState(DsState s) {
    state_ = s;
    forEachLive(sources_, [](DataSource* src) { src->notifyState(); });
}

void Dataset::rowMoved() {
    notifyData(nullptr);
    fire(AfterScroll);
}

void Dataset::notifyData(Field* f) {
    forEachLive(sources_, [f](DataSource* s) { s->notifyData(f); });
}

void Dataset::notifyRows() {
    forEachLive(sources_, [](DataSource* s) { s->notifyRows(); });
}

void Dataset::fire(const Event& e) {
    if (!e) return;
    const Event handler = e;  // the handler may replace itself
    handler(*this);
}

void Dataset::setFieldValue(Field& f, std::optional<std::string> value) {
    if (!editing())
        throw DbError(label_ + ": cannot set field '" + f.fieldName() + "' outside edit or insert");
    editBuffer_.values[std::size_t(f.index_)] = std::move(value);
    modified_ = true;
    notifyData(&f);
}

void Dataset::checkRequired() const {
    for (const auto& f : fields_) {
        const Value& v = editBuffer_.values[std::size_t(f->index_)];
        if (f->required() && (!v || v->empty()))
            throw DbError("Field '" + f->fieldName() + "' of table '" + label_ + "' must have a value");
    }
}

Row Dataset::emptyRow() const {
    Row r;
    r.values.resize(fields_.size());
    return r;
}

const Row& Dataset::valuesForRead() const {
    static const Row none;
    if (editing()) return editBuffer_;
    const Row* r = currentRowIfAny();
    return r ? *r : none;
}

// ---------------------------------------------------------------------------------------------
// Table

namespace {

struct OrderKey {
    std::size_t index;  // field
    bool desc;
    bool nocase;
    bool notNull;
};

// Declared type to field kind, for tables opened without declared fields.
FieldKind kindOfType(const std::string& type) {
    const std::string t = lowerAscii(type);
    if (t.find("bool") != std::string::npos) return FieldKind::Boolean;
    if (t.find("date") != std::string::npos || t.find("time") != std::string::npos) return FieldKind::DateTime;
    if (t.find("int") != std::string::npos) return FieldKind::Int64;
    if (t.find("char") != std::string::npos) return FieldKind::Text;
    return FieldKind::Memo;
}

int sizeOfType(const std::string& type) {
    const auto open = type.find('(');
    if (open == std::string::npos) return 0;
    int n = 0;
    std::from_chars(type.data() + open + 1, type.data() + type.size(), n);
    return n;
}

struct ColumnInfo {
    std::string name, type;
    bool notNull;
};

std::string andJoin(const std::vector<std::string>& conds) {
    std::string s;
    for (const auto& c : conds) s += (s.empty() ? "" : " AND ") + c;
    return s;
}

// SQL of a table's statements: its select list, order, keyset steps and locate conditions.
class TableSql {
public:
    TableSql(const std::string& table, const std::vector<std::unique_ptr<Field>>& fields,
             const std::vector<OrderKey>& order)
        : table_(table), fields_(fields), order_(order) {}

    std::string select() const {
        std::string s = "SELECT rowid";
        for (const auto& f : fields_) s += ", " + quoteId(f->fieldName());
        return s + " FROM " + quoteId(table_);
    }

    std::string orderBy(bool reverse) const {
        std::string s = " ORDER BY ";
        for (const auto& k : order_) {
            s += column(k) + (k.nocase ? " COLLATE NOCASE" : "") + ((k.desc != reverse) ? " DESC, " : " ASC, ");
        }
        return s + (reverse ? "rowid DESC" : "rowid ASC");
    }

    // Rows after `from` in the direction of travel: first those sharing the longest prefix of the order.
    std::optional<Sql> stepCondition(std::size_t depth, const Row& from, bool forward) const {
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
                c.binds.push_back({v, kindOf(k)});
            } else if (!v) {
                return std::nullopt;  // nothing sorts before null
            } else {
                std::string cond = column(k) + " < ?" + collate(k);
                if (!k.notNull) cond = "(" + cond + " OR " + column(k) + " IS NULL)";
                conds.push_back(cond);
                c.binds.push_back({v, kindOf(k)});
            }
        }
        c.text = andJoin(conds);
        return c;
    }

    static std::string locateCondition(const Field& f, const std::string& value, LocateOptions opts, Sql& c) {
        const std::string col = quoteId(f.fieldName());
        if (opts.partialKey && value.empty()) return "1";
        if (value.empty()) return "coalesce(" + col + ", '') = ''";
        if (opts.partialKey) {
            if (!opts.caseInsensitive) {
                c.binds.push_back({value, FieldKind::Text});
                return "instr(" + col + ", ?) = 1";
            }
            std::string pattern;
            for (char ch : value) {
                if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
                pattern += ch;
            }
            c.binds.push_back({pattern + "%", FieldKind::Text});
            return col + " LIKE ? ESCAPE '\\'";
        }
        c.binds.push_back({value, f.kind()});
        return col + " = ?" + (opts.caseInsensitive ? " COLLATE NOCASE" : "");
    }

private:
    std::string column(const OrderKey& k) const { return quoteId(fields_[k.index]->fieldName()); }
    static std::string collate(const OrderKey& k) { return k.nocase ? " COLLATE NOCASE" : ""; }
    FieldKind kindOf(const OrderKey& k) const { return fields_[k.index]->kind(); }

    std::string equals(const OrderKey& k, const Row& from, Sql& c) const {
        const Value& v = from.values[k.index];
        if (!v) return column(k) + " IS NULL";
        c.binds.push_back({v, kindOf(k)});
        return column(k) + " = ?" + collate(k);
    }

    const std::string& table_;
    const std::vector<std::unique_ptr<Field>>& fields_;
    const std::vector<OrderKey>& order_;
};

std::vector<ColumnInfo> tableColumns(sqlite3* db, const std::string& table) {
    std::vector<ColumnInfo> cols;
    Stmt s(db, "PRAGMA table_info(" + quoteId(table) + ")", "Table " + table);
    while (s.step())
        cols.push_back({*columnValue(s.get(), 1), columnValue(s.get(), 2).value_or(""),
                        sqlite3_column_int(s.get(), 3) != 0});
    if (cols.empty()) throw DbError("Table " + table + " not found");
    return cols;
}

}  // namespace

struct Table::Impl {
    std::vector<std::pair<std::string, bool>> orderSpec;  // column, descending
    std::vector<OrderKey> order;
    DataSource* master = nullptr;
    std::vector<std::string> masterFields, linkedFields;
    std::vector<std::size_t> linkedIndex;

    // Cached: all rows of the table (or of the master's current row), in order.
    std::vector<Row> rows;
    int cur = -1;
    int before = -1;  // the row that was current when a new row was placed

    // Large: only the current row, and the last row read by index.
    std::optional<Row> row, rowBefore, peek;

    std::optional<Sql> linkFilter(const Table& t) const;
    void readRows(const Table& t, sqlite3* db, Sql filter);
};

Table::Table(Connection& conn, std::string objectName, std::string tableName)
    : Dataset(conn, std::move(objectName)), d_(std::make_unique<Impl>()), table_(std::move(tableName)) {
    label_ = table_;
}

Table::~Table() {
    if (d_->master) std::erase(d_->master->details_, this);
    closeQuietly();
}

void Table::setSortedFields(const std::string& order) {
    d_->orderSpec.clear();
    for (const auto& part : split(order, ',')) {
        const auto space = part.find_first_of(" \t");
        const std::string column = part.substr(0, space);
        const bool desc = space != std::string::npos && sameName(trimmed(part.substr(space)), "desc");
        d_->orderSpec.emplace_back(column, desc);
    }
    if (active()) {
        checkBrowseMode();
        doOpen();
        setEofBof(!hasRow(), true);
        notifyRows();
        rowMoved();
    }
}

void Table::setMaster(DataSource* master, const std::string& masterFields, const std::string& linkedFields) {
    if (d_->master) std::erase(d_->master->details_, this);
    d_->master = master;
    d_->masterFields = split(masterFields, ';');
    d_->linkedFields = split(linkedFields, ';');
    if (d_->masterFields.size() != d_->linkedFields.size())
        throw DbError(label_ + ": master and linked fields differ in number");
    if (master) master->details_.push_back(this);
    masterChanged();
}

void Table::detachMaster() { d_->master = nullptr; }

void Table::masterChanged() {
    if (!active()) return;
    // A closing master takes the pending detail row with it: closing never stores a row.
    if (d_->master && !(d_->master->dataSet() && d_->master->dataSet()->active()))
        cancel();
    else
        checkBrowseMode();
    doClose();
    doOpen();
    setEofBof(!hasRow(), true);
    notifyRows();
    rowMoved();
}

// Opens or re-reads: checks the columns, resolves order and link, then reads (cached) or stands on
// the first row (large).
void Table::doOpen() {
    const auto cols = tableColumns(conn_.handle(), table_);
    if (fields_.empty())
        for (const auto& c : cols) addField(c.name, kindOfType(c.type), sizeOfType(c.type));
    auto columnOf = [&](const std::string& name) -> const ColumnInfo& {
        for (const auto& c : cols)
            if (sameName(c.name, name)) return c;
        throw DbError("Table " + table_ + ": column " + name + " not found");
    };
    for (const auto& f : fields_) columnOf(f->fieldName());

    d_->order.clear();
    for (const auto& [column, desc] : d_->orderSpec) {
        const Field& f = fieldByName(column);
        const bool text = f.kind() == FieldKind::Text || f.kind() == FieldKind::Memo;
        d_->order.push_back({std::size_t(f.index_), desc, large_ && text, columnOf(column).notNull});
    }
    d_->linkedIndex.clear();
    for (const auto& column : d_->linkedFields) d_->linkedIndex.push_back(std::size_t(fieldByName(column).index_));

    d_->rows.clear();
    d_->cur = -1;
    d_->row.reset();
    if (large_) return doFirst();
    if (auto filter = d_->linkFilter(*this)) d_->readRows(*this, conn_.handle(), std::move(*filter));
}

// The WHERE clause of a detail; none when the master has no stored current row (the detail is empty).
std::optional<Sql> Table::Impl::linkFilter(const Table& t) const {
    Sql filter;
    if (!master) return filter;
    Dataset* m = master->dataSet();
    if (!m || !m->active() || m->state() == DsState::Insert || m->isEmpty()) return std::nullopt;
    std::vector<std::string> conds;
    for (std::size_t i = 0; i < masterFields.size(); ++i) {
        const Field& mf = m->fieldByName(masterFields[i]);
        if (mf.isNull()) return std::nullopt;
        conds.push_back(quoteId(linkedFields[i]) + " = ?");
        filter.binds.push_back({mf.stored(), t.fields_[linkedIndex[i]]->kind()});
    }
    filter.text = " WHERE " + andJoin(conds);
    return filter;
}

void Table::Impl::readRows(const Table& t, sqlite3* db, Sql filter) {
    const TableSql sql(t.table_, t.fields_, order);
    filter.text = sql.select() + filter.text + sql.orderBy(false);
    Stmt s(db, filter, "Table " + t.table_);
    while (s.step()) rows.push_back(readRow(s.get(), t.fields_.size()));
    cur = rows.empty() ? -1 : 0;
}

void Table::doClose() {
    d_->rows.clear();
    d_->cur = -1;
    d_->row.reset();
    d_->rowBefore.reset();
}

namespace {

std::optional<Row> firstRow(sqlite3* db, const Sql& sql, std::size_t nValues, const std::string& context) {
    Stmt s(db, sql, context);
    if (!s.step()) return std::nullopt;
    return readRow(s.get(), nValues);
}

}  // namespace

void Table::doFirst() {
    if (!large_) {
        d_->cur = d_->rows.empty() ? -1 : 0;
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = firstRow(conn_.handle(), {sql.select() + sql.orderBy(false) + " LIMIT 1", {}}, fields_.size(),
                       "Table " + table_);
}

void Table::doLast() {
    if (!large_) {
        d_->cur = int(d_->rows.size()) - 1;
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = firstRow(conn_.handle(), {sql.select() + sql.orderBy(true) + " LIMIT 1", {}}, fields_.size(),
                       "Table " + table_);
}

namespace {

// The neighbour of `from` by the keyset: each query is one index seek.
std::optional<Row> keysetStep(sqlite3* db, const TableSql& sql, std::size_t depthCount, const Row& from,
                              bool forward, std::size_t nValues, const std::string& context) {
    for (std::size_t depth = depthCount + 1; depth-- > 0;) {
        auto cond = sql.stepCondition(depth, from, forward);
        if (!cond) continue;
        cond->text = sql.select() + " WHERE " + cond->text + sql.orderBy(!forward) + " LIMIT 1";
        if (auto r = firstRow(db, *cond, nValues, context)) return r;
    }
    return std::nullopt;
}

}  // namespace

bool Table::doNext() {
    if (!large_) {
        if (d_->cur + 1 >= int(d_->rows.size())) return false;
        ++d_->cur;
        return true;
    }
    if (!d_->row) return false;
    const TableSql sql(table_, fields_, d_->order);
    auto r = keysetStep(conn_.handle(), sql, d_->order.size(), *d_->row, true, fields_.size(), "Table " + table_);
    if (!r) return false;
    d_->row = std::move(r);
    return true;
}

bool Table::doPrior() {
    if (!large_) {
        if (d_->cur <= 0) return false;
        --d_->cur;
        return true;
    }
    if (!d_->row) return false;
    const TableSql sql(table_, fields_, d_->order);
    auto r = keysetStep(conn_.handle(), sql, d_->order.size(), *d_->row, false, fields_.size(), "Table " + table_);
    if (!r) return false;
    d_->row = std::move(r);
    return true;
}

int Table::doRecordCount() {
    if (!large_) return int(d_->rows.size());
    return int(scalar(conn_.handle(), {"SELECT count(*) FROM " + quoteId(table_), {}}, "Table " + table_));
}

// Large tables count the rows before the current one: as costly as a walk of that part of the index.
int Table::doRecNo() {
    if (!large_) return d_->cur + 1;
    if (!d_->row || d_->row->rowid == 0) return 0;
    const TableSql sql(table_, fields_, d_->order);
    std::int64_t before = 0;
    for (std::size_t depth = 0; depth <= d_->order.size(); ++depth) {
        auto cond = sql.stepCondition(depth, *d_->row, false);
        if (!cond) continue;
        cond->text = "SELECT count(*) FROM " + quoteId(table_) + " WHERE " + cond->text;
        before += scalar(conn_.handle(), *cond, "Table " + table_);
    }
    return int(before) + 1;
}

bool Table::doLocate(const std::vector<Field*>& fields, const std::vector<std::string>& values, LocateOptions opts) {
    if (!large_) {
        for (std::size_t r = 0; r < d_->rows.size(); ++r) {
            const Row& row = d_->rows[r];
            bool all = true;
            for (std::size_t i = 0; i < fields.size() && all; ++i)
                all = matches(fields[i]->kind(), row.values[std::size_t(fields[i]->index_)], values[i], opts);
            if (all) {
                d_->cur = int(r);
                return true;
            }
        }
        return false;
    }
    const TableSql sql(table_, fields_, d_->order);
    Sql q;
    std::vector<std::string> conds;
    for (std::size_t i = 0; i < fields.size(); ++i)
        conds.push_back(TableSql::locateCondition(*fields[i], values[i], opts, q));
    q.text = sql.select() + " WHERE " + andJoin(conds) + sql.orderBy(false) + " LIMIT 1";
    auto r = firstRow(conn_.handle(), q, fields_.size(), "Table " + table_);
    if (!r) return false;
    d_->row = std::move(r);
    return true;
}

void Table::doRefresh() {
    const Row* r = currentRowIfAny();
    const std::int64_t rowid = r ? r->rowid : 0;
    if (!large_) {
        doOpen();
        for (std::size_t i = 0; i < d_->rows.size(); ++i)
            if (d_->rows[i].rowid == rowid) d_->cur = int(i);
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = firstRow(conn_.handle(), {sql.select() + " WHERE rowid = ?", {intBound(rowid)}}, fields_.size(),
                       "Table " + table_);
    if (!d_->row) doFirst();
}

const Row* Table::currentRowIfAny() const {
    if (large_) return d_->row ? &*d_->row : nullptr;
    return d_->cur >= 0 ? &d_->rows[std::size_t(d_->cur)] : nullptr;
}

const Row* Table::rowAt(int index) const {
    if (index < 0) return nullptr;
    if (!large_) return std::size_t(index) < d_->rows.size() ? &d_->rows[std::size_t(index)] : nullptr;
    const TableSql sql(table_, fields_, d_->order);
    d_->peek = firstRow(conn_.handle(),
                        {sql.select() + sql.orderBy(false) + " LIMIT 1 OFFSET ?", {intBound(index)}},
                        fields_.size(), "Table " + table_);
    return d_->peek ? &*d_->peek : nullptr;
}

void Table::doMoveTo(int index) {
    if (!large_) {
        d_->cur = std::min(index, int(d_->rows.size()) - 1);
        return;
    }
    if (const Row* r = rowAt(index))
        d_->row = *r;
    else
        doLast();
}

int Table::indexOfRowid(std::int64_t rowid, int fallback) const {
    if (large_) return fallback;
    for (std::size_t i = 0; i < d_->rows.size(); ++i)
        if (d_->rows[i].rowid == rowid) return int(i);
    return fallback;
}

void Table::doStoreInsert(Row& row) {
    std::string columns, marks;
    Sql q;
    for (const auto& f : fields_) {
        columns += (columns.empty() ? "" : ", ") + quoteId(f->fieldName());
        marks += marks.empty() ? "?" : ", ?";
        q.binds.push_back({row.values[std::size_t(f->index_)], f->kind()});
    }
    q.text = "INSERT INTO " + quoteId(table_) + " (" + columns + ") VALUES (" + marks + ")";
    sqlite3* db = conn_.handle();
    Stmt s(db, q, "Table " + table_);
    s.step();
    row.rowid = sqlite3_last_insert_rowid(db);
    if (large_)
        d_->row = row;
    else
        d_->rows[std::size_t(d_->cur)] = row;
}

void Table::doStoreEdit(const Row& row) {
    std::string sets;
    Sql q;
    for (const auto& f : fields_) {
        sets += (sets.empty() ? "" : ", ") + quoteId(f->fieldName()) + " = ?";
        q.binds.push_back({row.values[std::size_t(f->index_)], f->kind()});
    }
    q.binds.push_back(intBound(row.rowid));
    q.text = "UPDATE " + quoteId(table_) + " SET " + sets + " WHERE rowid = ?";
    Stmt s(conn_.handle(), q, "Table " + table_);
    s.step();
    if (large_)
        d_->row = row;
    else
        d_->rows[std::size_t(d_->cur)] = row;
}

void Table::doRemove() {
    const Row gone = *currentRowIfAny();
    Stmt s(conn_.handle(), {"DELETE FROM " + quoteId(table_) + " WHERE rowid = ?", {intBound(gone.rowid)}},
           "Table " + table_);
    s.step();
    if (!large_) {
        d_->rows.erase(d_->rows.begin() + d_->cur);
        d_->cur = std::min(d_->cur, int(d_->rows.size()) - 1);
        return;
    }
    const TableSql sql(table_, fields_, d_->order);
    d_->row = keysetStep(conn_.handle(), sql, d_->order.size(), gone, true, fields_.size(), "Table " + table_);
    if (!d_->row) doLast();
}

void Table::placePending(bool atEnd) {
    if (large_) {
        d_->rowBefore = d_->row;
        d_->row = emptyRow();
        return;
    }
    d_->before = d_->cur;
    const int at = atEnd || d_->cur < 0 ? int(d_->rows.size()) : d_->cur;
    d_->rows.insert(d_->rows.begin() + at, emptyRow());
    d_->cur = at;
}

void Table::dropPending() {
    if (large_) {
        d_->row = std::move(d_->rowBefore);
        d_->rowBefore.reset();
        return;
    }
    d_->rows.erase(d_->rows.begin() + d_->cur);
    d_->cur = d_->before;
}

void Table::initNewRow(Row& row) {
    Dataset* m = d_->master ? d_->master->dataSet() : nullptr;
    if (!m || !m->active()) return;
    for (std::size_t i = 0; i < d_->masterFields.size(); ++i)
        row.values[d_->linkedIndex[i]] = m->fieldByName(d_->masterFields[i]).stored();
}

// ---------------------------------------------------------------------------------------------
// Query

struct Query::Impl {
    sqlite3_stmt* stmt = nullptr;
    Row row;
    Row peek;  // the last row read by index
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
    Stmt s(conn_.handle(), sql, "Query " + name_);
    while (s.step()) {
    }
}

namespace {

std::string withoutTrailingSemicolons(std::string s) {
    s = trimmed(s);
    while (!s.empty() && s.back() == ';') s = trimmed(s.substr(0, s.size() - 1));
    return s;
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
        d_->count = int(scalar(conn_.handle(), {"SELECT count(*) FROM (" + inner + ")", {}}, "Query " + name_));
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
    doFirst();
    while (d_->pos < at && doNext()) {
    }
}

const Row* Query::currentRowIfAny() const { return d_->has ? &d_->row : nullptr; }

const Row* Query::rowAt(int index) const {
    if (index < 0) return nullptr;
    if (d_->has && index + 1 == d_->pos) return &d_->row;
    Stmt s(conn_.handle(),
           {"SELECT * FROM (" + withoutTrailingSemicolons(sql) + ") LIMIT 1 OFFSET ?", {intBound(index)}},
           "Query " + name_);
    if (!s.step()) return nullptr;
    d_->peek.values.clear();
    for (int i = 0; i < sqlite3_column_count(s.get()); ++i) d_->peek.values.push_back(columnValue(s.get(), i));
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

// ---------------------------------------------------------------------------------------------
// SqlScript

namespace {

// Statements of a script, split at the delimiter outside quotes and comments.
std::vector<std::string> splitScript(const std::string& script, char delimiter) {
    std::vector<std::string> out;
    std::string cur;
    char quote = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (quote) {
            cur += c;
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            cur += c;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') cur += script[i++];
            cur += '\n';
        } else if (c == delimiter) {
            if (!trimmed(cur).empty()) out.push_back(trimmed(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!trimmed(cur).empty()) out.push_back(trimmed(cur));
    return out;
}

}  // namespace

void SqlScript::execute() {
    conn_.releaseStatements();
    for (const auto& statement : splitScript(script, delimiter)) conn_.execute(statement);
}

}  // namespace plat
