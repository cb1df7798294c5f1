#include "frameplan/report/report_plot.h"

#include <algorithm>

#include "frameplan/device/dev_table.h"
#include "frameplan/device/line_steps.h"
#include "frameplan/device/surface.h"
#include "frameplan/figures/auto_scales.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/report_picture.h"
#include "frameplan/kernel/stroke_font.h"

namespace {

// What a report picture shows: the scheme at scales chosen from itself
// (the .RMA keeps no scales), the diagrams asked for, and nothing of the
// results when the analysis gave none (a file may carry those of an
// earlier one).
struct Picture {
  CaseResults shown;
  DisplaySettings settings;
  GlyphTable font;
  DisplayList list;
  PaperView view;
};

void setUp(Picture& p, const Scheme& scheme, const Results& results, const PlotOptions& o, bool solved) {
  p.shown = solved ? caseResultsFor(results, scheme, o.loadCase) : zeroResults(scheme);
  p.settings.currentLoadCase = o.loadCase;
  const AutoScales a = automaticScales(scheme, p.shown, p.settings);
  p.settings.forceScale = a.force;
  p.settings.momentScale = a.moment;
  p.settings.displacementScale = a.displacement;
  p.settings.supportSize = a.support;
  // Labelled: Q and N each on its own scale.
  p.settings.labelsShown = 1;
  p.settings.shearScale = a.shear;
  p.settings.axialScale = a.axial;
  p.settings.showAxialDiagram = solved && o.axial ? 1 : 0;
  p.settings.showShearDiagram = solved && o.shear ? 1 : 0;
  p.settings.showMomentDiagram = solved && o.moment ? 1 : 0;
  p.font = StrokeFontGlyphs();
  ReportScene scene;
  scene.scheme = &scheme;
  scene.shown = &p.shown;
  scene.settings = &p.settings;
  scene.results = &results;
  scene.font = &p.font;
  p.view = fitReportPicture(p.list, scene, o.width, o.height, o.deformed);
}

// Without results there is no deformed line either.
PlotOptions shownFor(const PlotOptions& asked, bool solved) {
  PlotOptions o = asked;
  if (!solved) o.deformed = false;
  return o;
}

int16_t toPixel(double v) { return DEV_TOPIXEL(v); }

}  // namespace

bool parsePlotDiagrams(const std::string& letters, PlotOptions& o, std::string& error) {
  if (letters.empty()) {
    error = "--diagrams needs letters out of N, Q, M and D";
    return false;
  }
  bool n = false, q = false, m = false, d = false;
  for (char ch : letters) {
    bool* flag = nullptr;
    switch (ch) {
      case 'N': case 'n': flag = &n; break;
      case 'Q': case 'q': flag = &q; break;
      case 'M': case 'm': flag = &m; break;
      case 'D': case 'd': flag = &d; break;
      default: break;
    }
    if (!flag) {
      error = std::string("--diagrams: unknown letter '") + ch + "' (N, Q, M and D are known)";
      return false;
    }
    if (*flag) {
      error = std::string("--diagrams: letter '") + ch + "' given twice";
      return false;
    }
    *flag = true;
  }
  o.axial = n;
  o.shear = q;
  o.moment = m;
  o.deformed = d;
  return true;
}

bool plotKindOf(const std::string& path, bool& svg) {
  auto endsWith = [&path](const char* ext) {
    const std::size_t n = std::char_traits<char>::length(ext);
    if (path.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      char c = path[path.size() - n + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != ext[i]) return false;
    }
    return true;
  };
  if (endsWith(".svg")) {
    svg = true;
    return true;
  }
  if (endsWith(".png")) {
    svg = false;
    return true;
  }
  return false;
}


std::string plotSvg(const Scheme& scheme, const Results& results, const PlotOptions& asked, bool solved) {
  const PlotOptions o = shownFor(asked, solved);
  Picture p;
  setUp(p, scheme, results, o, solved);
  return reportSvgText(p.list, p.view, &p.font, o.width, o.height, scheme.title);
}

namespace {

// The pixels of a report picture: palette indices of the device's first 16
// colours, two to a byte, drawn with the device's own line steps and clip
// (the whole picture as the viewport). A quarter of the memory of the RGB
// surface, and rows ready for the PNG as they are.
struct Canvas {
  PalettePicture picture;
  uint8_t colour = 0;
};
Canvas* canvas = nullptr;

void canvasColour(int16_t index) { canvas->colour = static_cast<uint8_t>(index & 15); }

void canvasLine(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
  PalettePicture& p = canvas->picture;
  int64_t x1 = ax, y1 = ay, x2 = bx, y2 = by;
  if (!clipLine(x1, y1, x2, y2, 0, 0, p.width, p.height)) return;
  const uint8_t c = canvas->colour;
  stepLine(x1, y1, x2, y2, [&p, c](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    uint8_t& byte = p.rows[static_cast<size_t>(y) * p.rowBytes + static_cast<size_t>(x / 2)];
    byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | c) : static_cast<uint8_t>((byte & 0x0F) | (c << 4));
  });
}

}  // namespace

void plotPixels(const Scheme& scheme, const Results& results, const PlotOptions& asked, bool solved,
                const PaperDevice& device) {
  const PlotOptions o = shownFor(asked, solved);
  Picture p;
  setUp(p, scheme, results, o, solved);
  paperPixels(p.list, p.view, &p.font, device);
}

bool plotPng(const Scheme& scheme, const Results& results, const PlotOptions& o, bool solved,
             std::string& bytes, std::string& error) {
  DEV_START();  // the palette
  Canvas c;
  c.picture.width = o.width;
  c.picture.height = o.height;
  c.picture.depth = 4;
  for (int i = 0; i < 16; ++i)
    c.picture.colours.push_back((uint32_t{DEV_PALETTE[i].r} << 16) | (uint32_t{DEV_PALETTE[i].g} << 8) |
                                DEV_PALETTE[i].b);
  c.picture.rowBytes = (static_cast<size_t>(std::max<int16_t>(o.width, 0)) + 1) / 2;
  c.picture.rows.assign(c.picture.rowBytes * static_cast<size_t>(std::max<int16_t>(o.height, 0)), 0xFF);  // white
  canvas = &c;
  plotPixels(scheme, results, o, solved, PaperDevice{toPixel, canvasLine, canvasColour});
  canvas = nullptr;
  return encodePalettePng(c.picture, bytes, error);
}
