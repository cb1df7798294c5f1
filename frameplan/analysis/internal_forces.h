// Element end forces and the product of the stiffness with a displacement
// vector, from the element matrices, in the wide format.
#pragma once

#include "frameplan/analysis/element_stiffness.h"

#include "frameplan/analysis/equations.h"
#include "frameplan/model/scheme.h"

// End forces of one element in the signs of the report.
struct WideForces {
  long double n = 0;   // axial force, tension positive
  long double q = 0;   // shear force, dM/dx
  long double m = 0;   // moment at mid-length
  long double m1 = 0;  // moment at the start node
  long double m2 = 0;  // moment at the end node
};

// N, Q and the moments of element e for the displacements u (zero for a
// zero-length element).
WideForces elementForcesFor(const Scheme& s, int e, const WideVector& u);
// The same with the element's geometry already found (elementGeometryWide).
WideForces elementForcesFor(const Scheme& s, int e, const WideVector& u, const WideGeometry& g);

// K·u for the first n equations, element by element (no assembled matrix):
// the forces the elements need at the nodes to take the displacements u.
// The element matrices of the running analysis are used where it has them:
// the unrounded ones with `unrounded`, else those in double. With `only`,
// the rows it marks alone (the others are left 0), each with the same sum
// as without.
void stiffnessTimes(const Scheme& s, int n, const WideVector& u, WideVector& ku, const HeldEquations* only = nullptr,
                    bool unrounded = false);
