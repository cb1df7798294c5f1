// World point -> pixel of the current view, as ProjectToScreen gives it,
// for drawing many points: the pixel is rounded in line (ProjectToScreen's
// library call that leaves the floating-point flags alone is the larger
// part of a redraw). The signature is the one the figures' screen reader
// takes.
#pragma once

#include <cstdint>

void ProjectToScreenQuick(float x, float y, float z, int16_t& sx, int16_t& sy);
