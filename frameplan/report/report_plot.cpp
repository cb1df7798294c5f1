#include "frameplan/report/report_plot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frameplan/common/cp866.h"

#include "frameplan/device/dev_table.h"
#include "frameplan/device/line_steps.h"
#include "frameplan/device/surface.h"
#include "frameplan/figures/auto_scales.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/report_picture.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/figures/units.h"
#include "frameplan/kernel/stroke_font.h"

namespace {

// A report picture: a title (the scheme's title and the case drawn), one
// panel per diagram asked for (the scheme with that diagram, its values,
// loads and reactions), and a legend naming each diagram, its sign
// convention and the fibre side of M. The scales are chosen from the
// scheme itself (the .RMA keeps none); without results only the frame (or
// a mechanism's motion) is drawn, in one panel.
struct Panel {
  char letter = 0;  // N, Q, M, D; 0 for the frame alone
  CaseResults shown;
  DisplaySettings settings;
  DisplayList list;
  PaperView view;
};

struct Picture {
  GlyphTable font;
  std::vector<Panel> panels;
  std::vector<CaseResults> envelope;  // its members, when the envelope is drawn
  DisplayList captions;  // title, panel captions and legend, in picture units
  PaperView captionView;
};

// Character cell of the title and the legend, in pixels.
constexpr double kCaptionHeight = 15, kCaptionWidth = 11;

std::string caseCaption(const Scheme& scheme, const PlotOptions& o) {
  if (o.envelope)
    return std::string(scheme.combinationCount() > 0 ? "Огибающая по сочетаниям"_cp : "Огибающая по загружениям"_cp);
  if (o.combination > 0) return std::string("Сочетание нагрузок "_cp) + std::to_string(o.combination);
  std::string text = std::string("Загружение "_cp) + std::to_string(o.loadCase);
  if (o.loadCase >= 1 && o.loadCase <= scheme.caseCount() && !scheme.loadCase(o.loadCase).name.empty())
    text += ": " + scheme.loadCase(o.loadCase).name;
  return text;
}

std::string legendLine(char letter, const DisplaySettings& d) {
  switch (letter) {
    case 'M':
      return std::string(d.momentSide > 0 ? "M - изгибающие моменты, на сжатых волокнах"_cp
                                          : "M - изгибающие моменты, на растянутых волокнах"_cp);
    case 'Q': return std::string("Q - поперечные силы, Q = dM/dx"_cp);
    case 'N': return std::string("N - продольные силы, растяжение +"_cp);
    case 'D': return std::string("Деформированная схема (перемещения в масштабе)"_cp);
    default: return {};
  }
}

std::string panelCaption(char letter) {
  switch (letter) {
    case 'M': return std::string("Эпюра M"_cp);
    case 'Q': return std::string("Эпюра Q"_cp);
    case 'N': return std::string("Эпюра N"_cp);
    case 'D': return std::string("Деформированная схема"_cp);
    default: return std::string("Схема"_cp);
  }
}

int16_t colourOf(char letter) {
  switch (letter) {
    case 'M': return 9;
    case 'Q': return 14;
    case 'N': return 10;
    case 'D': return 13;
    default: return 15;
  }
}

// A caption line at the pixel (x, y) of its lower left corner; the caption
// view draws world (x, -y) at that pixel.
void caption(DisplayList& l, const std::string& text, double x, double y, int16_t colour) {
  addColour(l, colour);
  TextItem t{text, x, -y, kCaptionWidth, kCaptionHeight};
  t.caption = true;
  addText(l, t);
}

void setUp(Picture& pic, const Scheme& scheme, const Results& results, const PlotOptions& o, bool solved) {
  pic.font = StrokeFontGlyphs();
  std::vector<char> letters;
  if (solved) {
    if (o.moment) letters.push_back('M');
    if (o.shear) letters.push_back('Q');
    if (o.axial) letters.push_back('N');
    if (o.deformed) letters.push_back('D');
  }
  if (letters.empty()) letters.push_back(0);

  // The bands of the title and the legend.
  const double W = o.width, H = o.height;
  const double line = kCaptionHeight * 1.4;
  const std::string units = unitsLegend(scheme);
  const std::size_t legendLines = (letters[0] != 0 ? letters.size() : 0) + (units.empty() ? 0 : 1);
  const double top = line * 2 + 6, bottom = line * static_cast<double>(legendLines) + (legendLines ? 6 : 0);
  const double areaH = std::max(40.0, H - top - bottom);

  // Panels side by side or stacked, whichever draws the scheme larger.
  double sx = 1, sy = 1;
  if (scheme.nodeCount() > 0) {
    double x0 = scheme.node(1).x, x1 = x0, y0 = scheme.node(1).y, y1 = y0;
    for (const Node& n : scheme.nodes) {
      x0 = std::min<double>(x0, n.x), x1 = std::max<double>(x1, n.x);
      y0 = std::min<double>(y0, n.y), y1 = std::max<double>(y1, n.y);
    }
    sx = x1 - x0, sy = y1 - y0;
    if (!(sx > 0) || !std::isfinite(sx)) sx = sy > 0 && std::isfinite(sy) ? sy : 1;
    if (!(sy > 0) || !std::isfinite(sy)) sy = sx;
  }
  const std::size_t k = letters.size();
  std::size_t columns = 1;
  double best = -1;
  for (std::size_t c = 1; c <= k; ++c) {
    const std::size_t rows = (k + c - 1) / c;
    const double scale = std::min(W / static_cast<double>(c) / sx, (areaH / static_cast<double>(rows) - line) / sy);
    if (scale > best) {
      best = scale;
      columns = c;
    }
  }
  const std::size_t rows = (k + columns - 1) / columns;
  const double pw = W / static_cast<double>(columns), ph = areaH / static_cast<double>(rows);

  pic.panels.resize(k);
  for (std::size_t i = 0; i < k; ++i) {
    Panel& p = pic.panels[i];
    p.letter = letters[i];
    p.shown = solved ? caseResultsFor(results, scheme, o.loadCase) : zeroResults(scheme);
    DisplaySettings& d = p.settings;
    d.currentLoadCase = o.loadCase;
    const bool envelope = o.envelope && solved;
    if (envelope && pic.envelope.empty()) pic.envelope = envelopeMembers(scheme, results);
    const AutoScales a = envelope ? envelopeScales(scheme, pic.envelope, d) : automaticScales(scheme, p.shown, d);
    d.forceScale = a.force;
    d.momentScale = a.moment;
    d.displacementScale = a.displacement;
    d.supportSize = a.support;
    // Labelled: Q and N each on its own scale.
    d.labelsShown = 1;
    d.shearScale = a.shear;
    d.axialScale = a.axial;
    d.showMomentDiagram = p.letter == 'M' ? 1 : 0;
    d.showShearDiagram = p.letter == 'Q' ? 1 : 0;
    d.showAxialDiagram = p.letter == 'N' ? 1 : 0;
    ReportScene scene;
    scene.scheme = &scheme;
    scene.shown = &p.shown;
    scene.settings = &d;
    scene.results = &results;
    scene.font = &pic.font;
    if (envelope) scene.envelope = &pic.envelope;
    const double x0 = pw * static_cast<double>(i % columns), y0 = top + ph * static_cast<double>(i / columns);
    const auto w16 = static_cast<int16_t>(std::clamp(pw, 1.0, 32000.0));
    const auto h16 = static_cast<int16_t>(std::clamp(ph - line, 1.0, 32000.0));
    p.view = fitReportPicture(p.list, scene, w16, h16, p.letter == 'D');
    p.view.left += x0;
    p.view.top += y0 + line;
    if (k > 1 || p.letter != 0) caption(pic.captions, panelCaption(p.letter), x0 + 8, y0 + kCaptionHeight + 2, 15);
  }

  // Title: the scheme's title, then the case drawn.
  caption(pic.captions, scheme.title, 8, 4 + kCaptionHeight, 15);
  caption(pic.captions, caseCaption(scheme, o), 8, 4 + line + kCaptionHeight, 15);
  double y = H - bottom + 4;
  if (letters[0] != 0)
    for (char l : letters) {
      caption(pic.captions, legendLine(l, pic.panels[0].settings), 8, y + kCaptionHeight, colourOf(l));
      y += line;
    }
  if (!units.empty()) caption(pic.captions, units, 8, y + kCaptionHeight, 15);
  addColour(pic.captions, 15);
  pic.captionView.scale = 1;
  pic.captionView.left = 0;
  pic.captionView.top = 0;
  pic.captionView.deformed = true;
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
  std::vector<SvgPart> parts;
  for (const Panel& panel : p.panels) parts.push_back({&panel.list, panel.view});
  parts.push_back({&p.captions, p.captionView});
  return reportSvgText(parts, &p.font, o.width, o.height, scheme.title + " - " + caseCaption(scheme, o));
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
  for (const Panel& panel : p.panels) paperPixels(panel.list, panel.view, &p.font, device);
  paperPixels(p.captions, p.captionView, &p.font, device);
}

bool plotPng(const Scheme& scheme, const Results& results, const PlotOptions& o, bool solved,
             std::string& bytes, std::string& error) {
  Canvas c;
  c.picture.width = o.width;
  c.picture.height = o.height;
  c.picture.depth = 4;
  for (int i = 0; i < 16; ++i)
    c.picture.colours.push_back((uint32_t{DEV_FIRST_COLOURS[i].r} << 16) | (uint32_t{DEV_FIRST_COLOURS[i].g} << 8) |
                                DEV_FIRST_COLOURS[i].b);
  c.picture.rowBytes = (static_cast<size_t>(std::max<int16_t>(o.width, 0)) + 1) / 2;
  c.picture.rows.assign(c.picture.rowBytes * static_cast<size_t>(std::max<int16_t>(o.height, 0)), 0xFF);  // white
  canvas = &c;
  plotPixels(scheme, results, o, solved, PaperDevice{toPixel, canvasLine, canvasColour});
  canvas = nullptr;
  return encodePalettePng(c.picture, bytes, error);
}
