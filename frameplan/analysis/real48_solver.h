// The equation solver of the analysis: Gaussian elimination without
// pivoting on the Real48 matrix store (in memory, spilling into MAT.TMP),
// and later substitutions with the elimination it holds. The analysis sees
// it through the EquationSolver record below.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/equations.h"

enum class Phase : uint8_t { forward, back };

// What the solver reports while it works.
struct SolverSteps {
  void* context = nullptr;
  void (*onPoll)(void* context) = nullptr;
  void (*onStep)(void* context, Phase phase, int32_t done, int32_t total) = nullptr;
  void poll() const {
    if (onPoll) onPoll(context);
  }
  void step(Phase phase, int32_t done, int32_t total) const {
    if (onStep) onStep(context, phase, done, total);
  }
};

// Where the entries of every row can lie before the elimination: none of
// row i left of first[i] or right of last[i] (first[i] <= i <= last[i]).
// Given by the analysis from the elements' nodes, they spare the
// elimination its search for the band in rows that are mostly zeros; bounds
// that are too wide cost time only, never a different result.
// (The elimination takes at most kOriginalEquations equations.)
struct RowBounds {
  std::array<int16_t, kOriginalEquations + 1> first;
  std::array<int16_t, kOriginalEquations + 1> last;
};

// Work of the last elimination, kept for the refinement and the forces.
struct AnalysisRunState {
  // The reciprocal of every row's pivot as the elimination used it.
  std::array<long double, kOriginalEquations + 1> reciprocal{};
  // The reach of every row of the eliminated matrix: its first multiplier
  // (0: none) and the last column of its upper part, so that a later
  // right-hand side passes over the zeros beyond the band.
  std::array<int16_t, kOriginalEquations + 1> firstMultiplier{};
  std::array<int16_t, kOriginalEquations + 1> lastColumn{};
  // Equations of the elimination the store holds (0: none).
  int16_t factored = 0;
  // The same elimination read out of the store once, as doubles (a Real48
  // converts exactly): the nonzero multipliers of every row under the
  // diagonal and the nonzero entries of its unit upper part, in column
  // order, for the later substitutions (the refinement, the condition
  // estimate) without decoding every entry again.
  std::vector<int32_t> lowerStart, upperStart;  // by row, n + 2 entries
  std::vector<int16_t> lowerColumn, upperColumn;
  std::vector<double> lowerValue, upperValue;
  int16_t packed = 0;  // equations the packed form holds (0: none)
  // While an analysis runs, the matrices of elements 1 .. elementMatrices as
  // they were assembled: the refinement and the reactions multiply by them
  // again. 0 outside an analysis, when the scheme may have changed.
  // (Index e for element e; the analysis sizes them to its scheme.)
  std::vector<ElementMatrix> elementMatrix;
  // The same unrounded (the products K·u of the reactions take them once
  // the refinement has gone beyond what the double matrices give).
  // Read only while the cases of an analysis are solved, on any thread.
  std::vector<WideElementMatrix> wideMatrix;
  int32_t elementMatrices = 0;
};

extern AnalysisRunState analysisRun;

// Elimination of the n equations the store holds, with the right-hand side
// x, which becomes the solution (within `bounds` when given; without them
// the store is searched for the first entry of every row, and rows reach to
// column n). False when it stopped on a zero pivot (its equation in
// `zeroPivot`) or on a store fault (store.fault says which). The
// multiplier of every eliminated entry is left in the lower triangle of the
// store, which nothing else reads.
bool solveEquations(int32_t n, WideVector& x, const RowBounds* bounds, const SolverSteps& steps, int32_t& zeroPivot);

// Solves K·x = b once more with the elimination the store holds (after a
// successful solveEquations of n equations); b becomes x.
void substituteSolution(int32_t n, WideVector& b);

// The same solve in double precision from the packed elimination (for
// estimates, where the last digits do not matter), b by equation number;
// false when the packed form does not hold n equations.
bool substituteQuickly(int32_t n, double* b);

// The solver as the analysis calls it. The store itself is filled by the
// assembly (element_stiffness.h) and the support rows before `factor`.
struct EquationSolver {
  bool (*factor)(int32_t n, WideVector& x, const RowBounds* bounds, const SolverSteps& steps, int32_t& zeroPivot);
  void (*substitute)(int32_t n, WideVector& b);
};

inline constexpr EquationSolver kReal48Solver{solveEquations, substituteSolution};
