// The full redraw of bench_redraw (the same large scheme with every load
// and all three diagrams on a 1920 x 1080 surface) drawn from a display
// list: the figures built from the Scheme, then read by the screen reader,
// through ProjectToScreen and through its in-line-rounding twin. Times are
// multiples of one clear of the surface ("clears"), as in bench_redraw.
#include <benchmark/benchmark.h>

#include <chrono>

#include "frameplan/analysis/results.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/model/scheme.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/point_input.h"
#include "frameplan/view/screen_projection.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace {

// Times drawing a scheme by way of a display list that is built anew for every drawing.
// schemeFigure fills list from scheme, shown and settings, and drawOnScreen turns it into device
// calls. These are globals because the hooks picture and extents, which openSurface installs, take
// no scheme as argument. inClears opens the surface first, then measures a clear and the given
// step.
Scheme scheme;
CaseResults shown;
DisplaySettings settings;
DisplayList list;
bool quick = true;

// The scheme of bench_redraw.
void buildLargeScheme() {
  scheme = Scheme{};
  scheme.cases.resize(1);
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) {
      // Nodes are numbered from 1, column by column: column 2, row 3 is node 2 * 10 + 3 + 1 = 24,
      // stored at index 23.
      const int p = c * 10 + r + 1;
      scheme.nodes.push_back({400.0f * c, 300.0f * r});
      scheme.cases[0].nodalLoads.push_back({20.0f + p, -30.0f - p, 2500.0f});
      shown.displacements.push_back({0.01f * r, -0.005f * c, 0});
    }
  auto element = [](int a, int b) { scheme.elements.push_back({a, b, 1, 100, 10000}); };
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 9; ++r) element(c * 10 + r + 1, c * 10 + r + 2);
  // The minus sign marks a hinge at the start; c = 0 joins nodes 10 and 20, the tops of the first
  // two columns.
  for (int c = 0; c < 9; ++c) element(-(c * 10 + 10), c * 10 + 20);
  element(1, 20);  // a brace across the first bay
  for (int i = 1; i <= 100; ++i) {
    ElementForces f;
    f.n = 50.0f + i;
    f.q = -10.0f + i * 0.2f;
    f.m = 3000.0f - 40.0f * i;
    shown.elements.push_back(f);
  }
  for (int s = 1; s <= 16; ++s) {
    // Three supports to a node, directions 1 to 3: s = 1 to 3 hold node 1, and s = 16 holds node
    // 51 in direction 1 alone.
    scheme.supports.push_back({((s - 1) / 3) * 10 + 1, (s - 1) % 3 + 1});
    shown.reactions.push_back(100.0f * s);
  }
}

void devMove(int16_t x, int16_t y) { DEV_MOVETO(x, y); }
void devLine(int16_t x, int16_t y) { DEV_LINETO(x, y); }
void devColour(int16_t c) { DEV_SETCOLOR(c); }

void drawFigures() {
  clearList(list);
  schemeFigure(list, scheme, shown, settings);
  ScreenOptions o;
  // A scale strictly between 0 and 1 is taken as it is, say 0.25; 20, 0 or a negative one gives 1.
  o.least = ViewScaleX > 0 && ViewScaleX < 1 ? ViewScaleX : 1;
  drawOnScreen(list, ScreenDevice{quick ? ProjectToScreenQuick : ProjectToScreen, devMove, devLine, devColour}, o);
}

void picture() {
  LayoutScreen();
  drawFigures();
}

// Overwrites the shared list, which drawFigures rebuilds anyway, and measures it through
// ViewProject instead of a screen projection.
void extents(float& umin, float& vmin, float& umax, float& vmax) {
  clearList(list);
  schemeFigure(list, scheme, shown, settings);
  const Extents e = figureExtents(list, ViewProject);
  umin = e.umin;
  vmin = e.vmin;
  umax = e.umax;
  vmax = e.vmax;
}

void openSurface() {
  // One opening serves every benchmark here; buildLargeScheme must not run twice, as it appends to
  // shown without emptying it.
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
  WID_RIS = picture;
  WID_GRAN = extents;
  RotateMode = 0;
  GridFlag = 0;
  buildLargeScheme();
  float a, b, c, d;
  extents(a, b, c, d);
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

// Opening the surface and timing the clear stay outside the clock. A step of 3 ms against a clear
// of 0.5 ms gives 6.
template <class F>
void inClears(benchmark::State& state, F f) {
  openSurface();
  const double clear = secondsPerClear();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) f();
  const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                     static_cast<double>(state.iterations());
  state.counters["clears"] = per / clear;
}

void BM_FullRedrawFromList(benchmark::State& state) {
  // Set before the run, since Redraw takes no argument that could carry the choice to drawFigures.
  quick = state.range(0) != 0;
  inClears(state, [] { Redraw(); });
}
BENCHMARK(BM_FullRedrawFromList)->Arg(0)->Arg(1)->ArgName("quick");

void BM_FiguresFromList(benchmark::State& state) {
  quick = state.range(0) != 0;
  // Leaves out the LayoutScreen call that picture makes first.
  inClears(state, drawFigures);
}
BENCHMARK(BM_FiguresFromList)->Arg(0)->Arg(1)->ArgName("quick");

// Building the list alone.
void BM_BuildList(benchmark::State& state) {
  inClears(state, [] {
    clearList(list);
    schemeFigure(list, scheme, shown, settings);
    benchmark::DoNotOptimize(list.items.data());
  });
}
BENCHMARK(BM_BuildList);

}  // namespace

BENCHMARK_MAIN();
