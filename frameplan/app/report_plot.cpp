#include "frameplan/app/report_plot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "frameplan/app/session.h"
#include "frameplan/figures/auto_scales.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/scheme_labels.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/app/session.h"

namespace {

// The figures come through the plotter variant of the pens: the deformed
// line has its own pen (13), supports take the element pen, and no segment
// along Z is drawn (it is a point in the plane view).
enum class Target : uint8_t { bounds, svg, png };

// Screen colours turned into colours for paper (palette indices of the
// device): white lines become black, the light diagram colours their dark
// counterparts.
constexpr int16_t paperColour(int16_t screen) {
  switch (screen) {
    case 9: return 1;   // M: blue -> navy
    case 10: return 2;  // N: light green -> green
    case 14: return 6;  // Q: yellow -> olive
    case 13: return 5;  // deformed line: light magenta -> purple
    case 12: return 3;  // a mechanism's motion: light red -> dark red
    case 7: return 7;   // grey stays grey
    default: return 0;  // frame, supports, loads, text: black
  }
}

// Same RGB values as the device palette (DEV_START), so that the SVG and
// the PNG picture agree.
constexpr std::array<const char*, 8> kSvgColour = {"#000000", "#000080", "#008000", "#800000",
                                                   "#008080", "#800080", "#808000", "#808080"};

struct Point {
  double x, y;
};

struct PlotState {
  Target target = Target::bounds;
  PlotOptions options;
  int16_t colour = 15;  // screen colour of the figure being drawn
  // The diagrams and the deformed line are drawn first (layer 1), the frame
  // and everything else over them (layer 2), so that a zero diagram lying on
  // its element does not hide the element line. 0: everything (bounds).
  int layer = 0;
  bool text = false;  // the labels are being drawn: thin strokes whatever the colour
  // World -> picture: px = left + scale * x, py = top - scale * y.
  double scale = 1, left = 0, top = 0;
  // Bounds of everything drawn, in world units.
  bool any = false;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  // The polyline being drawn (picture coordinates) and the SVG text.
  std::vector<Point> run;
  std::string svg;
};

PlotState plot;

bool finite(double v) { return std::isfinite(v); }

Point toPicture(double x, double y) { return {plot.left + plot.scale * x, plot.top - plot.scale * y}; }

void widen(double x, double y) {
  if (!finite(x) || !finite(y)) return;
  if (!plot.any) {
    plot.xmin = plot.xmax = x;
    plot.ymin = plot.ymax = y;
    plot.any = true;
    return;
  }
  plot.xmin = std::min(plot.xmin, x);
  plot.xmax = std::max(plot.xmax, x);
  plot.ymin = std::min(plot.ymin, y);
  plot.ymax = std::max(plot.ymax, y);
}

// The labels of the window (node numbers, element numbers, end values of
// the shown diagrams) in a cell of the given height in world units.
void setLabelCell(double cell) {
  schemeLabels.charHeight = static_cast<float>(cell);
  schemeLabels.charWidth = static_cast<float>(cell * 0.75);
}

void labelsThroughPen(const FigurePen& pen) { labelFigure(pen); }

bool underlay(int16_t colour) {
  return colour == 9 || colour == 10 || colour == 14 || colour == 13 || colour == 12;
}

// The deformed line is drawn only when it was asked for; each layer draws its own figures.
bool hidden() {
  if (plot.colour == 13 && !plot.options.deformed) return true;
  return (plot.layer == 1 && !underlay(plot.colour)) || (plot.layer == 2 && underlay(plot.colour));
}

void number(std::string& out, double v) {
  char buf[32];
  if (!finite(v)) v = 0;
  // Two decimals are a hundredth of a pixel; "-0.00" would be noise.
  if (std::fabs(v) < 0.005) v = 0;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  out.append(buf, r.ptr);
}

void svgPoints(const std::vector<Point>& pts) {
  plot.svg += " points=\"";
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i) plot.svg += ' ';
    number(plot.svg, pts[i].x);
    plot.svg += ',';
    number(plot.svg, pts[i].y);
  }
  plot.svg += '"';
}

const char* svgColour() { return kSvgColour[static_cast<std::size_t>(paperColour(plot.colour))]; }

int16_t pixel(double v) { return DEV_TOPIXEL(v); }

// A frame line is two pixels wide on the pixel surface, as it is thicker in the SVG.
void pngLine(const Point& a, const Point& b) {
  const int16_t x1 = pixel(a.x), y1 = pixel(a.y), x2 = pixel(b.x), y2 = pixel(b.y);
  DEV_LINE(x1, y1, x2, y2);
  if (plot.colour == 15 && !plot.text) {
    if (std::abs(x2 - x1) >= std::abs(y2 - y1))
      DEV_LINE(x1, static_cast<int16_t>(y1 + 1), x2, static_cast<int16_t>(y2 + 1));
    else
      DEV_LINE(static_cast<int16_t>(x1 + 1), y1, static_cast<int16_t>(x2 + 1), y2);
  }
}

// Ends the polyline being drawn: one SVG element, or its segments on the surface.
void flush() {
  std::vector<Point> pts;
  pts.swap(plot.run);
  // Points that coincide in the picture add nothing.
  std::vector<Point> kept;
  for (const Point& p : pts) {
    if (!finite(p.x) || !finite(p.y)) continue;
    if (!kept.empty() && std::fabs(kept.back().x - p.x) < 0.005 && std::fabs(kept.back().y - p.y) < 0.005)
      continue;
    kept.push_back(p);
  }
  if (kept.size() < 2) return;
  if (plot.target == Target::svg) {
    plot.svg += "<polyline";
    svgPoints(kept);
    plot.svg += " stroke=\"";
    plot.svg += svgColour();
    plot.svg += '"';
    if (plot.colour == 15 && !plot.text) plot.svg += " stroke-width=\"2\"";
    if (plot.colour == 13 || plot.colour == 12) plot.svg += " stroke-dasharray=\"6 3\"";
    plot.svg += "/>\n";
  } else if (plot.target == Target::png) {
    for (std::size_t i = 1; i < kept.size(); ++i) pngLine(kept[i - 1], kept[i]);
  }
}

void penMove(float x, float y, float) {
  flush();
  if (hidden()) return;
  widen(x, y);
  plot.run.push_back(toPicture(x, y));
}

void penLine(float x, float y, float) {
  if (hidden()) return;
  widen(x, y);
  if (plot.run.empty()) return;  // nothing to continue (the figure began hidden)
  plot.run.push_back(toPicture(x, y));
}

// The node mark: a small circle of fixed size in the picture.
void penMarker(float x, float y) {
  flush();
  if (hidden()) return;
  widen(x, y);
  const Point c = toPicture(x, y);
  if (!finite(c.x) || !finite(c.y)) return;
  if (plot.target == Target::svg) {
    plot.svg += "<circle cx=\"";
    number(plot.svg, c.x);
    plot.svg += "\" cy=\"";
    number(plot.svg, c.y);
    plot.svg += "\" r=\"3\" fill=\"#ffffff\" stroke=\"";
    plot.svg += svgColour();
    plot.svg += "\"/>\n";
  } else if (plot.target == Target::png) {
    const Point d[5] = {{c.x - 3, c.y}, {c.x, c.y - 3}, {c.x + 3, c.y}, {c.x, c.y + 3}, {c.x - 3, c.y}};
    for (int i = 1; i < 5; ++i) DEV_LINE(pixel(d[i - 1].x), pixel(d[i - 1].y), pixel(d[i].x), pixel(d[i].y));
  }
}

// An arrow from 1 to 2: the outline of the window's arrow (a slim shaft,
// the head on the last quarter), filled in the SVG.
void penArrow(float x1, float y1, float x2, float y2) {
  flush();
  if (hidden()) return;
  widen(x1, y1);
  widen(x2, y2);
  const Point a = toPicture(x1, y1), b = toPicture(x2, y2);
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (!finite(dx) || !finite(dy) || std::hypot(dx, dy) < 0.5) return;
  const Point m{b.x - dx / 4, b.y - dy / 4};
  const std::vector<Point> outline = {a,
                                      {a.x - dy / 64, a.y + dx / 64},
                                      {m.x - dy / 64, m.y + dx / 64},
                                      {m.x - dy / 10, m.y + dx / 10},
                                      b,
                                      {m.x + dy / 10, m.y - dx / 10},
                                      {m.x + dy / 64, m.y - dx / 64},
                                      {a.x + dy / 64, a.y - dx / 64},
                                      a};
  if (plot.target == Target::svg) {
    plot.svg += "<polygon";
    svgPoints(std::vector<Point>(outline.begin(), outline.end() - 1));
    plot.svg += " fill=\"";
    plot.svg += svgColour();
    plot.svg += "\" stroke=\"";
    plot.svg += svgColour();
    plot.svg += "\"/>\n";
  } else if (plot.target == Target::png) {
    for (std::size_t i = 1; i < outline.size(); ++i)
      DEV_LINE(pixel(outline[i - 1].x), pixel(outline[i - 1].y), pixel(outline[i].x), pixel(outline[i].y));
  }
}

void penColour(int16_t c) {
  flush();
  plot.colour = c;
  if (plot.target == Target::png) DEV_SETCOLOR(paperColour(c));
}

// A report picture of a scheme in large units (metres) keeps its load
// arrows: the limit is one pixel of the picture where that is less than a
// unit, and nothing while the bounds are being found.
long double smallestSymbol() {
  if (plot.target == Target::bounds) return 0;
  return plot.scale > 1 ? 1 / static_cast<long double>(plot.scale) : 1;
}

const FigurePen ReportPen{penMove, penLine, penMarker, penArrow, penColour, true, smallestSymbol};

// The whole picture through the report pen, one layer.
void layer(int which) {
  plot.layer = which;
  penColour(15);
  schemeFigure(ReportPen);
  // Mechanism mode: the motion found by the kinematic test, when there is one.
  mechanismFigure(ReportPen);
  // Node numbers and end values of the drawn diagrams: the labels of the
  // window, drawn through this pen in the cell that fit() chooses.
  plot.text = true;
  labelsThroughPen(ReportPen);
  flush();
  plot.text = false;
}

void figures() {
  if (plot.target == Target::bounds) {
    layer(0);
    return;
  }
  layer(1);
  layer(2);
}

// The model set up for the picture: automatic scales, the chosen diagrams,
// and without results when the last analysis gave none.
struct ModelForPicture {
  Session saved;
  ModelForPicture(const Scheme& scheme, const Results& results, const PlotOptions& o, bool solved)
      : saved(session) {
    session.scheme = scheme;
    session.results = results;
    session.display = DisplaySettings{};
    // Without results of this analysis there is nothing to draw but the
    // frame (a file may carry results of an earlier one).
    if (!solved) session.results.cases.clear();
    const AutoScales a = automaticScales(session.scheme, shownValues(), session.display);
    session.display.forceScale = a.force;
    session.display.momentScale = a.moment;
    session.display.displacementScale = a.displacement;
    session.display.supportSize = a.support;
    session.display.showAxialDiagram = solved && o.axial ? 1 : 0;
    session.display.showShearDiagram = solved && o.shear ? 1 : 0;
    session.display.showMomentDiagram = solved && o.moment ? 1 : 0;
  }
  ~ModelForPicture() { session = std::move(saved); }
};

// Height of the label characters in the picture, in pixels.
constexpr double kLabelPixels = 13;

// Scale and centre that fit the bounds of the figures into the picture with
// a margin. The labels keep their size in the picture, so their size in the
// world follows the scale: a few rounds settle both.
void fit(const PlotOptions& o) {
  const double w = o.width, h = o.height;
  const double margin = std::max(8.0, 0.05 * std::min(w, h));
  const double availX = std::max(1.0, w - 2 * margin), availY = std::max(1.0, h - 2 * margin);
  double s = 1, cx = 0, cy = 0;
  setLabelCell(0);  // no labels in the first round
  for (int round = 0; round < 4; ++round) {
    plot = PlotState{};
    plot.options = o;
    plot.target = Target::bounds;
    figures();
    const double spanX = plot.any ? plot.xmax - plot.xmin : 0, spanY = plot.any ? plot.ymax - plot.ymin : 0;
    double next = 1;
    if (spanX > 0 || spanY > 0)
      next = std::min(spanX > 0 ? availX / spanX : HUGE_VAL, spanY > 0 ? availY / spanY : HUGE_VAL);
    if (!finite(next) || next <= 0) next = 1;
    s = next;
    cx = plot.any ? (plot.xmin + plot.xmax) / 2 : 0;
    cy = plot.any ? (plot.ymin + plot.ymax) / 2 : 0;
    const double cell = kLabelPixels / s;
    if (!finite(cell) || cell > 1e30) break;
    setLabelCell(cell);
  }
  plot = PlotState{};
  plot.options = o;
  plot.scale = s;
  plot.left = w / 2 - s * cx;
  plot.top = h / 2 + s * cy;
}

void xmlText(std::string& out, const std::string& utf8) {
  for (char ch : utf8) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML text.
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') out += ch;
    }
  }
}

// Without results there is no deformed line either.
PlotOptions shownFor(const PlotOptions& asked, bool solved) {
  PlotOptions o = asked;
  if (!solved) o.deformed = false;
  return o;
}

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
  ModelForPicture scene(scheme, results, o, solved);
  fit(o);
  plot.target = Target::svg;
  std::string head;
  head += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  head += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(o.width) +
          "\" height=\"" + std::to_string(o.height) + "\" viewBox=\"0 0 " + std::to_string(o.width) + " " +
          std::to_string(o.height) + "\">\n";
  head += "<title>";
  xmlText(head, cp866::toUtf8(session.scheme.title));
  head += "</title>\n";
  head += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  head += "<g fill=\"none\" stroke-width=\"1.25\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  plot.svg = head;
  figures();
  plot.svg += "</g>\n</svg>\n";
  std::string out;
  out.swap(plot.svg);
  return out;
}

bool plotPng(const Scheme& scheme, const Results& results, const PlotOptions& asked, bool solved,
             std::string& bytes, std::string& error) {
  const PlotOptions o = shownFor(asked, solved);
  ModelForPicture scene(scheme, results, o, solved);
  fit(o);
  plot.target = Target::png;
  // The headless device's surface, never a window.
  WND_REGISTER();
  DEV_START();
  HEADLESS_OPEN(o.width, o.height, "");
  DEV_INSTALL();
  std::fill(SCREEN_SURFACE.rgb.begin(), SCREEN_SURFACE.rgb.end(), uint8_t{0xFF});
  DEV_FULLVIEW();
  DEV_SETXOR(0);
  DEV_SETLINESTYLE(0, 0, 1);
  figures();
  return encodePng(bytes, error);
}
