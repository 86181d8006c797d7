// A call-sign lookup must stay well under a millisecond with a national-size license table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>

#include "base/globals.h"
#include "core/data.h"
#include "fcc/fcc.h"
#include "fcc/licensestore.h"
#include "ulsgen.h"

namespace {

// Hits spread over the whole table, typed in lower case as an operator might; odd iterations miss
// (a synthetic call sign never ends in a digit).
void BM_FindCall(benchmark::State& state) {
    const auto rows = std::uint32_t(state.range(0));
    datadir = bench::DataFolderWith(rows);
    progdir = std::string(CORVANE_TEMPLATE_DIR) + "/";
    Tdm d;
    d.DataModuleCreate();
    licstore = d.licenseStore();
    gmrsmode = false;
    std::uint32_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const std::uint32_t n = (i * 7919u) % rows;
        std::string call = bench::SyntheticCall(n);
        std::transform(call.begin(), call.end(), call.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (i % 2) call += "9";
        hits += FindCall(call);
        ++i;
    }
    licstore = {};
    if (hits < std::int64_t(state.iterations() / 2)) state.SkipWithError("lookups missed stored call signs");
}
BENCHMARK(BM_FindCall)->Arg(1600000)->Unit(benchmark::kMicrosecond);

}  // namespace
