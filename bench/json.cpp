// Writing the JSON of the results (batch --json and --json-lines), the
// analysis done once before: the 100-node scheme of the parameter studies
// (tests/fuzz/corpus/rma/big_100_nodes.RMA), its analysis alone beside it
// for scale, and the generated frame of 10,000 nodes in three load cases.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/report/report_json.h"
#include "tests/large_schemes/generated_frame.h"

namespace {

// Measures how long finished results take to become JSON text, against the time of the analysis
// they come from. Each benchmark gets its scheme from the corpus file or from generatedFrame and
// has analysed solve it in every load case between createStoreWithBlocks and destroyStore.
// writeJson does this once ahead of its loop, whereas BM_Analysis100Nodes repeats the analysis
// inside the loop.
Scheme hundredNodes() {
  std::ifstream in(KALVORA_SOURCE_DIR "/tests/fuzz/corpus/rma/big_100_nodes.RMA", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return readSchemeText(bytes.str()).scheme;
}

Analysis analysed(const Scheme& s) {
  AnalysisOptions options;
  options.allCases = true;
  return analyse(s, options, Progress{});
}

template <bool oneLine>
void writeJson(benchmark::State& state, const Scheme& s) {
  createStoreWithBlocks(380, false);
  const Analysis a = analysed(s);
  // The results are held in a, so the store can go before the loop and only the writing is timed.
  destroyStore();
  // After SkipWithError the loop runs no rounds, and the counter below stays 0.
  if (a.results.diagnostics.outcome != AnalysisOutcome::solved) state.SkipWithError("analysis failed");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text =
        oneLine ? resultsJsonLine("s.RMA", s, a.results, "solved") : resultsJson(s, a.results, "solved");
    // Kept outside the loop because the text itself is gone at the end of each round.
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Json100Nodes(benchmark::State& state) { writeJson<false>(state, hundredNodes()); }
void BM_JsonLine100Nodes(benchmark::State& state) { writeJson<true>(state, hundredNodes()); }
// 99 storeys and 99 bays make 100 levels of 100 columns, hence 10,000 nodes.
void BM_Json10000Nodes(benchmark::State& state) { writeJson<false>(state, generatedFrame(99, 99)); }
void BM_JsonLine10000Nodes(benchmark::State& state) { writeJson<true>(state, generatedFrame(99, 99)); }

void BM_Analysis100Nodes(benchmark::State& state) {
  const Scheme s = hundredNodes();
  createStoreWithBlocks(380, false);
  for (auto _ : state) {
    const Analysis a = analysed(s);
    if (a.results.diagnostics.outcome != AnalysisOutcome::solved) state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(a.results.cases.data());
  }
  destroyStore();
}

}  // namespace

BENCHMARK(BM_Analysis100Nodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Json100Nodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonLine100Nodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Json10000Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLine10000Nodes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
