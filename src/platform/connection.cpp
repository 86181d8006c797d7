// The connection to one SQLite database file and its transactions.
#include "platform/dataset.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/datalayer/statement.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace plat {

using namespace datalayer;

Connection::~Connection() {
    try {
        disconnect();
    } catch (const Error&) {
        // a destructor cannot report; SQLite has stored what it could
    }
}

namespace {

// SQLite keeps process-wide counts of its memory behind one lock, taken at every allocation: a
// name search allocates for every licensee it reads. Nothing here asks for those counts. Set before
// SQLite starts; later it is refused, which costs only the speed.
void ConfigureSqliteOnce() {
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
}

}  // namespace

void Connection::connect() {
    if (db_) return;
    if (database.empty()) throw DbError("No database file given");
    ConfigureSqliteOnce();
    sqlite3* db = nullptr;
    // Every connection serves the user-interface thread alone: no lock is taken around each call.
    constexpr int Flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(database.c_str(), &db, Flags, nullptr) != SQLITE_OK) {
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
    uncommittedDeletions_.clear();
    if (watchDeletions_) installDeletionHooks();
    if (!autoCommit_) run("BEGIN");
}

void Connection::watchDeletions() {
    if (watchDeletions_) return;
    watchDeletions_ = true;
    if (db_) installDeletionHooks();
}

void Connection::installDeletionHooks() {
    sqlite3_update_hook(
        db_,
        [](void* self, int op, const char*, const char* table, sqlite3_int64 rowid) {
            if (op == SQLITE_DELETE) static_cast<Connection*>(self)->uncommittedDeletions_.emplace_back(table, rowid);
        },
        this);
    sqlite3_commit_hook(
        db_,
        [](void* self) {
            auto& c = *static_cast<Connection*>(self);
            const auto deleted = std::exchange(c.uncommittedDeletions_, {});
            for (const auto& row : deleted)
                forEachLive(c.datasets_, [&row](Dataset* ds) { ds->rowDeleted(row.first, row.second); });
            return 0;
        },
        this);
    sqlite3_rollback_hook(
        db_, [](void* self) { static_cast<Connection*>(self)->uncommittedDeletions_.clear(); }, this);
}

void Connection::disconnect() {
    if (!db_) return;
    forEachLive(datasets_, [](Dataset* ds) { ds->close(); });
    std::string failure;
    // A manual transaction is committed, not rolled back: closing must not lose what was written.
    if (!sqlite3_get_autocommit(db_) &&
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        failure = sqlite3_errmsg(db_);
    for (const auto& [sql, stmt] : fixed_) sqlite3_finalize(stmt);
    fixed_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (!failure.empty()) throw DbError(failure + ": " + database);
}

std::string QuoteName(const std::string& name) { return quoteId(name); }

std::string Connection::writeProblem() const {
    if (sqlite3_db_readonly(handle(), "main") == 1) return "the file can only be read";
    const std::string folder = std::filesystem::path(database).parent_path().string();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return "its folder " + folder + " cannot be written (" + std::generic_category().message(errno) + ")";
    return "";
}

void Connection::execute(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

int Connection::execute(const std::string& sql, const DbParams& params) {
    sqlite3* db = handle();
    Stmt s(db, sql, "", params);
    if (!s.get()) throw DbError("No statement to run: " + sql);
    sqlite3_stmt* more = nullptr;
    const bool one = sqlite3_prepare_v2(db, s.tail(), -1, &more, nullptr) == SQLITE_OK && !more;
    sqlite3_finalize(more);
    if (!one) throw DbError("One statement at a time can take values: " + sql);
    while (s.step()) {
    }
    return sqlite3_changes(db);
}

void Connection::run(const char* sql) { execute(sql); }

void Connection::runFixed(const char* sql) {
    sqlite3* db = handle();
    auto at = std::find_if(fixed_.begin(), fixed_.end(), [sql](const auto& f) { return f.first == sql; });
    if (at == fixed_.end()) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            throw DbError(sqlite3_errmsg(db));
        }
        at = fixed_.emplace(fixed_.end(), sql, s);
    }
    const int rc = sqlite3_step(at->second);
    const std::string msg = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
    sqlite3_reset(at->second);
    if (rc != SQLITE_DONE) throw DbError(msg);
}

void Connection::setRepaintWhileRunning(bool on) {
    // Some thousands of steps take well under a millisecond: the clock is asked often enough.
    constexpr int Steps = 10000;
    const auto repaint = [](void*) {
        KeepPainted(false);
        return 0;
    };
    sqlite3_progress_handler(handle(), on ? Steps : 0, on ? +repaint : nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Statement

struct Statement::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string context;

    [[noreturn]] void failed() const { throw DbError(context + ": " + sqlite3_errmsg(db)); }
};

Statement::Statement(Connection& conn, const std::string& sql, std::string context) : d_(std::make_unique<Impl>()) {
    d_->db = conn.handle();
    d_->context = std::move(context);
    if (sqlite3_prepare_v2(d_->db, sql.c_str(), int(sql.size()), &d_->stmt, nullptr) != SQLITE_OK) d_->failed();
}

Statement::~Statement() { sqlite3_finalize(d_->stmt); }

void Statement::bindText(int index, std::string_view text) {
    // An empty view may have no data pointer, which SQLite would store as NULL.
    if (sqlite3_bind_text(d_->stmt, index, text.empty() ? "" : text.data(), int(text.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        d_->failed();
}

bool Statement::run() {
    const int rc = sqlite3_step(d_->stmt);
    sqlite3_reset(d_->stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    const int primary = rc & 0xff;
    const bool rowRefused = primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_TOOBIG;
    // A refusal that undid the whole transaction (a trigger's rollback) is no longer one row's.
    if (!rowRefused || sqlite3_get_autocommit(d_->db)) d_->failed();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Connection& conn, Lock lock)
    : conn_(conn),
      deletionsBefore_(conn.uncommittedDeletions_.size()),
      outermost_(sqlite3_get_autocommit(conn.handle()) != 0) {
    begun_ = lock == Lock::Immediate && outermost_;
    try {
        conn_.runFixed(begun_ ? "BEGIN IMMEDIATE" : "SAVEPOINT corvane_work");
    } catch (const DbError& e) {
        throw DbError(std::string(e.what()) + ": " + conn_.database);
    }
}

Transaction::~Transaction() {
    if (!open_) return;
    // SQLite may have rolled the whole transaction back already (a full disk): nothing is left to undo.
    sqlite3* db = conn_.connected() ? conn_.handle() : nullptr;
    if (!db || sqlite3_get_autocommit(db)) return;
    // An outermost one ends without writing anything; releasing it would still store the file's header.
    if (outermost_) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    if (sqlite3_exec(db, "ROLLBACK TO corvane_work", nullptr, nullptr, nullptr) == SQLITE_OK) {
        conn_.uncommittedDeletions_.resize(std::min(deletionsBefore_, conn_.uncommittedDeletions_.size()));
        sqlite3_exec(db, "RELEASE corvane_work", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    if (!open_) return;
    conn_.runFixed(begun_ ? "COMMIT" : "RELEASE corvane_work");
    open_ = false;
}

void Connection::setAutoCommit(bool on) {
    if (on == autoCommit_) return;
    autoCommit_ = on;
    if (!db_) return;
    if (on && !sqlite3_get_autocommit(db_)) {
        try {
            run("COMMIT");
        } catch (const Error&) {
            // What cannot be stored is undone, not left open under the work that follows.
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    if (!on && sqlite3_get_autocommit(db_)) run("BEGIN");
}

bool Connection::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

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

}  // namespace plat
