/*
 * Exercises the plat data layer against SQLite databases copied from templates: tables and queries
 * as cursors over rows, their edit states, events and data links, master-detail binding, locating,
 * transactions and scripts. Fixtures declare fields as the application does, then drive moves and
 * edits, while helpers read the database through the raw connection handle to confirm what was
 * actually stored. For large tables, a statement trace and EXPLAIN QUERY PLAN show each move is an
 * indexed LIMIT 1 seek, and sqlite3_next_stmt shows statements are prepared once and reused. Each
 * LogDb or LicenseDb starts from a fresh template copy in its own temporary directory.
 */
#include "platform/dataset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/env.h"

using plat::DataSource;
using plat::DbError;
using plat::DsState;
using plat::FieldKind;
using plat::Query;
using plat::Table;
using testsupport::TempDir;

namespace {

// First column of the first row of a statement, read beside the datasets.
std::string Scalar(plat::Connection& c, const std::string& sql) {
    // Uses the raw handle of the same connection, so it sees that connection's own uncommitted
    // changes, unlike a second Connection on the file.
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    std::string v;
    // A NULL value or no row at all gives the empty string, so callers cannot tell NULL from empty
    // text; the byte count keeps every byte of the value.
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
        v.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), std::size_t(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
    return v;
}

// Runs f and returns the DbError text so tests can compare exact wording; other exception types
// propagate, and no throw gives a sentinel that never equals an expected message.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.what();
    }
    return "(no DbError)";
}

// A copy of the log database template with the tables declared as the data module declares them.
struct LogDb {
    // Declared first so it is destroyed last, after the connection and tables that use the copied
    // file.
    TempDir dir;
    // Members are built in declaration order, so the connection exists before the tables below are
    // given it.
    plat::Connection conn;
    // Second argument names the dataset, third the stored table: 'sess' reads 'sessions',
    // 'checkins' reads 'checkin'.
    Table members{conn, "members", "members"};
    Table sess{conn, "sess", "sessions"};
    Table checkins{conn, "checkins", "checkin"};
    // Each source wraps one table; links, autoEdit and master bindings attach to sources, not to
    // tables.
    DataSource memsrc{&members}, sessrc{&sess}, chksrc{&checkins};

    // Fields are declared before any open, so opening a table later checks these columns instead
    // of taking all of the table's columns.
    LogDb() {
        // copy_file fails if the target exists; the fresh TempDir guarantees it does not.
        std::filesystem::copy_file(testsupport::TemplateDir() / "net.db1", dir.path() / "net.db");
        conn.database = (dir.path() / "net.db").string();
        // Arguments after the kind are size and required; a required text field refuses a missing
        // or empty value on post, as the CRUD test shows.
        members.addField("callsign", FieldKind::Text, 15, true);
        members.addField("Name", FieldKind::Text, 50);
        members.addField("location", FieldKind::Text, 50);
        members.addField("current", FieldKind::Text, 5);
        members.addField("mod", FieldKind::DateTime);
        members.addField("id", FieldKind::Int64);
        members.addField("Type", FieldKind::Text, 6);
        // The sort text is a field name with Asc or Desc; it sets the order that first, next and
        // recNo follow.
        members.setSortedFields("callsign Asc");
        sess.addField("session", FieldKind::Text, 20, true);
        sess.addField("date", FieldKind::Text, 10);
        sess.addField("netname", FieldKind::Text, 100);
        sess.addField("mod", FieldKind::DateTime);
        // Newest first, so opening sessions stands on the session with the latest mod (S2 in the
        // master-detail tests).
        sess.setSortedFields("mod Desc");
        checkins.addField("callsign", FieldKind::Text, 15, true);
        checkins.addField("date", FieldKind::Text, 10, true);
        checkins.addField("member", FieldKind::Boolean);
        checkins.addField("session", FieldKind::Text, 20, true);
        // A required DateTime with size 0; tests store plain text such as 't' in it and posting
        // accepts it.
        checkins.addField("seq", FieldKind::DateTime, 0, true);
        // Connected only once the template copy is in place and the path is set.
        conn.connect();
    }

    // ASSERT_TRUE inside this void helper returns from the helper only, so the calling test
    // carries on after a failed post.
    void addMember(const std::string& call, const std::string& name = "") {
        members.append();
        members.fieldByName("callsign").setAsString(call);
        members.fieldByName("Name").setAsString(name);
        ASSERT_TRUE(members.post());
    }

    std::vector<std::string> memberCalls() {
        std::vector<std::string> out;
        // Walks first to eof, leaving the table positioned at eof afterwards.
        for (members.first(); !members.eof(); members.next()) out.push_back(members.fieldByName("callsign").asString());
        return out;
    }
};

}  // namespace

// Covers the lifecycle: an empty open, refused edits, a failing insert that stays pending, a
// stored insert checked in raw SQL, cancel versus post of an edit, and removal down to empty.
TEST(Dataset, CrudStatesAndRequiredFieldLeavesRowPending) {
    LogDb db;
    Table& m = db.members;
    m.open();
    EXPECT_EQ(m.state(), DsState::Browse);
    EXPECT_TRUE(m.eof() && m.bof() && m.isEmpty());
    EXPECT_EQ(m.recNo(), 0);
    // With no rows there is nothing to edit, so edit and field writes throw, while post in Browse
    // just returns false.
    EXPECT_THROW(m.edit(), DbError);
    EXPECT_THROW(m.fieldByName("Name").setAsString("x"), DbError);
    EXPECT_FALSE(m.post());

    m.append();
    EXPECT_EQ(m.state(), DsState::Insert);
    m.fieldByName("Name").setAsString("Ann");
    // A failed post throws naming field and table, and leaves the insert pending with its values
    // kept, so the caller can fill the field and post again.
    EXPECT_EQ(Message([&] { m.post(); }), "Field 'callsign' of table 'members' must have a value");
    EXPECT_EQ(m.state(), DsState::Insert);
    m.fieldByName("callsign").setAsString("");
    EXPECT_THROW(m.post(), DbError);  // empty counts as missing
    EXPECT_EQ(m.fieldByName("Name").asString(), "Ann");
    m.fieldByName("callsign").setAsString("W1AAA");
    // A value beyond 32 bits shows Int64 fields are stored as SQLite integers without truncation;
    // typeof(id) confirms the storage class.
    m.fieldByName("id").setAsInt64(-9000000000LL);
    m.fieldByName("mod").setAsDateTime({2026, 1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(m.post());
    EXPECT_EQ(m.state(), DsState::Browse);
    // DateTime is stored as zero-padded text with milliseconds: {2026,1,2,3,4,5,6} becomes
    // 2026-01-02 03:04:05.006.
    EXPECT_EQ(Scalar(db.conn, "SELECT callsign || '|' || Name || '|' || typeof(id) || id || '|' || mod FROM members"),
              "W1AAA|Ann|integer-9000000000|2026-01-02 03:04:05.006");
    EXPECT_EQ(m.fieldByName("mod").asDateTime(), (plat::DateTime{2026, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m.fieldByName("id").asInt64(), -9000000000LL);
    // Int64 fields reject '12a' when it is assigned, before any post.
    EXPECT_THROW(m.fieldByName("id").setAsString("12a"), plat::Error);

    db.addMember("W3CCC", "Cy");
    db.addMember("W2BBB", "Bo");
    // New rows keep their place until refresh, so the count is three here but the sorted order is
    // checked only after refresh.
    EXPECT_EQ(m.recordCount(), 3);
    m.refresh();
    EXPECT_EQ(db.memberCalls(), (std::vector<std::string>{"W1AAA", "W2BBB", "W3CCC"}));

    m.first();
    m.edit();
    m.fieldByName("Name").setAsString("Changed");
    // cancel restores the field from the stored row, so 'Changed' never reaches the database.
    m.cancel();
    EXPECT_EQ(m.fieldByName("Name").asString(), "Ann");
    m.edit();
    m.fieldByName("Name").setAsString("Annie");
    EXPECT_TRUE(m.post());
    EXPECT_EQ(Scalar(db.conn, "SELECT Name FROM members WHERE callsign='W1AAA'"), "Annie");

    // Deleting moves to the next row, or to the last when the last row went.
    m.next();
    // Rows are W1AAA, W2BBB, W3CCC and next stood on W2BBB: removing it lands on W3CCC, and
    // removing W3CCC, the last, falls back to W1AAA.
    m.remove();
    EXPECT_EQ(m.fieldByName("callsign").asString(), "W3CCC");
    m.remove();
    EXPECT_EQ(m.fieldByName("callsign").asString(), "W1AAA");
    EXPECT_EQ(Scalar(db.conn, "SELECT group_concat(callsign) FROM members"), "W1AAA");
    m.remove();
    EXPECT_TRUE(m.isEmpty() && m.eof() && m.bof());
    // remove on an empty table throws rather than doing nothing.
    EXPECT_THROW(m.remove(), DbError);
}

// Reads a Boolean column holding integers, NULL and text spellings, then writes two rows back to
// check the stored form.
TEST(Dataset, BooleanAndNullReadingsAndLegacyTexts) {
    LogDb db;
    db.conn.execute(
        "INSERT INTO checkin (callsign, date, member, session, seq) VALUES"
        " ('A', 'd', 1, 's', 'x'), ('B', 'd', 0, 's', 'x'), ('C', 'd', NULL, 's', 'x'),"
        " ('D', 'd', 'true', 's', 'x'), ('E', 'd', 'T', 's', 'x'), ('F', 'd', 'F', 's', 'x')");
    // A second Table on the same stored table declares only two of its columns, sorted by callsign
    // so rows come A to F.
    Table t(db.conn, "t", "checkin");
    t.addField("callsign", FieldKind::Text);
    t.addField("member", FieldKind::Boolean);
    t.setSortedFields("callsign");
    t.open();
    std::string seen;
    for (t.first(); !t.eof(); t.next()) seen += t.fieldByName("member").asString() + ",";
    // Per row A to F: 1, 'true' and 'T' read TRUE, 0 and 'F' read FALSE, NULL reads empty.
    EXPECT_EQ(seen, "TRUE,FALSE,,TRUE,TRUE,FALSE,");
    t.first();
    t.edit();
    // Text 'FALSE' for A and setAsBoolean(true) for B both end up as integers, 0 and 1, replacing
    // the earlier values.
    t.fieldByName("member").setAsString("FALSE");
    t.post();
    t.next();
    t.edit();
    t.fieldByName("member").setAsBoolean(true);
    t.post();
    EXPECT_EQ(Scalar(db.conn, "SELECT group_concat(typeof(member) || member) FROM checkin WHERE callsign IN ('A','B')"),
              "integer0,integer1");
}

// Moving away from a pending edit or insert posts it if a field was set and discards it otherwise;
// a failed implicit post stops the move.
TEST(Dataset, PendingRowIsStoredWhenModifiedAndDroppedOtherwise) {
    LogDb db;
    Table& m = db.members;
    m.open();
    db.addMember("K1A");
    db.addMember("K1C");
    m.refresh();
    m.first();

    m.edit();  // unmodified: dropped by the move
    m.next();
    // The move ended the unmodified edit without storing anything.
    EXPECT_EQ(m.state(), DsState::Browse);
    m.edit();
    m.fieldByName("Name").setAsString("Carl");
    m.prior();  // modified: stored by the move
    EXPECT_EQ(Scalar(db.conn, "SELECT Name FROM members WHERE callsign='K1C'"), "Carl");

    // insert() places the new row before the current one; cancel returns to that row.
    m.last();
    // Rows are K1A, K1C with the table on K1C at index 1; insert puts the new row at index 1, so
    // recNo, which counts from 1, is 2 and the count includes the pending row.
    m.insert();
    EXPECT_EQ(m.recNo(), 2);
    EXPECT_EQ(m.recordCount(), 3);
    m.cancel();
    EXPECT_EQ(m.fieldByName("callsign").asString(), "K1C");
    EXPECT_EQ(m.recordCount(), 2);

    m.append();  // unmodified: dropped by the next insert
    m.append();
    m.fieldByName("callsign").setAsString("K1B");
    m.first();  // modified: stored by the move
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) FROM members"), "3");
    // K1B was appended after K1C, so before refresh it is last though it sorts between them.
    m.last();
    EXPECT_EQ(m.fieldByName("callsign").asString(), "K1B") << "a stored new row keeps its place until a refresh";
    // After refresh K1B sorts between K1A and K1C, and the table stays on it, now at recNo 2.
    m.refresh();
    EXPECT_EQ(m.fieldByName("callsign").asString(), "K1B");
    EXPECT_EQ(m.recNo(), 2);

    // A pending row that cannot be stored stops the move.
    m.append();
    m.fieldByName("Name").setAsString("nobody");
    // The implicit post fails on the empty callsign, so first throws and the insert stays pending
    // with its values.
    EXPECT_THROW(m.first(), DbError);
    EXPECT_EQ(m.state(), DsState::Insert);
    m.cancel();
    EXPECT_EQ(m.fieldByName("callsign").asString(), "K1B");
}

// BeforePost may cancel the row or rewrite fields before storing; a cancelled post returns false,
// drops the row and does not fire AfterPost.
TEST(Dataset, BeforePostCanRefuseOrNormaliseTheRow) {
    LogDb db;
    Table& m = db.members;
    int afterPosts = 0;
    m.BeforePost = [](plat::Dataset& ds) {
        const std::string call = ds.fieldByName("callsign").asString();
        // Cancelling from inside BeforePost turns the post into a no-op that returns false.
        if (call.empty() || call.find("uninitialized") != std::string::npos) return ds.cancel();
        std::string upper = call;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        // Writes made here are what gets stored, as the upper-case callsign read back below shows.
        ds.fieldByName("callsign").setAsString(upper);
    };
    m.AfterPost = [&](plat::Dataset&) { ++afterPosts; };
    m.open();
    db.addMember("w1abc", "John");
    EXPECT_EQ(Scalar(db.conn, "SELECT callsign FROM members"), "W1ABC");

    m.append();
    m.fieldByName("Name").setAsString("No call");
    // No call sign: BeforePost cancels before the required check can raise, so post returns false
    // and the pending row vanishes, leaving the table on W1ABC.
    EXPECT_FALSE(m.post());
    EXPECT_EQ(m.state(), DsState::Browse);
    EXPECT_EQ(m.recordCount(), 1);
    EXPECT_EQ(m.fieldByName("callsign").asString(), "W1ABC");

    m.edit();
    m.fieldByName("callsign").setAsString("uninitialized");
    // On an edit the cancel restores the stored value, and the database still holds one row.
    EXPECT_FALSE(m.post());
    EXPECT_EQ(m.fieldByName("callsign").asString(), "W1ABC");
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) || callsign FROM members"), "1W1ABC");
    // Only the first post stored a row, so AfterPost ran once.
    EXPECT_EQ(afterPosts, 1);
}

namespace {

// Logs each link callback; dataChanged receives a field for a single field change and null for a
// whole-row change.
struct Recorder : plat::DataLink {
    std::vector<std::string>& log;
    explicit Recorder(std::vector<std::string>& l) : log(l) {}
    void activeChanged() override { log.push_back("link:active"); }
    void stateChanged() override { log.push_back("link:state"); }
    void dataChanged(plat::Field* f) override { log.push_back(f ? "link:field:" + f->fieldName() : "link:row"); }
};

}  // namespace

TEST(Dataset, EventsInOrderAndReentrantAfterPost) {
    LogDb db;
    Table& m = db.members;
    std::vector<std::string> log;
    Recorder link(log);
    db.memsrc.addLink(&link);
    // Each hook logs its own name, so the expected vectors give the interleaved order of events
    // and link calls.
    for (auto [ev, name] : std::vector<std::pair<plat::Dataset::Event*, std::string>>{
             {&m.AfterOpen, "AfterOpen"}, {&m.AfterScroll, "AfterScroll"}, {&m.AfterInsert, "AfterInsert"},
             {&m.AfterEdit, "AfterEdit"}, {&m.BeforePost, "BeforePost"}, {&m.AfterCancel, "AfterCancel"},
             {&m.AfterDelete, "AfterDelete"}})
        *ev = [&log, name = name](plat::Dataset&) { log.push_back(name); };
    // Re-reads and moves inside the handler, as the log tables' rules do.
    m.AfterPost = [&log](plat::Dataset& ds) {
        log.push_back("AfterPost");
        // refresh and last inside AfterPost each add a row change and an AfterScroll, which appear
        // after AfterPost in the expected log.
        ds.refresh();
        ds.last();
    };

    m.open();
    // Opening tells links first (active, state, row) and only then fires AfterOpen and the first
    // AfterScroll.
    EXPECT_EQ(log, (std::vector<std::string>{"link:active", "link:state", "link:row", "AfterOpen", "AfterScroll"}));
    log.clear();
    db.addMember("K9Z");
    // For one addMember: append notifies and fires AfterInsert and AfterScroll, each set notifies
    // its field, post fires BeforePost then returns to Browse, and the handler's refresh and last
    // add two row changes with scrolls.
    EXPECT_EQ(log, (std::vector<std::string>{"link:state", "link:row", "AfterInsert", "AfterScroll",
                                             "link:field:callsign", "link:field:Name", "BeforePost", "link:state",
                                             "link:row", "AfterPost", "link:row", "AfterScroll", "link:row",
                                             "AfterScroll"}));
    db.addMember("K1A");
    db.addMember("K5M");
    // With callsign Asc, last after each post lands on K9Z, the greatest of K1A, K5M, K9Z, at
    // recNo 3.
    EXPECT_EQ(m.fieldByName("callsign").asString(), "K9Z");
    EXPECT_EQ(m.recNo(), 3);

    log.clear();
    m.first();
    m.edit();
    m.cancel();
    m.remove();
    // An unchanged edit and cancel gives AfterEdit and AfterCancel with state notices; remove
    // notifies the row, fires AfterDelete, then scrolls to the row that took its place.
    EXPECT_EQ(log, (std::vector<std::string>{"link:row", "AfterScroll", "link:state", "AfterEdit", "link:state",
                                             "link:row", "AfterCancel", "link:row", "AfterDelete", "AfterScroll"}));

    // Auto-edit of bound controls: an empty table answers false without raising.
    EXPECT_TRUE(db.memsrc.edit());
    m.cancel();
    // Rows deleted directly in SQL disappear from the dataset only after refresh.
    db.conn.execute("DELETE FROM members");
    m.refresh();
    EXPECT_FALSE(db.memsrc.edit());
    // With autoEdit off, the source refuses to edit even when a row exists.
    db.memsrc.autoEdit = false;
    db.addMember("K2B");
    EXPECT_FALSE(db.memsrc.edit());
    // link is destroyed before db, so it is detached from the source first.
    db.memsrc.removeLink(&link);
}

// Binds checkins to sessions on session and date, then follows the master through open, moves,
// inserts, edits, delete and close.
TEST(Dataset, DetailFollowsMasterAndTakesLinkedValues) {
    LogDb db;
    db.conn.execute(
        "INSERT INTO sessions (session, date, mod) VALUES ('S1', '01/01/2026', '2026-01-01 10:00:00.000'),"
        " ('S2', '01/08/2026', '2026-01-08 10:00:00.000');"
        "INSERT INTO checkin (callsign, date, session, seq) VALUES ('A', '01/01/2026', 'S1', 't'),"
        " ('B', '01/01/2026', 'S1', 't'), ('C', '01/08/2026', 'S2', 't'), ('D', '01/01/2026', 'S2', 't');");
    Table& c = db.checkins;
    // Field lists are semicolon separated and paired by position: detail session with master
    // session, detail date with master date.
    c.setMaster(&db.sessrc, "session;date", "session;date");
    int dataChanges = 0;
    db.chksrc.OnDataChange = [&](plat::Field* f) { dataChanges += f ? 0 : 1; };
    c.open();
    // While the master is closed the detail opens empty rather than showing all rows.
    EXPECT_EQ(c.recordCount(), 0) << "master closed: no rows";
    db.sess.open();
    // S2 has the later mod and sorts first; only C matches both S2 and 01/08/2026, while D has S2
    // with another date.
    EXPECT_EQ(db.sess.fieldByName("session").asString(), "S2");
    EXPECT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.fieldByName("callsign").asString(), "C");
    db.sess.next();
    // Moving to S1 re-reads the detail, where A and B match.
    EXPECT_EQ(c.recordCount(), 2);
    EXPECT_GT(dataChanges, 0);

    // A new detail row takes the master's session and date.
    c.append();
    // append copies the master's linked values into the new row, and these copies do not count as
    // modifications.
    EXPECT_EQ(c.fieldByName("session").asString(), "S1");
    EXPECT_EQ(c.fieldByName("date").asString(), "01/01/2026");
    EXPECT_FALSE(c.modified());
    c.fieldByName("callsign").setAsString("E");
    c.fieldByName("seq").setAsString("t");
    EXPECT_TRUE(c.post());
    // Three rows now match S1: A, B and the new E.
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) FROM checkin WHERE session='S1' AND date='01/01/2026'"), "3");

    // A new master row has no detail rows until it is stored; cancelling returns to the old ones.
    db.sess.append();
    EXPECT_EQ(c.recordCount(), 0);
    db.sess.cancel();
    EXPECT_EQ(c.recordCount(), 3);

    // Field edits of the master re-read the detail only once posted.
    db.sess.edit();
    db.sess.fieldByName("date").setAsString("01/08/2026");
    // Editing the master's date does not re-read the detail yet: still three rows.
    EXPECT_EQ(c.recordCount(), 3);
    db.sess.post();
    // Once posted, S1 carries date 01/08/2026, which no S1 checkin has, so the detail is empty.
    EXPECT_EQ(c.recordCount(), 0);
    db.sess.first();
    // first is S2 in Desc order; removing it lands on S1, whose new date still matches nothing.
    db.sess.remove();
    EXPECT_EQ(db.sess.fieldByName("session").asString(), "S1");
    EXPECT_EQ(c.recordCount(), 0);
    db.sess.close();
    // Closing the master empties the detail.
    EXPECT_TRUE(c.isEmpty());
}

// For each case a pending detail insert is discarded, never stored, when the master closes or the
// connection disconnects, and neither raises even if the row could not be posted.
TEST(Dataset, ClosingTheMasterOrDisconnectingDropsAPendingDetailRow) {
    struct Case {
        const char* call;  // "" cannot be stored: a required field is empty
        bool disconnect;   // else only the master is closed
    } cases[] = {{"", false}, {"W1NEW", false}, {"", true}, {"W1NEW", true}};
    for (const Case& k : cases) {
        // Labels failures with the case, since every pass of the loop reports the same lines.
        SCOPED_TRACE(std::string(k.call) + (k.disconnect ? " / disconnect" : " / master closed"));
        LogDb db;
        db.conn.execute("INSERT INTO sessions (session, date, mod) VALUES ('S1', '01/01/2026', '2026-01-01 10:00:00.000')");
        db.checkins.setMaster(&db.sessrc, "session;date", "session;date");
        db.sess.open();
        db.checkins.open();
        db.checkins.append();
        db.checkins.fieldByName("callsign").setAsString(k.call);
        db.checkins.fieldByName("seq").setAsString("t");
        // The path is kept before disconnecting so a separate connection can read the file and
        // prove nothing was written.
        const std::string path = db.conn.database;
        EXPECT_NO_THROW(k.disconnect ? db.conn.disconnect() : db.sess.close());
        // Closed or disconnected, the detail is no longer inserting.
        EXPECT_NE(db.checkins.state(), DsState::Insert);
        plat::Connection look;
        look.database = path;
        look.connect();
        EXPECT_EQ(Scalar(look, "SELECT count(*) FROM checkin"), "0");
    }
}

// locate takes parallel lists of fields and values; the cases show the option pair as
// case-insensitive first, partial match second.
TEST(Dataset, LocateBySeveralFieldsCaseAndPrefix) {
    LogDb db;
    Table& m = db.members;
    m.open();
    db.addMember("W1ABC", "John Smith");
    db.addMember("W1ABCD", "Jane Smith");
    db.addMember("K2XY", "john smith");
    m.refresh();
    struct Case {
        std::vector<std::string> fields, values;
        plat::LocateOptions opts;
        std::string found;  // empty: not found
    };
    // 'W1AB' misses without partial matching, the field name 'name' matches the declared 'Name',
    // an empty Type value matches the column addMember never set, and every listed field must
    // match.
    const std::vector<Case> cases = {
        {{"callsign"}, {"W1ABC"}, {}, "W1ABC"},
        {{"callsign"}, {"w1abc"}, {}, ""},
        {{"callsign"}, {"w1abc"}, {true, false}, "W1ABC"},
        {{"callsign"}, {"W1AB"}, {}, ""},
        {{"callsign"}, {"W1ABCD"}, {}, "W1ABCD"},
        {{"callsign"}, {"w1abcd"}, {true, true}, "W1ABCD"},
        {{"name"}, {"jane"}, {true, true}, "W1ABCD"},
        {{"Name", "callsign"}, {"john smith", "K2XY"}, {}, "K2XY"},
        {{"Name", "callsign"}, {"JOHN SMITH", "W1ABC"}, {true, false}, "W1ABC"},
        {{"Name", "callsign"}, {"john smith", "W1ABC"}, {}, ""},
        {{"callsign", "Name", "Type"}, {"K2XY", "john smith", ""}, {}, "K2XY"},
    };
    for (const auto& c : cases) {
        // Each case starts from the last row, W1ABCD in callsign order, so a miss shows as the
        // table staying there.
        m.last();
        EXPECT_EQ(m.locate(c.fields, c.values, c.opts), !c.found.empty()) << c.values[0];
        EXPECT_EQ(m.fieldByName("callsign").asString(), c.found.empty() ? "W1ABCD" : c.found) << c.values[0];
    }
    // Naming a field the table lacks throws instead of returning false.
    EXPECT_THROW(m.locate({"nosuch"}, {"x"}), DbError);
}

// Stores names with quotes, wildcard and comment characters, non-ASCII text, raw bytes and
// SQL-like text, reopens the table and finds each by exact locate.
TEST(Dataset, AwkwardTextsRoundTripUnchanged) {
    LogDb db;
    Table& m = db.members;
    // The raw-bytes entry is built with an explicit length of 7 so every one of its bytes is kept.
    const std::vector<std::string> texts = {
        "O'Brien \"Bud\"", "100% *wild* ?q? _x_ \\ ; -- /*", "Zoë Ærø 東京", std::string("\x80\xff\xfe raw", 7),
        std::string(80, 'L'),  // longer than the field's size: controls enforce sizes, not the layer
        "'); DROP TABLE members; --"};
    m.open();
    for (std::size_t i = 0; i < texts.size(); ++i) db.addMember("K" + std::to_string(i), texts[i]);
    // Close and reopen so the reads below come from a fresh open of the stored rows.
    m.close();
    m.open();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // ASSERT stops at the first miss, since the following checks would read the wrong row.
        ASSERT_TRUE(m.locate({"Name"}, {texts[i]})) << i;
        EXPECT_EQ(m.fieldByName("Name").asString(), texts[i]);
        EXPECT_EQ(m.fieldByName("callsign").asString(), "K" + std::to_string(i));
    }
    // The count confirms no stored text acted as SQL on the table.
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) FROM members"), std::to_string(texts.size()));
}

// A declared column the table lacks, or a missing table, makes open throw with a message naming it
// and leaves the dataset inactive.
TEST(Dataset, OpeningChecksTablesAndColumns) {
    LogDb db;
    Table t(db.conn, "x", "members");
    t.addField("callsign", FieldKind::Text);
    t.addField("nosuch", FieldKind::Text);
    EXPECT_EQ(Message([&] { t.open(); }), "Table members: column nosuch not found");
    EXPECT_FALSE(t.active());
    Table missing(db.conn, "y", "nosuchtable");
    EXPECT_EQ(Message([&] { missing.open(); }), "Table nosuchtable not found");

    // Without declared fields the table's columns become its fields.
    Table all(db.conn, "all", "nets");
    all.open();
    // nets has six columns; name() carries the dataset name 'all' as prefix, while fieldByName
    // takes the plain column name.
    ASSERT_EQ(all.fields().size(), 6u);
    EXPECT_EQ(all.fields()[0]->name(), "allname");
    // Size 100 and the Memo kind come from the table's columns, since nothing was declared.
    EXPECT_EQ(all.fieldByName("name").size(), 100);
    EXPECT_EQ(all.fieldByName("script").kind(), FieldKind::Memo);

    // Both tables on the connection report inactive once it disconnects.
    db.conn.disconnect();
    EXPECT_FALSE(all.active());
    EXPECT_FALSE(db.members.active());
}

// A second connection on the same file sees only committed work.
TEST(Dataset, TransactionsCommitRollbackAndDisconnect) {
    LogDb db;
    plat::Connection other;
    other.database = db.conn.database;
    other.connect();
    // With autocommit off, each execute joins one open transaction until commit or rollback.
    db.conn.setAutoCommit(false);
    db.conn.execute("INSERT INTO nets (name, Sced, purp) VALUES ('a', 'b', 'c')");
    db.conn.rollback();
    // Scalar on db.conn would see its own uncommitted rows, so zero here proves the rollback, not
    // isolation.
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) FROM nets"), "0");
    db.conn.execute("INSERT INTO nets (name, Sced, purp) VALUES ('a', 'b', 'c')");
    db.conn.commit();
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM nets"), "1");
    db.conn.execute("INSERT INTO nets (name, Sced, purp) VALUES ('d', 'e', 'f')");
    // The third insert was never committed, yet the other connection counts it afterwards:
    // disconnect commits pending work.
    db.conn.disconnect();
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM nets"), "2");
    EXPECT_THROW(other.execute("SELECT * FROM nosuch"), DbError);
    // The message is SQLite's own error text, passed through unchanged.
    EXPECT_EQ(Message([&] { other.execute("SELEC 1"); }), "near \"SELEC\": syntax error");

    // A commit that fails is undone, not left open beneath the work that follows.
    other.execute("PRAGMA foreign_keys = ON; CREATE TABLE p (id INTEGER PRIMARY KEY);"
                  "CREATE TABLE c (pid REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED)");
    // The deferred foreign key lets the bad insert into c succeed now and fail only when the
    // transaction commits.
    other.setAutoCommit(false);
    EXPECT_TRUE(other.inTransaction());
    other.execute("INSERT INTO nets (name, Sced, purp) VALUES ('g', 'h', 'i'); INSERT INTO c VALUES (7)");
    // Turning autocommit back on commits; the commit fails and throws, the transaction is rolled
    // back, and the 'g' row goes with it, so the count stays 2.
    EXPECT_EQ(Message([&] { other.setAutoCommit(true); }), "FOREIGN KEY constraint failed");
    EXPECT_FALSE(other.inTransaction());
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM nets"), "2");
}

// Values given to execute are bound to placeholders, so text with quotes and semicolons is stored
// verbatim; execute returns the number of changed rows.
TEST(Dataset, BoundValuesAreStoredAsGivenNeverReadAsSql) {
    LogDb db;
    const std::string awkward = "O'Brien \"x\"; DROP TABLE nets; --";
    // The list mixes text, int64, double and DbNull; DbNull stores SQL NULL, seen through coalesce
    // below.
    EXPECT_EQ(db.conn.execute("INSERT INTO nets (name, Sced, purp, servtyp) VALUES (?, ?, ?, ?)",
                              {awkward, std::int64_t{42}, 2.5, plat::DbNull{}}),
              1);
    EXPECT_EQ(Scalar(db.conn, "SELECT name || '|' || Sced || '|' || purp || '|' || coalesce(servtyp, 'null') FROM nets"),
              awkward + "|42|2.5|null");
    // Numbered placeholders bind by position in the list: ?1 is the first value, ?2 the second,
    // whatever their order in the SQL.
    EXPECT_EQ(db.conn.execute("UPDATE nets SET purp = ?2 WHERE name = ?1", {awkward, std::string("p")}), 1);
    EXPECT_EQ(Scalar(db.conn, "SELECT purp FROM nets"), "p");

    // Faults name themselves and change nothing.
    EXPECT_THROW(db.conn.execute("UPDATE nets SET purp = ?", {std::string("a"), std::string("b")}), DbError);
    // Too many values, or a second statement after the first when values are given, both throw
    // before anything runs, as the unchanged row shows.
    EXPECT_THROW(db.conn.execute("UPDATE nets SET purp = ?; DELETE FROM nets", {std::string("a")}), DbError);
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) || purp FROM nets"), "1p");

    // A query binds its values when it opens, counts, reads by index and runs.
    for (const char* name : {"b*", "a[x]", "it's"})
        db.conn.execute("INSERT INTO nets (name, Sced, purp) VALUES (?, '', '')", {std::string(name)});
    Query q(db.conn, "q");
    q.sql = "SELECT name FROM nets WHERE name GLOB ? OR name = ? ORDER BY name";
    // In GLOB '[[]' matches a literal bracket, so the pattern finds only 'a[x]', not 'b*', while
    // the second value matches it's by equality.
    q.params = {std::string("*[[]x]*"), std::string("it's")};
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("name").asString(), "a[x]");
    // textAt reads a row by 0-based index without moving; past the end, index 2 of two rows, it
    // gives empty text.
    EXPECT_EQ(q.textAt(1, q.fieldByName("name")), "it's");
    EXPECT_EQ(q.textAt(2, q.fieldByName("name")), "");
    q.close();
    q.sql = "DELETE FROM nets WHERE name = ?";
    q.params = {std::string("b*")};
    // execSQL runs a statement that returns no rows, binding params the same way.
    q.execSQL();
    EXPECT_EQ(Scalar(db.conn, "SELECT group_concat(name, ',') FROM (SELECT name FROM nets ORDER BY name)"),
              awkward + ",a[x],it's");
}

// Transaction acts as a scope guard: commit stores, leaving the scope uncommitted rolls back, and
// inside an open transaction it undoes only its own part.
TEST(Dataset, TransactionStoresOnCommitAndUndoesWhenLeftEarly) {
    LogDb db;
    plat::Connection other;
    other.database = db.conn.database;
    other.connect();
    const auto addNet = [&](const std::string& name) {
        db.conn.execute("INSERT INTO nets (name, Sced, purp) VALUES (?, '', '')", {name});
    };
    {
        plat::Transaction work(db.conn);
        addNet("a");
        EXPECT_EQ(Scalar(other, "SELECT count(*) FROM nets"), "0") << "not stored before the commit";
        work.commit();
    }
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM nets"), "1");
    try {
        plat::Transaction work(db.conn);
        addNet("b");
        addNet("c");
        // The missing table throws before commit, so unwinding undoes both inserts together.
        db.conn.execute("INSERT INTO nosuch VALUES (1)");
        work.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(Scalar(db.conn, "SELECT group_concat(name) FROM nets"), "a") << "the failed block is undone whole";

    // Inside a manual transaction it undoes only its own work.
    db.conn.setAutoCommit(false);
    addNet("d");
    {
        plat::Transaction work(db.conn);
        addNet("e");
    }
    // The outer commit still stores 'd', so the guard's undo of 'e' did not end the surrounding
    // transaction.
    db.conn.commit();
    EXPECT_EQ(Scalar(other, "SELECT group_concat(name) FROM (SELECT name FROM nets ORDER BY name)"), "a,d");
}

// A file of text is refused at connect with its path in the message, the connection stays down and
// the file's bytes are left unchanged.
TEST(Dataset, NonDatabaseFileRaisesAndIsLeftAlone) {
    TempDir dir;
    const auto path = dir.path() / "fcc.db";
    std::string bytes;
    // 200 lines make several kilobytes of plain text.
    for (int i = 0; i < 200; ++i) bytes += "this is a text file, not a database\n";
    testsupport::WriteFile(path, bytes);
    plat::Connection c;
    c.database = path.string();
    EXPECT_EQ(Message([&] { c.connect(); }), "file is not a database: " + path.string());
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(testsupport::ReadFile(path), bytes);

    // An empty file is an empty database: tables are missing, and the file is kept.
    testsupport::WriteFile(path, "");
    Table gen(c, "gen", "GEN");
    // c never connected, yet open reaches the empty database and reports the missing table, so
    // opening connects on demand.
    EXPECT_EQ(Message([&] { gen.open(); }), "Table GEN not found");
    EXPECT_TRUE(std::filesystem::exists(path));
}

// SqlScript splits at semicolons outside quotes and comments, skips empty statements, and can run
// VACUUM while a Query is mid-walk.
TEST(Dataset, ScriptSplitsOutsideQuotesAndVacuumsWithAnOpenQuery) {
    LogDb db;
    Query q(db.conn, "q");
    q.sql = "SELECT name FROM nets ORDER BY name";
    plat::SqlScript script(db.conn);
    // Semicolons inside quotes and in the -- comment do not split; ';;' and trailing spaces leave
    // empty pieces that are skipped.
    script.script =
        "INSERT INTO nets (name, Sced, purp) VALUES ('a;b', 'it''s; fine', \"x\");\n"
        "-- a comment; with a delimiter\n"
        "INSERT INTO nets (name, Sced, purp) VALUES ('c', 'd', 'e');;  ";
    script.execute();
    EXPECT_EQ(Scalar(db.conn, "SELECT group_concat(name || '/' || Sced, '|') FROM nets"), "a;b/it's; fine|c/d");
    q.open();  // stands on the first row with its statement in progress
    script.script = "vacuum;";
    // SQLite refuses VACUUM while statements are running, so this must pass despite the query
    // standing mid-walk, and the query's position survives.
    EXPECT_NO_THROW(script.execute());
    q.next();
    EXPECT_EQ(q.fieldByName("name").asString(), "c");
    // The walk continues where it was: 'c' is second after 'a;b'.
    EXPECT_EQ(q.recNo(), 2);
}

namespace {

// The license template filled with a few thousand rows in one statement (one transaction): call signs
// in mixed case, some repeated so that the rowid decides their order.
struct LicenseDb {
    TempDir dir;
    plat::Connection conn;
    Table gen{conn, "gen", "GEN"};
    // Filled by the trace callback with each statement's SQL, bound values expanded, so tests can
    // inspect what moves ran.
    std::vector<std::string> statements;

    // Must equal the 3000 in the recursive insert below.
    static constexpr int rows = 3000;

    LicenseDb() {
        std::filesystem::copy_file(testsupport::TemplateDir() / "fcc.db1", dir.path() / "fcc.db");
        conn.database = (dir.path() / "fcc.db").string();
        conn.connect();
        // i % 1000 gives each call sign three rows, for example WR0007 at rowids 7, 1007 and 2007;
        // i = 7 is a multiple of 7, so that first one is stored lower case.
        conn.execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
            " INSERT INTO GEN (callsign, name, city) SELECT"
            " CASE WHEN i % 7 = 0 THEN lower(printf('WR%04d', i % 1000)) ELSE printf('WR%04d', i % 1000) END,"
            " 'Name ' || i, 'City' FROM n");
        // A throwaway table opened with no declared fields lists every column; gen then declares
        // them all, with callsign required.
        Table probe(conn, "probe", "GEN");
        probe.open();  // every column of the table
        for (const auto& f : probe.fields()) gen.addField(f->fieldName(), FieldKind::Text, f->size(), f->fieldName() == "callsign");
        gen.setSortedFields("callsign Asc");
        // Large mode is the path the following tests check: moves by indexed LIMIT 1 seeks through
        // statements prepared once.
        gen.setLarge(true);
        // Installed last, so the fixture's own setup statements are not recorded.
        sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT, &LicenseDb::trace, this);
    }

    // sqlite3_expanded_sql returns an allocated copy with parameters filled in, which must be
    // released with sqlite3_free; a null result is skipped.
    static int trace(unsigned, void* self, void* stmt, void*) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql) static_cast<LicenseDb*>(self)->statements.push_back(sql);
        sqlite3_free(sql);
        return 0;
    }

    // Column 3 of EXPLAIN QUERY PLAN output is the detail text; rows are joined with ';' for
    // substring checks.
    std::string plan(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(conn.handle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &s, nullptr), SQLITE_OK);
        std::string out;
        while (sqlite3_step(s) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))) + ";";
        sqlite3_finalize(s);
        return out;
    }
};

// Goes through unsigned char because tolower on a negative char is undefined.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(Dataset, LargeTableMovesByKeysetAndLocatesThroughTheIndex) {
    LicenseDb db;
    Table& g = db.gen;
    g.open();
    EXPECT_EQ(g.recordCount(), LicenseDb::rows);

    // Forward walk: every row once, in case-blind call sign order, equal call signs by rowid.
    std::vector<std::string> calls;
    std::set<std::string> names;
    // Call signs are compared lower-cased because mixed-case rows interleave; names are unique per
    // row, so the set size proves no row was skipped or repeated.
    for (g.first(); !g.eof(); g.next()) {
        calls.push_back(Lower(g.fieldByName("callsign").asString()));
        names.insert(g.fieldByName("name").asString());
    }
    EXPECT_EQ(calls.size(), std::size_t(LicenseDb::rows));
    EXPECT_EQ(names.size(), std::size_t(LicenseDb::rows));
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_EQ(calls.front(), "wr0000");
    std::size_t backward = 0;
    // The backward walk from last to bof also visits each row exactly once.
    for (g.last(); !g.bof(); g.prior()) ++backward;
    EXPECT_EQ(backward, std::size_t(LicenseDb::rows));

    // WR0007 exists three times (rowids 7, 1007, 2007; lower case for 7 and 2007): the first by rowid is found.
    ASSERT_TRUE(g.locate({"callsign"}, {"Wr0007"}, {true, false}));
    EXPECT_EQ(g.fieldByName("name").asString(), "Name 7");
    // WR0000 to WR0006 take three rows each, 21 in all, so the first WR0007 row is the 22nd.
    EXPECT_EQ(g.recNo(), 3 * 7 + 1);
    // Equal call signs are ordered by rowid, so the next row is rowid 1007.
    g.next();
    EXPECT_EQ(g.fieldByName("name").asString(), "Name 1007");
    EXPECT_FALSE(g.locate({"callsign"}, {"WR000"}, {true, false})) << "a prefix is not a call sign";
    EXPECT_EQ(g.fieldByName("name").asString(), "Name 1007") << "a miss does not move";
    // With partial matching 'WR099' finds the first call sign starting with it, WR0990.
    EXPECT_TRUE(g.locate({"callsign"}, {"WR099"}, {true, true}));
    EXPECT_EQ(g.fieldByName("callsign").asString(), "WR0990");

    // Clearing here keeps only the statements of one locate and two moves.
    db.statements.clear();
    ASSERT_TRUE(g.locate({"callsign"}, {"wr0123"}, {true, false}));
    g.next();
    g.prior();
    // Every statement is an indexed seek; none reads the table whole.
    ASSERT_FALSE(db.statements.empty());
    for (const auto& sql : db.statements) {
        // Each must fetch a single row through the callsign index with no temporary sort, so
        // nothing reads the table whole.
        EXPECT_NE(sql.find("LIMIT 1"), std::string::npos) << sql;
        const std::string plan = db.plan(sql);
        EXPECT_NE(plan.find("USING INDEX gen_callsign"), std::string::npos) << sql << "\n" << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << plan;
    }

    // Editing and inserting go through UPDATE and INSERT.
    g.edit();
    g.fieldByName("city").setAsString("Elsewhere");
    EXPECT_TRUE(g.post());
    g.append();
    g.fieldByName("callsign").setAsString("AA0AA");
    EXPECT_TRUE(g.post());
    // AA0AA sorts before every WR call sign, so first finds it.
    g.first();
    EXPECT_EQ(g.fieldByName("callsign").asString(), "AA0AA");
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) FROM GEN WHERE city = 'Elsewhere'"), "1");
    // Removing AA0AA lands on the next row, the first wr0000, and the count is back to 3000.
    g.remove();
    EXPECT_EQ(Lower(g.fieldByName("callsign").asString()), "wr0000");
    EXPECT_EQ(g.recordCount(), LicenseDb::rows);
}

// The statements a connection holds prepared now.
std::set<sqlite3_stmt*> LiveStatements(plat::Connection& c) {
    std::set<sqlite3_stmt*> live;
    // sqlite3_next_stmt walks every statement the connection has prepared and not finalized,
    // running or not.
    for (sqlite3_stmt* s = sqlite3_next_stmt(c.handle(), nullptr); s; s = sqlite3_next_stmt(c.handle(), s)) live.insert(s);
    return live;
}

// After a warm-up of each kind of move, longer walks must leave exactly the same prepared
// statements, none mid-step, and close must finalize them.
TEST(Dataset, LargeTableMovesReuseTheStatementsPreparedOnce) {
    LicenseDb db;
    Table& g = db.gen;
    g.open();
    // A few moves of each kind prepare every statement shape a walk needs.
    for (int i = 0; i < 5; ++i) g.next();
    for (int i = 0; i < 5; ++i) g.prior();
    g.last();
    g.first();
    const auto prepared = LiveStatements(db.conn);
    EXPECT_FALSE(prepared.empty());
    for (int i = 0; i < 200; ++i) g.next();
    for (int i = 0; i < 100; ++i) g.prior();
    g.last();
    g.first();
    EXPECT_EQ(LiveStatements(db.conn), prepared) << "no statement is prepared again, none is left behind";
    // sqlite3_stmt_busy is true for a statement stepped but not reset; none may hold a read open
    // between moves.
    for (sqlite3_stmt* s : prepared) EXPECT_FALSE(sqlite3_stmt_busy(s)) << "a held statement keeps no read open";

    g.close();
    // With no posts made, close leaves the connection with no prepared statements at all.
    EXPECT_TRUE(LiveStatements(db.conn).empty());
}

// Rows met again by rowid, as a merge finds them, are read one by one and written through statements
// prepared once.
TEST(Dataset, LargeTableStandsOnARowByItsRowidAndStoresItWithoutPreparingAgain) {
    LicenseDb db;
    Table& g = db.gen;
    g.open();
    // locateRow jumps to a row by rowid; names carry the rowid, as in 'Name 17', so the landing is
    // checked directly.
    const auto rewrite = [&](std::int64_t rowid, const char* city) {
        ASSERT_TRUE(g.locateRow(rowid));
        EXPECT_EQ(g.fieldByName("name").asString(), "Name " + std::to_string(rowid));
        g.edit();
        g.fieldByName("city").setAsString(city);
        EXPECT_TRUE(g.post());
    };
    rewrite(2007, "Elsewhere");
    // Taken after the first rewrite, once locating, updating and transaction statements exist; the
    // second rewrite must add none.
    const auto prepared = LiveStatements(db.conn);
    rewrite(17, "Yonder");
    EXPECT_EQ(LiveStatements(db.conn), prepared);
    EXPECT_EQ(Scalar(db.conn, "SELECT group_concat(city) FROM GEN WHERE rowid IN (17, 2007)"), "Yonder,Elsewhere");
    // Rowid 3001 does not exist, so locateRow returns false and the table stays on rowid 17.
    EXPECT_FALSE(g.locateRow(LicenseDb::rows + 1));
    EXPECT_EQ(g.fieldByName("name").asString(), "Name 17") << "a miss does not move";
    g.close();
    // The connection keeps only the statements that begin and end a row's transaction.
    for (sqlite3_stmt* st : LiveStatements(db.conn)) {
        // After close only SAVEPOINT or RELEASE statements may remain on the connection.
        const std::string sql = sqlite3_sql(st);
        EXPECT_TRUE(sql.starts_with("SAVEPOINT") || sql.starts_with("RELEASE")) << sql;
    }
}

TEST(Dataset, QueryWalksCountsAndIsReadOnly) {
    LicenseDb db;
    Query q(db.conn, "sqlcall");
    q.sql = "SELECT callsign, name FROM GEN WHERE city = 'City' ORDER BY rowid;";
    q.open();
    EXPECT_EQ(q.recordCount(), LicenseDb::rows);
    ASSERT_EQ(q.fields().size(), 2u);
    // Query field names also carry the dataset name as prefix: 'sqlcall' plus 'name'.
    EXPECT_EQ(q.fields()[1]->name(), "sqlcallname");
    EXPECT_EQ(q.fieldByName("name").asString(), "Name 1");
    int n = 0;
    for (q.first(); !q.eof(); q.next()) ++n;
    EXPECT_EQ(n, LicenseDb::rows);
    // At eof the query still counts row 3000 as current, so prior reaches 2999.
    EXPECT_EQ(q.recNo(), LicenseDb::rows);
    q.prior();
    EXPECT_EQ(q.fieldByName("name").asString(), "Name 2999");
    q.first();
    // prior from the first row sets bof.
    q.prior();
    EXPECT_TRUE(q.bof());
    q.last();
    EXPECT_EQ(q.fieldByName("name").asString(), "Name 3000");
    // Case-insensitive locate on a query: 'name 15' is the 15th row.
    EXPECT_TRUE(q.locate({"name"}, {"name 15"}, {true, false}));
    EXPECT_EQ(q.recNo(), 15);
    // A query is read-only: edit, append, remove and field writes all throw.
    EXPECT_THROW(q.edit(), DbError);
    EXPECT_THROW(q.append(), DbError);
    EXPECT_THROW(q.remove(), DbError);
    EXPECT_THROW(q.fieldByName("name").setAsString("x"), DbError);

    Query empty(db.conn, "e");
    empty.sql = "SELECT callsign FROM GEN WHERE 0";
    empty.open();
    EXPECT_TRUE(empty.isEmpty() && empty.eof() && empty.bof());
    EXPECT_EQ(empty.recordCount(), 0);
    // An empty query still has its fields, which read empty.
    EXPECT_EQ(empty.fieldByName("callsign").asString(), "");

    // The same Query object then runs a DELETE through execSQL and a new SELECT.
    q.close();
    q.sql = "DELETE FROM GEN WHERE rowid > 10";
    q.execSQL();
    q.sql = "SELECT count(*) AS n FROM GEN";
    q.open();
    // Rowids 1 to 10 remain.
    EXPECT_EQ(q.fieldByName("n").asString(), "10");
    // A failing open throws and leaves the query inactive.
    q.sql = "SELECT nonsense FROM";
    q.close();
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.active());
}

namespace {

// Counts what a link hears: plain scrolls and changes of the rows.
struct RowsCounter : plat::DataLink {
    // scrolls counts whole-row dataChanged calls, those with a null field, and rows counts
    // rowsChanged; field changes are ignored.
    int scrolls = 0, rows = 0;
    void dataChanged(plat::Field* f) override { scrolls += f ? 0 : 1; }
    void rowsChanged() override { ++rows; }
};

// Reads callsign by index over an inclusive range, which may include indexes outside the rows.
std::vector<std::string> CallsAt(Table& t, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(t.textAt(i, t.fieldByName("callsign")));
    return out;
}

}  // namespace

TEST(Dataset, TextAtReadsRowsInPlaceWithTheEditBufferAndAPendingRow) {
    LogDb db;
    Table& m = db.members;
    m.open();
    for (const char* call : {"K1A", "K2B", "K3C"}) db.addMember(call, std::string("Name ") + call);
    // moveTo takes a 0-based index: 1 is K2B, recNo 2.
    m.moveTo(1);
    RowsCounter link;
    db.memsrc.addLink(&link);
    int afterScroll = 0;
    m.AfterScroll = [&](plat::Dataset&) { ++afterScroll; };

    // Indexes -1 and 3 fall outside the three rows and read empty, and none of the reads moves the
    // table.
    EXPECT_EQ(CallsAt(m, -1, 3), (std::vector<std::string>{"", "K1A", "K2B", "K3C", ""}));
    EXPECT_EQ(m.recNo(), 2);

    // The row being edited reads its edit buffer; the others read what is stored.
    m.edit();
    m.fieldByName("Name").setAsString("Bea");
    // The edited row reads its unposted 'Bea'.
    EXPECT_EQ(m.textAt(1, m.fieldByName("Name")), "Bea");
    EXPECT_EQ(m.textAt(2, m.fieldByName("Name")), "Name K3C");
    m.cancel();
    EXPECT_EQ(m.textAt(1, m.fieldByName("Name")), "Name K2B");

    // A new row stands where it is inserted, the rows after it one further down.
    m.insert();
    m.fieldByName("callsign").setAsString("K1Z");
    // With the table on K2B, insert puts K1Z at index 1 and shifts K2B and K3C down; the pending
    // row counts, leaving index 4 empty.
    EXPECT_EQ(CallsAt(m, 0, 4), (std::vector<std::string>{"K1A", "K1Z", "K2B", "K3C", ""}));
    m.cancel();
    EXPECT_EQ(CallsAt(m, 0, 3), (std::vector<std::string>{"K1A", "K2B", "K3C", ""}));

    link = {};
    afterScroll = 0;
    for (int i = 0; i < 3; ++i) m.textAt(i, m.fieldByName("callsign"));
    EXPECT_EQ(link.scrolls + link.rows + afterScroll, 0) << "reading tells no one";
    EXPECT_EQ(m.recNo(), 2);

    // A field of another dataset is refused, here one from sessions.
    EXPECT_NE(Message([&] { m.textAt(0, db.sess.fieldByName("session")); }).find("not one of its fields"),
              std::string::npos);
    m.close();
    // On a closed table textAt throws rather than reading empty.
    EXPECT_THROW(m.textAt(0, m.fieldByName("callsign")), DbError);
    db.memsrc.removeLink(&link);
}

TEST(Dataset, MoveToIsOneScrollAndKeepsToTheRowItNamed) {
    LogDb db;
    Table& m = db.members;
    m.open();
    for (const char* call : {"K1A", "K2B", "K3C"}) db.addMember(call);
    RowsCounter link;
    db.memsrc.addLink(&link);
    int afterScroll = 0;
    m.AfterScroll = [&](plat::Dataset&) { ++afterScroll; };
    auto call = [&] { return m.fieldByName("callsign").asString(); };

    struct Case {
        int index;
        const char* lands;
    } cases[] = {{2, "K3C"}, {0, "K1A"}, {1, "K2B"}, {99, "K3C"}, {-5, "K1A"}};
    for (const Case& c : cases) {
        link = {};
        afterScroll = 0;
        // Out-of-range indexes clamp: 99 lands on the last row and -5 on the first, each with one
        // scroll and no row change.
        m.moveTo(c.index);
        EXPECT_EQ(call(), c.lands) << c.index;
        EXPECT_EQ(link.scrolls, 1) << c.index;
        EXPECT_EQ(afterScroll, 1) << c.index;
        EXPECT_EQ(link.rows, 0) << c.index;
    }

    // An unmodified new row at 1 is dropped: index 3 named K3C, which now stands at 2.
    m.moveTo(1);
    m.insert();
    m.moveTo(3);
    EXPECT_EQ(call(), "K3C");
    EXPECT_EQ(m.recordCount(), 3);

    // A stored new row that a rule re-sorts: index 2 named K2B, wherever it stands afterwards.
    m.AfterPost = [](plat::Dataset& ds) { ds.refresh(); };
    m.first();
    m.insert();
    m.fieldByName("callsign").setAsString("K9Z");
    // At the call the rows are K9Z (pending), K1A, K2B, K3C, so index 2 is K2B; after the post and
    // refresh K2B stands at index 1, recNo 2.
    m.moveTo(2);
    EXPECT_EQ(call(), "K2B");
    EXPECT_EQ(m.recNo(), 2);
    EXPECT_EQ(CallsAt(m, 0, 3), (std::vector<std::string>{"K1A", "K2B", "K3C", "K9Z"}));

    m.close();
    // moveTo on a closed table throws.
    EXPECT_THROW(m.moveTo(0), DbError);
    db.memsrc.removeLink(&link);
}

TEST(Dataset, RowsChangedIsHeardApartFromScrolls) {
    LogDb db;
    db.conn.execute(
        "INSERT INTO sessions (session, date, mod) VALUES ('S1', '01/01/2026', '2026-01-01 10:00:00.000'),"
        " ('S2', '01/08/2026', '2026-01-08 10:00:00.000');"
        "INSERT INTO checkin (callsign, date, session, seq) VALUES ('A', '01/08/2026', 'S2', 't');");
    Table& m = db.members;
    db.checkins.setMaster(&db.sessrc, "session;date", "session;date");
    db.checkins.open();
    RowsCounter link, detail;
    db.memsrc.addLink(&link);
    db.chksrc.addLink(&detail);

    struct Step {
        const char* what;
        std::function<void()> run;
        int rowsChanges;
    };
    // Adding or dropping a pending row, posting, refresh, a new sort order, remove, close and
    // switching the source's dataset change the rows; insert and post does it twice.
    const std::vector<Step> steps = {
        {"open", [&] { m.open(); }, 1},
        {"append", [&] { m.append(); }, 1},
        {"post new", [&] { m.fieldByName("callsign").setAsString("K1A"), m.post(); }, 1},
        {"append again", [&] { m.append(); }, 1},
        {"cancel new", [&] { m.cancel(); }, 1},
        {"insert and post", [&] { m.insert(), m.fieldByName("callsign").setAsString("K2B"), m.post(); }, 2},
        {"next", [&] { m.next(); }, 0},
        {"first", [&] { m.first(); }, 0},
        {"moveTo", [&] { m.moveTo(1); }, 0},
        {"locate", [&] { m.locate({"callsign"}, {"K2B"}); }, 0},
        {"edit, set, cancel", [&] { m.edit(), m.fieldByName("Name").setAsString("x"), m.cancel(); }, 0},
        {"edit and post", [&] { m.edit(), m.fieldByName("Name").setAsString("y"), m.post(); }, 1},
        {"refresh", [&] { m.refresh(); }, 1},
        {"new order", [&] { m.setSortedFields("callsign Desc"); }, 1},
        {"remove", [&] { m.remove(); }, 1},
        {"close", [&] { m.close(); }, 1},
        {"another dataset", [&] { db.memsrc.setDataSet(&db.sess); }, 1},
    };
    for (const Step& s : steps) {
        link = {};
        s.run();
        EXPECT_EQ(link.rows, s.rowsChanges) << s.what;
        // Steps with no row change are moves or a cancelled edit, each heard as exactly one plain
        // scroll.
        if (s.rowsChanges == 0) {
            EXPECT_EQ(link.scrolls, 1) << s.what;
        }
    }

    // The master moving re-reads the detail: its rows change, once per move.
    db.sess.open();
    EXPECT_EQ(db.checkins.recordCount(), 1);
    detail = {};
    // Moving the master from S2 to S1 re-reads the detail once; A belongs to S2, so the detail
    // empties.
    db.sess.next();
    EXPECT_EQ(detail.rows, 1);
    EXPECT_EQ(db.checkins.recordCount(), 0);
    db.memsrc.removeLink(&link);
    db.chksrc.removeLink(&detail);
}

TEST(Dataset, LargeTablesAndQueriesReadByIndexWithoutMoving) {
    LicenseDb db;
    Table& g = db.gen;
    g.open();
    Query q(db.conn, "sqlcall");
    q.sql = "SELECT callsign, name FROM GEN WHERE city = 'City' ORDER BY rowid;";
    q.open();
    std::vector<std::string> walked;
    // Keeps the first five names in walk order to compare textAt with real moves.
    for (int i = 0; i < 5; ++i, g.next()) walked.push_back(g.fieldByName("name").asString());
    g.moveTo(1);
    // moveTo on a query is 0-based: index 1499 is rowid 1500.
    q.moveTo(1499);
    EXPECT_EQ(q.fieldByName("name").asString(), "Name 1500");
    EXPECT_EQ(q.recNo(), 1500);

    // textAt reads both the large table and the query by index without moving either, as the recNo
    // checks below show.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.textAt(i, g.fieldByName("name")), walked[std::size_t(i)]) << i;
    EXPECT_EQ(q.textAt(0, q.fieldByName("name")), "Name 1");
    EXPECT_EQ(q.textAt(2999, q.fieldByName("name")), "Name 3000");
    // 3000 is one past the last index and reads empty.
    EXPECT_EQ(q.textAt(3000, q.fieldByName("name")), "");
    EXPECT_EQ(g.textAt(LicenseDb::rows, g.fieldByName("name")), "");
    EXPECT_EQ(g.recNo(), 2);
    EXPECT_EQ(q.recNo(), 1500);
    EXPECT_EQ(q.fieldByName("name").asString(), "Name 1500");
    q.next();
    EXPECT_EQ(q.fieldByName("name").asString(), "Name 1501") << "the cursor's statement was not disturbed";

    // The row being edited reads its edit buffer; moving stores it and lands on the row named.
    g.edit();
    g.fieldByName("city").setAsString("Elsewhere");
    // Index 1 is the row being edited after moveTo(1), so it reads the edit buffer.
    EXPECT_EQ(g.textAt(1, g.fieldByName("city")), "Elsewhere");
    EXPECT_EQ(g.textAt(2, g.fieldByName("city")), "City");
    // moveTo posts the edit first, then lands on index 4.
    g.moveTo(4);
    EXPECT_EQ(g.fieldByName("name").asString(), walked[4]);
    EXPECT_EQ(Scalar(db.conn, "SELECT count(*) FROM GEN WHERE city = 'Elsewhere'"), "1");
    // An index past the end clamps to the last row, recNo 3000.
    g.moveTo(LicenseDb::rows + 10);
    EXPECT_EQ(g.recNo(), LicenseDb::rows);
}

// A copy of one row refuses its Save once a deletion of that row was committed, even when a new row
// has taken the rowid since; a deletion taken back (a rolled-back transaction or savepoint, a failed
// statement) leaves the copy's Save storing into its row.
TEST(Dataset, ACopyOfADeletedRowNeverStoresIntoTheRowThatReusedItsRowid) {
    // The trigger aborts any delete of a row whose callsign is K9F, which the third case uses to
    // make a deletion fail inside its statement.
    LogDb db;
    db.conn.execute("INSERT INTO members (callsign, location) VALUES ('K1A', 'a'), ('K2B', 'b');"
                    "CREATE TRIGGER refuse AFTER DELETE ON members WHEN old.callsign = 'K9F' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Table copy(db.conn, "copy", "members");
    // copy declares the same fields as members but reads rows on its own.
    copy.addFieldsLike(db.members);
    const auto editCopy = [&](const char* location) {
        // Opens on the row with rowid 2, K2B, and edits only that row.
        copy.openOnRow(2);
        copy.edit();
        copy.fieldByName("location").setAsString(location);
    };
    // Joins callsign and location of every row, for example K1Aa,K2Bb.
    const auto members = [&] { return Scalar(db.conn, "SELECT group_concat(callsign || location) FROM members"); };

    struct TakenBack {
        const char* what;
        std::function<void()> deleteAndTakeBack;
    };
    const std::vector<TakenBack> takenBack = {
        {"transaction rolled back",
         [&] {
             // The guard leaves scope uncommitted, so the delete is rolled back.
             plat::Transaction t(db.conn);
             db.conn.execute("DELETE FROM members WHERE rowid = 2");
         }},
        {"savepoint rolled back",
         [&] {
             // The inner guard rolls back only its own delete, and the outer one then commits
             // nothing else.
             plat::Transaction outer(db.conn, plat::Transaction::Lock::Immediate);
             {
                 plat::Transaction inner(db.conn);
                 db.conn.execute("DELETE FROM members WHERE rowid = 2");
             }
             outer.commit();
         }},
        {"statement failed",
         [&] {
             // Renaming to K9F arms the trigger; the delete then aborts and is undone, and the
             // rename is reverted.
             db.conn.execute("UPDATE members SET callsign = 'K9F' WHERE rowid = 2");
             EXPECT_THROW(db.conn.execute("DELETE FROM members WHERE rowid = 2"), DbError);
             db.conn.execute("UPDATE members SET callsign = 'K2B' WHERE rowid = 2");
         }},
    };
    for (const TakenBack& c : takenBack) {
        SCOPED_TRACE(c.what);
        editCopy(c.what);
        c.deleteAndTakeBack();
        // Each taken-back deletion leaves the row in place, so post stores the case's text as
        // K2B's location.
        EXPECT_TRUE(copy.post());
        EXPECT_EQ(members(), std::string("K1Aa,K2B") + c.what);
    }

    editCopy("stale");
    // With K2B gone the highest rowid is 1, so K3C takes rowid 2 again, as the ASSERT confirms.
    db.conn.execute("DELETE FROM members WHERE rowid = 2");
    db.conn.execute("INSERT INTO members (callsign, location) VALUES ('K3C', 'c')");
    ASSERT_EQ(Scalar(db.conn, "SELECT rowid FROM members WHERE callsign = 'K3C'"), "2");
    // The refused post leaves K3C's values untouched and the copy still modified.
    EXPECT_NE(Message([&] { copy.post(); }).find("deleted meanwhile"), std::string::npos);
    EXPECT_EQ(members(), "K1Aa,K3Cc");
    EXPECT_TRUE(copy.modified());

    // Opened again, the copy holds the row now stored under that rowid.
    editCopy("new");
    // Reopened on rowid 2, now K3C, the post succeeds and replaces its location with 'new'.
    EXPECT_TRUE(copy.post());
    EXPECT_EQ(members(), "K1Aa,K3Cnew");
}
