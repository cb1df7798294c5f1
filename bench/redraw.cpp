// Full redraw of a large scheme (100 nodes, 100 elements, 16 supports, all
// loads and all three diagrams) on a 1920 x 1080 surface, beside one clear
// of that surface; the scheme's drawing alone (drawScheme); and its two
// halves, building the display list and reading it onto the screen. Each
// is run with the labels off and on. The drawing benchmarks report their
// time as a multiple of one clear in the counter "clears".
#include <benchmark/benchmark.h>

#include <chrono>

#include "frameplan/app/main_program.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/point_input.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace {

// Ten columns of ten nodes each, 90 column elements, 9 beams joining the
// column tops and a brace; supports under the first columns; loads everywhere;
// made-up results so that every diagram has an extent.
void buildLargeScheme() {
  session = Session{};
  Scheme& s = session.scheme;
  s.nodes.resize(100);
  s.elements.resize(100);
  s.supports.resize(16);
  fitLoadCases(s);
  fitResults(session.results, s);
  CaseResults& values = session.results.cases[0];
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) {
      const int p = c * 10 + r + 1;
      s.node(p) = Node{400.0f * c, 300.0f * r};
      s.loadCase(1).nodalLoads[static_cast<std::size_t>(p - 1)] = {20.0f + p, -30.0f - p, 2500.0f};
      values.displacements[static_cast<std::size_t>(p - 1)] = {0.01f * r, -0.005f * c, 0};
    }
  int e = 0;
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 9; ++r) {
      ++e;
      s.element(e).start = c * 10 + r + 1;
      s.element(e).end = c * 10 + r + 2;
    }
  for (int c = 0; c < 9; ++c) {
    ++e;
    s.element(e).start = -(c * 10 + 10);
    s.element(e).end = c * 10 + 20;
  }
  ++e;  // a brace across the first bay
  s.element(e).start = 1;
  s.element(e).end = 20;
  for (int i = 1; i <= 100; ++i) {
    s.element(i).material = 0;
    s.element(i).area = 100;
    s.element(i).inertia = 10000;
    ElementForces& f = values.elements[static_cast<std::size_t>(i - 1)];
    f.n = 50.0f + i;
    f.q = -10.0f + i * 0.2f;
    f.m = 3000.0f - 40.0f * i;
  }
  for (int k = 1; k <= 16; ++k) {
    const int node = ((k - 1) / 3) * 10 + 1;
    const int direction = (k - 1) % 3 + 1;
    s.support(k) = Support{node, direction};
    values.reactions[static_cast<std::size_t>(k - 1)] = 100.0f * k;
  }
}

void openSurface() {
  static bool open = false;
  if (open) return;
  open = true;
  KernelStart();
  WND_REGISTER();
  DEV_START();
  ViewStart();
  InitPointInput();
  HEADLESS_OPEN(1920, 1080, "");
  DEV_INSTALL();
  WID_INIT();
  WID_RIS = schemePicture;
  WID_GRAN = schemeExtents;
  RotateMode = 0;
  // The grid stops drawing when a key waits: keep it out so that every
  // redraw does the same work.
  GridFlag = 0;
  buildLargeScheme();
  float a, b, c, d;
  schemeExtents(a, b, c, d);
  SetWorldWindow(a, b, c, d);
}

double secondsPerClear() {
  constexpr int n = 200;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    DEV_FULLVIEW();
    DEV_CLEARVIEW();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_ClearSurface(benchmark::State& state) {
  openSurface();
  for (auto _ : state) {
    DEV_FULLVIEW();
    DEV_CLEARVIEW();
  }
}
BENCHMARK(BM_ClearSurface);

// Runs f and reports its time in clears of the surface.
template <class F>
void inClears(benchmark::State& state, F f) {
  openSurface();
  if (ScreenWidth != 1920 || ScreenHeight != 1080) {
    state.SkipWithError("the surface is not 1920 x 1080");
    return;
  }
  session.display.labelsShown = static_cast<int16_t>(state.range(0));
  const double clear = secondsPerClear();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) f();
  const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                     static_cast<double>(state.iterations());
  state.counters["clears"] = per / clear;
  session.display.labelsShown = 0;
}

void BM_FullRedraw(benchmark::State& state) { inClears(state, [] { Redraw(); }); }
BENCHMARK(BM_FullRedraw)->Arg(0)->Arg(1)->ArgName("labels");

// The scheme's drawing alone, without laying out and clearing the screen.
void BM_SchemeFiguresOnly(benchmark::State& state) { inClears(state, drawScheme); }
BENCHMARK(BM_SchemeFiguresOnly)->Arg(0)->Arg(1)->ArgName("labels");

// The list as drawScheme builds it: the figures, the labels when shown.
DisplayList list;
void buildList() {
  clearList(list);
  schemeFigure(list, session.scheme, shownValues(), session.display);
  if (session.display.labelsShown != 0)
    labelFigure(list, session.scheme, shownValues(), session.display,
                LabelCell{static_cast<float>(static_cast<long double>(CharHeight) * ViewScaleY),
                          static_cast<float>(static_cast<long double>(CharWidth) * ViewScaleX)});
}

void BM_BuildList(benchmark::State& state) {
  inClears(state, [] {
    buildList();
    benchmark::DoNotOptimize(list.items.data());
  });
}
BENCHMARK(BM_BuildList)->Arg(0)->Arg(1)->ArgName("labels");

// The built list read onto the screen through the view (ProjectToScreen).
void BM_ReadListOnScreen(benchmark::State& state) {
  openSurface();
  session.display.labelsShown = static_cast<int16_t>(state.range(0));
  buildList();
  ScreenOptions o;
  o.least = ViewScaleX > 0 && ViewScaleX < 1 ? static_cast<long double>(ViewScaleX) : 1.0L;
  o.font = &strokeFontTable();
  const ScreenDevice device{ProjectToScreen, DEV_MOVETO, DEV_LINETO, DEV_SETCOLOR};
  inClears(state, [&] { drawOnScreen(list, device, o); });
}
BENCHMARK(BM_ReadListOnScreen)->Arg(0)->Arg(1)->ArgName("labels");

}  // namespace

BENCHMARK_MAIN();
