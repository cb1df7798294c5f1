// Drawing scales chosen from the scheme itself: its size and its largest
// loads, reactions and results. The window uses them for a newly loaded or
// analysed scheme (unless the user set a scale by hand); the report pictures
// of the batch mode always use them, since the .RMA keeps no scales.
#pragma once

#include <vector>

#include "frameplan/analysis/results.h"
#include "frameplan/figures/display_settings.h"
#include "frameplan/model/scheme.h"

struct AutoScales {
  float force = 0;         // N and Q ordinates, load and reaction arrows
  float moment = 0;        // M ordinates, moment loads
  float displacement = 0;  // deformed line
  float support = 0;       // support and hinge symbols
  float shear = 0;         // Q ordinates on a scale of their own (labels shown)
  float axial = 0;         // N ordinates on a scale of their own (labels shown)
};

// Largest ordinate of each kind about 1/8 of the scheme's larger extent,
// symbols about 1/40 of it. A kind with nothing to show keeps the value it
// has in `current` (the scales never become 0). An empty scheme keeps them
// all. Loads are those of the load case `current` shows. The scales of Q
// and N alone are the force scale when there is no Q or no N.
AutoScales automaticScales(const Scheme& m, const CaseResults& shown, const DisplaySettings& current);

// The scales of an envelope over `members`: of each kind the smallest that
// any member's automatic scales give (so that the largest of them fits);
// a kind that no member shows keeps the value it has in `current`.
AutoScales envelopeScales(const Scheme& m, const std::vector<CaseResults>& members, const DisplaySettings& current);
