// What an assistive technology reads when the program appears, and when the Net Selector opens after
// New Session, on a club's log: 5,000 members, 2,000 sessions, 50,000 check-ins. A screen reader or
// an accessibility inspector walks each window's accessible tree, asking every object for its role,
// name, state, place and children; the counters say how many objects it met.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <string>

#include "app/forms.h"
#include "base/globals.h"
#include "core/main.h"
#include "core/netsel.h"
#include "ulsgen.h"

namespace {

namespace fs = std::filesystem;

constexpr int Members = 5000, Sessions = 2000, Checkins = 50000;

const fs::path Work = fs::temp_directory_path() / "corvane-bench-accessible";

using bench::Series;

void StartProgram() {
    bench::StartQt();
    fs::remove_all(Work);
    progdir = (Work / "prog").string() + "/";
    datadir = (Work / "data").string() + "/";
    fs::create_directories(progdir);
    fs::create_directories(datadir);
    for (const char* file : {"net.db1", "fcc.db1"}) fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / file, progdir + file);
    fs::copy_file(progdir + "net.db1", datadir + "net.db");
    bench::ExecSql(datadir + "net.db",
         "BEGIN;" + Series(Members) +
             "INSERT INTO members (callsign, Name, location, current, arrl, Type) "
             "SELECT printf('W%05d', i), printf('Member %d', i), 'Town', 'T', 'F', 'HAM' FROM n;"
             "INSERT INTO nets VALUES ('Club Net', 'Daily', 'Talk', NULL, 'Ann Able', 'HAM');" +
             bench::ClubHistorySql(Sessions, Checkins, "'Club Net'") + "COMMIT;");
    cfg = TCfgRec{};
    cfg.dbdir.set(datadir);
    cfg.expdir.set(datadir + "export/");
    cfg.dldir.set(datadir + "download/");
    EnsureFoldersAndSaveConfig();
    CreateForms({});
    mainfrm->Show();
    QApplication::processEvents();
}

// Reads one object as a client does, then each of its children.
int Walk(QAccessibleInterface* object) {
    if (!object || !object->isValid()) return 0;
    benchmark::DoNotOptimize(object->role());
    benchmark::DoNotOptimize(object->text(QAccessible::Name));
    benchmark::DoNotOptimize(object->state());
    benchmark::DoNotOptimize(object->rect());
    int objects = 1;
    const int children = object->childCount();
    for (int i = 0; i < children; ++i) objects += Walk(object->child(i));
    return objects;
}

int WalkVisibleWindows() {
    int objects = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) objects += Walk(QAccessible::queryAccessibleInterface(window));
    return objects;
}

void BM_AccessibleTreeAtStart(benchmark::State& state) {
    StartProgram();
    int objects = 0;
    for (auto _ : state) objects = WalkVisibleWindows();
    state.counters["objects"] = objects;
    DestroyForms();
}
BENCHMARK(BM_AccessibleTreeAtStart)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the click on New Session until the client has read the Net Selector and the window behind it.
void BM_AccessibleTreeOfNetSelector(benchmark::State& state) {
    StartProgram();
    int objects = 0;
    QElapsedTimer clock;
    QTimer client;
    QObject::connect(&client, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != netselfrm) return;
        client.stop();
        objects = WalkVisibleWindows();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        netselfrm->closebtn->click();
    });
    for (auto _ : state) {
        client.start(1);
        clock.start();
        mainfrm->newbtn->click();
    }
    state.counters["objects"] = objects;
    DestroyForms();
}
BENCHMARK(BM_AccessibleTreeOfNetSelector)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
