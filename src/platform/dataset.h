#pragma once
// Datasets on SQLite: connections, tables, queries, SQL scripts, typed fields and data sources.
//
// A table object caches its rows (log tables are small) unless it is marked large: a large table
// (the license tables, 1.5 million rows and more) is never read whole. It holds only its current
// row, moves by keyset queries on its order, locates through the index, and counts with a count
// query. Rows are identified by SQLite's rowid; every value is bound as a parameter.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/clock.h"

struct sqlite3;  // opaque here: only the data layer's sources include SQLite
struct sqlite3_stmt;

namespace plat {

class Dataset;
class DataSource;
class Table;

// A value bound to a statement's parameter: null, an integer, a real number or a text.
using DbNull = std::monostate;
using DbValue = std::variant<DbNull, std::int64_t, double, std::string>;
// Values bound in order to the parameters ("?", "?NNN", ":name" in the order SQLite numbers them).
using DbParams = std::vector<DbValue>;

// A name (table, index, column) as SQL writes it: in double quotes, inner ones doubled.
std::string QuoteName(const std::string& name);

// One SQLite database file.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::string database;  // file path; set before connect

    // Opens the file (an absent file is created empty, as SQLite does); nothing when connected.
    void connect();
    // Closes every dataset of this connection (pending rows are dropped), commits a manual
    // transaction, then closes the file.
    void disconnect();
    bool connected() const { return db_ != nullptr; }
    // Why nothing can be stored in the connected file, or empty when it can: the file can only be
    // read, or its folder does not let SQLite make the journal it keeps beside the file.
    std::string writeProblem() const;

    // Runs one or more statements; raises DbError with SQLite's message.
    void execute(const std::string& sql);
    // Runs one statement with the values bound to its parameters; answers the rows it changed.
    int execute(const std::string& sql, const DbParams& params);

    // Auto-commit (default on). Off: a transaction is kept open; commit() stores it and opens the next.
    void setAutoCommit(bool on);
    bool autoCommit() const { return autoCommit_; }
    // Whether a transaction is open: SQLite ends one by itself on some failures (a full disk).
    bool inTransaction() const;
    void commit();
    void rollback();

    sqlite3* handle() const;  // raises DbError when not connected

    // While on, a statement that runs long lets the windows repaint as it goes (KeepPainted, so only
    // while commands are held). Nothing those events run may use this connection.
    void setRepaintWhileRunning(bool on);

    // Datasets register themselves so that disconnect closes them.
    void attach(Dataset* ds);
    void detach(Dataset* ds);

    // From now on every deletion of a row, once committed, is told to the datasets of this file, so
    // that a copy of a deleted row knows it: SQLite gives the next new row the highest rowid deleted.
    void watchDeletions();

private:
    friend class SqlScript;
    friend class Transaction;
    void installDeletionHooks();
    // Rows deleted in the open transaction; a rollback forgets them, a commit tells the datasets.
    std::vector<std::pair<std::string, std::int64_t>> uncommittedDeletions_;
    bool watchDeletions_ = false;
    // Lets statements such as VACUUM run: no query keeps a statement in progress.
    void releaseStatements();
    void run(const char* sql);
    // Runs one of the fixed statements that begin and end every stored row's transaction, prepared
    // at its first use: rows stored one after another would otherwise parse them each time.
    void runFixed(const char* sql);

    sqlite3* db_ = nullptr;
    std::vector<std::pair<std::string, sqlite3_stmt*>> fixed_;
    bool autoCommit_ = true;
    std::vector<Dataset*> datasets_;
};

enum class FieldKind { Text, Memo, Boolean, DateTime, Int64 };

// One column of a dataset's current row.
class Field {
public:
    Field(Dataset& owner, std::string name, std::string column, FieldKind kind, int size, bool required);

    const std::string& name() const { return name_; }         // object name, e.g. "memberscallsign"
    const std::string& fieldName() const { return column_; }  // column name, e.g. "callsign"
    FieldKind kind() const { return kind_; }
    int size() const { return size_; }  // characters, text fields only (0 = unlimited)
    bool required() const { return required_; }
    Dataset& dataset() const { return owner_; }

    bool isNull() const;
    // Text as stored. A Boolean reads "TRUE" or "FALSE" (null: ""); a date-time its stored text.
    std::string asString() const;
    // The text of the row as it stands in the database, whatever a pending edit holds ("" on a new row).
    std::string asSavedString() const;
    bool asBoolean() const;  // true for 1, -1, T, TRUE, Y, YES, ON (any case): Booleans and legacy texts
    std::int64_t asInt64() const;
    std::optional<DateTime> asDateTime() const;

    // Setting a value needs the dataset in edit or insert state (DbError otherwise); it marks the
    // row modified and tells the data sources. Setting a Boolean from text accepts TRUE/FALSE/1/0.
    void setAsString(const std::string& value);
    void setAsBoolean(bool value);
    void setAsInt64(std::int64_t value);
    void setAsDateTime(const DateTime& value);
    void clear();  // null

private:
    friend class Dataset;
    friend class Table;
    friend class Query;
    const std::optional<std::string>& stored() const;
    const std::optional<std::string>& saved() const;
    void store(std::optional<std::string> value);
    Dataset& owner_;
    std::string name_, column_;
    FieldKind kind_;
    int size_;
    bool required_;
    int index_ = -1;  // position in the row
};

enum class DsState { Inactive, Browse, Edit, Insert };

// What data-aware controls hear from their data source.
class DataLink {
public:
    virtual ~DataLink() = default;
    virtual void activeChanged() {}
    virtual void stateChanged() {}
    // The current row changed (scroll, refresh, post, cancel, delete): field is null; a field's value
    // changed: that field.
    virtual void dataChanged(Field* field) { (void)field; }
    // The set of rows may have changed (open, close, refresh, post, delete, a new row placed or
    // dropped, the master moved, a new order, another dataset): rows read before are stale. A plain
    // scroll only calls dataChanged(nullptr).
    virtual void rowsChanged() {}
    // The data source is being destroyed: it must not be touched any more.
    virtual void dataSourceDestroyed() {}
};

// Connects controls to a dataset.
class DataSource {
public:
    explicit DataSource(Dataset* ds = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    void setDataSet(Dataset* ds);
    Dataset* dataSet() const { return ds_; }
    bool autoEdit = true;  // typing in a bound control puts the row into edit

    std::function<void()> OnStateChange;
    std::function<void(Field*)> OnDataChange;

    void addLink(DataLink* link);
    void removeLink(DataLink* link);

    // For bound controls: put the row into edit when the user changes a value (auto-edit); answers
    // whether the row is now editable.
    bool edit();

private:
    friend class Dataset;
    friend class Table;
    void notifyActive();
    void notifyState();
    void notifyData(Field* field);
    void notifyRows();
    void followDetails();
    Dataset* ds_ = nullptr;
    std::vector<DataLink*> links_;
    std::vector<Table*> details_;  // tables whose master this is
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // the field value begins with the searched text
};

// Shared behaviour of tables and queries: a current row, navigation, editing, events.
class Dataset {
public:
    using Event = std::function<void(Dataset&)>;

    Dataset(Connection& conn, std::string name);
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& name() const { return name_; }
    Connection& connection() const { return conn_; }

    // Events. A BeforePost handler may call cancel() to refuse the row: nothing is stored and no
    // AfterPost runs.
    Event BeforePost, AfterPost, AfterDelete, AfterEdit, AfterInsert, AfterScroll, AfterOpen, AfterCancel;

    void open();
    void close();
    bool active() const { return state_ != DsState::Inactive; }
    DsState state() const { return state_; }

    // Moving first stores a pending modified row and drops an unmodified one.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty();
    int recordCount();
    int recNo();  // 1-based, 0 when empty

    // What f.asString() gives on row `index` (0-based, in order), read without moving or telling
    // anyone. The row being edited reads from its edit buffer; a new row of a cached table sits
    // at its place. An index outside the rows reads "". Cached tables read their cache; a large
    // table or a query runs one query per call that steps over `index` rows (OFFSET), cheap only
    // near the start, and a large table's new row is not among its rows until stored.
    std::string textAt(int index, const Field& f) const;
    // One move to row `index` (clamped to the rows): a pending row is stored or dropped first, as by
    // every move (the index still names the row it named before), then the data sources hear one
    // change and AfterScroll fires once.
    void moveTo(int index);

    // Moves to the first row (in order) whose fields equal the values; answers whether one was found.
    bool locate(const std::vector<std::string>& fields, const std::vector<std::string>& values,
                LocateOptions opts = {});
    // SQLite's rowid of the current row as stored; 0 without one or on a new row.
    std::int64_t rowId() const;
    // Moves to the stored row with this rowid; answers whether the dataset holds it. A large table
    // reads that one row.
    bool locateRow(std::int64_t rowid);

    void insert();  // a new row before the current one
    void append();  // a new row at the end
    void edit();
    // Answers whether the row was stored (false: refused by BeforePost, or nothing pending). What
    // BeforePost writes and the row itself are stored in one transaction: all of it or, on a
    // failure, none. An edit writes only the columns it changed, so that a change stored meanwhile
    // through another dataset stays; a row deleted meanwhile is an error.
    bool post();
    void cancel();
    void remove();   // delete the current row
    // Re-reads, staying on the same row where it still exists. A modified pending edit stays pending
    // (another window's Save must neither store nor drop it), over what was stored meanwhile in the
    // columns it did not change; any other pending row is stored or dropped as by a move.
    void refresh();
    bool modified() const { return modified_; }

    Field& fieldByName(const std::string& column);
    Field* findField(const std::string& column);
    const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }

    // Declares a persistent field; its object name is this dataset's name followed by the column.
    Field& addField(const std::string& column, FieldKind kind, int size = 0, bool required = false);
    // Declares the persistent fields of another dataset, with their kinds, sizes and required flags.
    void addFieldsLike(const Dataset& other);

    // The stored values of the current row, for fields.
    struct Row {
        std::int64_t rowid = 0;
        std::vector<std::optional<std::string>> values;
    };

protected:
    friend class Field;
    friend class DataSource;
    friend class Connection;

    // Back ends: cached rows (log tables), keyset (large tables), or a query's result.
    virtual void doOpen() = 0;  // reads or prepares, standing on the first row if there is one
    virtual void doClose() = 0;
    virtual void doFirst() = 0;
    virtual void doLast() = 0;
    virtual bool doNext() = 0;   // false at the end
    virtual bool doPrior() = 0;  // false at the start
    virtual int doRecordCount() = 0;
    virtual int doRecNo() = 0;
    virtual bool doLocate(const std::vector<Field*>& fields, const std::vector<std::string>& values,
                          LocateOptions opts) = 0;
    virtual void doRefresh() = 0;
    virtual const Row* currentRowIfAny() const = 0;
    // The row at a 0-based index in order (a cached table's new row included), or nullptr; valid
    // until the next call.
    virtual const Row* rowAt(int index) const = 0;
    virtual void doMoveTo(int index) = 0;  // stands on the row, or on the last one past the end
    // Where the stored row with this rowid stands now; `fallback` when the back end cannot tell.
    virtual int indexOfRowid(std::int64_t rowid, int fallback) const {
        (void)rowid;
        return fallback;
    }
    // Stands on the stored row with this rowid; false when the dataset does not hold it.
    virtual bool doLocateRow(std::int64_t rowid);

    // Writing back ends; a read-only dataset keeps these defaults, which raise.
    virtual bool readOnly() const { return true; }
    virtual void doStoreInsert(Row& row);  // writes the new row, sets row.rowid
    virtual void doStoreEdit(const Row& row);  // writes what the edit changed in the current row
    virtual void keepStored(const Row& row);   // the row is stored: it takes the pending place
    virtual void doRemove();                // removes the current row, then stands on the next (or the last)
    virtual void placePending(bool atEnd);  // makes room for a new row and stands on it
    virtual void dropPending();             // takes the unstored new row out, back to the row before
    virtual void initNewRow(Row& row) { (void)row; }
    virtual void releaseStatement() {}
    // A row of this file was deleted and the deletion committed (for watched connections only).
    virtual void rowDeleted(const std::string& table, std::int64_t rowid) { (void)table, (void)rowid; }

    bool hasRow() const { return currentRowIfAny() != nullptr; }
    bool editing() const { return state_ == DsState::Edit || state_ == DsState::Insert; }
    void newRow(bool atEnd);  // insert or append
    void checkActive() const;
    void checkWritable() const;
    void checkBrowseMode();  // post a modified pending row (its details' first), cancel an unmodified one
    void setState(DsState s);
    void rowMoved();  // data sources, then AfterScroll
    void keepEditOver(const Row& before);
    void notifyRows();
    void notifyData(Field* f);
    void fire(const Event& e);
    void setFieldValue(Field& f, std::optional<std::string> value);
    void checkRequired() const;
    void closeQuietly() noexcept;
    void setEofBof(bool eof, bool bof) { eof_ = eof; bof_ = bof; }
    Row emptyRow() const;

    const Row& valuesForRead() const;

    Connection& conn_;
    std::string name_;
    std::string label_;  // how messages name it: the table's name, or the query's
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<DataSource*> sources_;
    DsState state_ = DsState::Inactive;
    bool modified_ = false;
    bool eof_ = true, bof_ = true;
    Row editBuffer_;  // the row being edited or inserted
};

// A table of the database.
class Table : public Dataset {
public:
    Table(Connection& conn, std::string objectName, std::string tableName);
    ~Table() override;

    const std::string& tableName() const { return table_; }

    // Order as "column Asc" or "column Desc", several separated by ",".
    void setSortedFields(const std::string& order);
    // Large tables are never read whole (see the top of this file). Chosen while the table is closed.
    void setLarge(bool large);
    bool large() const;

    // Detail of a master: holds only the rows whose linked fields equal the master's fields as
    // stored (an unsaved edit of the master does not count), and follows the master's current row.
    // Fields are separated by ";". A new detail row takes those values into its linked fields. Only
    // cached (not large) tables follow a master. A pending detail row is stored when the master
    // moves; one that cannot be stored is dropped and the failure raised after the detail follows.
    void setMaster(DataSource* master, const std::string& masterFields, const std::string& linkedFields);

    // (Re)opens holding only the stored row with this rowid, or no row for 0: a window's own copy
    // of one row, which no other dataset's moves can store or drop.
    void openOnRow(std::int64_t rowid);

    // Called by the master data source's dataset when its current row or its values changed.
    void masterChanged();

protected:
    void doOpen() override;
    void doClose() override;
    void doFirst() override;
    void doLast() override;
    bool doNext() override;
    bool doPrior() override;
    int doRecordCount() override;
    int doRecNo() override;
    bool doLocate(const std::vector<Field*>& fields, const std::vector<std::string>& values,
                  LocateOptions opts) override;
    void doRefresh() override;
    const Row* currentRowIfAny() const override;
    const Row* rowAt(int index) const override;
    void doMoveTo(int index) override;
    int indexOfRowid(std::int64_t rowid, int fallback) const override;
    bool doLocateRow(std::int64_t rowid) override;
    bool readOnly() const override { return false; }
    void doStoreInsert(Row& row) override;
    void doStoreEdit(const Row& row) override;
    void keepStored(const Row& row) override;
    void doRemove() override;
    void placePending(bool atEnd) override;
    void dropPending() override;
    void initNewRow(Row& row) override;
    void rowDeleted(const std::string& table, std::int64_t rowid) override;

private:
    friend class DataSource;
    void detachMaster();
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string table_;
};

// A SELECT (or any statement) on a connection. Fields come from the result columns, as text.
// A result of a million rows stays cheap to count and to walk: rows are read as the cursor moves.
class Query : public Dataset {
public:
    Query(Connection& conn, std::string name);
    ~Query() override;

    std::string sql;
    DbParams params;  // bound to sql's parameters in order, when it opens or runs
    void execSQL();   // runs sql as a statement that returns no rows

protected:
    void doOpen() override;
    void doClose() override;
    void doFirst() override;
    void doLast() override;
    bool doNext() override;
    bool doPrior() override;
    int doRecordCount() override;
    int doRecNo() override;
    bool doLocate(const std::vector<Field*>& fields, const std::vector<std::string>& values,
                  LocateOptions opts) override;
    void doRefresh() override;
    const Row* currentRowIfAny() const override;
    const Row* rowAt(int index) const override;
    void doMoveTo(int index) override;
    void releaseStatement() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// One statement prepared once and run many times with new values, as a bulk import runs its row.
class Statement {
public:
    // `context` begins the messages of its failures.
    Statement(Connection& conn, const std::string& sql, std::string context);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds a text to a parameter (from 1) without copying it: it must stay unchanged until run().
    void bindText(int index, std::string_view text);
    // Runs once. Answers false when SQLite refused just this row (a constraint, a mismatched type, a
    // value too big) and the transaction goes on; raises DbError for any other failure.
    bool run();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A transaction over a block of work: begun when made, stored by commit(), rolled back when left
// without commit (an error on the way). Inside a manual transaction it nests as a savepoint.
class Transaction {
public:
    // Deferred claims the file for writing at the first write. Immediate claims it when made, so that
    // a file another program holds fails here, before any work. Inside a manual transaction both nest
    // as a savepoint.
    enum class Lock { Deferred, Immediate };

    explicit Transaction(Connection& conn, Lock lock = Lock::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();  // raises DbError when the work cannot be stored; the destructor then rolls back

private:
    Connection& conn_;
    std::size_t deletionsBefore_;  // what a rollback to this savepoint leaves of the deletions seen
    bool outermost_;      // begun outside any transaction
    bool begun_ = false;  // begun by BEGIN IMMEDIATE rather than as a savepoint
    bool open_ = true;
};

// Runs a script of statements separated by a delimiter.
class SqlScript {
public:
    explicit SqlScript(Connection& conn) : conn_(conn) {}
    std::string script;
    char delimiter = ';';
    void execute();

private:
    Connection& conn_;
};

}  // namespace plat
