// Loads on picked bars and the table of the member loads: the loads menu
// "Нагрузки" items 3 and 4 (item 2, the distributed load along a chain of
// nodes, lives in supports_loads.cpp).
#pragma once

#include <cstdint>

#include "frameplan/model/scheme.h"

// The direction a load on a bar is entered in: the bar's own axes (x from
// the start node to the end node, y that turned 90° counter-clockwise) or
// the global axes. The numbers are those of the prompt.
enum class BarLoadDirection : int16_t { localX = 1, localY = 2, globalX = 3, globalY = 4 };

// The member load on the bar from (xa, ya) to (xb, yb) of a load of
// intensity q1 at its start and q2 at its end, acting in `direction`
// (positive along the axis), turned into the bar's local axes. A load in a
// global direction is per unit length of the bar or, with perProjected, per
// unit length of the bar's projection across the load (onto X for a load
// along Y, onto Y for one along X): a gravity load per horizontal length on
// a rafter sloped at α is q·cos α per unit of the rafter. A bar of zero
// length gets no load. The element number of the result is e. Pure.
MemberLoad barLoadInLocalAxes(int32_t e, float xa, float ya, float xb, float yb,
                              BarLoadDirection direction, bool perProjected, float q1, float q2);

// Loads menu item 3: the kind (uniform or trapezoidal), the direction, for
// a global direction whether per length or per projected length, the
// intensities; then every element picked with H gets the load added to its
// member load in the case shown, and is drawn again. Esc at a prompt
// cancels with nothing changed; Enter or Esc at the pick ends it.
void barLoadInput();

// Loads menu item 4: the member loads of the case shown, bar by bar, in a
// menu that edits qx1 qy1 qx2 qy2 of one, removes it, or goes to the next,
// the previous or a bar by number. A load edited to four zeros is removed.
// Any other key leaves it; the picture is drawn again when a load changed.
void memberLoadTable();

// Resets the values items 3 offers again (kind, direction, per length,
// intensities) to their start.
void resetMemberLoadInputs();
