// The kinematic test of a scheme before its elimination: node rotations
// that no element resists, and motions that strain no element (a
// mechanism). It looks only at the geometry, the hinges, the supports and
// which stiffnesses are zero, never at their values, so rounding of stiff
// or inclined members cannot hide a mechanism from it.
#pragma once

#include <cstdint>
#include <vector>

#include "frameplan/analysis/equations.h"
#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

// Nodes whose rotation is resisted by no element (every element end at the
// node is hinged, or belongs to a bar without bending stiffness) and not
// held by a support record, in increasing order.
std::vector<int32_t> freeRotationNodes(const Scheme& s, const HeldEquations& held);

// The compatibility test for the first n equations with the equations in
// `held` fixed: true when some motion of the free equations leaves every
// element unstrained. The motion is then written to `found` (the moving
// nodes, their directions and one mode scaled to a largest component of 1).
bool findMechanism(const Scheme& s, int n, const HeldEquations& held, Diagnostics& found);
