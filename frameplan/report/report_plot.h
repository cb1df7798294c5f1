// Pictures of the analysed scheme for calculation reports (batch --plot and
// the File menu): the figures of the window drawn through a vector pen into
// an SVG file or into a palette picture for a PNG file, on white with dark
// lines, at scales chosen from the scheme itself: a title (the scheme's
// title and the case), one panel per diagram asked for, each fitted with a
// margin and labelled with its values, the M diagram hatched, and a legend
// of the diagrams, their signs and the fibre side of M.
#pragma once

#include <cstdint>
#include <string>

#include "frameplan/analysis/results.h"
#include "frameplan/figures/readers.h"
#include "frameplan/model/scheme.h"

struct PlotOptions {
  bool axial = false;     // N
  bool shear = false;     // Q
  bool moment = true;     // M
  bool deformed = false;  // D, the deformed line
  int16_t width = 1200;
  int16_t height = 900;
  int32_t loadCase = 1;   // the load case drawn
  int32_t combination = 0;  // the combination drawn (its summed case), named in the title
  // The envelope over the combinations (over the cases when there are
  // none) drawn instead: two curves per diagram, the largest and the
  // smallest value along each bar.
  bool envelope = false;
};

// The diagrams from letters N, Q, M, D (either case, in any order, each at
// most once). False with the reason for any other letter or an empty text.
bool parsePlotDiagrams(const std::string& letters, PlotOptions& options, std::string& error);

// Kind of picture by the file name's extension (.svg or .png, either case);
// false for any other name.
bool plotKindOf(const std::string& path, bool& svg);

// The picture of the model as it is now: with its results when the last
// analysis solved it (solved), otherwise the frame alone, or the
// mechanism's motion when one was found. SVG text, or PNG bytes through
// the pixel surface.
std::string plotSvg(const Scheme& scheme, const Results& results, const PlotOptions& options, bool solved);
// The same picture drawn through a pixel device (lines and the 16 colours
// of the device's palette); plotPng draws it into a palette picture of its
// own with the device's line steps.
void plotPixels(const Scheme& scheme, const Results& results, const PlotOptions& options, bool solved,
                const PaperDevice& device);
bool plotPng(const Scheme& scheme, const Results& results, const PlotOptions& options, bool solved,
             std::string& bytes, std::string& error);
