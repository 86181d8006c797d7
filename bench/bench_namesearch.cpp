// A name search lists its first screen of hits at once, however many licensees match.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <memory>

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

// From the start of a name search to the hit list painted with its first rows (the service chosen at
// once), then closing it without a click until the last hit is shown. The search starts as the main
// window's callers start it, so that a name may hold digits.
void BM_NameSearch(benchmark::State& state) {
    Lookup lookup;
    const char* name = Names[state.range(0)];
    QElapsedTimer clock;
    qint64 firstScreen = 0, closed = 0;
    int hits = 0, read = 0;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == choosefrm) choosefrm->BCButton1->click();
        if (modal != resfrm) return;
        QApplication::processEvents();  // painted
        firstScreen = clock.nsecsElapsed();
        hits = resfrm->rescount;
        read = resfrm->hitsRead();
        closed = clock.nsecsElapsed();
        resfrm->closebtn->click();
    });
    for (auto _ : state) {
        myhttp->calltxt->setText(name);
        operatorHand.start(1);
        clock.start();
        namesearch = true;
        myhttp->SearchLicense();
        const qint64 shown = clock.nsecsElapsed();
        operatorHand.stop();
        state.SetIterationTime(double(firstScreen) / 1e9);
        state.counters["last hit shown after close (ms)"] = double(shown - closed) / 1e6;
    }
    if (myhttp->calllbl->text().isEmpty()) state.SkipWithError("no licensee shown");
    state.SetLabel(name);
    state.counters["hits"] = hits;
    state.counters["rows read"] = read;
}
BENCHMARK(BM_NameSearch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
