/*
 * Tests the license download and import windows against a local HTTP server that answers in place
 * of the FCC's host, and against the SQLite license database held by the data module. Helpers
 * build bar-separated EN and HD records and write or zip them into the service's download folder.
 * They read tables back through sqlite3_exec on the same connection the import uses. The Uls
 * fixture creates the data module and the five forms and publishes them through global pointers
 * that the forms' code and these tests share. Tests then either call ImportUls on files already in
 * the folder, or press the download button after queuing WhenModal handlers in the order the
 * folder and state dialogs will appear, and check afterwards that each handler ran. UlsProgram
 * starts the whole program instead, which reads the server address from the environment.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include <sqlite3.h>

#include "base/busy.h"
#include "base/globals.h"
#include "core/data.h"
#include "core/main.h"
#include "fcc/dlpath.h"
#include "fcc/dlsequencial.h"
#include "fcc/fcc.h"
#include "fcc/fccdb.h"
#include "fcc/licensestore.h"
#include "fcc/pickstate.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/zip.h"
#include "support/folders.h"
#include "support/httpserver.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;
using Lines = std::vector<std::string>;

namespace {

// An entity record of 23 fields; `cut` keeps only the first fields.
std::string En(const std::string& call, const std::string& name, const std::string& state, int cut = 23) {
    // Field 1 is the system id, the call sign prefixed by 1, which the pairing check compares with
    // HD's. Field 17 is the state the state choice filters on, and the last value is what a later
    // query reads back as the frn column. The trailing space in the city lets the tests see the
    // import store fields as they stand.
    const Lines f = {"EN", "1" + call, "0001", "", call, "L", "L9", name, "Pat", "Q", "Brien", "", "5550100", "",
                     "pat@example.com", "1 Main St", "Austin ", state, "78701", "", "Attn", "", "0009"};
    std::string line;
    // A bar goes only between fields. A cut of 20 stops after the empty field that follows the ZIP
    // code, so Attn, the blank and 0009 are absent, and the expected row shows the import filling
    // those columns with empty text.
    for (int i = 0; i < cut; ++i) line += (i ? "|" : "") + f[std::size_t(i)];
    return line;
}

// Twelve fields: the same system id and call sign as the matching EN record, then the status,
// which defaults to A. The expected GEN rows show the import carrying the status, the next value
// and the two dates into the row of the EN record on the same line.
std::string Hd(const std::string& call, const std::string& status = "A") {
    return "HD|1" + call + "|0001||" + call + "|" + status + "|ZA|01/02/2020|01/02/2030|||N";
}

// Every line, the last included, ends with `end`, so a file made this way always finishes with a
// line break. Tests that need a missing final break build the text by hand.
std::string Join(const Lines& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// What an SQL query on the license connection gives, one text per row, columns joined by ":".
Lines Select(const std::string& sql) {
    // The callback runs once per result row and appends it. NULL columns read back as <null>, so a
    // row without a system id or status stays distinguishable from one holding empty text. dm must
    // point at the data module, which SetUp arranges.
    Lines rows;
    sqlite3_exec(
        dm->feds.handle(), sql.c_str(),
        [](void* out, int n, char** values, char**) {
            std::string row;
            for (int i = 0; i < n; ++i) row += (i ? ":" : "") + std::string(values[i] ? values[i] : "<null>");
            static_cast<Lines*>(out)->push_back(row);
            return 0;
        },
        &rows, nullptr);
    return rows;
}

// Rowid order is insertion order here, so the expected lists also check that kept rows stay ahead
// of imported ones and that records go in file order.
Lines Calls(const std::string& table) { return Select("select callsign from " + table + " order by rowid"); }

// After any import, good or failed, the tests expect exactly gen_callsign and gen_sysid. An import
// that drops indexes while loading must therefore put both back, even when the database came
// without gen_sysid.
const std::string GenIndexes = "select name from sqlite_master where type = 'index' and tbl_name = 'GEN' order by name";

// The program's own windows on a data module with a download folder, the server standing in for
// the FCC's host.
class Uls : public ::testing::Test {
protected:
    // The order matters. The data module is created before dm and licstore point at it. The
    // configuration is reset and its folders set before the forms are created. The import window
    // is given the local server's URL, so every request in these tests goes to that server.
    void SetUp() override {
        d.DataModuleCreate();
        dm = &d;
        licstore = d.licenseStore();
        cfg = TCfgRec{};
        cfg.dbdir.set(datadir);
        cfg.expdir.set(datadir + "export/");
        cfg.dldir.set(datadir + "download/");
        EnsureFoldersAndSaveConfig();
        busy = plat::Create<Tbusyfrm>();
        dl = plat::Create<Tdlfrm>();
        path = plat::Create<Tpathfrm>();
        state = plat::Create<Tstatefrm>();
        fcc = plat::Create<Tfccfrm>();
        // The globals are plain pointers into the unique_ptr members. TearDown hides the forms and
        // nulls the pointers, and the members themselves are destroyed with the fixture.
        busyfrm = busy.get();
        dlfrm = dl.get();
        pathfrm = path.get();
        statefrm = state.get();
        fccfrm = fcc.get();
        fccfrm->ulshost = server.url("");
        fccfrm->servbox->setItemIndex(0);  // as the showing sets it for GMRS
        // weekly, statelist and statecancel are globals the forms set; clearing them keeps one
        // test's choices out of the next.
        weekly = false;
        statelist.clear();
        statecancel = false;
        gmrsmode = true;
        // These rows tell kept rows from replaced ones: a full GMRS import removes OLD1, a weekly
        // one keeps it, and a GMRS import leaves K0OLD in HEN.
        d.feds.execute("insert into GEN (callsign, name) values ('OLD1', 'Kept, Old');");
        d.feds.execute("insert into HEN (callsign, name) values ('K0OLD', 'Kept, Ham');");
    }
    // Forms are hidden before their global pointers are cleared. gmrsmode is put back from
    // savedMode, which was captured when the fixture was constructed, before SetUp forced GMRS on.
    void TearDown() override {
        for (plat::Form* f : std::initializer_list<plat::Form*>{fccfrm, statefrm, pathfrm, dlfrm, busyfrm}) f->hide();
        fccfrm = nullptr;
        statefrm = nullptr;
        pathfrm = nullptr;
        dlfrm = nullptr;
        busyfrm = nullptr;
        dm = nullptr;
        licstore = {};
        statelist.clear();
        weekly = false;
        gmrsmode = savedMode;
    }

    // cfg.dldir is stored with its trailing separator, so by default this is the download folder
    // plus gmrs/ or ham/.
    std::string Folder(const char* service = "gmrs") const { return cfg.dldir.str() + service + "/"; }
    // Writes both record files with CRLF endings into the service folder, replacing any earlier
    // ones.
    void RecordFiles(const Lines& en, const Lines& hd, const char* service = "gmrs") const {
        WriteFile(Folder(service) + "EN.dat", Join(en));
        WriteFile(Folder(service) + "HD.dat", Join(hd));
    }

    // The window shown as the main window's menu shows it, then its button pressed.
    void Press() {
        fccfrm->Show();
        fccfrm->activateWindow();
        QApplication::processEvents();
        fccfrm->dlbtn->click();
        EXPECT_TRUE(ModalActionsDone());
    }
    // Accepts the folder the dialog offers, which is the configured download folder. Queue it
    // before Press, because the folder dialog comes first.
    static void ConfirmFolder() {
        WhenModal([](QWidget*) { pathfrm->okbtn->click(); });
    }

    // Bytes of a zip archive holding the given members.
    std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
        // Each member is first written as a file in the staging folder and then stored in the
        // archive under its bare name. a.zip is overwritten on every call, so only the returned
        // bytes matter.
        std::vector<plat::ZipMember> list;
        for (const auto& [name, body] : members) {
            const std::string file = (staging.path() / name).string();
            WriteFile(file, body);
            list.push_back({file, name});
        }
        const std::string archive = (staging.path() / "a.zip").string();
        plat::WriteZip(archive, list);
        return ReadFile(archive);
    }

    // Gives whatever Listing reports for the service folder, not only .dat and .zip names; the
    // weekly download test expects the extra member counts there.
    std::vector<std::string> DatAndZipFiles(const char* service = "gmrs") const {
        return Listing(Folder(service));
    }

    // The whole message must match: two spaces after Processed, the two counts, and a time with
    // exactly two decimals whose value is not checked.
    static void ExpectProcessed(const std::string& message, int processed, int total) {
        const std::regex shape("Processed  " + std::to_string(processed) + " records, out of " + std::to_string(total) +
                               " total, in about [0-9]+\\.[0-9][0-9] seconds\\.");
        EXPECT_TRUE(std::regex_match(message, shape)) << message;
    }

    // Members are destroyed in reverse order, so the forms go first and the server, staging folder
    // and program folders last.
    ProgramFolders folders;
    RecordingSink sink;
    TempDir staging;
    HttpServer server;
    Tdm d;
    std::unique_ptr<Tbusyfrm> busy;
    std::unique_ptr<Tdlfrm> dl;
    std::unique_ptr<Tpathfrm> path;
    std::unique_ptr<Tstatefrm> state;
    std::unique_ptr<Tfccfrm> fcc;
    // Initialised at construction, before SetUp sets gmrsmode, so TearDown restores the value the
    // test started with.
    bool savedMode = gmrsmode;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The import

TEST_F(Uls, AFullImportReplacesTheTableWithTheRecordsAsTheyStand) {
    // Three line endings, a quote, a short line and fields beyond the 23rd.
    WriteFile(Folder() + "EN.dat", En("WQAA100", "O'Brien, Pat", "tx") + "\r\n" +
                                       En("WQBB200", "Short, Line", "ID", 20) + "\n" +
                                       En("WQCC300", "Extra, Fields", "WA") + "|more|fields");
    // HD.dat uses bare CR endings, while EN.dat mixes CRLF, LF and no break at the end. The
    // expected rows show all three split alike: the extra fields are dropped, the short record is
    // padded, and status E is copied.
    WriteFile(Folder() + "HD.dat", Join({Hd("WQAA100"), Hd("WQBB200", "E"), Hd("WQCC300")}, "\r"));
    // Delete after import is checked by default, so both record files go, and old.DAT goes too
    // despite its upper-case extension, while keep.zip stays.
    WriteFile(Folder() + "old.DAT", "x");
    WriteFile(Folder() + "keep.zip", "x");
    // Shown first so the test can see a successful import close the window.
    fccfrm->Show();

    fccfrm->ImportUls();

    // The apostrophe in the name and the lower-case tx arrive unchanged. Each GEN row is the 23 EN
    // fields followed by the HD status, the next HD value and the two dates.
    EXPECT_EQ(Select("select * from GEN order by rowid"),
              (Lines{"EN:1WQAA100:0001::WQAA100:L:L9:O'Brien, Pat:Pat:Q:Brien::5550100::pat@example.com:1 Main St:"
                     "Austin :tx:78701::Attn::0009:A:ZA:01/02/2020:01/02/2030",
                     "EN:1WQBB200:0001::WQBB200:L:L9:Short, Line:Pat:Q:Brien::5550100::pat@example.com:1 Main St:"
                     "Austin :ID:78701:::::E:ZA:01/02/2020:01/02/2030",
                     "EN:1WQCC300:0001::WQCC300:L:L9:Extra, Fields:Pat:Q:Brien::5550100::pat@example.com:1 Main St:"
                     "Austin :WA:78701::Attn::0009:A:ZA:01/02/2020:01/02/2030"}));
    // A GMRS import leaves the ham table with its seeded row.
    EXPECT_EQ(Calls("HEN"), Lines{"K0OLD"});
    ASSERT_EQ(sink.messages.size(), 1u);
    ExpectProcessed(sink.messages[0], 3, 3);
    EXPECT_TRUE(sink.errors.empty());

    EXPECT_EQ(DatAndZipFiles(), Lines{"keep.zip"});
    EXPECT_FALSE(fccfrm->showing());
    EXPECT_FALSE(busyfrm->showing());
    // The license tables are back in normal service: open, found by call sign, and compactable.
    EXPECT_TRUE(d.gen.active() && d.hen.active());
    // A successful case-insensitive locate means the table is open again. Together with the two
    // indexes, autocommit being back on (no transaction left open) and a compress that does not
    // throw, it shows the connection is in its normal state.
    EXPECT_TRUE(d.gen.locate({"callsign"}, {"wqbb200"}, {.caseInsensitive = true}));
    EXPECT_EQ(Select(GenIndexes), (Lines{"gen_callsign", "gen_sysid"}));
    EXPECT_NE(sqlite3_get_autocommit(d.feds.handle()), 0);
    EXPECT_NO_THROW(d.compress.execute());
}

// Full imports empty GEN first, so OLD1 goes, while weekly ones append. The processed count is the
// records that passed the state filter; the total is every record in the files.
TEST_F(Uls, WeeklyAndStateChoicesDecideWhatIsKeptAndCounted) {
    struct Case {
        bool weekly;
        Lines states;
        Lines calls;
        int processed;
    } cases[] = {
        {false, {}, {"WQAA100", "WQBB200", "WQCC300", "WQDD400"}, 4},
        {true, {}, {"OLD1", "WQAA100", "WQBB200", "WQCC300", "WQDD400"}, 4},
        // Entries are upper-cased; the record's own field is compared as it stands.
        {false, {"tx", "ok"}, {"WQAA100", "WQDD400"}, 2},
        {true, {"CA"}, {"OLD1", "WQBB200"}, 1},
    };
    // Unchecked so the same record files serve every case; the final expectation confirms they
    // survive.
    fccfrm->del->setChecked(false);
    RecordFiles({En("WQAA100", "A", "TX"), En("WQBB200", "B", "CA"), En("WQCC300", "C", "tx"), En("WQDD400", "D", "OK")},
                {Hd("WQAA100"), Hd("WQBB200"), Hd("WQCC300"), Hd("WQDD400")});
    // In the third case WQCC300 is left out although its state reads tx: the entry becomes TX but
    // the record's field stays lower case, giving 2 of 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.states) + (c.weekly ? " weekly" : " full"));
        // GEN is reset to the single OLD1 row before each case, so every expected call list starts
        // from the same table.
        d.feds.execute("delete from GEN; insert into GEN (callsign) values ('OLD1');");
        sink.clear();
        weekly = c.weekly;
        statelist = c.states;
        fccfrm->ImportUls();
        EXPECT_EQ(Calls("GEN"), c.calls);
        ASSERT_EQ(sink.messages.size(), 1u);
        ExpectProcessed(sink.messages[0], c.processed, 4);
    }
    EXPECT_TRUE(fs::exists(Folder() + "EN.dat")) << "kept when deletion is not asked for";
}

// A renewed licence keeps its system id: the update replaces its row, and a lookup shows the new one.
TEST_F(Uls, AWeeklyUpdateReplacesTheLicencesRowAndLookupsShowIt) {
    // Run twice: once on the table as the template makes it, and once after gen_sysid is dropped
    // and duplicate rows of 1WQBA001 and 1WQZZ900 are left behind.
    for (bool keyless : {false, true}) {
        SCOPED_TRACE(keyless ? "a database made without the key" : "the template");
        sink.clear();
        d.feds.execute("delete from GEN; insert into GEN (callsign, name) values ('OLD1', 'Kept, Old');");
        // Without the key, earlier updates may have left several rows of one licence.
        if (keyless) d.feds.execute("drop index gen_sysid; insert into GEN (sysid, callsign, name, status) values "
                                    "('1WQBA001', 'WQBA001', 'Renewed, Oldest', 'E'), "
                                    "('1WQZZ900', 'WQZZ900', 'Stale, Row', 'E');");
        // In both rounds there is an expired row for the licence being renewed, and a row for
        // 1WQZZ900 that the update does not mention.
        d.feds.execute("insert into GEN (sysid, callsign, name, status) values ('1WQBA001', 'WQBA001', 'Renewed, Old', "
                       "'E'), ('1WQZZ900', 'WQZZ900', 'Other, Kept', 'A');");
        RecordFiles({En("WQBA001", "Renewed, New", "TX"), En("WQCC300", "C", "TX")}, {Hd("WQBA001"), Hd("WQCC300")});
        weekly = true;
        fccfrm->ImportUls();

        // One row per system id comes out. WQBA001 takes the new name and status. WQZZ900 is kept,
        // and without the key only its last-inserted row survives. OLD1, which has no system id,
        // stays untouched.
        EXPECT_EQ(Select("select sysid, callsign, name, status from GEN order by sysid"),
                  (Lines{"<null>:OLD1:Kept, Old:<null>", "1WQBA001:WQBA001:Renewed, New:A", "1WQCC300:WQCC300:C:A",
                         "1WQZZ900:WQZZ900:Other, Kept:A"}));
        // The keyless database must have gen_sysid again after the update.
        EXPECT_EQ(Select(GenIndexes), (Lines{"gen_callsign", "gen_sysid"}));
        // FindCall with a lower-case call must land on the single remaining row and show the
        // renewed values.
        ASSERT_TRUE(FindCall("wqba001"));
        EXPECT_EQ(d.gen.fieldByName("name").asString(), "Renewed, New");
        EXPECT_EQ(d.gen.fieldByName("status").asString(), "A");
    }
}

// Line i of both files must be one licence: otherwise statuses and dates land on the wrong licensees.
TEST_F(Uls, RecordFilesThatDoNotPairLineByLineChangeNothingAndSayWhere) {
    const Lines en = {En("WQAA100", "A", "TX"), En("WQBB200", "B", "TX"), En("WQCC300", "C", "TX")};
    const Lines hd = {Hd("WQAA100"), Hd("WQBB200"), Hd("WQCC300")};
    // A call sign reissued: the same call under a second system id, a new licence.
    const auto reissued = [](std::string line) { return line.replace(line.find("|1"), 2, "|2"); };
    const std::string folder = Folder();
    const std::string apart = ": the two files do not hold the same licences";
    struct Case {
        const char* what;
        Lines en, hd;
        std::string error;
    } cases[] = {
        {"HD.dat empty", en, {},
         folder + "HD.dat ends after line 0 but " + folder + "EN.dat goes on with line 1" + apart},
        {"HD.dat shorter", en, {hd[0], hd[1]},
         folder + "HD.dat ends after line 2 but " + folder + "EN.dat goes on with line 3" + apart},
        {"EN.dat shorter", {en[0]}, hd,
         folder + "EN.dat ends after line 1 but " + folder + "HD.dat goes on with line 2" + apart},
        {"HD lines of other licences", en, {hd[0], hd[2], hd[1]},
         "Line 2 of " + folder + "EN.dat (system id 1WQBB200) and line 2 of " + folder +
             "HD.dat (system id 1WQCC300) are not the same licence"},
        {"a reissued call sign's two licences in another order", {en[0], en[1], reissued(en[1])},
         {hd[0], reissued(hd[1]), hd[1]},
         "Line 2 of " + folder + "EN.dat (system id 1WQBB200) and line 2 of " + folder +
             "HD.dat (system id 2WQBB200) are not the same licence"},
    };
    fccfrm->Show();
    // Each mismatch is tried in both a full and a weekly import. Either way exactly one error
    // comes, with no message, and GEN still holds only OLD1.
    for (const Case& c : cases)
        for (bool weeklyImport : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (weeklyImport ? " weekly" : " full"));
            sink.clear();
            RecordFiles(c.en, c.hd);
            weekly = weeklyImport;
            // plat::Guard's result must be false when the import ends with this error.
            EXPECT_FALSE(plat::Guard([] { fccfrm->ImportUls(); }));
            ASSERT_EQ(sink.errors.size(), 1u);
            EXPECT_EQ(sink.errors[0], c.error + ". Nothing was imported; the license table is unchanged.");
            sink.errors.clear();
            EXPECT_TRUE(sink.messages.empty());
            EXPECT_EQ(Select("select callsign, name from GEN"), Lines{"OLD1:Kept, Old"});
            EXPECT_TRUE(d.gen.active() && d.hen.active());
            // Deletion is on by default, yet the files of a refused import stay.
            EXPECT_TRUE(fs::exists(Folder() + "HD.dat")) << "kept to be looked at";
        }
}

// Any missing or unusable record file stops the import before anything is touched: the message,
// the folder listing, GEN and the open window all stay as before.
TEST_F(Uls, WithoutBothRecordFilesNothingChanges) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"HD.dat missing", [](const std::string& f) { WriteFile(f + "EN.dat", En("WQAA100", "A", "TX") + "\r\n"); }},
        {"EN.dat missing", [](const std::string& f) { WriteFile(f + "HD.dat", Hd("WQAA100") + "\r\n"); }},
        {"empty folder", [](const std::string&) {}},
        {"EN.dat a folder",
         [](const std::string& f) {
             // A directory named EN.dat must count as a missing file.
             fs::create_directory(f + "EN.dat");
             WriteFile(f + "HD.dat", Hd("WQAA100") + "\r\n");
         }},
    };
    fccfrm->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The service folder is recreated empty for each case.
        fs::remove_all(Folder());
        fs::create_directory(Folder());
        c.make(Folder());
        const auto before = DatAndZipFiles();
        sink.clear();
        fccfrm->ImportUls();
        EXPECT_EQ(sink.messages, Lines{"No import files found. Make sure the Skip Download option is NOT checked."});
        EXPECT_TRUE(sink.errors.empty());
        EXPECT_EQ(Calls("GEN"), Lines{"OLD1"});
        EXPECT_EQ(DatAndZipFiles(), before);
        EXPECT_TRUE(fccfrm->showing());
        EXPECT_FALSE(busyfrm->showing());
        EXPECT_TRUE(d.gen.active() && d.hen.active());
    }
}

// raise(abort) fails only the insert of WQBB200. The import goes on with the next record and still
// counts the refused one, so 3 of 3 are processed and two rows land.
TEST_F(Uls, ARowTheDatabaseRejectsIsSkippedAndStillCounted) {
    d.feds.execute("create trigger refuse before insert on GEN when new.callsign = 'WQBB200' "
                   "begin select raise(abort, 'refused'); end;");
    RecordFiles({En("WQAA100", "A", "TX"), En("WQBB200", "B", "TX"), En("WQCC300", "C", "TX")},
                {Hd("WQAA100"), Hd("WQBB200"), Hd("WQCC300")});
    fccfrm->ImportUls();
    EXPECT_EQ(Calls("GEN"), (Lines{"WQAA100", "WQCC300"}));
    ASSERT_EQ(sink.messages.size(), 1u);
    ExpectProcessed(sink.messages[0], 3, 3);
}

// The emptying of the table and the new rows stand or fall together.
TEST_F(Uls, AnImportThatFailsMidwayKeepsTheOldRows) {
    d.feds.execute("create trigger undo before insert on GEN when new.callsign = 'WQBB200' "
                   "begin select raise(rollback, 'disk trouble'); end;");
    RecordFiles({En("WQAA100", "A", "TX"), En("WQBB200", "B", "TX"), En("WQCC300", "C", "TX")},
                {Hd("WQAA100"), Hd("WQBB200"), Hd("WQCC300")});
    fccfrm->del->setChecked(false);
    fccfrm->Show();
    EXPECT_FALSE(plat::Guard([] { fccfrm->ImportUls(); }));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], "The license import into " + d.feds.database +
                                  " failed: Cannot store a licence: disk trouble. Nothing was imported; the license "
                                  "table is unchanged. The record files are kept in " + Folder() + " for another try.");
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(Calls("GEN"), Lines{"OLD1"});
    EXPECT_EQ(Select(GenIndexes), (Lines{"gen_callsign", "gen_sysid"}));
    EXPECT_TRUE(d.gen.active() && d.hen.active());
    EXPECT_TRUE(fs::exists(Folder() + "EN.dat")) << "kept for another try";
    EXPECT_TRUE(fccfrm->showing());
    EXPECT_FALSE(busyfrm->showing());
}

// A disk that fills during the import keeps the table; the record files go when the operator asked
// for it, as they would after a good import, and the message says which.
TEST_F(Uls, AnImportStoppedByAFullDiskNamesTheDatabaseAndWhatBecameOfTheFiles) {
    // 5000 records with long names make the database grow well beyond the 100 KiB-plus-100-byte
    // margin allowed below, so a write fails partway through.
    Lines en, hd;
    for (int i = 0; i < 5000; ++i) {
        const std::string call = "WQ" + std::to_string(100000 + i);
        en.push_back(En(call, "Name, Long Enough To Fill Pages", "TX"));
        hd.push_back(Hd(call));
    }
    const std::string db = d.feds.database;
    fccfrm->Show();
    for (bool deleteFiles : {true, false}) {
        SCOPED_TRACE(deleteFiles ? "delete files after import" : "keep them");
        sink.clear();
        RecordFiles(en, hd);
        fccfrm->del->setChecked(deleteFiles);
        {
            // The limit lasts only for this block, so the checks and the next round's file writes
            // run without it.
            const FileSizeLimit full(fs::file_size(db) + 100 * 1024 + 100);
            EXPECT_FALSE(plat::Guard([] { fccfrm->ImportUls(); }));
        }
        ASSERT_EQ(sink.errors.size(), 1u);
        const std::string& error = sink.errors[0];
        EXPECT_TRUE(error.starts_with("The license import into " + db + " failed: ")) << error;
        EXPECT_TRUE(error.ends_with("Nothing was imported; the license table is unchanged. " +
                                    (deleteFiles ? "The record files were deleted."
                                                 : "The record files are kept in " + Folder() + " for another try.")))
            << error;
        EXPECT_EQ(Calls("GEN"), Lines{"OLD1"});
        // With deletion asked for, neither file remains although the import failed; otherwise at
        // least one is still there.
        EXPECT_EQ(fs::exists(Folder() + "EN.dat") || fs::exists(Folder() + "HD.dat"), !deleteFiles);
        EXPECT_TRUE(d.gen.active() && d.hen.active());
        EXPECT_TRUE(fccfrm->showing());
    }
}

// ---------------------------------------------------------------------------------------------
// Download and update

// Some days' files end without a line break: each day's last licence still arrives whole.
TEST_F(Uls, AWeeklyDownloadFetchesSixDaysInOrderAndImportsThemJoined) {
    SKIP_WITHOUT_LOOPBACK();
    // Each day is served as its own archive. tue and thu, whose names start with t, end without a
    // line break, and every archive carries an extra member, counts, that stays in the folder.
    const char* days[] = {"mon", "tue", "wed", "thu", "fri", "sat"};
    // The expected calls start with OLD1 because a weekly update keeps the rows already in GEN.
    Lines expectedRequests, calls = {"OLD1"}, rows;
    for (const char* day : days) {
        const std::string call = "WQ" + std::string(day), url = "/download/pub/uls/daily/l_gm_" + std::string(day) + ".zip";
        const std::string end = day[0] == 't' ? "" : "\r\n";
        server.file(url, Zip({{"EN.dat", En(call, day, "TX") + end}, {"HD.dat", Hd(call) + end}, {"counts", day}}));
        // Each archive is asked for with HEAD and then GET, day by day in week order;
        // server.requests must show exactly that sequence.
        expectedRequests.push_back("HEAD " + url);
        expectedRequests.push_back("GET " + url);
        calls.push_back(call);
        rows.push_back(call + ":0009:01/02/2030");
    }
    // A day file of an earlier run is not imported again.
    WriteFile(Folder() + "mon_en.dat", En("WQSTALE", "Stale", "TX") + "\r\n");
    // Area 0 and download 0 choose a national weekly update, so only the folder dialog appears.
    fccfrm->areagrp->setItemIndex(0);
    fccfrm->dlbox->setItemIndex(0);
    ConfirmFolder();

    Press();

    EXPECT_EQ(server.requests, expectedRequests);
    EXPECT_TRUE(weekly);
    EXPECT_EQ(Calls("GEN"), calls);
    // The frn and expiry date of each day's record show its last fields arrived, including for the
    // days whose files had no final line break.
    EXPECT_EQ(Select("select callsign, frn, expires from GEN where sysid is not null order by rowid"), rows);
    ASSERT_EQ(sink.messages.size(), 1u);
    ExpectProcessed(sink.messages[0], 6, 6);
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(DatAndZipFiles(), Lines{"counts"}) << "archives and record files are gone";
    EXPECT_FALSE(fccfrm->showing());
}

TEST_F(Uls, AFullDownloadForChosenStatesKeepsItsFilesWhenAsked) {
    SKIP_WITHOUT_LOOPBACK();
    // With gmrsmode off the window chooses the ham service, whose complete archive is l_amat.zip
    // and whose table is HEN.
    gmrsmode = false;
    server.file("/download/pub/uls/complete/l_amat.zip",
                Zip({{"EN.dat", Join({En("K1TX", "T", "TX"), En("K2CA", "C", "CA"), En("K3OK", "O", "OK")})},
                     {"HD.dat", Join({Hd("K1TX"), Hd("K2CA"), Hd("K3OK")})}}));
    // Kept files are checked at the end: the archive and both unpacked record files stay.
    fccfrm->del->setChecked(false);
    ConfirmFolder();
    // The state dialog follows the folder dialog. Texas is not a two-letter code and is dropped,
    // and Return in an edit closes the dialog as OK.
    WhenModal([](QWidget*) {
        statefrm->st1->setText("tx");
        statefrm->st2->setText("ok");
        statefrm->st3->setText("Texas");
        QTest::keyClick(statefrm->st3, Qt::Key_Return);
    });

    Press();

    EXPECT_EQ(fccfrm->servbox->itemIndex(), 1);
    EXPECT_EQ(server.requests,
              (Lines{"HEAD /download/pub/uls/complete/l_amat.zip", "GET /download/pub/uls/complete/l_amat.zip"}));
    // Entries come back upper-cased in the order typed. K2CA is filtered out, so 2 of 3 are
    // processed, and GEN is untouched.
    EXPECT_EQ(statelist, (Lines{"TX", "OK"}));
    EXPECT_FALSE(weekly);
    EXPECT_EQ(Calls("HEN"), (Lines{"K1TX", "K3OK"}));
    EXPECT_EQ(Calls("GEN"), Lines{"OLD1"});
    ASSERT_EQ(sink.messages.size(), 1u);
    ExpectProcessed(sink.messages[0], 2, 3);
    EXPECT_EQ(DatAndZipFiles("ham"), (Lines{"EN.dat", "HD.dat", "l_amat.zip"}));
}

// A download that failed ends the button's work before any archive is opened, naming the address
// and why; an archive that arrived damaged ends it before the import.
TEST_F(Uls, AFailedDownloadOrDamagedArchiveStopsBeforeTheImportAndSaysWhatFailed) {
    SKIP_WITHOUT_LOOPBACK();
    const std::string daily = "/download/pub/uls/daily/l_gm_", full = "/download/pub/uls/complete/";
    // dropped sends 100 of its 20000 bytes and then closes; tooBig announces a Content-Length far
    // larger than the body.
    const auto dropped = HttpServer::Response().Body(std::string(20000, 'z')).Drop(100);
    const auto tooBig =
        HttpServer::Response().Body(std::string(20000, 'z')).Header("Content-Length", "1152921504606846976");
    // errorParts are pieces that must each appear in the single error. Service 1 is ham, whose
    // complete archive comes from a damaged fixture and must be refused as cut short; the GMRS
    // cases must fail in the transfer itself.
    struct Case {
        const char* what;
        bool weeklyDownload;
        int service;
        HttpServer::Response gmrsArchive;
        std::vector<std::string> errorParts;
    } cases[] = {
        {"Tuesday answered 404", true, 0, dropped,
         {"The download failed:\n" + server.url(daily + "tue.zip") + ": ", "Not Found"}},
        {"the transfer dropped", false, 0, dropped,
         {"The download failed:\n" + server.url(full + "l_gmrs.zip") + ": Connection closed after 100 of 20000 bytes",
          "\nNothing was imported; the license table is unchanged."}},
        {"an archive larger than the disk", false, 0, tooBig,
         {"The download failed:\n" + server.url(full + "l_gmrs.zip") +
              ": Not enough disk space for the 1152921504606846976 bytes announced: \"" + Folder() + "l_gmrs.zip\"",
          "\nNothing was imported; the license table is unchanged."}},
        {"a damaged complete archive", false, 1, dropped, {"l_amat.zip"}},
    };
    // Monday and the days after Tuesday are served normally, so the weekly case shows that one
    // failed day stops the whole update, not just that day.
    const char* days[] = {"mon", "tue", "wed", "thu", "fri", "sat"};
    for (const char* day : days) {
        const std::string call = "WQ" + std::string(day);
        const std::string route = daily + day + ".zip";
        if (std::string(day) == "tue")
            server.on(route, HttpServer::Response().Status(404).Body("gone"));
        else
            server.file(route, Zip({{"EN.dat", En(call, day, "TX") + "\r\n"}, {"HD.dat", Hd(call) + "\r\n"}}));
    }
    server.file(full + "l_amat.zip", ReadFile(Fixture("damaged.zip")));
    fccfrm->areagrp->setItemIndex(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        // Last week's archive must not be unpacked in place of the one that failed.
        WriteFile(Folder() + "tue_fcc.zip", Zip({{"EN.dat", En("WQSTALE", "S", "TX")}, {"HD.dat", Hd("WQSTALE")}}));
        server.on(full + "l_gmrs.zip", c.gmrsArchive);
        fccfrm->servbox->setItemIndex(c.service);
        // Index 0 is the weekly download and 1 the full one, as the window lists them.
        fccfrm->dlbox->setItemIndex(c.weeklyDownload ? 0 : 1);
        ConfirmFolder();
        Press();
        ASSERT_EQ(sink.errors.size(), 1u);
        for (const std::string& part : c.errorParts)
            EXPECT_NE(sink.errors[0].find(part), std::string::npos) << sink.errors[0];
        // Only the ham case must report an archive cut short; the others must stop before any
        // archive is checked.
        const bool archiveRefused = sink.errors[0].find("is an archive cut short") != std::string::npos;
        EXPECT_EQ(archiveRefused, c.service == 1) << sink.errors[0];
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_EQ(Calls("GEN"), Lines{"OLD1"});
        EXPECT_EQ(Calls("HEN"), Lines{"K0OLD"});
        EXPECT_TRUE(fccfrm->showing());
    }
    // The download window's log keeps an Error line for each address that failed over the rounds.
    EXPECT_NE(dlfrm->slog->toPlainText().indexOf(plat::toQ("Error: " + server.url(daily + "tue.zip") + ": ")), -1);
    EXPECT_NE(dlfrm->slog->toPlainText().indexOf(plat::toQ("Error: " + server.url(full + "l_gmrs.zip") + ": ")), -1);
    // Monday's archive is served in the weekly case, yet no day file such as mon_en.dat may
    // appear.
    EXPECT_FALSE(fs::exists(Folder() + "mon_en.dat")) << "no day is unpacked when one failed";
}

// What the server sent in place of the archive is named, and the useless file goes.
TEST_F(Uls, AWebPageOrAnArchiveCutShortIsNamedAndRemovedAndNothingIsImported) {
    SKIP_WITHOUT_LOOPBACK();
    // A valid archive is built first so that its first half can be served as a truncated one.
    const std::string zip = Zip({{"EN.dat", Join({En("WQAA100", "A", "TX")})}, {"HD.dat", Join({Hd("WQAA100")})}});
    const std::pair<const char*, HttpServer::Response> cases[] = {
        {"a web page", HttpServer::Response()
                           .Body("\n<!DOCTYPE html><html><body>Site maintenance</body></html>")
                           .Header("Content-Type", "text/html")},
        {"an archive cut short", HttpServer::Response().Body(zip.substr(0, zip.size() / 2))},
    };
    // National area, full download by default, GMRS service: only l_gmrs.zip is requested.
    fccfrm->areagrp->setItemIndex(0);
    for (const auto& [what, response] : cases) {
        SCOPED_TRACE(what);
        sink.clear();
        server.on("/download/pub/uls/complete/l_gmrs.zip", response);
        ConfirmFolder();
        Press();
        // The error names the file and what it turned out to be, and the folder must be left empty
        // afterwards.
        EXPECT_EQ(sink.errors, Lines{"What arrived as " + Folder() + "l_gmrs.zip is " + what +
                                     ", not a whole zip archive; the file was removed. Nothing was imported; the "
                                     "license table is unchanged."});
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_EQ(Calls("GEN"), Lines{"OLD1"});
        EXPECT_EQ(DatAndZipFiles(), Lines{});
        EXPECT_TRUE(fccfrm->showing());
    }
}

// Area 1, the default, asks for states after the folder. Cancelling the state dialog still imports
// the folder's files for every state without a request, and typing ca in the fourth edit with skip
// on imports only WQBB200.
TEST_F(Uls, WithoutADownloadTheImportTakesTheFilesInTheFolder) {
    struct Case {
        const char* what;
        bool skip;
        int download;  // 0 Weekly: the files are added; 1 Full: they replace the table
        std::function<void()> states;
        Lines calls;
        int processed;
    } cases[] = {
        {"states cancelled", false, 1, [] { statefrm->cancelbtn->click(); }, {"WQAA100", "WQBB200"}, 2},
        {"download skipped",
         true,
         1,
         [] {
             statefrm->st4->setText("ca");
             statefrm->okbtn->click();
         },
         {"WQBB200"},
         1},
        {"weekly, download skipped", true, 0, [] { statefrm->okbtn->click(); }, {"OLD1", "WQAA100", "WQBB200"}, 2},
        {"weekly, states cancelled", false, 0, [] { statefrm->cancelbtn->click(); }, {"OLD1", "WQAA100", "WQBB200"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        d.feds.execute("delete from GEN; insert into GEN (callsign) values ('OLD1');");
        RecordFiles({En("WQAA100", "A", "TX"), En("WQBB200", "B", "CA")}, {Hd("WQAA100"), Hd("WQBB200")});
        fccfrm->skip->setChecked(c.skip);
        fccfrm->dlbox->setItemIndex(c.download);
        ConfirmFolder();
        // Queued after the folder handler. c is captured by reference, which holds because Press
        // returns before the loop moves on.
        WhenModal([&c](QWidget*) { c.states(); });
        Press();
        EXPECT_TRUE(server.requests.empty());
        EXPECT_EQ(Calls("GEN"), c.calls);
        ASSERT_EQ(sink.messages.size(), 1u);
        // Only the prefix and the processed count are checked here.
        EXPECT_TRUE(sink.messages[0].starts_with("Processed  " + std::to_string(c.processed) + " records"));
    }
}

// A national update after one limited to states takes every state again: a full one would otherwise
// delete every licence outside the earlier choice.
TEST_F(Uls, NationalAfterAStateChoiceImportsEveryState) {
    // First update: skip the download, choose tx only, and keep the files for the second press.
    // Being a full import, it leaves only WQAA100.
    RecordFiles({En("WQAA100", "A", "TX"), En("WQBB200", "B", "CA")}, {Hd("WQAA100"), Hd("WQBB200")});
    fccfrm->skip->setChecked(true);
    fccfrm->del->setChecked(false);
    ConfirmFolder();
    WhenModal([](QWidget*) {
        statefrm->st1->setText("tx");
        statefrm->okbtn->click();
    });
    Press();
    EXPECT_EQ(Calls("GEN"), Lines{"WQAA100"});

    // Switching to national shows no state dialog, so only the folder handler is queued; statelist
    // must be cleared so the full import takes both records again.
    fccfrm->areagrp->setItemIndex(0);
    ConfirmFolder();
    Press();
    EXPECT_EQ(Calls("GEN"), (Lines{"WQAA100", "WQBB200"}));
    ASSERT_EQ(sink.messages.size(), 2u);
    ExpectProcessed(sink.messages[1], 2, 2);
    EXPECT_TRUE(statelist.empty());
}

// An empty dldir makes the button ask for a folder. Closing the dialog the first time makes it ask
// once more, each time offering the export folder.
TEST_F(Uls, WithoutADownloadFolderTheFolderDialogAsksTwice) {
    for (bool storedOnSecondAsking : {false, true}) {
        SCOPED_TRACE(storedOnSecondAsking ? "stored the second time" : "never stored");
        sink.clear();
        // Cleared each round because the second round's OK stores a folder.
        cfg.dldir.set("");
        fccfrm->skip->setChecked(true);
        fccfrm->areagrp->setItemIndex(0);
        std::vector<QString> offered;
        WhenModal([&](QWidget*) {
            offered.push_back(pathfrm->pathtxt->text());
            pathfrm->Close();
        });
        WhenModal([&](QWidget*) {
            offered.push_back(pathfrm->pathtxt->text());
            if (storedOnSecondAsking)
                pathfrm->okbtn->click();
            else
                pathfrm->Close();
        });
        Press();
        EXPECT_EQ(offered, std::vector<QString>(2, plat::toQ(cfg.expdir.str())));
        if (storedOnSecondAsking) {
            EXPECT_EQ(cfg.dldir.str(), cfg.expdir.str());
            // Accepting creates the service subfolders, and with skip checked the import then
            // finds no files.
            EXPECT_TRUE(fs::is_directory(cfg.expdir.str() + "ham"));
            EXPECT_EQ(sink.messages,
                      Lines{"No import files found. Make sure the Skip Download option is NOT checked."});
        } else {
            EXPECT_EQ(sink.errors, Lines{"No download folder is set."});
            EXPECT_TRUE(sink.messages.empty());
        }
    }
}

TEST_F(Uls, TheWindowShowsTheCurrentServiceAndItsRecordCount) {
    // HEN then holds K0OLD and K0TWO and GEN holds OLD1, so the count shown is 1 for GMRS and 2
    // for ham.
    d.feds.execute("insert into HEN (callsign) values ('K0TWO');");
    struct Case {
        bool gmrs;
        int item;
        const char* count;
    } cases[] = {{true, 0, "1"}, {false, 1, "2"}};
    for (const Case& c : cases) {
        gmrsmode = c.gmrs;
        // Refreshed so the open tables see the row inserted by SQL before the window counts them.
        d.gen.refresh();
        d.hen.refresh();
        fccfrm->Show();
        EXPECT_EQ(fccfrm->servbox->itemIndex(), c.item);
        EXPECT_EQ(fccfrm->ens->text(), c.count);
        fccfrm->closebtn->click();
        EXPECT_FALSE(fccfrm->showing());
    }
    // These are the window's settings as created, unchanged by showing and closing: full download,
    // area 1, skip off, delete on.
    EXPECT_EQ(fccfrm->dlbox->itemIndex(), 1);
    EXPECT_EQ(fccfrm->areagrp->itemIndex(), 1);
    EXPECT_FALSE(fccfrm->skip->isChecked());
    EXPECT_TRUE(fccfrm->del->isChecked());
}

// ---------------------------------------------------------------------------------------------
// The two dialogs

TEST_F(Uls, TheFolderDialogStoresTheFolderWithItsSeparator) {
    // Cases run in order and each relies on the last: the empty entry leaves dl2/ stored, because
    // nothing typed means nothing stored.
    const std::string base = folders.root.str() + "/";
    struct Case {
        std::string typed, stored;
    } cases[] = {
        {base + "dl", base + "dl/"},
        {base + "dl2/", base + "dl2/"},
        {"", base + "dl2/"},  // nothing typed: nothing stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        pathfrm->Show();
        pathfrm->pathtxt->setText(plat::toQ(c.typed));
        pathfrm->okbtn->click();
        EXPECT_EQ(cfg.dldir.str(), c.stored);
        // Storing a folder makes both service subfolders inside it.
        EXPECT_TRUE(fs::is_directory(c.stored + "gmrs") && fs::is_directory(c.stored + "ham"));
        EXPECT_FALSE(pathfrm->showing());
    }

    // A folder whose parent is missing cannot be made: reported, and the dialog stays with the old folder.
    pathfrm->Show();
    // The dialog opens with the stored folder.
    EXPECT_EQ(pathfrm->pathtxt->text(), plat::toQ(base + "dl2/"));
    pathfrm->pathtxt->setText(plat::toQ(base + "no/such"));
    pathfrm->okbtn->click();
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(cfg.dldir.str(), base + "dl2/");
    EXPECT_TRUE(pathfrm->showing());

    // A picked folder comes back with the separator.
    fs::create_directory(base + "picked");
    // The folder picker is a QFileDialog run modally. The handler points it at the new folder and
    // accepts, and the ASSERT_NE inside the lambda only leaves the handler.
    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->setDirectory(plat::toQ(base + "picked"));
        QMetaObject::invokeMethod(dlg, "accept");
    });
    pathfrm->pathbtn->click();
    EXPECT_EQ(pathfrm->pathtxt->text(), plat::toQ(base + "picked/"));
}

TEST_F(Uls, TheStateDialogKeepsTwoLetterCodesInUpperCase) {
    // One-letter and empty entries are dropped and duplicates kept. Enter in an edit acts as OK.
    // Cancel and the close box both leave an empty list, but only Cancel sets statecancel.
    struct Case {
        const char* what;
        Lines typed;
        std::function<void()> close;
        Lines kept;
        bool cancelled;
    } cases[] = {
        {"OK", {"tx", "ok", "Texas", ""}, [] { statefrm->okbtn->click(); }, {"TX", "OK"}, false},
        {"the same code twice", {"ny", "", "NY", "n"}, [] { statefrm->okbtn->click(); }, {"NY", "NY"}, false},
        {"Enter in an edit", {"", "wa", "", ""}, [] { QTest::keyClick(statefrm->st2, Qt::Key_Enter); }, {"WA"}, false},
        {"Cancel", {"id", "", "", ""}, [] { statefrm->cancelbtn->click(); }, {}, true},
        {"Enter on the focused Cancel", {"id", "", "", ""},
         [] {
             statefrm->cancelbtn->setFocus();
             QTest::keyClick(statefrm->cancelbtn, Qt::Key_Return);
         },
         {}, true},
        {"close box", {"or", "", "", ""}, [] { statefrm->Close(); }, {}, false},
    };
    // Each showing must start with four empty edits, checked before typing.
    QLineEdit* edits[] = {statefrm->st1, statefrm->st2, statefrm->st3, statefrm->st4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // statelist and statecancel start opposite to what each case expects, so the test sees the
        // dialog write both.
        statelist = {"XX"};
        statecancel = !c.cancelled;
        WhenModal([&](QWidget*) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(edits[i]->text().isEmpty());
                edits[i]->setText(plat::toQ(c.typed[std::size_t(i)]));
            }
            c.close();
        });
        statefrm->ShowModal();
        EXPECT_EQ(statelist, c.kept);
        EXPECT_EQ(statecancel, c.cancelled);
    }
}

// ---------------------------------------------------------------------------------------------
// The program as started, downloading from the address the environment gives

class UlsProgram : public RunningProgram {
protected:
    // The environment variable and the repaint interval are process-wide, so they are restored
    // before the running program is torn down.
    void TearDown() override {
        qunsetenv("CORVANE_ULS_URL");
        plat::RepaintEveryMs = savedRepaint;
        RunningProgram::TearDown();
    }
    const int savedRepaint = plat::RepaintEveryMs;
};

TEST_F(UlsProgram, TheEnvironmentNamesTheServerAndTheDefaultIsTheFccs) {
    // Unset and empty both give the default address; a trailing slash is dropped.
    const std::pair<const char*, std::string> cases[] = {
        {nullptr, "https://data.fcc.gov"},
        {"", "https://data.fcc.gov"},
        {"http://mirror.example:81/", "http://mirror.example:81"},
    };
    for (const auto& [set, address] : cases) {
        if (set)
            qputenv("CORVANE_ULS_URL", set);
        else
            qunsetenv("CORVANE_ULS_URL");
        EXPECT_EQ(UlsBaseAddress(), address) << (set ? set : "unset");
    }
}

// The program as started, its import window opened from the menu, downloads from the address the
// environment gives.
TEST_F(UlsProgram, TheProgramDownloadsFromTheServerTheEnvironmentNames) {
    SKIP_WITHOUT_LOOPBACK();
    HttpServer server;
    TempDir staging;
    // The record files are zipped under their bare names, as the import expects.
    const std::string en = staging.str() + "/EN.dat", hd = staging.str() + "/HD.dat", zip = staging.str() + "/a.zip";
    WriteFile(en, Join({En("WQMI001", "Mirror, Ann", "TX")}));
    WriteFile(hd, Join({Hd("WQMI001")}));
    plat::WriteZip(zip, {{en, "EN.dat"}, {hd, "HD.dat"}});
    server.file("/download/pub/uls/complete/l_gmrs.zip", ReadFile(zip));
    // Set before Start so the started program reads the local server's address.
    qputenv("CORVANE_ULS_URL", plat::toQ(server.url("/")).toUtf8());
    Start();
    // Opens the import window through the main menu, as a user would.
    mainfrm->MenuItem8->trigger();
    ASSERT_TRUE(fccfrm->showing());
    fccfrm->servbox->setItemIndex(0);
    fccfrm->areagrp->setItemIndex(0);
    WhenModal([](QWidget*) { pathfrm->okbtn->click(); });
    QTest::mouseClick(fccfrm->dlbtn, Qt::LeftButton);
    EXPECT_TRUE(ModalActionsDone());

    EXPECT_EQ(server.requests,
              (Lines{"HEAD /download/pub/uls/complete/l_gmrs.zip", "GET /download/pub/uls/complete/l_gmrs.zip"}));
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_TRUE(sink.messages[0].starts_with("Processed  1 records, out of 1 total")) << sink.messages[0];
    // A separate connection to the program's fcc.db confirms the row reached the database file,
    // not only the import's own connection.
    plat::Connection fcc;
    fcc.database = folders.data() + "fcc.db";
    plat::Query q(fcc, "stored");
    q.sql = "select callsign || ':' || name from GEN";
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fields().front()->asString(), "WQMI001:Mirror, Ann");
}

// The windows are painted all through the unpacking, the joining and the rows going in, and a click
// meanwhile starts nothing: the import window stays open until its work is done.
TEST_F(UlsProgram, TheWindowsRepaintWhileTheUpdateWorksAndNoCommandStarts) {
    SKIP_WITHOUT_LOOPBACK();
    HttpServer server;
    TempDir staging;
    const std::string en = staging.str() + "/EN.dat", hd = staging.str() + "/HD.dat", zip = staging.str() + "/a.zip";
    for (const char* day : {"mon", "tue", "wed", "thu", "fri", "sat"}) {
        const std::string call = "WQ" + std::string(day);
        WriteFile(en, Join({En(call, day, "TX")}));
        WriteFile(hd, Join({Hd(call)}));
        plat::WriteZip(zip, {{en, "EN.dat"}, {hd, "HD.dat"}});
        server.file("/download/pub/uls/daily/l_gm_" + std::string(day) + ".zip", ReadFile(zip));
    }
    qputenv("CORVANE_ULS_URL", plat::toQ(server.url("/")).toUtf8());
    // The forms' repaint interval is set to zero before the program starts.
    plat::RepaintEveryMs = 0;
    Start();
    mainfrm->MenuItem8->trigger();
    fccfrm->servbox->setItemIndex(0);
    fccfrm->dlbox->setItemIndex(0);
    fccfrm->areagrp->setItemIndex(0);
    const std::string F = folders.data() + "download/gmrs/";

    // What the operator's hand finds each time the windows get to repaint after the downloads.
    std::set<std::string> seen;
    bool closedMidway = false;
    QTimer hand;
    // A zero-interval timer fires only when the event loop runs, which during the click means only
    // when the update itself processes events. Each time, the handler judges the phase from the
    // files and the busy window, then clicks Close.
    QObject::connect(&hand, &QTimer::timeout, [&] {
        // Skipped while the download or folder window is up, so only the later phases are judged.
        if (!fccfrm->showing() || dlfrm->isVisible() || pathfrm->isVisible()) return;
        const Lines files = Listing(F);
        // The rows the import's connection has written so far, read without a statement: the
        // import's own may be running.
        const int written = sqlite3_total_changes(dm->feds.handle());
        // .tmp files mean an archive is being unpacked. The busy window with 1 to 5 rows written
        // means records are going in. No busy window while sat_hd.dat exists means the day files
        // are being joined.
        const char* phase = nullptr;
        if (std::any_of(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".tmp"); }))
            phase = "unpacking";
        else if (busyfrm->isVisible() && written > 0 && written < 6)
            phase = "importing";
        else if (!busyfrm->isVisible() && fs::exists(F + "sat_hd.dat"))
            phase = "joining";
        if (!phase) return;
        seen.insert(phase);
        QTest::mouseClick(fccfrm->closebtn, Qt::LeftButton);
        // Stays false only if every click on Close made during the work left the window open.
        closedMidway = closedMidway || !fccfrm->showing();
    });
    WhenModal([](QWidget*) { pathfrm->okbtn->click(); });
    // Started just before the click; the click blocks until the whole update is done.
    hand.start(0);
    QTest::mouseClick(fccfrm->dlbtn, Qt::LeftButton);
    hand.stop();

    EXPECT_TRUE(ModalActionsDone());
    // Each of the three phases must have been caught at least once.
    EXPECT_EQ(seen, (std::set<std::string>{"unpacking", "joining", "importing"}));
    EXPECT_FALSE(closedMidway);
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_TRUE(sink.messages[0].starts_with("Processed  6 records, out of 6 total")) << sink.messages[0];
    EXPECT_EQ(Select("select count(*) from GEN where callsign like 'WQ%'"), Lines{"6"});
    // Afterwards every window takes commands again.
    EXPECT_TRUE(mainfrm->isEnabled() && fccfrm->isEnabled());
}
