// The results of an analysis as a value, per load case, in double from the
// unrounded solution (or as a file gave them). They are rounded to 32-bit
// floats only where they are shown or written. Numbers follow the scheme:
// node p, element e and support record k at index p - 1, e - 1, k - 1.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frameplan/model/scheme.h"

// N, Q and M at a distance x from the start node.
struct Station {
  double x = 0, n = 0, q = 0, m = 0;

  bool operator==(const Station&) const = default;
};
// A largest or smallest M and where it lies.
struct Extreme {
  double x = 0, value = 0;

  bool operator==(const Extreme&) const = default;
};

// Element forces in the signs of the report: N tension positive, Q = dM/dx
// (so dN/dx = -qx and dQ/dx = qy under a member load), M1 and M2 at the
// start and end, N, Q and M at mid-length; N1, N2, Q1, Q2 at the ends; the
// largest and smallest M over the bar; N, Q and M at stations along it
// (the ends, mid-length, the extremes of M and, on a loaded bar, 21 equal
// steps), by x.
struct ElementForces {
  double n = 0, q = 0, m1 = 0, m2 = 0, m = 0;
  double n1 = 0, n2 = 0, q1 = 0, q2 = 0;
  Extreme mMax, mMin;
  std::vector<Station> stations;

  bool operator==(const ElementForces&) const = default;
};

struct CaseResults {
  std::vector<std::array<double, 3>> displacements;  // UX, UY, RZ per node
  std::vector<ElementForces> elements;
  // Support force of every record (a load at the same node and direction
  // taken off the row sum).
  std::vector<double> reactions;

  bool operator==(const CaseResults&) const = default;
};

enum class ResultsState : uint8_t {
  none,       // nothing analysed since the scheme was loaded or changed
  solved,     // the analysis ended with results
  mechanism,  // the kinematic test found a motion; the mode below holds it
  failed,     // any other failure (scheme error, zero pivot, overflow, file)
};

// How an analysis ended.
enum class AnalysisOutcome : uint8_t {
  solved,
  schemeError,  // the scheme check found errors, or the tables are overfull
  zeroLength,   // an element whose nodes coincide
  singular,     // zero pivot or a mechanism
  overflow,     // a number beyond the Real48 or float range
  fileError,    // MAT.TMP missing, or a record could not be read or written
  // Solved, but the solution moves by more than kNearMechanismMotion of its
  // scale when the inputs change in their last stored digit: the input does
  // not determine it (Diagnostics::mechanism names the nodes that move).
  nearMechanism,
  // The nodes do not balance their loads after the refinement
  // (Diagnostics::equilibriumResidual above kEquilibriumWarning).
  notBalanced,
};

// Direction bits of a node's motion in a mechanism.
inline constexpr uint8_t kMovesX = 1;
inline constexpr uint8_t kMovesY = 2;
inline constexpr uint8_t kMovesRZ = 4;

struct MovingNode {
  int32_t node = 0;
  uint8_t directions = 0;  // kMoves* bits
};

// What the analysis found besides the numbers.
struct Diagnostics {
  AnalysisOutcome outcome = AnalysisOutcome::solved;
  // Largest nodal residual of equilibrium relative to the largest load
  // (the largest over the cases solved), and that of every case (case c at
  // c - 1; 0 for a case not solved).
  double equilibriumResidual = 0;
  std::vector<double> caseResiduals;
  // Estimate of the 1-norm condition number (the largest over the cases) of the free equations scaled to
  // a unit diagonal (0 before a solution). Information only: stiff frames
  // that are right reach 1e8 and more.
  double condition = 0;
  // Node rotations no element resists, held without a support record.
  std::vector<int32_t> heldRotations;
  // A mechanism: the nodes that move and in which directions, and the mode
  // (by equation number - 1) scaled so that its largest component is 1.
  std::vector<MovingNode> mechanism;
  std::vector<double> mechanismMode;
};

struct Results {
  ResultsState state = ResultsState::none;
  // The values shown and written, one entry per load case (none before any
  // analysis of a scheme typed in). An analysis that stops before it
  // changes anything (a scheme error, a zero-length bar) leaves the values
  // of before in place; other failures clear them.
  std::vector<CaseResults> cases;
  Diagnostics diagnostics;
};

// Results of case c (from 1) with a row for every node, element and support
// record of `s` (zeros where there were none).
CaseResults caseResultsFor(const Results& r, const Scheme& s, int32_t c);
// The same rows, all zero.
CaseResults zeroResults(const Scheme& s);
// Every case of `r` given a row for every item of `s` (new items zero).
void fitResults(Results& r, const Scheme& s);
