// A club-size log import (5,000 members, 20 nets, 2,000 sessions, 50,000 check-ins merged into a log
// of 5,000 members) through the import window, against a bare SQL merge of the same rows measured in
// the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <filesystem>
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

constexpr int Members = 5000, Nets = 20, Sessions = 2000, Checkins = 50000;

void Exec(const fs::path& db, const std::string& sql) { bench::ExecSql(db.string(), sql); }

const fs::path Work = fs::temp_directory_path() / "corvane-bench-logimport";

using bench::Series;

// The log: 5,000 members. The archive: half of them again (their call signs in another case, new
// locations), half new members, and nets, sessions and check-ins the log does not hold yet.
void MakeDatabases() {
    fs::remove_all(Work);
    fs::create_directories(Work / "data");
    const fs::path templ = fs::path(CORVANE_TEMPLATE_DIR) / "net.db1";
    fs::copy_file(templ, Work / "log.db");
    Exec(Work / "log.db", "BEGIN;" + Series(Members) +
                              "INSERT INTO members (callsign, Name, location, current, arrl, Type) "
                              "SELECT printf('W%05d', i), printf('Member %d', i), 'Town', 'T', 'F', 'HAM' FROM n;"
                              "COMMIT;");
    fs::copy_file(templ, Work / "archive.db");
    Exec(Work / "archive.db",
         "BEGIN;" + Series(Members) +
             "INSERT INTO members (callsign, Name, location, current, arrl, Type) "
             "SELECT printf('w%05d', i + 2500), printf('member %d', i + 2500), 'Elsewhere', 'T', 'F', 'HAM' FROM n;" +
             Series(Nets) +
             "INSERT INTO nets SELECT printf('Net %d', i), 'Daily', 'Talk', NULL, 'Ann Able', 'HAM' FROM n;" +
             bench::ClubHistorySql(Sessions, Checkins, "printf('Net %d', i % 20)") + "COMMIT;");
}

void StartProgram() {
    bench::StartQt();
    progdir = (Work / "prog").string() + "/";
    fs::create_directories(progdir);
    fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / "net.db1", progdir + "net.db1",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / "fcc.db1", progdir + "fcc.db1",
                  fs::copy_options::overwrite_existing);
    datadir = (Work / "data").string() + "/";
    fs::copy_file(Work / "log.db", datadir + "net.db", fs::copy_options::overwrite_existing);
    CreateForms({});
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

void BM_LogImport(benchmark::State& state) {
    MakeDatabases();
    StartProgram();
    const std::string folder = (Work / "incoming").string() + "/";
    fs::create_directories(folder);
    double bare = 0, imported = 0;
    std::string failure;
    for (auto _ : state) {
        fs::copy_file(Work / "log.db", Work / "bare.db", fs::copy_options::overwrite_existing);
        QElapsedTimer clock;
        clock.start();
        BareMerge(Work / "bare.db", Work / "archive.db");
        bare = double(clock.nsecsElapsed()) / 1e9;

        dm->closedb();
        fs::copy_file(Work / "log.db", datadir + "net.db", fs::copy_options::overwrite_existing);
        dm->opendb();
        fs::copy_file(Work / "archive.db", folder + "CVexport.db", fs::copy_options::overwrite_existing);
        impdb->Show();
        impdb->dbtxt->setText(plat::toQ(folder));
        clock.start();
        try {
            impdb->startbtnClick();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        imported = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(imported);
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    if (dm->members.recordCount() != Members + Members / 2) state.SkipWithError("members went missing");
    state.counters["bare SQL merge (s)"] = bare;
    state.counters["times the bare merge"] = imported / bare;
    DestroyForms();
}
BENCHMARK(BM_LogImport)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
