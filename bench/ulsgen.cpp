/*
 * Builds synthetic license data for the benchmarks. Licensee turns an index into 27 column values,
 * which FillLicenseTable inserts into a SQLite table and WriteUlsFiles writes as pipe-separated EN
 * and HD records. DataFolderWith and NationalUlsFolder build their folders in the temporary
 * directory and write a "ready" file last, so later runs reuse a finished folder. The remaining
 * helpers read peak memory, rerun benchmarks in a child process and build SQL for club history.
 */
#include "ulsgen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/zip.h"

// RunAlone copies this environment into the child's.
extern char** environ;

namespace bench {

void StartQt() {
    // These are static because QApplication keeps referring to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "corvane_bench";
    static char* argv[] = {name, nullptr};
    // Set before the application object is made, so that it picks the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

namespace {
// Paired with States by index; Licensee takes both with i % 8, so each city gets its own state.
const char* const Cities[] = {"BOISE", "NAMPA", "SPOKANE", "RENO", "FRESNO", "OGDEN", "TACOMA", "EUGENE"};
const char* const States[] = {"ID", "ID", "WA", "NV", "CA", "UT", "WA", "OR"};

void check(int rc, sqlite3* db, const char* what) {
    // SQLITE_ROW and SQLITE_DONE also pass, so this can check sqlite3_step as well.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The 27 column values of licensee i.
std::vector<std::string> Licensee(std::uint32_t i) {
    const std::string n = std::to_string(i);
    // Last names are unique, but first names repeat every 997 licensees: for example, i = 1000
    // gives "FIRST3".
    const std::string last = "LAST" + n, first = "FIRST" + std::to_string(i % 997);
    // Index 4 is the call sign and 23 the status: "E" when i is a multiple of 10 (0, 10, 20 and so
    // on), otherwise "A".
    return {"EN", n, "000" + n, "", SyntheticCall(i), "L", "L" + n, last + ", " + first, first, "Q", last, "",
            "2085550100", "", "", n + " MAIN ST", Cities[i % 8], States[i % 8], "83701", "", "", "000",
            "00" + n, i % 10 ? "A" : "E", "HA", "01/02/2020", "01/02/2030"};
}
}  // namespace

// This is a mixed-radix count. For example, i = 27 gives 'B' (27 % 26), then i = 1 gives '1', then
// i = 0 gives 'A', so "B1A". The do-while always adds at least one trailing letter, so i = 0 gives
// "A0A".
std::string SyntheticCall(std::uint32_t i) {
    // letter, digit, then up to four letters: 26 * 10 * 26^4 > 118 million distinct calls
    std::string call(1, char('A' + i % 26));
    i /= 26;
    call += char('0' + i % 10);
    i /= 10;
    do {
        call += char('A' + i % 26);
        i /= 26;
    } while (i);
    return call;
}

void FillLicenseTable(const std::string& dbFile, const std::string& table, std::uint32_t rows) {
    sqlite3* db = nullptr;
    check(sqlite3_open(dbFile.c_str(), &db), db, "open");
    // With the journal and sync off and a single transaction, the bulk insert runs fast; a folder
    // whose fill was cut short never gets its "ready" file.
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr),
          db, "begin");
    std::string sql = "INSERT INTO " + table + " VALUES (?";
    // Together with the first placeholder this makes 27, one for each value from Licensee.
    for (int c = 1; c < 27; ++c) sql += ",?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
    for (std::uint32_t i = 0; i < rows; ++i) {
        const auto values = Licensee(i);
        for (std::size_t c = 0; c < 27; ++c)
            sqlite3_bind_text(st, int(c) + 1, values[c].c_str(), int(values[c].size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db, "insert");
        // Reset lets the same prepared statement run again; the next pass binds over every column.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

std::string DataFolderWith(std::uint32_t rows) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("corvane-bench-data-" + std::to_string(rows));
    // A folder without the marker was never finished, so it is wiped and rebuilt from the start.
    if (!fs::exists(dir / "ready")) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / "fcc.db1", dir / "fcc.db");
        fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / "net.db1", dir / "net.db");
        FillLicenseTable((dir / "fcc.db").string(), "HEN", rows);
        std::ofstream(dir / "ready").put('1');
    }
    return dir.string() + "/";
}

std::string NationalUlsFolder() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "corvane-bench-uls-national";
    if (!fs::exists(dir / "ready")) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteUlsFiles(dir.string(), NationalRows);
        plat::WriteZip((dir / "l_amat.zip").string(),
                       {{(dir / "EN.dat").string(), "EN.dat"}, {(dir / "HD.dat").string(), "HD.dat"}});
        std::ofstream(dir / "ready").put('1');
    }
    return dir.string() + "/";
}

void WriteUlsFiles(const std::string& folder, std::uint32_t rows) {
    std::ofstream en(folder + "/EN.dat", std::ios::binary), hd(folder + "/HD.dat", std::ios::binary);
    if (!en || !hd) throw std::runtime_error("cannot write ULS files in " + folder);
    // The real files' widths: EN records have 30 fields, HD records 59; the import reads the first
    // 23 and the fields 6 to 9. The rest carry typical values: codes, flags and dates.
    const char* const enTail = "|I||||||";  // fields 24 to 30
    std::string hdTail;                     // fields 10 to 59
    for (int field = 10; field <= 59; ++field)
        hdTail += field % 7 == 0 ? "|01/02/2020" : field % 3 == 0 ? "|N" : field % 5 == 0 ? "|HA" : "|";
    for (std::uint32_t i = 0; i < rows; ++i) {
        const auto v = Licensee(i);
        for (std::size_t c = 0; c < 23; ++c) en << (c ? "|" : "") << v[c];
        en << enTail << "\r\n";
        // These are fields 1 to 9: HD, index, two IDs, call, status, class and two dates; hdTail
        // adds 50 more to make 59.
        hd << "HD|" << v[1] << '|' << v[2] << "||" << v[4] << '|' << v[23] << '|' << v[24] << '|' << v[25] << '|'
           << v[26] << hdTail << "\r\n";
    }
}

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

bool RunAlone(const std::string& filter, const std::string& variable, const std::string& value) {
    const std::string setting = variable + "=" + value;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(setting.c_str()));
    env.push_back(nullptr);
    std::string filterArg = "--benchmark_filter=" + filter;
    // The child runs this same benchmark binary.
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filterArg.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is dropped, so the child's errors still reach the terminal.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const bool started = posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, env.data()) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    if (!started) return false;
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ExecSql(const std::string& dbFile, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open(dbFile.c_str(), &h);
    char* error = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free; "?" when SQLite gave no message.
    const std::string reason = error ? error : "?";
    sqlite3_free(error);
    sqlite3_close(h);
    if (rc != SQLITE_OK) throw std::runtime_error(reason);
}

std::string Series(int count) {
    // Series(3) stops at i < 2, giving the rows 0, 1 and 2.
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count - 1) +
           ") ";
}

std::string ClubHistorySql(int sessions, int checkins, const std::string& net) {
    // The net expression goes into the SQL as it stands, so it can use i. Check-in i goes to
    // session i / 25: check-in 26 lands in "S00001" with "W00026", and call signs repeat after
    // 5000.
    return Series(sessions) +
           "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) "
           "SELECT printf('S%05d', i), '01/02/2026', '19:00', '20:00', 'Ann Able', " + net +
           ", '2026-01-02 20:00:00.000', 'HAM' FROM n;" + Series(checkins) +
           "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic, seq, type) "
           "SELECT printf('W%05d', i % 5000), printf('Member %d', i % 5000), 'Town', '01/02/2026', 1, "
           "printf('S%05d', i / 25), 0, 0, '2026-01-02 19:00:00.000', 'HAM' FROM n;";
}

}  // namespace bench
