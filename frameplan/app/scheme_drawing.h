// The window's drawing of the session's scheme: its figures (figures/)
// read onto the screen through the current view, the labels when they are
// shown, and the extents of the picture for the fit command (B).
#pragma once

#include <cstdint>

#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"

// All nodes, then all elements, then all support records, then the labels
// when they are shown.
void drawScheme();
// The list drawScheme draws now (the figures of what is shown and, with
// labels shown, their labels as the view places them), built afresh.
void windowSchemeList(DisplayList& list);
// The options the window reads a list onto the screen with now: the
// device's pen, and for a list denser than the window's pixels the points
// merged closer than a pixel.
ScreenOptions windowScreenOptions(const DisplayList& list);
// One item each; the input routines call them right after a change.
void drawNode(int16_t p);
void drawElement(int16_t e);
void drawSupport(int16_t s);
// The motion of a mechanism the last analysis found (nothing otherwise).
void drawMechanism();
// Extents of the whole picture in the view plane (the WID_GRAN hook):
// (0, 0)-(420, 300) for an empty scheme.
void schemeExtents(float& umin, float& vmin, float& umax, float& vmax);
// The stroke font as the figures' readers take it (loaded when needed).
const GlyphTable& strokeFontTable();
// A scale of 0 is taken as the drawing takes it (forces and displacements
// 1, symbols 2), and the results menu shows it so from then on.
void settleDisplayScales();
