// Opening the data module must not depend on the size of the license database.
#include <benchmark/benchmark.h>

#include "base/globals.h"
#include "core/data.h"
#include "ulsgen.h"

namespace {

void BM_OpenDataModule(benchmark::State& state) {
    datadir = bench::DataFolderWith(std::uint32_t(state.range(0)));
    progdir = std::string(CORVANE_TEMPLATE_DIR) + "/";
    for (auto _ : state) {
        Tdm d;
        d.DataModuleCreate();
        benchmark::DoNotOptimize(d.hen.active());
    }
}
BENCHMARK(BM_OpenDataModule)->Arg(0)->Arg(1600000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
