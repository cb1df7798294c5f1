// The equation solver of the schemes beyond the original tables: the
// stiffness of the free equations assembled from the element matrices into
// a sparse symmetric matrix and factored once (CHOLMOD's supernodal LL',
// the equations ordered by AMD on the graph of the nodes; Eigen's LDLT for
// a matrix that is not positive definite), every right-hand side solved
// with that one factorisation, from any number of threads at once. A held
// equation is an identity row and column; its coupling to the free
// equations is kept apart, so that its value moves to the right-hand side
// of the free ones (the system solved is the one the Real48 elimination
// solves, whose held rows are identity rows).
#pragma once

#include <cstdint>
#include <memory>

#include "frameplan/analysis/equations.h"
#include "frameplan/analysis/real48_solver.h"
#include "frameplan/analysis/wide_system.h"
#include "frameplan/model/scheme.h"

// Assembles the matrix of the first n equations of `s` from the element
// matrices of the analysis under way (analysisRun.elementMatrix, in double)
// with the equations in `held` held.
void assembleSparse(const Scheme& s, int32_t n, const HeldEquations& held);

// Factors the assembled matrix and solves it for x (the loads; the held
// values at the held equations), which becomes the solution. False on a
// zero pivot: its equation is then in `zeroPivot`.
bool factorSparse(int32_t n, WideVector& x, const RowBounds* bounds, const SolverSteps& steps, int32_t& zeroPivot);

// Solves once more with the factorisation; b becomes the solution.
void substituteSparse(int32_t n, WideVector& b);

// The same in double precision, b by equation (index 0 unused); false
// when no sparse factorisation is at hand.
bool substituteSparseQuickly(int32_t n, double* b);

// Frees the matrix and its factorisation.
void releaseSparse();

inline constexpr EquationSolver kSparseSolver{factorSparse, substituteSparse};

// The same factorisation of a system in the wide format (its entries
// rounded to double), for the schemes beyond the original tables where
// the long-double LU of WideFactorisation would cost seconds: its
// corrections, refined against the long-double residual, reach the same
// solution for any condition below some 1e15.
class SparseFactorisation {
 public:
  SparseFactorisation();
  ~SparseFactorisation();
  SparseFactorisation(const SparseFactorisation&) = delete;
  SparseFactorisation& operator=(const SparseFactorisation&) = delete;
  bool factor(const WideSystem& sys);
  void solve(WideVector& b) const;
  Correction correction() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};
