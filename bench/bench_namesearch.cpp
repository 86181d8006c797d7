// A name search lists its first screen of hits at once, however many licensees match.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <string>

#include "base/choice.h"
#include "base/globals.h"
#include "core/data.h"
#include "fcc/fcc.h"
#include "fcc/fccres.h"
#include "fcc/licensestore.h"
#include "platform/form.h"
#include "ulsgen.h"

namespace {

constexpr std::uint32_t Rows = 1600000;

// Synthetic names are "LAST<n>, FIRST<n mod 997>": every licensee, about one in nine, about one in
// a thousand; the empty search, which lists every licensee; and the thousand licensees LAST1000 to
// LAST1999 at the table's start, whose last hit lies farthest from its end.
const char* const Names[] = {"LAST", "FIRST1", "FIRST996", "", "LAST1???,"};

// The data module on national-size data and the windows of the name search.
struct Lookup {
    Lookup() {
        bench::StartQt();
        datadir = bench::DataFolderWith(Rows);
        progdir = std::string(CORVANE_TEMPLATE_DIR) + "/";
        d.DataModuleCreate();
        licstore = d.licenseStore();
        chooser = plat::Create<Tchoosefrm>();
        choosefrm = chooser.get();
        list = plat::Create<Tresfrm>();
        resfrm = list.get();
        window = plat::Create<Tmyhttp>();
        myhttp = window.get();
        choosefrm->grp->setItemIndex(1);  // HAM: the synthetic licensees are in HEN
    }
    ~Lookup() {
        myhttp = nullptr;
        resfrm = nullptr;
        choosefrm = nullptr;
        licstore = {};
    }
    Tdm d;
    std::unique_ptr<Tchoosefrm> chooser;
    std::unique_ptr<Tresfrm> list;
    std::unique_ptr<Tmyhttp> window;
};

// This thread's processor time in seconds: on a busy machine it tells the work apart from the waits.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const char* const ShellCountVariable = "CORVANE_BENCH_SHELL_COUNT_REPORT";
const char* const CountSql =
    "SELECT count(*) FROM (select rowid as hitid, * from HEN where upper(name) glob '*' || ? || '*')";

// The search's count statement through a plain connection opened as the sqlite3 shell opens a file,
// in a process of its own, so that nothing the program sets for SQLite applies: the best of three
// warm runs, written to `report` in seconds.
void CountAsTheShell(const std::string& name, const std::string& report) {
    sqlite3* db = nullptr;
    sqlite3_open((bench::DataFolderWith(Rows) + "fcc.db").c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, CountSql, -1, &s, nullptr);
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    double best = 1e9, bestCpu = 1e9;
    for (int run = 0; run < 4; ++run) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = ThreadSeconds();
        sqlite3_step(s);
        sqlite3_reset(s);
        if (run == 0) continue;
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
        bestCpu = std::min(bestCpu, ThreadSeconds() - cpu);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::ofstream(report) << best << ' ' << bestCpu;
}

// The shell's count, wall and processor seconds.
std::pair<double, double> ShellCount(int pattern) {
    const std::string report = (std::filesystem::temp_directory_path() / "corvane-bench-shell-count").string();
    std::filesystem::remove(report);
    if (!bench::RunAlone("^BM_NameSearch/" + std::to_string(pattern) + "/", ShellCountVariable, report)) return {};
    double seconds = 0, cpu = 0;
    std::ifstream(report) >> seconds >> cpu;
    return {seconds, cpu};
}

// From the start of a name search to the hit list painted with its first rows (the service chosen at
// once), against the best of the search's own count statement run as the sqlite3 shell runs it; then
// closing the list without a click until the last hit is shown. The search starts as the main
// window's callers start it, so that a name may hold digits.
void BM_NameSearch(benchmark::State& state) {
    const char* name = Names[state.range(0)];
    if (const char* report = std::getenv(ShellCountVariable)) {
        CountAsTheShell(name, report);
        for (auto _ : state) {
        }
        return;
    }
    const auto [count, countCpu] = ShellCount(int(state.range(0)));
    Lookup lookup;
    QElapsedTimer clock;
    qint64 firstScreen = 0, closed = 0;
    int hits = 0, read = 0;
    double best = 1e9, bestCpu = 1e9, cpuStart = 0;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == choosefrm) choosefrm->BCButton1->click();
        if (modal != resfrm) return;
        QApplication::processEvents();  // painted
        firstScreen = clock.nsecsElapsed();
        bestCpu = std::min(bestCpu, ThreadSeconds() - cpuStart);
        hits = resfrm->rescount;
        read = resfrm->hitsRead();
        closed = clock.nsecsElapsed();
        resfrm->closebtn->click();
    });
    for (auto _ : state) {
        myhttp->calltxt->setText(name);
        operatorHand.start(1);
        clock.start();
        cpuStart = ThreadSeconds();
        namesearch = true;
        myhttp->SearchLicense();
        const qint64 shown = clock.nsecsElapsed();
        operatorHand.stop();
        state.SetIterationTime(double(firstScreen) / 1e9);
        best = std::min(best, double(firstScreen) / 1e9);
        state.counters["last hit shown after close (ms)"] = double(shown - closed) / 1e6;
    }
    if (myhttp->calllbl->text().isEmpty()) state.SkipWithError("no licensee shown");
    state.SetLabel(name);
    state.counters["hits"] = hits;
    state.counters["rows read"] = read;
    state.counters["shell's count (ms)"] = count * 1e3;
    state.counters["times the shell's count"] = best / count;
    state.counters["in processor time"] = bestCpu / countCpu;
}
BENCHMARK(BM_NameSearch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
