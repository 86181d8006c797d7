/*
 * Drives a fully started program through exporting its log to an archive and importing another
 * installation's archive. The ExportImport fixture stores rows into the live log, builds export
 * databases from a template and replaces the folder chooser so that no real dialog can open. Tests
 * press the export or import buttons and then compare the log, the files in the folders, the shown
 * messages and the errors collected by the sink. Rows and LogRows read databases directly through
 * SQLite, so the checks do not depend on the program's own datasets. SmallDisk gives full or
 * read-only media by mounting a small tmpfs in a private mount namespace.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/globals.h"
#include "core/data.h"
#include "core/exportdb.h"
#include "core/import.h"
#include "core/main.h"
#include "core/warning.h"
#include "platform/folderdialog.h"
#include "platform/qtext.h"
#include "platform/zip.h"
#include "support/folders.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;
using plat::fromQ;

namespace {

// The rows of a query, each as its columns joined by "|", NULL shown as "~".
std::vector<std::string> Rows(const fs::path& db, const std::string& sql) {
    // Each callback call appends one joined row, so the vector keeps SQLite's result order.
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    // Read-only, so reading the log for a check never changes it.
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(
        h, sql.c_str(),
        [](void* out, int n, char** values, char**) {
            std::string row;
            // For instance the values S1 and NULL give the row "S1|~".
            for (int i = 0; i < n; ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "~");
            static_cast<std::vector<std::string>*>(out)->push_back(row);
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(h);
    return rows;
}

// Every row of the four log tables, in a fixed order.
std::vector<std::string> LogRows(const fs::path& db) {
    std::vector<std::string> all;
    // The tables are read in the order members, nets, sessions and check-ins. Check-ins are
    // ordered by session and then callsign, so two logs holding the same rows compare equal
    // whatever order the rows were inserted in.
    for (const char* sql :
         {"SELECT callsign, Name, location, current, phone, handle, arrl, Type FROM members ORDER BY 1, 2",
          "SELECT name, Sced, purp, script, controller, servtyp FROM nets ORDER BY 1",
          "SELECT session, date, stime, etime, control, netname, mod, servtyp FROM sessions ORDER BY 1",
          "SELECT callsign, name, location, date, member, session, chkonly, traffic, seq, type FROM checkin "
          "ORDER BY 6, 1"}) {
        const auto rows = Rows(db, sql);
        all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
}

std::string Text(const QLabel* l) { return fromQ(l->text()); }

// A whole program with a complete configuration; the export folder is data/export/.
class ExportImport : public RunningProgram {
protected:
    // Any folder chooser the code opens without a test asking for it fails the test and answers as
    // a cancel, instead of waiting for a user.
    void SetUp() override {
        RunningProgram::SetUp();
        Start();
        plat::SetFolderChooser([](const plat::FolderDialog&) -> std::optional<std::string> {
            ADD_FAILURE() << "unexpected folder chooser";
            return std::nullopt;
        });
    }

    void TearDown() override {
        // The chooser is restored before the program is torn down.
        plat::SetFolderChooser(nullptr);
        RunningProgram::TearDown();
    }

    fs::path log() const { return folders.data() + "net.db"; }

    // Writes rows into the log and reopens it, as another window would have stored them.
    void Store(const std::string& sql) {
        // Closing and reopening the connection makes the data module's tables read the new rows,
        // as they would after another window stored them.
        dm->ndb.execute(sql);
        dm->closedb();
        dm->opendb();
    }

    // A log database of another installation, as the export writes it, in `dir`.
    fs::path MakeExportDb(const fs::path& dir, const std::string& sql) {
        // Starting from the template net.db1 gives the export database the same tables and columns
        // as a real one; the sql then fills it.
        fs::create_directories(dir);
        const fs::path db = dir / "CVexport.db";
        fs::copy_file(TemplateDir() / "net.db1", db, fs::copy_options::overwrite_existing);
        ExecSql(db, sql);
        return db;
    }

    // nullopt stands for a cancelled chooser; a string is the folder picked.
    void ChooseFolder(std::optional<std::string> answer) {
        plat::SetFolderChooser([answer](const plat::FolderDialog&) { return answer; });
    }

    void OpenImport() {
        // Showing the window again would bring a second activation, so an open window is left as
        // it is.
        if (impdb->isVisible()) return;
        impdb->Show();
        // The activation that follows the opening has come before the user presses a button.
        EXPECT_TRUE(QTest::qWaitForWindowActive(impdb));
    }

    // The start button runs the import before click returns, so callers can check its results
    // straight after.
    void Import(const std::string& folder) {
        OpenImport();
        impdb->dbtxt->setText(plat::toQ(folder));
        impdb->startbtn->click();
    }

    // Reads the four count labels in the order members, nets, sessions, check-ins.
    std::vector<std::string> Counts() const {
        return {Text(impdb->mcnt), Text(impdb->ncnt), Text(impdb->scnt), Text(impdb->ccnt)};
    }
};

// The archive side of the merge test. It has mixed-case keys, true and false written several ways
// and NULLs where the log requires text, plus sessions whose times are newer, equal, older or
// compared with an untimed row.
const char* const ArchiveRows = R"(
INSERT INTO members (callsign, Name, location, current, phone, handle, arrl, Type) VALUES
  ('W1AAA', 'Ann Able', 'Austin', '-1', '512', 'Annie', '', 'HAM'),
  ('W1BBB', 'Bob Baker', 'Cambridge', 'True', '617', 'Bobby', 'yes', 'HAM'),
  ('W1CCC', 'Carl Cole', 'Chicago', '0', NULL, NULL, 'T', 'HAM'),
  ('W1DDD', NULL, NULL, NULL, NULL, NULL, NULL, 'GMRS');
INSERT INTO nets VALUES
  ('Morning Net', 'Daily 8 am', 'New purpose', 'Good morning', 'New Ctl', 'HAM'),
  ('Evening Net', 'Nightly', 'Talk', NULL, 'Ann Able', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S1', '01/02/2026', '19:05', '20:15', 'New Control', 'Evening Net', '2026-01-02 08:00:00.000', 'HAM'),
  ('S2', '01/08/2026', '18:00', '18:30', 'Changed', 'Evening Net', '2026-01-08 20:00:00.000', 'HAM'),
  ('S3', '01/15/2026', '19:00', '19:45', 'Ann Able', 'Evening Net', '2026-01-15 19:45:00.000', 'GMRS'),
  ('S4', '01/22/2026', '19:00', '20:00', 'Older', 'Evening Net', '2026-01-22 20:00:00.000', 'GMRS'),
  ('S5', '01/29/2026', '19:00', '20:00', 'Timed', 'Evening Net', '2026-01-29 20:00:00.000', 'GMRS');
INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic, seq, type) VALUES
  ('W1AAA', 'Ann Able', 'Round Rock', '01/01/2026', 0, 'S1', 1, 1, '2026-01-01 19:11:00.000', 'HAM'),
  ('w1bbb', 'bob baker', 'Elsewhere', '01/01/2026', 1, 'S1', 1, 0, '2026-01-01 19:00:00.000', 'HAM'),
  ('k9xyz', 'lower case', 'nowhere', '01/15/2026', 1, 'S3', 0, 1, '2026-01-15 19:01:00.000', 'HAM'),
  ('N0NAME', NULL, NULL, '01/15/2026', 0, 'S3', 0, 0, '2026-01-15 19:02:00.000', NULL);
)";

// The log side of the merge: rows that share keys with the archive, differing only in case or in
// their values.
const char* const LocalRows = R"(
INSERT INTO members (callsign, Name, location, current, phone, handle, arrl, Type) VALUES
  ('w1bbb', 'BOB BAKER', 'Boston', 'F', '111', NULL, 'F', 'GMRS'),
  ('W1CCC', 'Carla Cole', 'Chicago', 'T', NULL, NULL, 'F', 'GMRS');
INSERT INTO nets VALUES ('MORNING NET', 'Daily', 'Old purpose', NULL, 'Old Ctl', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S1', '01/01/2026', '19:00', '20:00', 'Old Control', 'Evening Net', '2026-01-01 20:00:00.000', 'GMRS'),
  ('S2', '01/08/2026', '19:00', '20:00', 'Same Time', 'Evening Net', '2026-01-08 20:00:00.000', 'GMRS'),
  ('S4', '01/22/2026', '19:00', '20:30', 'Local Edit', 'Evening Net', '2026-01-22 21:00:00.000', 'GMRS'),
  ('S5', '01/29/2026', '19:00', NULL, 'Untimed', 'Evening Net', NULL, 'GMRS');
INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic, seq, type) VALUES
  ('W1AAA', 'Ann Able', 'Austin', '01/01/2026', 1, 'S1', 0, 0, '2026-01-01 19:10:00.000', 'GMRS'),
  ('W1BBB', 'Bob Baker', 'Boston', '01/01/2026', 0, 'S1', 0, 0, '2026-01-01 19:20:00.000', 'GMRS');
)";

}  // namespace

TEST_F(ExportImport, ExportPacksTheWholeLogAndReplacesTheArchiveNextTime) {
    const fs::path folder = folders.data() + "export";
    const fs::path look = folders.root.path() / "look";
    fs::create_directory(look);
    // The zip is copied to a separate folder and unpacked there, so the export folder itself is
    // left holding only the archive.
    const auto exportedRows = [&] {
        fs::copy_file(folder / "CVexport.zip", look / "CVexport.zip", fs::copy_options::overwrite_existing);
        UnzipAll(look.string(), "CVexport.zip", true);
        return LogRows(look / "CVexport.db");
    };
    // The first pass exports an empty log; the second adds LocalRows and exports again over the
    // archive left by the first pass.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty log" : "second export");
        if (!empty) Store(LocalRows);
        WhenModal([&](QWidget* w) {
            ASSERT_EQ(w, exportfrm);
            EXPECT_EQ(fromQ(exportfrm->dbfiletxt->text()), exportdir);
            // What is typed into the box is never used.
            exportfrm->dbfiletxt->setText(plat::toQ(folders.data()));
            exportfrm->exportbtn->click();
        });
        exportfrm->ShowModal();
        EXPECT_TRUE(ModalActionsDone());

        EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
        EXPECT_TRUE(warnfrm->isVisible());
        // The result comes as a non-modal notice, so the export does not wait for it to be closed.
        EXPECT_FALSE(warnfrm->modal());
        EXPECT_EQ(Text(warnfrm->msglbl), "Created " + exportdir + "CVexport.zip");
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"CVexport.zip"});
        EXPECT_EQ(exportedRows(), LogRows(log()));
        // LocalRows holds 2 members, 1 net, 4 sessions and 2 check-ins: 9 rows.
        EXPECT_EQ(exportedRows().size(), empty ? 0u : 9u);
        warnfrm->okbtnClick();
    }
    // Only the last unpacked database is inspected here; it must hold exactly the four log tables.
    EXPECT_EQ(Rows(look / "CVexport.db", "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1"),
              (std::vector<std::string>{"checkin", "members", "nets", "sessions"}));
}

TEST_F(ExportImport, ExportFolderNamesAreQuoted) {
    // An apostrophe and a semicolon in the folder name would break the export if the path were not
    // passed on as one quoted value.
    exportdir = folders.data() + "o'brien's; logs/";
    fs::create_directory(exportdir);
    exportfrm->Show();
    exportfrm->exportbtn->click();
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(Text(warnfrm->msglbl), "Created " + exportdir + "CVexport.zip");
    EXPECT_EQ(Listing(exportdir), std::vector<std::string>{"CVexport.zip"});
}

// The archive cannot be written (a full disk does the same): the result is shown as a success is,
// with its cause, and a previous export stays as it was.
TEST_F(ExportImport, AFailedExportSaysSoAndKeepsThePreviousArchive) {
    const fs::path folder = exportdir;
    const std::string failed = "FAILED to create " + exportdir + "CVexport.zip. Cannot write zip archive";
    for (const bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "with a previous export" : "without one");
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::string kept;
        if (previous) {
            exportfrm->Show();
            QTest::mouseClick(exportfrm->exportbtn, Qt::LeftButton);
            warnfrm->okbtnClick();
            kept = ReadFile(folder / "CVexport.zip");
        }
        // A folder takes the name the archive's temporary file would use, so writing the archive
        // fails.
        fs::create_directory(folder / "CVexport.zip.tmp");

        exportfrm->Show();
        QTest::mouseClick(exportfrm->exportbtn, Qt::LeftButton);
        EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
        EXPECT_TRUE(warnfrm->isVisible());
        EXPECT_FALSE(warnfrm->modal());
        EXPECT_FALSE(exportfrm->isVisible());
        const std::string shown = Text(warnfrm->msglbl);
        // rfind at position 0 tests that the message starts with the failure text.
        EXPECT_EQ(shown.rfind(failed, 0), 0u) << shown;
        // The note about the kept export appears only when there was one to keep.
        EXPECT_EQ(shown.ends_with(". The previous export is kept."), previous) << shown;
        EXPECT_EQ(Listing(folder), previous ? std::vector<std::string>{"CVexport.zip"} : std::vector<std::string>{});
        if (previous) {
            EXPECT_EQ(ReadFile(folder / "CVexport.zip"), kept);
        }
        warnfrm->okbtnClick();
    }
}

namespace {

// A tmpfs of the given size on a fresh folder, mounted in a mount namespace of this thread's own so
// that nothing outside the test sees it; `flags` may make it read-only. Mounting needs root; `reason`
// says why it is missing.
class SmallDisk {
public:
    // unshare gives this thread its own mount namespace, and remounting / as recursive-private
    // stops the tmpfs mount from spreading to the rest of the system. Any failing step records
    // errno's text in reason, and the test is then skipped.
    explicit SmallDisk(int kib, unsigned long flags = 0) {
        const std::string size = "size=" + std::to_string(kib) + "k";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.str().c_str(), "tmpfs", flags, size.c_str()) != 0)
            reason = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    }
    // Only a mount that succeeded is undone; the detach lets the unmount go ahead even if
    // something is still open on it.
    ~SmallDisk() {
        if (reason.empty()) umount2(dir.str().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Built before the constructor body runs, so its folder exists as the mount point.
    TempDir dir;
    // Empty when the tmpfs is mounted.
    std::string reason;
};

}  // namespace

// A full disk stops the copy of the log: nothing half-made stays beside the previous export.
TEST_F(ExportImport, AnExportOntoAFullDiskLeavesNothingBehind) {
    // A 96 KiB disk holds the first, small export but not the log grown below.
    SmallDisk disk(96);
    if (!disk.reason.empty()) GTEST_SKIP() << disk.reason;
    exportdir = disk.dir.str() + "/";
    exportfrm->Show();
    exportfrm->exportbtnClick();
    ASSERT_EQ(Text(warnfrm->msglbl), "Created " + exportdir + "CVexport.zip");
    warnfrm->okbtnClick();
    const std::string kept = ReadFile(disk.dir.path() / "CVexport.zip");
    // Text that packs badly, far more than the disk holds.
    Store("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3999) "
          "INSERT INTO members (callsign, Name, location) SELECT printf('W%04d', i), hex(randomblob(20)), "
          "hex(randomblob(200)) FROM n;");

    for (const bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "with a previous export" : "without one");
        // The second pass removes the good archive to check that a failure leaves the folder
        // empty, not just unchanged.
        if (!previous) fs::remove(disk.dir.path() / "CVexport.zip");
        exportfrm->Show();
        exportfrm->exportbtnClick();
        EXPECT_EQ(Text(warnfrm->msglbl), "FAILED to create " + exportdir +
                                             "CVexport.zip. Cannot copy the log: database or disk is full." +
                                             (previous ? " The previous export is kept." : ""));
        EXPECT_EQ(Listing(disk.dir.path()),
                  previous ? std::vector<std::string>{"CVexport.zip"} : std::vector<std::string>{});
        if (previous) {
            EXPECT_EQ(ReadFile(disk.dir.path() / "CVexport.zip"), kept);
        }
        warnfrm->okbtnClick();
    }
}

// A read-only medium is said to be one, rather than a database that cannot be opened.
TEST_F(ExportImport, AnExportIntoAReadOnlyFolderSaysTheFolderCannotBeWritten) {
    // MS_RDONLY makes the tmpfs refuse every write with EROFS, which the message has to quote.
    SmallDisk medium(96, MS_RDONLY);
    if (!medium.reason.empty()) GTEST_SKIP() << medium.reason;
    exportdir = medium.dir.str() + "/";
    exportfrm->Show();
    QTest::mouseClick(exportfrm->exportbtn, Qt::LeftButton);
    EXPECT_EQ(Text(warnfrm->msglbl), "FAILED to create " + exportdir + "CVexport.zip. The export folder " + exportdir +
                                         " cannot be written (" + std::strerror(EROFS) + "). Nothing was written.");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(Listing(medium.dir.path()), std::vector<std::string>{});
}

// Started on a configuration whose export folder cannot be used, the program exports nowhere else.
class ExportAtStart : public RunningProgram {};

TEST_F(ExportAtStart, WithoutAUsableFolderExportSaysWhichItNeedsAndWritesNothing) {
    const std::string root = folders.root.str() + "/";
    // The link points at a folder that is never made, so the link leads nowhere.
    fs::create_directory_symlink(root + "unplugged", root + "stick");
    const std::string prog = folders.prog();
    const std::vector<std::string> progFiles = Listing(prog);
    struct Case {
        const char* name;
        std::string expdir, fault;
    };
    const Case cases[] = {
        {"none in the record", "", "FAILED to create CVexport.zip. No export folder is given."},
        {"one that could not be made", root + "gone/export/",
         "FAILED to create " + root + "gone/export/CVexport.zip. The export folder " + root +
             "gone/export/ does not exist."},
        {"a link to nothing", root + "stick/",
         "FAILED to create " + root + "stick/CVexport.zip. The export folder " + root + "stick/ does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program is started again, so the global left by the previous case must not carry
        // over.
        exportdir.clear();  // as in a new process
        TCfgRec record = cfg;
        record.expdir.set(c.expdir);
        // The configuration file is the raw bytes of a TCfgRec, so a copy of the record with a
        // changed expdir gives the case's configuration.
        WriteFile(folders.data() + "net.cfg", std::string(reinterpret_cast<const char*>(&record), sizeof record));
        Start();
        // Messages from starting up are dropped, so only the export's own are checked.
        sink.clear();

        exportfrm->Show();
        QTest::mouseClick(exportfrm->exportbtn, Qt::LeftButton);
        EXPECT_TRUE(warnfrm->isVisible());
        EXPECT_EQ(Text(warnfrm->msglbl), c.fault + " Nothing was written.");
        // Nothing may appear beside the program, in the working folder or behind the link as a
        // fallback place for the archive.
        EXPECT_EQ(Listing(prog), progFiles);
        EXPECT_FALSE(fs::exists(fs::current_path() / "CVexport.zip"));
        EXPECT_FALSE(fs::exists(root + "unplugged"));
        EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
        // Each case ends the program it started, so the next Start begins fresh.
        TearDown();
    }
}

TEST_F(ExportImport, ChoosingTheExportFolderSavesItWithOneTrailingSeparator) {
    const std::string base = folders.root.str() + "/";
    // Makes the typed folder exactly 300 characters long, longer than the 255 kept.
    const std::string longName = std::string(300 - base.size(), 'x');
    struct Case {
        std::optional<std::string> chosen;
        std::string box, folder;
    };
    const std::string before = exportdir;
    // Cases in order: a cancelled chooser keeps the folder; a folder without a separator gets one;
    // one with a separator gets no second; a 300-character folder is shown whole but kept cut to
    // its first 255 characters, with no separator added.
    for (const Case& c : {Case{std::nullopt, before, before}, Case{base + "data", base + "data", base + "data/"},
                          Case{base + "root/", base + "root/", base + "root/"},
                          Case{base + longName, base + longName, (base + longName).substr(0, 255)}}) {
        SCOPED_TRACE(c.box);
        exportfrm->Show();
        ChooseFolder(c.chosen);
        exportfrm->dirbtnClick();
        EXPECT_EQ(fromQ(exportfrm->dbfiletxt->text()), c.box);
        EXPECT_EQ(exportdir, c.folder);
        TCfgRec saved;
        // The saved net.cfg is read back as a TCfgRec, so the chosen folder has to reach the file
        // as well as the global.
        const std::string bytes = ReadFile(folders.data() + "net.cfg");
        ASSERT_EQ(bytes.size(), sizeof saved);
        std::memcpy(&saved, bytes.data(), sizeof saved);
        EXPECT_EQ(saved.expdir.str(), c.folder);
        exportfrm->Close();
    }
    // The cut folder is still a folder: the archive goes inside it.
    exportfrm->Show();
    exportfrm->exportbtnClick();
    // The cut folder has no trailing separator, so the archive's path gets one before the file
    // name.
    EXPECT_TRUE(fs::exists(exportdir + "/CVexport.zip"));
    EXPECT_EQ(Text(warnfrm->msglbl), "Created " + exportdir + "/CVexport.zip");
}

TEST_F(ExportImport, ImportMergesByKeyAndTimeAndASecondRunChangesNothing) {
    Store(LocalRows);
    const fs::path folder = folders.root.path() / "incoming";
    // The archive is the only import file in the folder; after the import the listing shows just
    // the database it held.
    ZipFile(MakeExportDb(folder, ArchiveRows).string(), true);

    // A click that comes in while the progress repaints starts nothing.
    OpenImport();
    std::optional<bool> startEnabled;
    // Fires from inside the running import, while it lets events through to repaint. The button
    // must be disabled then, and a click on it must start nothing.
    QTimer::singleShot(0, impdb, [&] {
        startEnabled = impdb->startbtn->isEnabled();
        impdb->startbtn->click();
    });
    Import(folder.string() + "/");
    EXPECT_EQ(startEnabled, false);
    EXPECT_TRUE(impdb->startbtn->isEnabled());
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"CVexport.db"});
    // The counts are rows read from the archive per table (4 members, 2 nets, 5 sessions, 4
    // check-ins), not rows added to the log.
    EXPECT_EQ(Counts(), (std::vector<std::string>{"4", "2", "5", "4"}));
    EXPECT_TRUE(impdb->memlbl->isVisible() && impdb->chklbl->isVisible());

    const std::vector<std::string> merged = LogRows(log());
    // Members match on callsign and name without regard to case, so the stored lower-case row is
    // updated and both spellings of one callsign are kept. Nets match a name differing only in
    // case and take the archive's values. A session takes the archive's row only when its mod time
    // is newer, or when the stored one has none; on an equal or older time the stored row stays.
    const std::vector<std::string> expected = {
        // New members take the archive's service type; a stored member keeps its own.
        "W1AAA|Ann Able|Austin|T|512|Annie|F|HAM",
        "W1BBB|Bob Baker|Cambridge|T|617|Bobby|T|GMRS",
        "W1CCC|Carl Cole|Chicago|F|~|~|T|HAM",
        "W1CCC|Carla Cole|Chicago|T|~|~|F|GMRS",
        "W1DDD|||F|~|~|F|GMRS",  // the member rules store the name and location as texts
        "Evening Net|Nightly|Talk|~|Ann Able|GMRS",
        "Morning Net|Daily 8 am|New purpose|Good morning|New Ctl|HAM",
        "S1|01/02/2026|19:05|20:15|New Control|Evening Net|2026-01-02 08:00:00.000|HAM",
        "S2|01/08/2026|19:00|20:00|Same Time|Evening Net|2026-01-08 20:00:00.000|GMRS",
        "S3|01/15/2026|19:00|19:45|Ann Able|Evening Net|2026-01-15 19:45:00.000|GMRS",
        "S4|01/22/2026|19:00|20:30|Local Edit|Evening Net|2026-01-22 21:00:00.000|GMRS",
        "S5|01/29/2026|19:00|20:00|Timed|Evening Net|2026-01-29 20:00:00.000|GMRS",
        // S1's new date takes its stored check-ins along; the archive's own rows keep their values.
        "W1AAA|Ann Able|Round Rock|01/01/2026|0|S1|1|1|2026-01-01 19:11:00.000|GMRS",
        "W1BBB|Bob Baker|Boston|01/02/2026|0|S1|0|0|2026-01-01 19:20:00.000|GMRS",
        // Check-ins keep the archive's values exactly: no case rules, their own session and time.
        "N0NAME|~|~|01/15/2026|0|S3|0|0|2026-01-15 19:02:00.000|~",
        "k9xyz|lower case|nowhere|01/15/2026|1|S3|0|1|2026-01-15 19:01:00.000|HAM",
    };
    EXPECT_EQ(merged, expected);
    // The data module's tables show the merged log.
    EXPECT_EQ(dm->members.recordCount(), 5);
    EXPECT_EQ(dm->sess.recordCount(), 5);
    // The import's own connection is closed and the log is back in autocommit mode, so no
    // transaction is left open.
    EXPECT_FALSE(impdb->impdb.connected());
    EXPECT_TRUE(dm->ndb.autoCommit());

    // The second run reads the database the first one unpacked.
    impdb->FormActivate();
    EXPECT_FALSE(impdb->memlbl->isVisible());
    impdb->startbtn->click();
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(LogRows(log()), merged);
    // Running again over the same rows adds or changes nothing, though the same numbers of rows
    // are read.
    EXPECT_EQ(Counts(), (std::vector<std::string>{"4", "2", "5", "4"}));
}

TEST_F(ExportImport, ExportedLogImportsBackFromAFolderTypedWithoutSeparator) {
    Store(LocalRows);
    // As the member rules would have stored it.
    Store("UPDATE members SET callsign = 'W1BBB', Name = 'Bob Baker' WHERE callsign = 'w1bbb';");
    const std::vector<std::string> original = LogRows(log());
    exportfrm->Show();
    exportfrm->exportbtnClick();
    warnfrm->okbtnClick();
    Store("DELETE FROM members; DELETE FROM nets; DELETE FROM sessions; DELETE FROM checkin;");
    ASSERT_TRUE(LogRows(log()).empty());

    // The folder is given without its trailing separator, and the import must still find the
    // archive in it.
    Import(exportdir.substr(0, exportdir.size() - 1));
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(LogRows(log()), original);
}

TEST_F(ExportImport, BadInputIsReportedAndLeavesTheLogUntouched) {
    Store(LocalRows);
    // The log is compared byte for byte afterwards, so even an empty transaction that rewrote it
    // would show.
    const std::string logBytes = ReadFile(log());
    const fs::path folder = folders.root.path() / "bad";
    const std::string slashed = folder.string() + "/";
    const std::string member = "INSERT INTO members (callsign, Name) VALUES ('W9NEW', 'New Member');";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error;  // empty: the not-found notice
    };
    // The two not-found cases end in a modal warning; the others report one error naming their
    // cause.
    const Case cases[] = {
        {"neither file", [&] { fs::create_directories(folder); }, ""},
        {"no such folder", [] {}, ""},
        {"damaged archive beside an older database",
         [&] {
             // An older database left beside a damaged archive must not be imported in the
             // archive's place.
             MakeExportDb(folder, member);
             fs::copy_file(Fixture("damaged.zip"), folder / "CVexport.zip");
         },
         "Cannot unpack " + slashed + "CVexport.zip"},
        {"not a database",
         [&] {
             fs::create_directories(folder);
             // 4096 bytes of text that SQLite refuses to open as a database.
             WriteFile(folder / "CVexport.db", std::string(4096, 'x'));
         },
         "Cannot import " + slashed + "CVexport.db: file is not a database"},
        {"no check-in table", [&] { MakeExportDb(folder, member + "DROP TABLE checkin;"); },
         "no such table: checkin"},
        {"no traffic column", [&] { MakeExportDb(folder, member + "ALTER TABLE checkin DROP COLUMN traffic;"); },
         "the table checkin has no column traffic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        c.make();
        sink.clear();
        if (c.error.empty())
            WhenModal([&](QWidget* w) {
                ASSERT_EQ(w, warnfrm);
                EXPECT_EQ(Text(warnfrm->msglbl), "No import file was found in " + slashed +
                                                     ". No CVexport.zip or CVexport.db file was found.");
                warnfrm->okbtnClick();
            });
        Import(slashed);
        if (c.error.empty()) {
            EXPECT_TRUE(ModalActionsDone());
            EXPECT_TRUE(sink.errors.empty());
            EXPECT_FALSE(impdb->isVisible());
        } else {
            ASSERT_EQ(sink.errors.size(), 1u);
            EXPECT_NE(sink.errors[0].find(c.error), std::string::npos) << sink.errors[0];
            EXPECT_NE(sink.errors[0].find("Nothing was imported."), std::string::npos) << sink.errors[0];
        }
        EXPECT_EQ(Counts(), (std::vector<std::string>{"0", "0", "0", "0"}));
        EXPECT_FALSE(impdb->impdb.connected());
        EXPECT_TRUE(ReadFile(log()) == logBytes);
        // LocalRows stored 2 members, and the data module still shows just them.
        EXPECT_EQ(dm->members.recordCount(), 2);
    }
}

// An empty or relative folder names no place the operator chose: nothing is read or written.
TEST_F(ExportImport, ImportFromAFolderThatIsNoFullPathIsRefused) {
    Store(LocalRows);
    const std::string logBytes = ReadFile(log());
    // Archives where such a folder would be looked for, beside the program.
    const std::string member = "INSERT INTO members (callsign, Name) VALUES ('W9NEW', 'New Member');";
    // Archives are placed where a relative folder could be resolved against the program folder;
    // their listings must not change, as they would after an unpack.
    ZipFile(MakeExportDb(folders.prog(), member).string(), true);
    ZipFile(MakeExportDb(folders.prog() + "incoming", member).string(), true);
    const auto progFiles = Listing(folders.prog()), incomingFiles = Listing(folders.prog() + "incoming");
    const std::pair<std::string, std::string> cases[] = {
        {"", "No folder to import from is given. Nothing was imported."},
        {"incoming/", "The folder to import from incoming/ is not a full folder path. Nothing was imported."},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        sink.clear();
        Import(typed);
        EXPECT_EQ(sink.errors, std::vector<std::string>{message});
        EXPECT_EQ(Listing(folders.prog()), progFiles);
        EXPECT_EQ(Listing(folders.prog() + "incoming"), incomingFiles);
        // Nor may anything be unpacked into the working folder.
        EXPECT_FALSE(fs::exists(fs::current_path() / "CVexport.db"));
        EXPECT_TRUE(ReadFile(log()) == logBytes);
    }
}

// A database left beside the archive by an earlier import is never what a new archive is taken for.
TEST_F(ExportImport, OnlyTheDatabaseOfTheArchiveIsImported) {
    // The log's own row, which only a successful import may replace.
    Store("INSERT INTO members (callsign, Name, handle) VALUES ('W1AAA', 'Ann Able', 'LocalEdit');");
    const fs::path folder = folders.root.path() / "incoming";
    const fs::path sent = folders.root.path() / "sent";
    // Holds the value a correct import brings in; it is packed into the archive under various
    // names.
    const fs::path newer = MakeExportDb(sent, "INSERT INTO members (callsign, Name, handle) VALUES "
                                              "('W1AAA', 'Ann Able', 'Newest');");
    const std::string emptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    struct Case {
        const char* name;
        std::function<void(const fs::path& zip)> pack;
        std::string handle, error;  // error empty: imported
    };
    const Case cases[] = {
        {"database under a folder", [&](const fs::path& zip) { plat::WriteZip(zip, {{newer, "backup/CVexport.db"}}); },
         "LocalEdit", "holds no CVexport.db"},
        {"empty archive", [&](const fs::path& zip) { WriteFile(zip, emptyZip); }, "LocalEdit", "holds no CVexport.db"},
        {"database at the top", [&](const fs::path& zip) { plat::WriteZip(zip, {{newer, "CVexport.db"}}); }, "Newest",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        // Each case starts with a stale database beside the new archive, carrying a third value
        // that must never reach the log.
        MakeExportDb(folder, "INSERT INTO members (callsign, Name, handle) VALUES ('W1AAA', 'Ann Able', 'Annie');");
        c.pack(folder / "CVexport.zip");
        const std::string zipBytes = ReadFile(folder / "CVexport.zip");
        sink.clear();
        OpenImport();
        impdb->dbtxt->setText(plat::toQ(folder.string() + "/"));
        QTest::mouseClick(impdb->startbtn, Qt::LeftButton);
        // A failed case keeps the log's value, and the stale database is not imported in its place
        // either.
        EXPECT_EQ(Rows(log(), "SELECT handle FROM members"), std::vector<std::string>{c.handle});
        if (c.error.empty()) {
            EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
            // On success the folder holds only the database unpacked from the archive.
            EXPECT_EQ(Listing(folder), std::vector<std::string>{"CVexport.db"});
        } else {
            ASSERT_EQ(sink.errors.size(), 1u);
            EXPECT_NE(sink.errors[0].find(c.error), std::string::npos) << sink.errors[0];
            EXPECT_NE(sink.errors[0].find("Nothing was imported"), std::string::npos) << sink.errors[0];
            EXPECT_EQ(ReadFile(folder / "CVexport.zip"), zipBytes);
            // On failure the archive stays as it was and the stale database beside it is gone.
            EXPECT_EQ(Listing(folder), std::vector<std::string>{"CVexport.zip"});
        }
    }
}

TEST_F(ExportImport, CountsAndProgressTextsShowWhole) {
    const fs::path folder = folders.root.path() / "many";
    MakeExportDb(folder,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
                 "INSERT INTO checkin (callsign, name, date, member, session, chkonly, traffic, seq) "
                 "SELECT 'K' || i, 'Name', '01/01/2026', 0, 'S1', 0, 0, '2026-01-01 19:00:00.000' FROM n;"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
                 "INSERT INTO members (callsign, Name) SELECT 'W' || i, 'Member' FROM n;");
    Import(folder.string() + "/");
    ASSERT_TRUE(sink.errors.empty()) << sink.errors.front();
    // 12 members, no nets or sessions, 1234 check-ins.
    EXPECT_EQ(Counts(), (std::vector<std::string>{"12", "0", "0", "1234"}));
    // True when the label's drawing area is at least as wide as the text in its own font.
    const auto holds = [](const QLabel* l, const QString& text) {
        return l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(text);
    };
    const std::pair<QLabel*, QLabel*> rows[] = {
        {impdb->mcnt, impdb->memlbl}, {impdb->ncnt, impdb->netlbl},
        {impdb->scnt, impdb->seslbl}, {impdb->ccnt, impdb->chklbl}};
    for (const auto& [count, progress] : rows) {
        SCOPED_TRACE(Text(progress));
        EXPECT_TRUE(holds(count, count->text()));
        // Seven digits must fit as well, not just the counts shown now.
        EXPECT_TRUE(holds(count, "8888888"));
        EXPECT_TRUE(holds(progress, progress->text()));
        // The count ends before its progress label begins, and the progress label ends within the
        // window.
        EXPECT_LE(count->geometry().right(), progress->geometry().left());
        EXPECT_LE(progress->geometry().right(), impdb->width());
    }
}

// While a large import runs the window shows its progress, and neither a click on another command nor
// F1 starts anything.
TEST_F(ExportImport, ALargeImportRepaintsAndHoldsOffOtherCommands) {
    Store("INSERT INTO members (callsign, Name, Type) VALUES ('AA1AA', 'First Member', 'HAM');");
    const fs::path folder = folders.root.path() / "club";
    MakeExportDb(folder,
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499) "
                 "INSERT INTO members (callsign, Name, Type) SELECT printf('W%04d', i), 'Member', 'HAM' FROM n;"
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2499) "
                 "INSERT INTO checkin (callsign, name, date, member, session, chkonly, traffic, seq) "
                 "SELECT printf('W%04d', i % 1500), 'Member', '01/01/2026', 0, 'S1', 0, 0, "
                 "'2026-01-01 19:00:00.000' FROM n;");
    std::set<std::string> shownCounts;
    std::vector<std::string> modalWindows;
    bool clicked = false;
    QTimer operatorHand;
    // With an interval of 0 the timer fires on each pass of the event loop the import lets run.
    // Any modal window is recorded and closed, and the counts shown are noted. On the first pass
    // only, another command's button and F1 are pressed.
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalWindows.push_back(fromQ(modal->windowTitle()));
            // Set before the close, so a dialog that reads dlgresult sees a refusal.
            dlgresult = 2;
            modal->close();
        }
        shownCounts.insert(Text(impdb->mcnt) + "/" + Text(impdb->ccnt));
        // exchange returns the old value, so the clicks below happen only on the first pass.
        if (std::exchange(clicked, true)) return;
        QTest::mouseClick(mainfrm->newbtn, Qt::LeftButton);
        QTest::keyClick(impdb, Qt::Key_F1);  // the help note would open inside the import and stop it
    });
    OpenImport();
    impdb->dbtxt->setText(plat::toQ(folder.string() + "/"));
    operatorHand.start(0);
    QTest::mouseClick(impdb->startbtn, Qt::LeftButton);
    operatorHand.stop();

    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(modalWindows.empty()) << modalWindows.front();
    EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
    // No session was created, so the click on the main window's button started nothing.
    EXPECT_EQ(Rows(log(), "SELECT count(*) FROM sessions"), std::vector<std::string>{"0"});
    // Members are shown at 1000 before check-ins begin, and check-ins at 2000 after all 1500
    // members.
    EXPECT_TRUE(shownCounts.contains("1000/0")) << *shownCounts.begin();
    EXPECT_TRUE(shownCounts.contains("1500/2000")) << *shownCounts.rbegin();
    // Afterwards every command works again and the quick-search list holds every member of the service.
    ASSERT_FALSE(gmrsmode);
    EXPECT_TRUE(mainfrm->isEnabled() && mainfrm->newbtn->isEnabled() && impdb->startbtn->isEnabled());
    const std::vector<std::string> entries = QuickEntries();
    // The stored HAM member plus the 1500 imported ones, since gmrsmode is false.
    ASSERT_EQ(entries.size(), 1501u);
    EXPECT_EQ(entries.front(), "AA1AA=First Member");
    EXPECT_EQ(entries.back(), "W1499=Member");
    // The member table's current row is the first member again, not a row the import passed
    // through.
    EXPECT_EQ(dm->memberscallsign->asString(), "AA1AA");
}

TEST_F(ExportImport, ARowTheLogRefusesStopsTheImportAndKeepsWhatWasStored) {
    const fs::path folder = folders.root.path() / "partial";
    // The second net has an empty Sced, which the log refuses; the member before it and the first
    // net are stored first.
    MakeExportDb(folder,
                 "INSERT INTO members (callsign, Name) VALUES ('W9NEW', 'New Member');"
                 "INSERT INTO nets VALUES ('Good Net', 'Daily', 'Talk', NULL, NULL, NULL),"
                 "  ('No Schedule', '', 'Talk', NULL, NULL, NULL), ('Later Net', 'Daily', 'Talk', NULL, NULL, NULL);");
    Import(folder.string() + "/");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find("The import stopped at row 2 of the table Nets"), std::string::npos)
        << sink.errors[0];
    EXPECT_NE(sink.errors[0].find("Sced"), std::string::npos) << sink.errors[0];
    EXPECT_NE(sink.errors[0].find("What was imported before it stays in the log."), std::string::npos)
        << sink.errors[0];
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1", "0", "0", "0"}));
    // Only rows stored before the refused one remain; the third net is never reached.
    EXPECT_EQ(Rows(log(), "SELECT callsign FROM members UNION ALL SELECT name FROM nets"),
              (std::vector<std::string>{"W9NEW", "Good Net"}));
    // Everything is put back for the next operation.
    EXPECT_FALSE(impdb->impdb.connected());
    EXPECT_TRUE(dm->ndb.autoCommit());
    // The nets table is out of any edit state, back in Browse with the one stored net.
    EXPECT_EQ(dm->nets.state(), plat::DsState::Browse);
    EXPECT_EQ(dm->nets.recordCount(), 1);
}

// The whole import is one transaction: a full disk undoes all of it, and the message says so.
TEST_F(ExportImport, AnImportStoppedByAFullDiskSaysNothingWasImported) {
    Store(LocalRows);
    const std::vector<std::string> before = LogRows(log());
    const fs::path folder = folders.root.path() / "club";
    MakeExportDb(folder,
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                 "INSERT INTO members (callsign, Name, location) SELECT printf('W%04d', i), 'Member', "
                 "'Somewhere Far Away' FROM n;");
    // Capping the log at one page makes the first write that needs a new page fail as a full disk.
    dm->ndb.execute("PRAGMA max_page_count = 1");  // the log may not grow by a page

    Import(folder.string() + "/");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find("database or disk is full"), std::string::npos) << sink.errors[0];
    EXPECT_NE(sink.errors[0].find("Nothing was imported."), std::string::npos) << sink.errors[0];
    // The message must not claim that part of the import was kept.
    EXPECT_EQ(sink.errors[0].find("stays in the log"), std::string::npos) << sink.errors[0];
    EXPECT_EQ(LogRows(log()), before);
    EXPECT_EQ(dm->members.recordCount(), 2);

    // With room again the same folder imports whole.
    sink.clear();
    impdb->startbtn->click();
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    // 502 members: the 2 stored by LocalRows plus the 500 of the archive.
    EXPECT_EQ(Rows(log(), "SELECT count(*) FROM members"), std::vector<std::string>{"502"});
}

// A key met again further down the archive is found where its first row was stored, past the new
// rows stored in between; a key already in the log is found in its stored row.
TEST_F(ExportImport, AKeyMetAgainOverwritesTheRowItsFirstMeetingStored) {
    // Two members and their check-ins already in the log; only W1OLE reappears in the archive.
    Store(R"(
INSERT INTO members (callsign, Name, location) VALUES
  ('W1OLD', 'Old Timer', 'Oldtown'), ('W1OLE', 'Ole Other', 'Oletown');
INSERT INTO checkin (callsign, name, location, date, session, seq) VALUES
  ('W1OLD', 'Old Timer', 'Oldtown', '01/05/2026', 'S9', '2026-01-05 19:00:00.000'),
  ('W1OLE', 'Ole Other', 'Oletown', '01/05/2026', 'S9', '2026-01-05 19:00:00.000');
)");
    const fs::path folder = folders.root.path() / "repeats";
    // W1AAA appears twice, differing only in the case of its name, with a new member between the
    // two.
    MakeExportDb(folder, R"(
INSERT INTO members (callsign, Name, location) VALUES
  ('W1AAA', 'Ann Able', 'First'), ('W1NEW', 'New Member', 'Newtown'), ('W1AAA', 'ann able', 'Second'),
  ('W1OLE', 'Ole Other', 'Moved');
INSERT INTO checkin (callsign, name, location, date, session, seq) VALUES
  ('W1AAA', 'Ann Able', 'First', '01/05/2026', 'S9', '2026-01-05 19:01:00.000'),
  ('W1NEW', 'New Member', 'Newtown', '01/05/2026', 'S9', '2026-01-05 19:02:00.000'),
  ('W1AAA', 'ann able', 'Second', '01/05/2026', 'S9', '2026-01-05 19:03:00.000'),
  ('W1OLE', 'Ole Other', 'Moved', '01/05/2026', 'S9', '2026-01-05 19:04:00.000');
)");

    Import(folder.string() + "/");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    // The second W1AAA updated the row stored by the first; the name is written as the member
    // rules write it while the location is the later one.
    EXPECT_EQ(Rows(log(), "SELECT callsign, Name, location FROM members ORDER BY 1, 2"),
              (std::vector<std::string>{"W1AAA|Ann Able|Second", "W1NEW|New Member|Newtown",
                                        "W1OLD|Old Timer|Oldtown", "W1OLE|Ole Other|Moved"}));
    // Check-ins keep the archive's text as given, so the later lower-case name is stored.
    EXPECT_EQ(Rows(log(), "SELECT callsign, name, location FROM checkin ORDER BY 1, 2"),
              (std::vector<std::string>{"W1AAA|ann able|Second", "W1NEW|New Member|Newtown",
                                        "W1OLD|Old Timer|Oldtown", "W1OLE|Ole Other|Moved"}));
}

TEST_F(ExportImport, ImportWindowShowsTheExportFolderAndKeepsTheChosenOne) {
    const fs::path impdat = folders.data() + "imp.dat";
    // Without imp.dat the configured export folder is written to it.
    impdb->Show();
    // The text box shows the export folder from the configuration; the file only sets lastimpdir.
    EXPECT_EQ(fromQ(impdb->dbtxt->text()), exportdir);
    EXPECT_EQ(ReadFile(impdat), cfg.expdir.str() + "\n");
    impdb->Close();

    // Only the first line is taken, without its carriage return, and the file is written back in
    // that form.
    WriteFile(impdat, "/some/where/\r\nignored\n");
    impdb->Show();
    EXPECT_EQ(fromQ(impdb->dbtxt->text()), exportdir);
    EXPECT_EQ(lastimpdir, "/some/where/");
    EXPECT_EQ(ReadFile(impdat), "/some/where/\n");

    struct Case {
        std::optional<std::string> chosen;
        std::string shown;
    };
    // A chosen folder gets a trailing separator and a cancelled chooser keeps the previous choice.
    for (const Case& c : {Case{"/picked", "/picked/"}, Case{"/other/", "/other/"}, Case{std::nullopt, "/other/"}}) {
        ChooseFolder(c.chosen);
        impdb->srchbtnClick();
        EXPECT_EQ(fromQ(impdb->dbtxt->text()), c.shown);
        EXPECT_EQ(lastimpdir, c.shown);
    }
    // The window is activated again when a chooser or another window closes: the choice stays.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(impdb, &activate);
    EXPECT_EQ(fromQ(impdb->dbtxt->text()), "/other/");

    // Closing the window writes the last choice to imp.dat.
    impdb->closebtnClick();
    EXPECT_FALSE(impdb->isVisible());
    EXPECT_EQ(ReadFile(impdat), "/other/\n");

    // On a full disk the choice is said and the folder kept before stays whole.
    ChooseFolder("/a/folder/too/long/for/the/disk");
    impdb->srchbtnClick();
    {
        // Writes are limited in size while the window closes, so saving the long folder fails.
        const FileSizeLimit full(4);
        impdb->closebtn->click();
    }
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find(impdat.string()), std::string::npos) << sink.errors[0];
    EXPECT_EQ(ReadFile(impdat), "/other/\n");
    // The old file is left whole and no temporary file stays beside it.
    EXPECT_FALSE(fs::exists(impdat.string() + ".tmp"));
}

// Another installation's texts longer than the columns here are stored cut at whole characters, and
// the next import of the same archive finds those rows again instead of adding them once more.
TEST_F(ExportImport, TextsLongerThanTheColumnsAreStoredCutAndFoundAgain) {
    const fs::path folder = folders.root.path() / "long";
    // QChar 0xE9 takes two bytes in UTF-8, so a cut in the wrong place would split a character.
    const auto accents = [](int n) { return QString(n, QChar(0xE9)).toUtf8().toStdString(); };
    const std::string huge(10'000, 'n');
    MakeExportDb(folder, "INSERT INTO members (callsign, Name, phone, Type) VALUES ('W9LONG', '" +
                             std::string(30, 'n') + accents(30) + "', '555-0100-0199-77', 'GMRS'),"
                             "  ('W9HUGE', '" + huge + "', NULL, 'GMRS');"
                             "INSERT INTO nets (name, Sced, purp) VALUES ('" + huge + "', 'Daily', 'Talk');"
                             "INSERT INTO sessions (session, date, netname, mod) VALUES ('" + huge + "', "
                             "'01/02/2026', '" + huge + "', '2026-01-02 08:00:00.000');"
                             "INSERT INTO checkin (callsign, name, date, member, session, chkonly, traffic, seq) "
                             "VALUES ('W9HUGE', '" + huge + "', '01/02/2026', 1, '" + huge + "', 0, 0, "
                             "'2026-01-02 19:00:00.000');");
    Import(folder.string() + "/");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(Rows(log(), "SELECT Name || '|' || phone FROM members WHERE callsign = 'W9LONG'"),
              std::vector<std::string>{"N" + std::string(29, 'n') + accents(20) + "|555-0100-019"});
    const std::vector<std::string> first = LogRows(log());
    // 5 rows: two members, one net, one session, one check-in.
    ASSERT_EQ(first.size(), 5u);

    impdb->startbtn->click();  // the database the first run unpacked
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(LogRows(log()), first);
}

// Another installation's texts may hold control characters and direction overrides, which no edit
// here lets in: they are stored as typing would store them (line breaks only in a memo), and the next
// import of the same archive finds those rows again.
TEST_F(ExportImport, ImportedTextsAreStoredAsTypingWouldStoreThemAndFoundAgain) {
    const fs::path folder = folders.root.path() / "controls";
    MakeExportDb(folder, R"(
INSERT INTO members (callsign, Name, location, Type) VALUES
  ('w1' || char(27) || 'esc', 'ann' || char(7) || ' able' || char(13) || char(10), 'round' || char(8238) || ' rock', 'HAM');
INSERT INTO nets (name, Sced, purp, script) VALUES
  ('Tab' || char(9) || 'Net', 'Daily', 'Talk' || char(8294), 'line one' || char(13) || char(10) || 'line' || char(0) || ' two');
INSERT INTO sessions (session, date, control, netname, mod) VALUES
  ('S' || char(0) || '1', '01/02/2026', 'Ann' || char(7) || ' Able', 'Tab' || char(9) || 'Net', '2026-01-02 08:00:00.000');
INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic, seq) VALUES
  ('k9' || char(0) || 'xyz', 'lower' || char(10) || 'case', 'a' || char(8238) || 'b', '01/02/2026', 1,
   'S' || char(0) || '1', 0, 0, '2026-01-02 19:00:00.000');
)");
    Import(folder.string() + "/");
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    // Control and direction characters are dropped and callsigns upper-cased. In the script memo
    // the CR LF becomes a single line break and only the NUL goes. The session's net name differs
    // in case from the net's own, and check-ins keep their case.
    const std::vector<std::string> expected = {
        "W1ESC|Ann Able|Round Rock|F|~|~|F|HAM",
        "TabNet|Daily|Talk|line one\nline two|~|~",
        "S1|01/02/2026|~|~|Ann Able|Tabnet|2026-01-02 08:00:00.000|~",
        "k9xyz|lowercase|ab|01/02/2026|1|S1|0|0|2026-01-02 19:00:00.000|~",
    };
    EXPECT_EQ(LogRows(log()), expected);

    impdb->startbtn->click();  // the same archive again
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    // The cleaned texts are what the second run compares against, so the same archive matches the
    // stored rows.
    EXPECT_EQ(LogRows(log()), expected);
}

// An installed program folder cannot be written: the window keeps its file in the data folder and
// takes over the one an earlier version left beside the program.
TEST_F(ExportImport, ImportWindowKeepsItsFolderInTheDataFolder) {
    const fs::path old = folders.prog() + "imp.dat", impdat = folders.data() + "imp.dat";
    // A file in the program folder and none in the data folder: the window takes its folder from
    // there.
    WriteFile(old, "/old/place/\n");
    impdb->Show();
    EXPECT_EQ(lastimpdir, "/old/place/");
    // The folder read from the old file is copied to the data folder.
    EXPECT_EQ(ReadFile(impdat), "/old/place/\n");
    impdb->closebtnClick();

    WriteFile(old, "/stale/\n");
    // With a program folder that cannot be written, the data folder's copy must be used and the
    // old file left as it is.
    progdir = folders.root.str() + "/gone/";  // a program folder nothing can be written to, even by root
    impdb->Show();
    EXPECT_EQ(lastimpdir, "/old/place/");
    impdb->closebtnClick();
    EXPECT_EQ(ReadFile(old), "/stale/\n");
    // Neither reading the old file nor failing to write beside the program is reported.
    EXPECT_TRUE(sink.errors.empty());
}
