// Numbers on the drawing: node numbers, element numbers at mid-bar and the
// end values of the shown diagrams (N, Q, M1/M2), written in the stroke font
// as strokes in world coordinates through a FigurePen, so the same labels go
// to the screen and to any picture drawn through another pen.
#pragma once

#include <cstdint>
#include <string>

struct FigurePen;

struct SchemeLabels {
  // Shown on the screen (off at start; toggled from the results menu).
  int16_t shown = 0;
  // Character cell in world units. The screen picture sets it from the view
  // scale before every drawing; another pen's caller sets it for its
  // picture. A width of 0 means square cells; a height of 0 draws nothing.
  float charHeight = 0;
  float charWidth = 0;
};
extern SchemeLabels schemeLabels;

// Draws all labels through the pen with the cell size of schemeLabels,
// whether or not they are shown on the screen: node numbers beside their
// nodes, element numbers in parentheses beside the middle of each bar, and
// for every shown diagram its values at both element ends, beside the
// diagram's outer edge. A label that would cover one already drawn is moved
// along its element or round its node.
void labelFigure(const FigurePen& pen);

// The screen's labels: when shown, the cell is set from the view scale and
// the character size of the status lines, and the labels are drawn through
// the screen pen.
void drawLabels();

// The short value text of a label: four significant digits, no trailing
// zeros, never "-0".
std::string labelValueText(float v);
