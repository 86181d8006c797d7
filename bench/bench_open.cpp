// Opening the data module must not depend on the size of the license database.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/data.h"
#include "core/globals.h"
#include "ulsgen.h"

namespace fs = std::filesystem;

namespace {

// A data folder whose fcc.db holds `rows` amateur licensees; made once per size and kept in /tmp.
std::string DataFolderWith(std::uint32_t rows) {
    const fs::path dir = fs::temp_directory_path() / ("corvane-bench-open-" + std::to_string(rows));
    if (!fs::exists(dir / "ready")) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / "fcc.db1", dir / "fcc.db");
        fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / "net.db1", dir / "net.db");
        bench::FillLicenseTable((dir / "fcc.db").string(), "HEN", rows);
        std::ofstream(dir / "ready").put('1');
    }
    return dir.string() + "/";
}

void BM_OpenDataModule(benchmark::State& state) {
    datadir = DataFolderWith(std::uint32_t(state.range(0)));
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
