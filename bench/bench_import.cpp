// A national-size ULS import (1.6 million licensees) against SQLite's own speed on the same rows.
// rows/s counts licensees written per second; peak_rss_MB is the process's peak resident memory
// after the run (run one benchmark per process, --benchmark_filter, to see each one's own peak).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "fcc/fccdb.h"
#include "ulsgen.h"

namespace {

namespace fs = std::filesystem;

using bench::NationalRows;

// A fresh license database: the template, or a copy of one already holding the national table.
std::string FreshDatabase(bool full) {
    const fs::path target = fs::temp_directory_path() / "corvane-bench-import.db";
    const fs::path source = full ? fs::path(bench::DataFolderWith(NationalRows)) / "fcc.db"
                                 : fs::path(CORVANE_TEMPLATE_DIR) / "fcc.db1";
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    return target.string();
}

void ReportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// The program's import path: both files streamed in step, one statement, one transaction.
void Import(benchmark::State& state, bool replacing) {
    const std::string folder = bench::NationalUlsFolder();
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plat::Connection conn;
        conn.database = FreshDatabase(replacing);
        conn.connect();
        state.ResumeTiming();
        UlsFiles files(folder);
        rows += ImportUlsFiles(conn, "hen", files, true, {}).processed;
        conn.disconnect();
    }
    if (rows != std::int64_t(state.iterations()) * NationalRows) state.SkipWithError("rows went missing");
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    ReportPeakMemory(state);
}

void BM_ImportUls(benchmark::State& state) { Import(state, false); }
void BM_ImportUlsReplacingNationalTable(benchmark::State& state) { Import(state, true); }

// SQLite inserting the same number of rows row by row, as the import does: with the import's
// settings, through one prepared statement in one transaction, their values ready in memory (only
// the system id and the call sign differ). Not SQLite's fastest bulk path: see the INSERT ... SELECT
// above.
void BM_SqliteRowByRowInsertBaseline(benchmark::State& state) {
    // One licensee's 27 values as the generator writes them.
    const std::vector<std::string> values = {"EN", "123456", "000123456", "", "", "L", "L123456",
                                             "LAST123456, FIRST829", "FIRST829", "Q", "LAST123456", "",
                                             "2085550100", "", "", "123456 MAIN ST", "SPOKANE", "WA", "83701",
                                             "", "", "000", "00123456", "A", "HA", "01/02/2020", "01/02/2030"};
    for (auto _ : state) {
        state.PauseTiming();
        plat::Connection conn;
        conn.database = FreshDatabase(false);
        conn.connect();
        state.ResumeTiming();
        for (const char* pragma : {"PRAGMA synchronous = 0;", "PRAGMA cache_size = -100000;",
                                   "PRAGMA locking_mode = EXCLUSIVE;", "PRAGMA temp_store = MEMORY;", "BEGIN;"})
            conn.execute(pragma);
        sqlite3_stmt* st = nullptr;
        std::string sql = "insert into hen values (?";
        for (int c = 1; c < 27; ++c) sql += ",?";
        sqlite3_prepare_v2(conn.handle(), (sql + ")").c_str(), -1, &st, nullptr);
        for (std::uint32_t i = 0; i < NationalRows; ++i) {
            const std::string sysid = std::to_string(i), call = bench::SyntheticCall(i);
            for (int c = 1; c <= 27; ++c) {
                const std::string& v = c == 2 ? sysid : c == 5 ? call : values[std::size_t(c - 1)];
                sqlite3_bind_text(st, c, v.data(), int(v.size()), SQLITE_STATIC);
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        conn.execute("COMMIT;");
        conn.disconnect();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * NationalRows, benchmark::Counter::kIsRate);
    ReportPeakMemory(state);
}

// The program's import of the national files into an empty table against SQLite's own bulk path in
// the same run: INSERT ... SELECT of the very rows the import wrote, from a staging table in the same
// database, in one transaction, with the settings the import used before (a 100 MB cache, temporary
// storage in memory), under which SQLite's own path is fastest. Each is measured twice, taking the
// quicker: other work on the machine slows either at random.
void BM_ImportAgainstInsertSelect(benchmark::State& state) {
    const std::string folder = bench::NationalUlsFolder();
    const fs::path staged = fs::temp_directory_path() / "corvane-bench-staged.db";
    double imported = 1e9, baseline = 1e9;
    std::int64_t rows = 0;
    for (auto _ : state) {
        const std::string file = FreshDatabase(false);
        plat::Connection conn;
        conn.database = file;
        conn.connect();
        auto start = std::chrono::steady_clock::now();
        UlsFiles files(folder);
        rows = ImportUlsFiles(conn, "hen", files, true, {}).processed;
        imported = std::min(imported, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        conn.disconnect();

        fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / "fcc.db1", staged, fs::copy_options::overwrite_existing);
        plat::Connection bare;
        bare.database = staged.string();
        bare.connect();
        bare.execute("ATTACH '" + file + "' AS imported;");
        bare.execute("CREATE TABLE stage AS SELECT * FROM imported.hen;");
        bare.execute("DETACH imported;");
        start = std::chrono::steady_clock::now();
        for (const char* sql : {"PRAGMA synchronous = 0;", "PRAGMA cache_size = -100000;",
                                "PRAGMA locking_mode = EXCLUSIVE;", "PRAGMA temp_store = MEMORY;", "BEGIN;",
                                "INSERT INTO hen SELECT * FROM stage;", "COMMIT;"})
            bare.execute(sql);
        baseline = std::min(baseline, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bare.disconnect();
        state.SetIterationTime(imported);
    }
    if (rows != NationalRows) state.SkipWithError("rows went missing");
    state.counters["import (s)"] = imported;
    state.counters["INSERT ... SELECT (s)"] = baseline;
    state.counters["times INSERT ... SELECT"] = imported / baseline;
}

BENCHMARK(BM_ImportUls)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ImportAgainstInsertSelect)->Iterations(2)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_ImportUlsReplacingNationalTable)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SqliteRowByRowInsertBaseline)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
