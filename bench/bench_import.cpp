// A national-size ULS import (1.6 million licensees) against SQLite's own speed on the same rows.
// rows/s counts licensees written per second; peak_rss_MB is the process's peak resident memory
// after the run (run one benchmark per process, --benchmark_filter, to see each one's own peak).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <vector>

#include "fcc/fccdb.h"
#include "ulsgen.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t NationalRows = 1600000;

// The record files, written once per process.
const std::string& UlsFolder() {
    static const std::string folder = [] {
        const fs::path dir = fs::temp_directory_path() / "corvane-bench-uls-wide";
        fs::create_directories(dir);
        bench::WriteUlsFiles(dir.string(), NationalRows);
        return dir.string() + "/";
    }();
    return folder;
}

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
    const std::string& folder = UlsFolder();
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
// the system id and the call sign differ). Not SQLite's fastest bulk path: an INSERT ... SELECT from
// a staging table is about 1.45 times faster still.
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

BENCHMARK(BM_ImportUls)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ImportUlsReplacingNationalTable)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SqliteRowByRowInsertBaseline)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
