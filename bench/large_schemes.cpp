// The steps of a batch run of the generated frames of about 1,000 and
// 10,000 nodes (tests/large_schemes), in one process: reading the .RMA,
// the analysis of its three load cases with the sparse solver, writing the
// .RMA report and the JSON. bench/large_schemes.sh times the whole process.
#include <benchmark/benchmark.h>

#include <string>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/report/report_json.h"
#include "tests/large_schemes/generated_frame.h"

namespace {

Scheme frameOf(const benchmark::State& state) {
  return state.range(0) == 1 ? generatedFrame(40, 24) : generatedFrame(99, 99);
}

Analysis analyseAll(const Scheme& s) {
  AnalysisOptions options;
  options.allCases = true;
  return analyse(s, options, Progress{});
}

void BM_LargeFrameRead(benchmark::State& state) {
  const Scheme s = frameOf(state);
  const std::string text = schemeText(s.title, s, Results{});
  for (auto _ : state) {
    const SchemeRead r = readSchemeText(text);
    if (!r.ok) state.SkipWithError("not read");
    benchmark::DoNotOptimize(r.scheme.nodes.data());
  }
}

void BM_LargeFrameAnalysis(benchmark::State& state) {
  createStoreWithBlocks(380);
  const Scheme s = frameOf(state);
  for (auto _ : state) {
    const Analysis a = analyseAll(s);
    if (a.results.diagnostics.outcome != AnalysisOutcome::solved) state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(a.results.cases.data());
  }
  destroyStore();
}

void BM_LargeFrameWrite(benchmark::State& state) {
  createStoreWithBlocks(380);
  const Scheme s = frameOf(state);
  const Analysis a = analyseAll(s);
  destroyStore();
  for (auto _ : state) benchmark::DoNotOptimize(schemeText(s.title, s, a.results).size());
}

void BM_LargeFrameJson(benchmark::State& state) {
  createStoreWithBlocks(380);
  const Scheme s = frameOf(state);
  const Analysis a = analyseAll(s);
  destroyStore();
  for (auto _ : state) benchmark::DoNotOptimize(resultsJson(s, a.results, "solved").size());
}

}  // namespace

// Argument 1: 40 storeys × 24 bays (1,025 nodes); 10: 99 × 99 (10,000 nodes).
BENCHMARK(BM_LargeFrameRead)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFrameAnalysis)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFrameWrite)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFrameJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
