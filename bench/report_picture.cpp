// The report picture of the portal frame (the example, analysed): the whole
// PNG of one panel and of four, the drawing alone (through a device that
// draws nothing) and the encoding alone. The PNG must stay a small part of
// a batch run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/device/surface.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/report/report_plot.h"

#ifndef KALVORA_SOURCE_DIR
#define KALVORA_SOURCE_DIR "."
#endif

namespace {

// The example, analysed.
const SchemeRead& portal() {
  static const SchemeRead r = [] {
    std::ifstream in(KALVORA_SOURCE_DIR "/examples/portal_hinge.RMA", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SchemeRead read = readSchemeText(bytes);
    if (read.ok) {
      createStore();
      read.results = analyse(read.scheme, AnalysisOptions{}, Progress{}).results;
      destroyStore();
      read.ok = read.results.state == ResultsState::solved;
    }
    return read;
  }();
  return r;
}

PlotOptions optionsOf(bool four) {
  PlotOptions o;
  if (four) o.axial = o.shear = o.deformed = true;
  return o;
}

void png(benchmark::State& state) {
  const SchemeRead& r = portal();
  if (!r.ok) state.SkipWithError("cannot read the scheme");
  const PlotOptions o = optionsOf(state.range(0) != 0);
  std::string bytes, error;
  for (auto _ : state) {
    plotPng(r.scheme, r.results, o, true, bytes, error);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(png)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int16_t px(double v) { return static_cast<int16_t>(v); }
void noLine(int16_t, int16_t, int16_t, int16_t) {}
void noColour(int16_t) {}

void figuresOnly(benchmark::State& state) {
  const SchemeRead& r = portal();
  if (!r.ok) state.SkipWithError("cannot read the scheme");
  const PlotOptions o = optionsOf(state.range(0) != 0);
  for (auto _ : state) plotPixels(r.scheme, r.results, o, true, PaperDevice{px, noLine, noColour});
}
BENCHMARK(figuresOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void encodeOnly(benchmark::State& state) {
  // A white 1200 x 900 picture with a frame of lines.
  PalettePicture p;
  p.width = 1200;
  p.height = 900;
  p.depth = 4;
  for (uint32_t i = 0; i < 16; ++i) p.colours.push_back(i * 0x111111u);
  p.rowBytes = 600;
  p.rows.assign(p.rowBytes * 900, 0xFF);
  for (std::size_t y = 100; y < 800; y += 7) p.rows[y * p.rowBytes + y % 500] = 0x0F;
  std::string bytes, error;
  for (auto _ : state) {
    encodePalettePng(p, bytes, error);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(encodeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
