// Placing the labels of a large scheme: a grid of 100 columns of 51 nodes
// (5 100 nodes, 9 950 bars) with loads on every node and made-up results
// for every diagram, labelled as a 1920 x 1080 window shows it fitted
// (most bars too short to be read there) and zoomed in on a tenth of it
// (the labels of what the view shows). Both must stay quick.
#include <benchmark/benchmark.h>

#include "frameplan/analysis/results.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/model/scheme.h"

namespace {

struct Large {
  Scheme s;
  CaseResults r;
  DisplaySettings d;
};

const Large& large() {
  static const Large l = [] {
    Large g;
    constexpr int kColumns = 100, kRows = 51;
    g.s.nodes.resize(kColumns * kRows);
    for (int c = 0; c < kColumns; ++c)
      for (int r = 0; r < kRows; ++r) g.s.nodes[static_cast<std::size_t>(c * kRows + r)] = Node{400.0f * c, 300.0f * r};
    auto at = [](int c, int r) { return c * kRows + r + 1; };
    for (int c = 0; c < kColumns; ++c)
      for (int r = 0; r + 1 < kRows; ++r) g.s.elements.push_back(Element{at(c, r), at(c, r + 1), 0, 100, 10000});
    for (int r = 1; r < kRows; ++r)
      for (int c = 0; c + 1 < kColumns; ++c) g.s.elements.push_back(Element{at(c, r), at(c + 1, r), 0, 100, 10000});
    g.s.cases.resize(1);
    fitLoadCases(g.s);
    for (int p = 1; p <= g.s.nodeCount(); ++p)
      g.s.loadCase(1).nodalLoads[static_cast<std::size_t>(p - 1)] = {20.0f + p % 7, -30.0f - p % 11, 0};
    g.r = zeroResults(g.s);
    for (std::size_t e = 0; e < g.r.elements.size(); ++e) {
      ElementForces& f = g.r.elements[e];
      f.n = 50.0 + static_cast<double>(e % 13);
      f.q = -10.0 + static_cast<double>(e % 7);
      f.m = 3000.0 - 40.0 * static_cast<double>(e % 17);
    }
    g.d.labelsShown = 1;
    g.d.forceScale = 0.5f;
    g.d.momentScale = 0.02f;
    return g;
  }();
  return l;
}

void label(benchmark::State& state, LabelCell cell) {
  const Large& g = large();
  DisplayList list;
  std::size_t texts = 0;
  for (auto _ : state) {
    clearList(list);
    schemeFigure(list, g.s, g.r, g.d);
    labelFigure(list, g.s, g.r, g.d, cell);
    texts = list.texts.size();
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["labels"] = static_cast<double>(texts);
}

// Fitted: the scheme (39 600 x 15 000) across 1920 pixels, 13-pixel labels.
void BM_LabelsFitted(benchmark::State& state) {
  const float perPixel = 39600.0f / 1900;
  label(state, LabelCell{13 * perPixel, 10 * perPixel});
}
BENCHMARK(BM_LabelsFitted)->Unit(benchmark::kMillisecond);

// Zoomed in on a tenth of the width: the view's part of the plane only.
void BM_LabelsZoomedIn(benchmark::State& state) {
  const float perPixel = 3960.0f / 1900;
  LabelCell cell{13 * perPixel, 10 * perPixel};
  cell.clipX0 = 18000, cell.clipX1 = 18000 + 1920 * perPixel;
  cell.clipY0 = 6000, cell.clipY1 = 6000 + 1080 * perPixel;
  label(state, cell);
}
BENCHMARK(BM_LabelsZoomedIn)->Unit(benchmark::kMillisecond);

// The figures alone, for comparison.
void BM_FiguresOnly(benchmark::State& state) {
  const Large& g = large();
  DisplayList list;
  for (auto _ : state) {
    clearList(list);
    schemeFigure(list, g.s, g.r, g.d);
    benchmark::DoNotOptimize(list.items.data());
  }
}
BENCHMARK(BM_FiguresOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
