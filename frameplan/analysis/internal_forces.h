// Support reactions and element end forces from the solved displacements.
#pragma once

#include <array>

#include "frameplan/model/frame_model.h"

// A vector by equation number (index 0 unused), in the wide format.
using WideVector = std::array<long double, kMaxEquations + 1>;

// End forces of one element in the signs of the report.
struct ElementForces {
  long double n = 0;   // axial force, tension positive
  long double q = 0;   // shear force, dM/dx
  long double m = 0;   // moment at mid-length
  long double m1 = 0;  // moment at the start node
  long double m2 = 0;  // moment at the end node
};

// N, Q and the moments of element e for the displacements u (zero for a
// zero-length element).
ElementForces elementForcesFor(int e, const WideVector& u);

// K·u for the first n equations, element by element (no assembled matrix):
// the forces the elements need at the nodes to take the displacements u.
void stiffnessTimes(int n, const WideVector& u, WideVector& ku);

// supportReaction of every record: the force of the support, i.e. the
// nodal force the elements need in its direction minus a load at the same
// node and direction. A record that repeats an earlier one's equation found
// the identity row (its value is the displacement minus that load); one
// outside 1 .. n stays 0. From the full solution of the last analysis.
void computeReactions();

// N, Q and the mid-span moment M of element e, from the full solution of
// the last analysis.
void computeElementForces(int e);

// End moments M1 = M - Q·L/2 and M2 = M + Q·L/2 of element e from its stored
// results (0 for a zero-length element).
void elementEndMoments(int e, float& m1, float& m2);
