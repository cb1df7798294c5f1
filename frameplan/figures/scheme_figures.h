// The figures of a frame scheme appended to a display list: nodes with
// their loads, elements with hinges, deformed line and N/Q/M diagrams,
// supports with their reactions, a mechanism's motion, and the labels.
// They read the scheme, the results of the case shown and the display
// settings, and write nothing else. Results are rounded to float where they
// are shown, and every figure keeps the arithmetic of the window's drawing,
// so that every output stays as it was.
//
// Shown results give a row for every node, element and support record
// (caseResultsFor); a missing row reads as zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frameplan/analysis/results.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/display_settings.h"
#include "frameplan/model/scheme.h"

// Node p: its mark, the load arrows and the moment symbol of the case shown.
void nodeFigure(DisplayList& list, const Scheme& s, const CaseResults& shown,
                const DisplaySettings& d, int32_t p);
// Element e: the line (15) with its hinge marks and, when it carries a
// member load in the case shown, the row of arrows of that load; the
// deformed line (13 on paper), the diagrams switched on (M 9, Q 14, N 10:
// on a loaded bar M the true curve, N and Q from their end values), then
// colour 15.
void elementFigure(DisplayList& list, const Scheme& s, const CaseResults& shown,
                   const DisplaySettings& d, int32_t e);
// Support record k: its symbol with the Z stroke, the reaction (grey on the
// screen, then 15 there).
void supportFigure(DisplayList& list, const Scheme& s, const CaseResults& shown,
                   const DisplaySettings& d, int32_t k);
// All nodes, then all elements, then all support records.
void schemeFigure(DisplayList& list, const Scheme& s, const CaseResults& shown,
                  const DisplaySettings& d);

// About how many points schemeFigure appends in full detail (at least as
// many): a drawing asks it to know whether the figures would be denser
// than its pixels.
std::size_t schemeFigurePoints(const Scheme& s, const DisplaySettings& d);

// The envelope of the results `members` (the combinations, or the load
// cases): the frame, its hinges and supports without loads, reactions or
// deformed line, and for every diagram switched on two curves along every
// bar in the diagram's colour, the largest and the smallest ordinate over
// the members (curved where a member's diagram is).
void envelopeFigure(DisplayList& list, const Scheme& s, const std::vector<CaseResults>& members,
                    const DisplaySettings& d);
// The results the envelope is taken over: every combination's, or every
// case's when there is none.
std::vector<CaseResults> envelopeMembers(const Scheme& s, const Results& r);

// The motion of a mechanism the analysis found (nothing otherwise): the
// bars in their moved places (12), the moving nodes marked, scaled so that
// the largest motion is a tenth of the scheme's larger extent; then 15.
void mechanismFigure(DisplayList& list, const Scheme& s, const Results& r);

// The character cell of the labels in world units. The window sets it from
// the view scale, a report picture from its own scale. A width of 0 means
// square cells; a height that is not positive and finite gives no labels.
// A clip box (x1 > x0, y1 > y0) limits the labels to what lies in it (the
// part of the plane a window shows); a picture without the deformed line
// lets labels stand on it.
struct LabelCell {
  float charHeight = 0;
  float charWidth = 0;
  float clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
  // A box no label covers (x1 > x0, y1 > y0): what the view draws there
  // itself, such as its axes icon.
  float avoidX0 = 0, avoidY0 = 0, avoidX1 = 0, avoidY1 = 0;
  bool deformedHidden = false;

  bool operator==(const LabelCell&) const = default;
};

// The labels of the figures already in `list`: node numbers, element
// numbers in parentheses, the values of the loads and reactions and, for
// every diagram switched on, its values at the bar's ends (one value for a
// diagram that is the same all along, none for zero) and the extreme of M
// inside a loaded span (with its distance x from the start node, marked by
// a stroke), and the intensity of a load on a bar. Each label stands
// beside what it belongs to, clear of every line of the figures and of
// every other label; it moves to another place when its first is taken, and
// is left out when none is free, the least important first (span extremes,
// diagram values, loads and reactions, node numbers, element numbers). Bars
// shorter than two cells and the nodes among them get none: they could
// not be read. Placing goes through a grid of cells, so it stays quick for
// schemes of any size.
void labelFigure(DisplayList& list, const Scheme& s, const CaseResults& shown, const DisplaySettings& d,
                 LabelCell cell);

// The arrows of a load on a bar stand for the load over this length: a
// tenth of the scheme's larger extent (1 for a scheme without one), so
// that a load per unit length shows beside the forces at the nodes.
long double barLoadLength(const Scheme& s);

// The member loads of load case c by element number (entry e; entry 0 and
// every bar without a load, or beyond the cases, hold none): the entry
// memberLoadOf(s, c, e) finds, looked up for all bars at once.
std::vector<const MemberLoad*> barLoadsByElement(const Scheme& s, int32_t c);

// Length of element e as the tables show it (0 when a node is missing).
float shownLength(const Scheme& s, int32_t e);
// End moments of element e in load case `loadCase` as the drawing, the
// labels and the element table show them: M1 = M - Q·L/2 and M2 = M + Q·L/2
// from the float mid-span moment, shear and length; on a bar with a member
// load in that case its end values M1, M2.
void shownEndMoments(const Scheme& s, const CaseResults& shown, int32_t loadCase, int32_t e, float& m1, float& m2);

// The short text of a label value: four significant digits, no trailing
// zeros, never "-0".
std::string valueLabelText(float v);
