// The analysis of the largest scheme (100 nodes, 100 elements, 16 supports),
// with its kinematic test before the elimination and its refinement after:
// with the matrix in memory, with it spilling into MAT.TMP (20 blocks), and
// the same steps on plain doubles in one array as the floor (the ratio to
// the first is the price of the Real48 store and of the trust in the
// numbers); the kinematic test alone; plus writing and reading its .RMA
// report.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/kinematics.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/files/scheme_file.h"
#include "tests/analysis/frames.h"

namespace {

// The scheme is built in every round, as for the floor below.
void analyseTower(benchmark::State& state, int16_t blocks) {
  createStoreWithBlocks(blocks);
  for (auto _ : state) {
    const Scheme s = frames::tower();
    const Analysis a = analyse(s, AnalysisOptions{}, Progress{});
    if (a.results.diagnostics.outcome != AnalysisOutcome::solved) state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(a.results.cases.data());
  }
  destroyStore();
}

// The tower in 20 load cases (its loads scaled and turned round case by
// case), every case in one analysis: one elimination, 20 substitutions.
void analyseTowerCases(benchmark::State& state, int16_t blocks, int cases, int32_t threads = 0) {
  createStoreWithBlocks(blocks);
  for (auto _ : state) {
    Scheme s = frames::tower();
    s.cases.resize(static_cast<std::size_t>(cases), s.cases[0]);
    for (int c = 2; c <= cases; ++c)
      for (NodalLoad& p : s.loadCase(c).nodalLoads)
        for (float& v : p) v *= (c % 2 == 0 ? -1.0f : 1.0f) * static_cast<float>(c) / 4;
    AnalysisOptions options;
    options.allCases = true;
    options.threads = threads;
    const Analysis a = analyse(s, options, Progress{});
    if (a.results.diagnostics.outcome != AnalysisOutcome::solved) state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(a.results.cases.data());
  }
  destroyStore();
}

void BM_AnalysisInMemory(benchmark::State& state) { analyseTower(state, 380); }
void BM_AnalysisInMemory20Cases(benchmark::State& state) { analyseTowerCases(state, 380, 20); }
// The same cases on the calling thread alone, and on a given number of threads.
void BM_AnalysisInMemory20CasesThreads(benchmark::State& state) {
  analyseTowerCases(state, 380, 20, static_cast<int32_t>(state.range(0)));
}
void BM_AnalysisSpilling20Blocks(benchmark::State& state) { analyseTower(state, 20); }

// The same clearing, assembly, supports, elimination without pivoting (rows
// with a zero entry skipped) and back substitution on doubles in one array.
// `skipZeros`: pass over the zero entries of the pivot row as the analysis
// does (the floor for the same elimination); otherwise every entry of the
// row is updated (the plain textbook loop, which the compiler vectorises).
void plainDouble(benchmark::State& state, bool skipZeros) {
  for (auto _ : state) {
    const Scheme s = frames::tower();
    const int n = 3 * s.nodeCount(), rows = n + s.supportCount();
    std::vector<double> k(static_cast<std::size_t>(rows) * n, 0.0);
    auto at = [&](int i, int j) -> double& { return k[static_cast<std::size_t>(i - 1) * n + (j - 1)]; };
    for (int e = 1; e <= s.elementCount(); ++e) {
      ElementMatrix em;
      elementStiffness(s, e, em);
      const int n1 = refNode(s.element(e).start), n2 = refNode(s.element(e).end);
      const int g[6] = {3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2};
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) at(g[i], g[j]) += em[6 * i + j];
    }
    std::vector<double> x(n + 1);
    for (int i = 1; i <= n; ++i) x[i] = nodalLoadOf(s, 1, supportNode(i), supportDirection(i));
    for (int r = 1; r <= s.supportCount(); ++r) {
      const int d = supportDof(s.support(r));
      for (int j = 1; j <= n; ++j) {
        at(n + r, j) = at(d, j);
        at(d, j) = 0;
      }
      at(d, d) = 1;
      x[d] = supportDisplacementOf(s, 1, r);
    }
    std::vector<int> cols(n + 1);
    for (int r = 1; r < n; ++r) {
      const double f = 1 / at(r, r);
      int count = 0;
      for (int j = r; j <= n; ++j) {
        at(r, j) *= f;
        if (at(r, j) != 0) cols[count++] = j;
      }
      x[r] *= f;
      for (int i = r + 1; i <= n; ++i) {
        const double t = at(i, r);
        if (t != 0) {
          if (skipZeros)
            for (int c = 0; c < count; ++c) at(i, cols[c]) -= t * at(r, cols[c]);
          else
            for (int j = r; j <= n; ++j) at(i, j) -= t * at(r, j);
          x[i] -= t * x[r];
        }
      }
    }
    x[n] /= at(n, n);
    for (int i = n - 1; i >= 1; --i)
      for (int j = i + 1; j <= n; ++j) x[i] -= at(i, j) * x[j];
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_KinematicTest(benchmark::State& state) {
  const Scheme s = frames::tower();
  HeldEquations held{};
  for (const Support& r : s.supports) held[supportDof(r)] = true;
  for (auto _ : state) {
    Diagnostics found;
    if (findMechanism(s, 3 * s.nodeCount(), held, found)) state.SkipWithError("the tower is no mechanism");
  }
}

void BM_PlainDoubleFloor(benchmark::State& state) { plainDouble(state, true); }
void BM_PlainDoubleDense(benchmark::State& state) { plainDouble(state, false); }

// The tower as typed in: no results yet.
void BM_WriteScheme(benchmark::State& state) {
  const Scheme s = frames::tower();
  const Results none;
  for (auto _ : state) {
    std::ostringstream out;
    writeScheme(out, s.title, s, none);
    benchmark::DoNotOptimize(out.str().data());
  }
}

void BM_ReadScheme(benchmark::State& state) {
  const Scheme s = frames::tower();
  std::ostringstream out;
  writeScheme(out, s.title, s, Results{});
  const std::string text = out.str();
  for (auto _ : state) {
    std::istringstream in(text);
    if (!readScheme(in).ok) state.SkipWithError("read failed");
  }
}

BENCHMARK(BM_AnalysisInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisInMemory20Cases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisInMemory20CasesThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalysisSpilling20Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KinematicTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDoubleFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDoubleDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteScheme)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadScheme)->Unit(benchmark::kMicrosecond);

}  // namespace

// MAT.TMP goes to the current directory: run in a scratch one.
int main(int argc, char** argv) {
  frames::ScratchDir dir;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
