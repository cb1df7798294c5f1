// Full redraw of a scheme with all loads and all three diagrams on a
// 1920 x 1080 surface, beside one clear of that surface: again in the same
// view (a repaint), after a pan of a pixel, and panned when zoomed in on a
// tenth of the scheme; the scheme's
// drawing alone (drawScheme); and its two halves, building the display list
// and reading it onto the screen. Each is run with the labels off and on,
// for the largest scheme of the original size (100 nodes, 100 elements, 16
// supports) and for a frame of 10,000 elements. The drawing benchmarks
// report their time as a multiple of one clear in the counter "clears".
// Beside them: a pick of a node and of an element, and the extents of the
// fit command, on both schemes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "frameplan/app/main_program.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_input.h"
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

// A building of 50 storeys and 99 bays (5,100 nodes): 5,000 columns, 4,950
// beams (every fifth hinged at its start) and a brace in the first bay of
// every storey, 10,000 elements; the ground nodes held (every other one
// fixed against rotation too); loads at every node, a load on every beam
// (every third varying along it); made-up results so that every diagram,
// curved ones included, has an extent.
void buildGridFrame() {
  constexpr int storeys = 50, bays = 99;
  session = Session{};
  Scheme& s = session.scheme;
  const int perColumn = storeys + 1;
  auto at = [&](int c, int r) { return c * perColumn + r + 1; };
  s.nodes.resize(static_cast<std::size_t>((bays + 1) * perColumn));
  for (int c = 0; c <= bays; ++c)
    for (int r = 0; r <= storeys; ++r) s.node(at(c, r)) = Node{400.0f * c, 300.0f * r};
  auto bar = [&](int32_t a, int32_t b) {
    Element e;
    e.start = a;
    e.end = b;
    e.area = 100;
    e.inertia = 10000;
    s.elements.push_back(e);
  };
  for (int c = 0; c <= bays; ++c)
    for (int r = 0; r < storeys; ++r) bar(at(c, r), at(c, r + 1));
  std::vector<int32_t> beams;
  for (int r = 1; r <= storeys; ++r)
    for (int c = 0; c < bays; ++c) {
      bar((c % 5 == 0 ? -1 : 1) * at(c, r), at(c + 1, r));
      beams.push_back(s.elementCount());
    }
  for (int r = 1; r <= storeys; ++r) bar(at(0, r - 1), at(1, r));
  for (int c = 0; c <= bays; ++c) {
    s.supports.push_back(Support{at(c, 0), 1});
    s.supports.push_back(Support{at(c, 0), 2});
    if (c % 2 == 0) s.supports.push_back(Support{at(c, 0), 3});
  }
  fitLoadCases(s);
  for (int32_t e : beams) addMemberLoad(s, 1, e, 0, -10, 0, e % 3 == 0 ? -20 : -10);
  fitResults(session.results, s);
  CaseResults& values = session.results.cases[0];
  for (int32_t p = 1; p <= s.nodeCount(); ++p) {
    s.loadCase(1).nodalLoads[static_cast<std::size_t>(p - 1)] = {20.0f + p % 50, -30.0f - p % 70, 2500.0f};
    values.displacements[static_cast<std::size_t>(p - 1)] = {0.01 * (p % 51), -0.005 * (p / 51), 0};
  }
  for (int32_t e = 1; e <= s.elementCount(); ++e) {
    ElementForces& f = values.elements[static_cast<std::size_t>(e - 1)];
    f.n = 50.0 + e % 97;
    f.n1 = f.n - 5;
    f.n2 = f.n + 5;
    f.q = -10.0 + (e % 41) * 0.5;
    f.q1 = f.q + 20;
    f.q2 = f.q - 20;
    f.m = 3000.0 - 40.0 * (e % 83);
    f.m1 = f.m - 1000;
    f.m2 = f.m + 500;
  }
  for (int32_t k = 1; k <= s.supportCount(); ++k) values.reactions[static_cast<std::size_t>(k - 1)] = 100.0 * (k % 13);
  applyAutomaticScales();
}

// The scheme of the benchmark: 100 or 10,000 elements.
void useScheme(int64_t elements) {
  static int64_t built = 0;
  if (built == elements) return;
  built = elements;
  if (elements == 100)
    buildLargeScheme();
  else
    buildGridFrame();
  float a, b, c, d;
  schemeExtents(a, b, c, d);
  SetWorldWindow(a, b, c, d);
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
  useScheme(state.range(1));
  session.display.labelsShown = static_cast<int16_t>(state.range(0));
  const double clear = secondsPerClear();
  f();  // once before the clock: what is kept between drawings is built
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) f();
  const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                     static_cast<double>(state.iterations());
  state.counters["clears"] = per / clear;
  session.display.labelsShown = 0;
}

void BM_FullRedraw(benchmark::State& state) { inClears(state, [] { Redraw(); }); }
BENCHMARK(BM_FullRedraw)->ArgsProduct({{0, 1}, {100, 10000}})->ArgNames({"labels", "elements"});

// A redraw after the view has moved by a pixel: every line is drawn again
// (the figures and labels are kept, the picture is not).
void BM_PannedRedraw(benchmark::State& state) {
  inClears(state, [] {
    static int step = 0;
    ViewCentreU += (++step % 2 ? 1.0f : -1.0f) * ViewScaleX;
    Redraw();
  });
}
BENCHMARK(BM_PannedRedraw)->ArgsProduct({{0, 1}, {100, 10000}})->ArgNames({"labels", "elements"});

// The panned redraw zoomed in on a tenth of the scheme's width and height
// round its middle: most of the picture lies outside the window.
void BM_ZoomedPannedRedraw(benchmark::State& state) {
  openSurface();
  useScheme(state.range(1));
  float a, b, c, d;
  schemeExtents(a, b, c, d);
  const float mu = (a + c) / 2, mv = (b + d) / 2, hu = (c - a) / 20, hv = (d - b) / 20;
  SetWorldWindow(mu - hu, mv - hv, mu + hu, mv + hv);
  inClears(state, [] {
    static int step = 0;
    ViewCentreU += (++step % 2 ? 1.0f : -1.0f) * ViewScaleX;
    Redraw();
  });
  SetWorldWindow(a, b, c, d);
}
BENCHMARK(BM_ZoomedPannedRedraw)->ArgsProduct({{0, 1}, {100, 10000}})->ArgNames({"labels", "elements"});

// The scheme's drawing alone, without laying out and clearing the screen.
void BM_SchemeFiguresOnly(benchmark::State& state) { inClears(state, drawScheme); }
BENCHMARK(BM_SchemeFiguresOnly)->ArgsProduct({{0, 1}, {100, 10000}})->ArgNames({"labels", "elements"});

// The list as drawScheme builds it: the figures (for the view's pixel
// when they are denser than the window's pixels), the labels when shown.
DisplayList list;
void buildList() {
  LayoutScreen();
  windowSchemeList(list);
}

void BM_BuildList(benchmark::State& state) {
  inClears(state, [] {
    buildList();
    benchmark::DoNotOptimize(list.items.data());
  });
}
BENCHMARK(BM_BuildList)->ArgsProduct({{0, 1}, {100, 10000}})->ArgNames({"labels", "elements"});

// The built list read onto the screen through the view (ProjectToScreen),
// every item drawn (no runs passed over).
void BM_ReadListOnScreen(benchmark::State& state) {
  openSurface();
  useScheme(state.range(1));
  session.display.labelsShown = static_cast<int16_t>(state.range(0));
  buildList();
  // As the window reads it: the plain pen, and the points of a list
  // denser than the window's pixels merged.
  LayoutScreen();
  const ScreenOptions o = windowScreenOptions(list);
  state.counters["merged"] = o.mergeWithin > 0;
  const ScreenDevice device{ProjectToScreen, DEV_MOVETO, DEV_LINETO, DEV_SETCOLOR};
  inClears(state, [&] { drawOnScreen(list, device, o); });
  // What one reading hands the device: points projected, lines and the
  // pixels they step over (before the clip).
  static long lines, pixels;
  static int16_t penX, penY;
  lines = pixels = 0;
  const ScreenDevice counting{ProjectToScreen,
                              [](int16_t x, int16_t y) { penX = x, penY = y; },
                              [](int16_t x, int16_t y) {
                                ++lines;
                                pixels += std::max(std::abs(x - penX), std::abs(y - penY)) + 1;
                                penX = x, penY = y;
                              },
                              [](int16_t) {}};
  drawOnScreen(list, counting, o);
  state.counters["points"] = static_cast<double>(list.points.size());
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_ReadListOnScreen)->ArgsProduct({{0, 1}, {100, 10000}})->ArgNames({"labels", "elements"});

// A pick of the nearest node and of the nearest element at points spread
// over the scheme's extents, in microseconds per pick.
template <class Pick>
void pickAt(benchmark::State& state, Pick pick) {
  openSurface();
  useScheme(state.range(0));
  float umin, vmin, umax, vmax;
  schemeExtents(umin, vmin, umax, vmax);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(umin, umax), v(vmin, vmax);
  std::vector<std::pair<float, float>> points(256);
  for (auto& p : points) p = {u(random), v(random)};
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& p = points[k++ % points.size()];
    benchmark::DoNotOptimize(pick(p.first, p.second));
  }
}

void BM_PickNode(benchmark::State& state) { pickAt(state, nearestNode); }
BENCHMARK(BM_PickNode)->Arg(100)->Arg(10000)->ArgName("elements")->Unit(benchmark::kMicrosecond);
void BM_PickElement(benchmark::State& state) { pickAt(state, nearestElement); }
BENCHMARK(BM_PickElement)->Arg(100)->Arg(10000)->ArgName("elements")->Unit(benchmark::kMicrosecond);

// The extents the fit command (B) takes: of the picture just drawn
// (drawn 1, as in the window), or of figures built for the purpose.
void BM_FitExtents(benchmark::State& state) {
  openSurface();
  useScheme(state.range(0));
  if (state.range(1) != 0) Redraw();
  for (auto _ : state) {
    if (state.range(1) == 0) session.scheme.title.back() ^= 1;  // a changed scheme: built anew
    float a, b, c, d;
    schemeExtents(a, b, c, d);
    benchmark::DoNotOptimize(a + b + c + d);
  }
}
BENCHMARK(BM_FitExtents)
    ->ArgsProduct({{100, 10000}, {0, 1}})
    ->ArgNames({"elements", "drawn"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
