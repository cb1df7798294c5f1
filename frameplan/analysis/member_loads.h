// Member loads in the analysis: the loads at the nodes that stand for a
// bar's distributed load (its fixed-end forces, condensed where an end is
// hinged), and N, Q and M along the bar from its end values and the load.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frameplan/analysis/equations.h"
#include "frameplan/analysis/internal_forces.h"
#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

// The nodal loads in the bar's own axes (x1, y1, θ1, x2, y2, θ2) that do the
// same work as the member load `q` on a bar of length L: the fixed-end
// forces with their signs turned. A hinged end takes no moment (the bar's
// own stiffness condensed); with both ends hinged they are the simple-beam
// shares.
std::array<long double, 6> memberNodalLoads(const MemberLoad& q, long double L, bool startHinge, bool endHinge);

// Adds the nodal loads of every member load of case c, turned to X and Y,
// to `load` (by equation number).
void addMemberLoads(const Scheme& s, int32_t c, WideVector& load);

// End forces of element e in case c: those of the displacements `fromU`
// plus the fixed-end forces of its member load, in the signs of the report.
struct WideEnds {
  long double n1 = 0, q1 = 0, m1 = 0, n2 = 0, q2 = 0, m2 = 0;
};
WideEnds memberEndForces(const Scheme& s, int32_t c, int e, const WideForces& fromU);

// The whole element result of element e in case c: the end values and,
// from the start values and the load, N, Q, M along the bar exactly (M
// cubic under a linear load), its extremes and stations.
ElementForces elementResults(const Scheme& s, int32_t c, int e, const WideForces& fromU);
// The same with the element's length already found (0: a zero-length one).
ElementForces elementResults(const Scheme& s, int32_t c, int e, const WideForces& fromU, long double length);

// The same from N, Q and M at mid-length (as a file holds them) and the
// load of the bar; a hinged end's moment is zero.
ElementForces elementResultsFromMid(const Scheme& s, int32_t c, int e, double n, double q, double m);

// One case of a factored sum: its factor, its number and its forces on the bar.
struct CaseTerm {
  double factor = 0;
  int32_t loadCase = 0;
  const ElementForces* forces = nullptr;
};

// The factored sum of element e's results in the cases of `terms`: end
// and mid values summed; N, Q and M along the bar from the summed start
// values and the summed load (a parabola or cubic, never straight lines
// between the ends), with its extremes and stations as for one case.
ElementForces combinedElementResults(const Scheme& s, int e, const std::vector<CaseTerm>& terms);

// N, Q and M of the same sum at every x of `xs` (the ends and mid-length
// as summed).
std::vector<Station> combinedStations(const Scheme& s, int e, const std::vector<CaseTerm>& terms,
                                      const std::vector<double>& xs);
