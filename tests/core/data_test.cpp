/*
 * These tests cover the data module that opens the log database net.db and the license database
 * fcc.db. On first start it copies them from the net.db1 and fcc.db1 templates in the program
 * folder. Each test builds its own folders and then calls DataModuleCreate. The tests cover
 * copying and rebuilding from templates, schema upgrades and refusals, errors from an unusable
 * license file, how check-ins follow the shown session, text round trips, compaction and what
 * shutdown stores. Stored reads a file through its own SQLite connection, so it sees what has
 * reached the disk rather than what the datasets hold.
 */
#include "core/data.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include "base/globals.h"
#include "fcc/fcc.h"
#include "platform/errors.h"
#include "support/folders.h"

using namespace testsupport;

namespace {

// The current row's value in the named column, as text.
std::string Column(plat::Table& t, const char* column) { return t.fieldByName(column).asString(); }

// The first column of the rows a query gives on a database file, joined by "|".
std::string Stored(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    std::string out;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* o, int, char** values, char**) {
            auto& text = *static_cast<std::string*>(o);
            text += (text.empty() ? "" : "|") + std::string(values[0] ? values[0] : "NULL");
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

void AddSession(Tdm& d, const std::string& id, const std::string& date, const std::string& mod) {
    d.sess.append();
    d.sesssession->setAsString(id);
    d.sessdate->setAsString(date);
    // The mod text is dereferenced without a check, so callers must pass text that fromDbText can
    // parse.
    d.sessmod->setAsDateTime(*plat::DateTime::fromDbText(mod));
    d.sess.post();
}

void AddCheckin(Tdm& d, const std::string& call) {
    d.checkins.append();
    d.checkinscallsign->setAsString(call);
    // seq is set to the current time.
    d.checkinsseq->setAsDateTime(plat::Now());
    d.checkins.post();
}

}  // namespace

// Templates installed read-only, as a package or a read-only medium installs them, still give the
// operator files of their own: the copies have the mode any new file of the user gets.
TEST(DataModule, FirstStartCopiesTemplatesAndOpensEverything) {
    ProgramFolders folders;
    for (const char* t : {"net.db1", "fcc.db1"})
        fs::permissions(folders.prog() + t, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Tdm d;
    d.DataModuleCreate();
    // An empty file is written here only to learn the mode that new files in the data folder get.
    WriteFile(folders.data() + "new", "");
    const fs::perms normal = fs::status(folders.data() + "new").permissions();
    for (const char* file : {"net.db", "fcc.db"}) {
        // The == compare prints no file bytes when it fails.
        EXPECT_TRUE(ReadFile(folders.data() + file) == ReadFile(folders.prog() + file + "1")) << file;
        EXPECT_EQ(fs::status(folders.data() + file).permissions(), normal) << file;
    }
    for (plat::Dataset* t : {static_cast<plat::Dataset*>(&d.members), static_cast<plat::Dataset*>(&d.nets),
                             static_cast<plat::Dataset*>(&d.sess), static_cast<plat::Dataset*>(&d.checkins),
                             static_cast<plat::Dataset*>(&d.gen), static_cast<plat::Dataset*>(&d.hen)})
        EXPECT_TRUE(t->active()) << t->name();
    // The license table's fields carry the table prefix: callsign becomes gencallsign.
    EXPECT_EQ(d.gen.fieldByName("callsign").name(), "gencallsign");
    EXPECT_EQ(d.hen.fields().size(), 27u);
}

TEST(DataModule, SessionsNewestFirstAndCheckinsFollowTheShownSession) {
    ProgramFolders folders;
    Tdm d;
    d.DataModuleCreate();
    AddSession(d, "OLD1", "01/02/2026", "2026-01-02 19:00:00.000");
    AddCheckin(d, "WQAA111");
    AddSession(d, "NEW1", "02/03/2026", "2026-02-03 19:00:00.000");
    AddCheckin(d, "WQBB222");
    AddCheckin(d, "WQCC333");
    // A row of another date with the same id belongs to no shown session.
    d.ndb.execute("INSERT INTO checkin (callsign, date, session, seq) VALUES ('X', '09/09/2026', 'NEW1', 'x');");

    d.closedb();
    // Reopening checks the order of what is read from disk. The newest session by mod comes first.
    d.opendb();
    EXPECT_EQ(Column(d.sess, "session"), "NEW1");
    EXPECT_EQ(d.checkins.recordCount(), 2);
    d.checkins.first();
    EXPECT_EQ(Column(d.checkins, "session"), "NEW1");
    EXPECT_EQ(Column(d.checkins, "date"), "02/03/2026");

    // Moving to the older session changes the check-ins shown to OLD1's single row.
    d.sess.next();
    EXPECT_EQ(Column(d.sess, "session"), "OLD1");
    ASSERT_EQ(d.checkins.recordCount(), 1);
    EXPECT_EQ(Column(d.checkins, "callsign"), "WQAA111");
}

// What a failed copy or an aborted first start leaves behind is made afresh from the template.
TEST(DataModule, EmptyDatabaseFilesAreMadeFromTheirTemplates) {
    enum Leftover { ZeroBytes, NoTables, CutShort };
    for (const char* file : {"net.db", "fcc.db"})
        for (Leftover left : {ZeroBytes, NoTables, CutShort}) {
            SCOPED_TRACE(std::string(file) + (left == ZeroBytes  ? " of 0 bytes"
                                              : left == NoTables ? " without tables"
                                                                 : " cut short by a full disk"));
            ProgramFolders folders;
            fs::create_directory(folders.data());
            const std::string templ = ReadFile(folders.prog() + file + "1");
            if (left == ZeroBytes) WriteFile(folders.data() + file, "");
            if (left == NoTables) ExecSql(folders.data() + file, "PRAGMA user_version = 7;");
            // 20480 bytes are kept from the head of the template, as a disk that filled during the
            // copy would leave them.
            if (left == CutShort) WriteFile(folders.data() + file, templ.substr(0, 20480));
            Tdm d;
            d.DataModuleCreate();
            for (const plat::Dataset* t :
                 std::initializer_list<const plat::Dataset*>{&d.members, &d.checkins, &d.gen, &d.hen})
                EXPECT_TRUE(t->active()) << t->name();
            // Each leftover is replaced with a byte-for-byte copy of the template.
            EXPECT_TRUE(ReadFile(folders.data() + file) == templ) << "not the template";
        }
}

// The log does not depend on the license file; only the license functions report it, naming it.
TEST(DataModule, AnUnusableLicenseFileLeavesTheLogWorkingAndTheLicenseFunctionsSaySo) {
    // Each case gives FindCall a license file it cannot use. The error must carry the file's path
    // and the case's reason, while the log keeps working.
    const std::string garbage(4096, 'x');
    struct Case {
        const char* what;
        std::function<void(const ProgramFolders&)> make;
        std::string reason;
    } cases[] = {
        {"random bytes", [&](const ProgramFolders& f) { WriteFile(f.data() + "fcc.db", garbage); },
         "file is not a database"},
        {"template missing", [](const ProgramFolders& f) { fs::remove(f.prog() + "fcc.db1"); },
         std::string("fcc.db1\": ") + std::generic_category().message(ENOENT)},
        {"no table GEN", [](const ProgramFolders& f) { ExecSql(f.data() + "fcc.db", "CREATE TABLE HEN (callsign);"); },
         "GEN"},
    };
    // gmrsmode is global, so it is saved here and restored after the loop.
    const bool savedMode = gmrsmode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolders folders;
        fs::create_directory(folders.data());
        c.make(folders);
        const std::string before = fs::exists(folders.data() + "fcc.db") ? ReadFile(folders.data() + "fcc.db") : "";
        {
            Tdm d;
            ASSERT_NO_THROW(d.DataModuleCreate());
            // The globals dm and licstore are pointed at this module, which is how FindCall
            // reaches the license store. They are cleared before d is destroyed at the end of the
            // block.
            dm = &d;
            licstore = d.licenseStore();
            d.members.append();
            d.memberscallsign->setAsString("k1abc");
            d.members.post();
            // The lower-case call sign is stored in capitals, which shows the log accepts writes
            // even with the license file broken.
            EXPECT_EQ(Stored(folders.data() + "net.db", "select callsign from members"), "K1ABC");
            gmrsmode = true;
            try {
                FindCall("WQAA100");
                ADD_FAILURE() << "no error";
            } catch (const plat::DbError& e) {
                const std::string message = e.what();
                const std::string opening = "The license file " + folders.data() + "fcc.db cannot be used";
                EXPECT_NE(message.find(opening), std::string::npos) << message;
                EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            }
            dm = nullptr;
            licstore = {};
        }
        // A file that did not exist must still not exist, and one that did exist must keep its
        // bytes.
        EXPECT_EQ(fs::exists(folders.data() + "fcc.db") ? ReadFile(folders.data() + "fcc.db") : "", before)
            << "left as it was";
        // Only the "template missing" case removed the template. Copying it back must let the next
        // start build fcc.db.
        if (!fs::exists(folders.prog() + "fcc.db1")) {
            // Once the template is back, the next start makes the license file.
            fs::copy_file(TemplateDir() / "fcc.db1", folders.prog() + "fcc.db1");
            Tdm d;
            d.DataModuleCreate();
            EXPECT_TRUE(d.gen.active() && d.hen.active());
        }
    }
    gmrsmode = savedMode;
}

TEST(DataModule, EarlierSchemaIsMigratedToGmrs) {
    ProgramFolders folders;
    fs::create_directory(folders.data());
    MakeDatabase(folders.data() + "net.db", "net-earlier.sql");
    Tdm d;
    d.DataModuleCreate();
    // After the upgrade, the file's user_version is 1.
    EXPECT_EQ(Stored(folders.data() + "net.db", "PRAGMA user_version"), "1");
    ASSERT_TRUE(d.checkins.active());
    ASSERT_EQ(d.members.recordCount(), 2);
    // Every earlier member becomes GMRS. The check-in gains type GMRS and member "TRUE".
    for (d.members.first(); !d.members.eof(); d.members.next()) EXPECT_EQ(d.membersType->asString(), "GMRS");
    EXPECT_EQ(Column(d.sess, "session"), "A1B2");
    ASSERT_EQ(d.checkins.recordCount(), 1);
    EXPECT_EQ(d.checkinstype->asString(), "GMRS");
    EXPECT_EQ(d.checkinsmember->asString(), "TRUE");
}

// The file keeps its schema version; a step that is not needed changes nothing, and a missing or
// damaged table, or a file of a newer program, is named for what it is, with the file left as it was.
TEST(DataModule, LogDatabaseUpgradesStepByStep) {
    const struct {
        const char* what;
        std::string sql;   // run on a copy of the template
        const char* error;  // empty: it opens
    } cases[] = {
        {"current schema", "", ""},
        {"current schema, no version kept yet", "PRAGMA user_version = 0;", ""},
        {"no table nets", "PRAGMA user_version = 0; DROP TABLE nets;", "Table nets not found"},
        {"no table checkin", "PRAGMA user_version = 0; DROP TABLE checkin;", "Table checkin not found"},
        {"members without phone", "ALTER TABLE members DROP COLUMN phone;", "Table members: column phone not found"},
        {"from a newer program", "PRAGMA user_version = 2;",
         "it was written by a newer Corvane, at schema version 2, and this Corvane knows schema version 1 at most. "
         "The file is left as it is: use it with the newer Corvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolders folders;
        const std::string file = folders.data() + "net.db";
        fs::create_directory(folders.data());
        fs::copy_file(folders.prog() + "net.db1", file);
        // Each case also adds a HAM member. A file that opens must keep that row unchanged, so the
        // upgrade does not rewrite existing types.
        ExecSql(file, c.sql + "INSERT INTO members (callsign, Type) VALUES ('K1HAM', 'HAM');");
        const std::string before = ReadFile(file);
        Tdm d;
        try {
            d.DataModuleCreate();
            EXPECT_STREQ(c.error, "");
            EXPECT_EQ(Stored(file, "PRAGMA user_version"), "1");
            EXPECT_EQ(Stored(file, "select callsign || ' ' || Type from members"), "K1HAM HAM");
        } catch (const plat::Error& e) {
            const std::string message = e.what();
            ASSERT_STRNE(c.error, "") << message;
            // The message is compared in full, and the file's bytes must be untouched.
            EXPECT_EQ(message, "The log database " + file + " cannot be used: " + c.error);
            EXPECT_TRUE(ReadFile(file) == before) << "changed";
            // After a refusal, the members dataset stays closed.
            EXPECT_FALSE(d.members.active());
        }
    }
}

TEST(DataModule, DamagedLogDatabaseIsReportedAndKept) {
    ProgramFolders folders;
    fs::create_directory(folders.data());
    const std::string garbage(4096, 'x');
    WriteFile(folders.data() + "net.db", garbage);
    // A file of random bytes makes DataModuleCreate throw, and the file is kept as it was.
    EXPECT_THROW(Tdm().DataModuleCreate(), plat::Error);
    EXPECT_EQ(ReadFile(folders.data() + "net.db"), garbage);
}

TEST(DataModule, MissingTemplatesAndUncreatableDataFolderFail) {
    {
        ProgramFolders folders(false);
        EXPECT_THROW(Tdm().DataModuleCreate(), plat::Error);
    }
    ProgramFolders folders;
    // datadir sits under parents that do not exist, so the data folder cannot be made. The IoError
    // must name that path.
    datadir = folders.root.str() + "/no/such/parent/Corvane/";
    try {
        Tdm().DataModuleCreate();
        FAIL() << "no error";
    } catch (const plat::IoError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/parent/Corvane"), std::string::npos) << e.what();
    }
}

TEST(DataModule, AwkwardTextsRoundTrip) {
    ProgramFolders folders;
    // The text holds an apostrophe, double quotes, the characters * ? %, a UTF-8 é and the bytes
    // \xff\x80, which are not valid UTF-8. All of it must come back byte for byte.
    const std::string awkward = "O'Brien \"*?%\" caf\xc3\xa9 \xff\x80";
    {
        Tdm d;
        d.DataModuleCreate();
        d.nets.append();
        d.netsname->setAsString(awkward);
        d.netsSced->setAsString("Mondays");
        d.netspurp->setAsString(awkward);
        // The script is more than 5000 characters long, with the awkward text at its end.
        d.netsscript->setAsString(std::string(5000, 's') + awkward);
        d.nets.post();
    }
    // The first module was closed when its block ended. This one reads only what reached the file.
    Tdm d;
    d.DataModuleCreate();
    ASSERT_TRUE(d.nets.locate({"name"}, {awkward}));
    EXPECT_EQ(d.netspurp->asString(), awkward);
    EXPECT_EQ(d.netsscript->asString(), std::string(5000, 's') + awkward);
}

TEST(DataModule, CompressRunsOnTheLicenseDatabase) {
    ProgramFolders folders;
    Tdm d;
    d.DataModuleCreate();
    // The compress step runs on the license database and must leave the GEN table open.
    EXPECT_NO_THROW(d.compress.execute());
    EXPECT_TRUE(d.gen.active());
}

TEST(DataModule, ShutdownStoresNoPendingRowAndReportsAFailingStore) {
    ProgramFolders folders;
    RecordingSink sink;
    {
        Tdm d;
        d.DataModuleCreate();
        AddSession(d, "S1", "10/05/2026", "2026-10-05 19:00:00.000");
        d.checkins.append();
        // This check-in is never posted. Closing the module must drop it without storing it and
        // without reporting an error.
        d.checkinsname->setAsString("No Call");  // a blank call sign cannot be stored
    }
    EXPECT_TRUE(sink.errors.empty());
    {
        Tdm d;
        d.DataModuleCreate();
        // A deferred constraint fails only when the open transaction is stored at disconnect.
        d.ndb.execute("PRAGMA foreign_keys = ON; CREATE TABLE p (id INTEGER PRIMARY KEY);"
                      "CREATE TABLE c (pid INTEGER REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED);");
        d.ndb.setAutoCommit(false);
        d.ndb.execute("INSERT INTO c VALUES (5)");
    }
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find("FOREIGN KEY constraint failed"), std::string::npos) << sink.errors[0];
    Tdm d;
    d.DataModuleCreate();
    // On reopening, the unposted check-in is absent and the posted session S1 is still there.
    EXPECT_EQ(d.checkins.recordCount(), 0);
    EXPECT_EQ(Column(d.sess, "session"), "S1");
}
