#include "frameplan/figures/report_picture.h"

#include <algorithm>
#include <cmath>

#include "frameplan/common/cp866.h"
#include "frameplan/figures/scheme_figures.h"

namespace {

// Height of the label characters in the picture, in pixels.
constexpr double kLabelPixels = 13;

struct ListMark {
  std::size_t items, points, texts;
};

ListMark markOf(const DisplayList& l) { return {l.items.size(), l.points.size(), l.texts.size()}; }

void cutTo(DisplayList& l, const ListMark& m) {
  l.items.resize(m.items);
  l.points.resize(m.points);
  l.texts.resize(m.texts);
}

LabelCell cellOf(double cell) { return {static_cast<float>(cell), static_cast<float>(cell * 0.75)}; }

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

}  // namespace

PaperView fitReportPicture(DisplayList& list, const ReportScene& sc, int16_t width, int16_t height, bool deformed) {
  clearList(list);
  DisplaySettings labelled = *sc.settings;
  if (sc.envelope) {
    envelopeFigure(list, *sc.scheme, *sc.envelope, *sc.settings);
    labelled.showAxialDiagram = labelled.showShearDiagram = labelled.showMomentDiagram = 0;
    labelled.currentLoadCase = 0;  // no load of a case beside the bars
  } else {
    schemeFigure(list, *sc.scheme, *sc.shown, *sc.settings);
  }
  if (sc.results) mechanismFigure(list, *sc.scheme, *sc.results);
  const ListMark figures = markOf(list);
  const double w = width, h = height;
  const double margin = std::max(8.0, 0.05 * std::min(w, h));
  const double availX = std::max(1.0, w - 2 * margin), availY = std::max(1.0, h - 2 * margin);
  double s = 1, cx = 0, cy = 0;
  LabelCell cell = cellOf(0);  // no labels in the first round
  for (int round = 0; round < 4; ++round) {
    cutTo(list, figures);
    labelFigure(list, *sc.scheme, *sc.shown, labelled, cell);
    const PaperBounds b = paperBounds(list, deformed, sc.font);
    const double spanX = b.any ? b.xmax - b.xmin : 0, spanY = b.any ? b.ymax - b.ymin : 0;
    double next = 1;
    if (spanX > 0 || spanY > 0)
      next = std::min(spanX > 0 ? availX / spanX : HUGE_VAL, spanY > 0 ? availY / spanY : HUGE_VAL);
    if (!std::isfinite(next) || next <= 0) next = 1;
    s = next;
    cx = b.any ? (b.xmin + b.xmax) / 2 : 0;
    cy = b.any ? (b.ymin + b.ymax) / 2 : 0;
    const double c = kLabelPixels / s;
    if (!std::isfinite(c) || c > 1e30) break;
    cell = cellOf(c);
  }
  cutTo(list, figures);
  labelFigure(list, *sc.scheme, *sc.shown, labelled, cell);
  PaperView view;
  view.scale = s;
  view.left = w / 2 - s * cx;
  view.top = h / 2 + s * cy;
  view.deformed = deformed;
  return view;
}

std::string reportSvgText(const DisplayList& list, const PaperView& view, const GlyphTable* font, int16_t width,
                          int16_t height, const std::string& title) {
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\">\n";
  svg += "<title>";
  xmlText(svg, cp866::toUtf8(title));
  svg += "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<g fill=\"none\" stroke-width=\"1.25\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  paperSvg(list, view, font, svg);
  svg += "</g>\n</svg>\n";
  return svg;
}
