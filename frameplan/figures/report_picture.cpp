#include "frameplan/figures/report_picture.h"

#include <algorithm>
#include <cmath>

#include "frameplan/common/cp866.h"
#include "frameplan/figures/scheme_figures.h"

namespace {

// Height of the label characters in the picture, in pixels.
constexpr double kLabelPixels = 13;

// The shortest load or reaction arrow, in label heights.
constexpr double kLeastArrowCells = 2.5;

LabelCell cellOf(double cell, bool deformed) {
  LabelCell c;
  c.charHeight = static_cast<float>(cell);
  c.charWidth = static_cast<float>(cell * 0.75);
  c.deformedHidden = !deformed;
  return c;
}

}  // namespace

PaperView fitReportPicture(DisplayList& list, const ReportScene& sc, int16_t width, int16_t height, bool deformed) {
  const double w = width, h = height;
  const double margin = std::max(8.0, 0.05 * std::min(w, h));
  const double availX = std::max(1.0, w - 2 * margin), availY = std::max(1.0, h - 2 * margin);
  // The shortest load arrow is a few label heights at the scale of the
  // figures alone: fixed from the first round on, so that longer arrows do
  // not shrink the scale, which would lengthen them again.
  // An envelope's picture labels the frame alone: no diagram of a case,
  // no load of a case beside the bars
  DisplaySettings d = *sc.settings;
  DisplaySettings labelled = d;
  // (nor the reactions of one case)
  const CaseResults noValues = sc.envelope ? zeroResults(*sc.scheme) : CaseResults{};
  const CaseResults& labelValues = sc.envelope ? noValues : *sc.shown;
  if (sc.envelope) {
    labelled.showAxialDiagram = labelled.showShearDiagram = labelled.showMomentDiagram = 0;
    labelled.currentLoadCase = 0;
  }
  float leastArrow = 0;
  auto build = [&](LabelCell cell) {
    clearList(list);
    if (leastArrow == 0) leastArrow = static_cast<float>(cell.charHeight * kLeastArrowCells);
    d.leastArrow = labelled.leastArrow = leastArrow;
    if (sc.envelope)
      envelopeFigure(list, *sc.scheme, *sc.envelope, d);
    else
      schemeFigure(list, *sc.scheme, *sc.shown, d);
    if (sc.results) mechanismFigure(list, *sc.scheme, *sc.results);
    labelFigure(list, *sc.scheme, labelValues, labelled, cell);
  };
  double s = 1, cx = 0, cy = 0;
  auto fit = [&]() {
    const PaperBounds b = paperBounds(list, deformed, sc.font);
    const double spanX = b.any ? b.xmax - b.xmin : 0, spanY = b.any ? b.ymax - b.ymin : 0;
    double next = 1;
    if (spanX > 0 || spanY > 0)
      next = std::min(spanX > 0 ? availX / spanX : HUGE_VAL, spanY > 0 ? availY / spanY : HUGE_VAL);
    if (!std::isfinite(next) || next <= 0) next = 1;
    s = next;
    cx = b.any ? (b.xmin + b.xmax) / 2 : 0;
    cy = b.any ? (b.ymin + b.ymax) / 2 : 0;
  };
  LabelCell cell = cellOf(0, deformed);  // no labels in the first round
  // Labels widen the bounds, which shrinks the scale and so makes them
  // larger against the scheme, when fewer find a place: the round that
  // placed the most is kept.
  // (Kept as it was drawn: building it again would give the same list.)
  DisplayList best;
  std::size_t most = 0;
  for (int round = 0; round < 4; ++round) {
    build(cell);
    fit();
    if (round > 0 && list.texts.size() > most) {
      most = list.texts.size();
      best = list;
    }
    const double c = kLabelPixels / s;
    if (!std::isfinite(c) || c > 1e30) break;
    cell = cellOf(c, deformed);
  }
  build(cell);
  if (list.texts.size() < most) list = std::move(best);
  // The last view is fitted to what is drawn, labels included.
  fit();
  PaperView view;
  view.scale = s;
  view.left = w / 2 - s * cx;
  view.top = h / 2 + s * cy;
  view.deformed = deformed;
  return view;
}

std::string reportSvgText(const std::vector<SvgPart>& parts, const GlyphTable* font, int16_t width, int16_t height,
                          const std::string& title) {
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
  for (const SvgPart& part : parts)
    if (part.list) paperSvg(*part.list, part.view, font, svg);
  svg += "</g>\n</svg>\n";
  return svg;
}
