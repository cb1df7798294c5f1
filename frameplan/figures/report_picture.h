// A report picture of a scheme: its figures (scheme, a mechanism's motion,
// the labels), the scale and centre that fit them into the picture with a
// margin, and the whole SVG text. The caller chooses the display settings
// (automatic scales, the diagrams asked for) and passes zero results for a
// scheme without a solution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frameplan/analysis/results.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/display_settings.h"
#include "frameplan/figures/readers.h"
#include "frameplan/model/scheme.h"

struct ReportScene {
  const Scheme* scheme = nullptr;
  const CaseResults* shown = nullptr;
  const DisplaySettings* settings = nullptr;
  const Results* results = nullptr;  // the mechanism's motion, when one was found
  const GlyphTable* font = nullptr;
  // The envelope over these results (the combinations, or the cases) drawn
  // instead of the diagrams of `shown`; the labels then name only nodes
  // and elements.
  const std::vector<CaseResults>* envelope = nullptr;
};

// The labels keep 13 pixels in the picture, so their size in the world
// follows the scale: a few rounds settle both. `list` receives the figures
// to draw with the view returned.
PaperView fitReportPicture(DisplayList& list, const ReportScene& scene, int16_t width, int16_t height,
                           bool deformed);

// The whole SVG file of a picture made of parts, each a list drawn with its
// view; the title is CP866.
struct SvgPart {
  const DisplayList* list = nullptr;
  PaperView view;
};
std::string reportSvgText(const std::vector<SvgPart>& parts, const GlyphTable* font, int16_t width, int16_t height,
                          const std::string& title);
