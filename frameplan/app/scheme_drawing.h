// Drawing of the frame scheme in world coordinates: nodes with their loads,
// elements with hinges, deformed line and result diagrams, supports with
// their reactions; and the extents of that picture for the fit command (B).
#pragma once

#include <cstdint>

// Where a figure goes. The screen pen draws through the view; the plotter
// pen of the file menu writes the same figures as .UGF point lines. The
// figures behave the same for both, except for the few plotter rules that
// `plotter` switches on (pen 13 for the deformed line, hinge marks after the
// element line, no pen set by supports, no Z segment, rotation reaction always).
struct FigurePen {
  void (*moveTo)(float x, float y, float z);
  void (*lineTo)(float x, float y, float z);
  void (*marker)(float x, float y);                          // node mark
  void (*arrow)(float x1, float y1, float x2, float y2);     // arrow from 1 to 2
  void (*setColour)(int16_t colour);
  bool plotter;
  // Shortest load or moment symbol drawn, in world units; none: one unit
  // (the screen pen uses one pixel when a pixel is less than a unit).
  long double (*smallestSymbol)() = nullptr;
};

// The screen pen (MoveToWorld, LineToWorld, MarkerAt 0, ArrowWorld, DEV_SETCOLOR).
extern const FigurePen ScreenPen;

// All nodes, then all elements, then all support records.
void drawScheme();
// One item each; the input routines call them right after a change.
void drawNode(int16_t p);
void drawElement(int16_t e);
void drawSupport(int16_t s);

// The same figures through any pen (the plotter output uses them).
void nodeFigure(int16_t p, const FigurePen& pen);
void elementFigure(int16_t e, const FigurePen& pen);
void supportFigure(int16_t s, const FigurePen& pen);
// The whole scheme through a pen: nodes, elements, supports.
void schemeFigure(const FigurePen& pen);

// The motion of a mechanism the last analysis found (nothing otherwise):
// the bars in their moved places, the moved nodes marked, scaled so that
// the largest motion is a tenth of the scheme's larger extent.
void mechanismFigure(const FigurePen& pen);

// Extents of the whole picture in the view plane (the WID_GRAN hook):
// (0, 0)-(420, 300) for an empty scheme.
void schemeExtents(float& umin, float& vmin, float& umax, float& vmax);
