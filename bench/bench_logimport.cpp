// A log import through the import window, against a bare SQL merge of the same rows measured in the
// same run. The archive: 5,000 members, 20 nets, and check-ins of 25 a session, 10,000 to 200,000 of
// them. The log: 5,000 members, and either nothing more or 20,000 sessions of 25 check-ins, half of
// them the archive's own sessions with older check-in times. The import runs in a process of its
// own, so that peak_rss_MB is the program's peak for this work and nothing else's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/forms.h"
#include "base/globals.h"
#include "core/data.h"
#include "core/import.h"
#include "core/main.h"
#include "platform/qtext.h"
#include "ulsgen.h"

namespace {

namespace fs = std::filesystem;

constexpr int Members = 5000, Nets = 20, PerSession = 25, LogSessions = 20000;
const char* const ReportVariable = "CORVANE_BENCH_LOGIMPORT_REPORT";

void Exec(const fs::path& db, const std::string& sql) { bench::ExecSql(db.string(), sql); }

const fs::path Work = fs::temp_directory_path() / "corvane-bench-logimport";

using bench::Series;

std::string Count(int n) { return std::to_string(n); }

// The log: 5,000 members and, when `logCheckins` is not 0, sessions S00000, S00002, ... S39998 with
// their check-ins of a day before. The archive: half the members again (their call signs in another
// case, new locations), half new members, nets, and sessions S00000 on with their check-ins.
void MakeDatabases(int archiveCheckins, int logCheckins) {
    fs::remove_all(Work);
    fs::create_directories(Work / "data");
    const fs::path templ = fs::path(CORVANE_TEMPLATE_DIR) / "net.db1";
    fs::copy_file(templ, Work / "log.db");
    std::string log = "BEGIN;" + Series(Members) +
                      "INSERT INTO members (callsign, Name, location, current, arrl, Type) "
                      "SELECT printf('W%05d', i), printf('Member %d', i), 'Town', 'T', 'F', 'HAM' FROM n;";
    if (logCheckins > 0)
        log += Series(LogSessions) +
               "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) "
               "SELECT printf('S%05d', 2 * i), '01/01/2026', '19:00', '20:00', 'Ann Able', printf('Net %d', i % 20), "
               "'2026-01-01 20:00:00.000', 'HAM' FROM n;" +
               Series(logCheckins) +
               "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic, seq, type) "
               "SELECT printf('W%05d', i % 5000), printf('Member %d', i % 5000), 'Town', '01/01/2026', 1, "
               "printf('S%05d', 2 * (i / " + Count(logCheckins / LogSessions) + ")), 0, 0, "
               "'2026-01-01 19:00:00.000', 'HAM' FROM n;";
    Exec(Work / "log.db", log + "COMMIT;");
    fs::copy_file(templ, Work / "archive.db");
    Exec(Work / "archive.db",
         "BEGIN;" + Series(Members) +
             "INSERT INTO members (callsign, Name, location, current, arrl, Type) "
             "SELECT printf('w%05d', i + 2500), printf('member %d', i + 2500), 'Elsewhere', 'T', 'F', 'HAM' FROM n;" +
             Series(Nets) +
             "INSERT INTO nets SELECT printf('Net %d', i), 'Daily', 'Talk', NULL, 'Ann Able', 'HAM' FROM n;" +
             bench::ClubHistorySql(archiveCheckins / PerSession, archiveCheckins, "printf('Net %d', i % 20)") +
             "COMMIT;");
}

// The same merge in plain SQL: key indexes, overwrite what is found (sessions and check-ins only when
// later), insert the rest.
void BareMerge(const fs::path& log, const fs::path& archive) {
    Exec(log, "ATTACH '" + archive.string() + "' AS a; BEGIN;"
              "CREATE INDEX mk ON members (callsign COLLATE NOCASE, Name COLLATE NOCASE);"
              "CREATE INDEX sk ON sessions (netname COLLATE NOCASE, session COLLATE NOCASE);"
              "CREATE INDEX ck ON checkin (callsign COLLATE NOCASE, name COLLATE NOCASE, session COLLATE NOCASE);"
              "UPDATE members AS m SET callsign = upper(s.callsign), Name = s.Name, location = s.location, "
              "  current = s.current, handle = s.handle, phone = s.phone, arrl = s.arrl FROM a.Members s "
              "  WHERE m.callsign = s.callsign COLLATE NOCASE AND m.Name = s.Name COLLATE NOCASE;"
              "INSERT INTO members (callsign, Name, location, current, handle, phone, arrl, Type) "
              "  SELECT upper(callsign), Name, location, current, handle, phone, arrl, Type FROM a.Members s "
              "  WHERE NOT EXISTS (SELECT 1 FROM members m WHERE m.callsign = s.callsign COLLATE NOCASE "
              "    AND m.Name = s.Name COLLATE NOCASE);"
              "INSERT INTO nets SELECT * FROM a.Nets s WHERE NOT EXISTS "
              "  (SELECT 1 FROM nets n WHERE n.name = s.name COLLATE NOCASE);"
              "UPDATE sessions AS t SET date = s.date, stime = s.stime, etime = s.etime, control = s.control, "
              "  mod = s.mod, servtyp = s.servtyp FROM a.sessions s WHERE t.netname = s.netname COLLATE NOCASE "
              "  AND t.session = s.session COLLATE NOCASE AND s.mod > t.mod;"
              "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) "
              "  SELECT session, date, stime, etime, control, netname, mod, servtyp FROM a.sessions s "
              "  WHERE NOT EXISTS (SELECT 1 FROM sessions t WHERE t.netname = s.netname COLLATE NOCASE "
              "    AND t.session = s.session COLLATE NOCASE);"
              "UPDATE checkin AS t SET name = s.name, date = s.date, location = s.location, member = s.member, "
              "  seq = s.seq, chkonly = s.chkonly, traffic = s.traffic FROM a.checkin s "
              "  WHERE t.callsign = s.callsign COLLATE NOCASE AND t.name = s.name COLLATE NOCASE "
              "  AND t.session = s.session COLLATE NOCASE AND s.seq > t.seq;"
              "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic, seq, type) "
              "  SELECT callsign, name, location, date, member, session, chkonly, traffic, seq, type "
              "  FROM a.checkin s WHERE NOT EXISTS (SELECT 1 FROM checkin t WHERE t.callsign = s.callsign "
              "    COLLATE NOCASE AND t.name = s.name COLLATE NOCASE AND t.session = s.session COLLATE NOCASE);"
              "COMMIT;");
}

int64_t Scalar(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr);
    const int64_t value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(h);
    return value;
}

// The program's side, in the process of its own: the windows made as at start on the log, then
// "Start Import" on a folder holding the archive.
void RunImport(const std::string& report) {
    bench::StartQt();
    progdir = (Work / "prog").string() + "/";
    fs::create_directories(progdir);
    for (const char* t : {"net.db1", "fcc.db1"})
        fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / t, progdir + t, fs::copy_options::overwrite_existing);
    datadir = (Work / "data").string() + "/";
    fs::copy_file(Work / "log.db", datadir + "net.db", fs::copy_options::overwrite_existing);
    const std::string folder = (Work / "incoming").string() + "/";
    fs::create_directories(folder);
    fs::copy_file(Work / "archive.db", folder + "CVexport.db", fs::copy_options::overwrite_existing);
    CreateForms({});
    impdb->Show();
    impdb->dbtxt->setText(plat::toQ(folder));
    std::string failure;
    QElapsedTimer clock;
    clock.start();
    try {
        impdb->startbtnClick();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    DestroyForms();
    std::ofstream(report) << seconds << ' ' << bench::PeakKiB() << '\n' << failure;
}

void BM_LogImport(benchmark::State& state) {
    const int archiveCheckins = int(state.range(0)), logCheckins = int(state.range(1));
    if (const char* report = std::getenv(ReportVariable)) {
        for (auto _ : state) RunImport(report);
        return;
    }
    MakeDatabases(archiveCheckins, logCheckins);
    const std::string report = (Work / "report").string();
    const std::string filter = "^BM_LogImport/" + Count(archiveCheckins) + "/" + Count(logCheckins) + "/";
    double bare = 0, seconds = 0;
    long peak = 0;
    for (auto _ : state) {
        fs::copy_file(Work / "log.db", Work / "bare.db", fs::copy_options::overwrite_existing);
        QElapsedTimer clock;
        clock.start();
        BareMerge(Work / "bare.db", Work / "archive.db");
        bare = double(clock.nsecsElapsed()) / 1e9;

        fs::remove(report);
        if (!bench::RunAlone(filter, ReportVariable, report)) return state.SkipWithError("the import process failed");
        std::ifstream in(report);
        in >> seconds >> peak;
        const std::string failure((std::istreambuf_iterator<char>(in >> std::ws)), {});
        if (!failure.empty()) return state.SkipWithError(failure.c_str());
        state.SetIterationTime(seconds);
    }
    // The import stored what the bare merge stored.
    const fs::path net = Work / "data" / "net.db";
    for (const char* table : {"members", "sessions", "checkin"})
        if (Scalar(net, std::string("SELECT count(*) FROM ") + table) !=
            Scalar(Work / "bare.db", std::string("SELECT count(*) FROM ") + table))
            state.SkipWithError((std::string("the import and the bare merge differ in ") + table).c_str());
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
    state.counters["bare SQL merge (s)"] = bare;
    state.counters["times the bare merge"] = seconds / bare;
}
BENCHMARK(BM_LogImport)
    ->Args({10000, 0})
    ->Args({50000, 0})
    ->Args({200000, 0})
    ->Args({50000, 500000})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
