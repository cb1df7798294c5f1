// The equations of an analysis in long double: the stiffness assembled
// from the unrounded element matrices into a sparse matrix (the row of a
// held equation is the identity row of its prescribed value), the residual
// and backward error of a solution, the refinement of a solution with a
// given correction, a long-double LU factorisation of the same matrix
// (Eigen's) for the corrections the Real48 elimination cannot give, and the
// estimate of the condition of the free equations.
#pragma once

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <vector>

#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/equations.h"
#include "frameplan/model/scheme.h"

using WideSparse = Eigen::SparseMatrix<long double, Eigen::ColMajor>;
using WideColumn = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

struct WideSystem {
  int n = 0;
  WideSparse k;     // row and column i - 1 for equation i
  Eigen::SparseMatrix<long double, Eigen::RowMajor> byRow;  // the same by rows, for the residual
  WideColumn rhs;   // the loads; the prescribed value at a held equation
  HeldEquations held{};

  WideSystem() = default;
  WideSystem(const WideSystem&) = default;
  WideSystem& operator=(const WideSystem&) = default;
  // Eigen's sparse matrices have no moves of their own: a moved system
  // hands its matrices over rather than copying them.
  WideSystem(WideSystem&& o) noexcept : n(o.n), rhs(std::move(o.rhs)), held(o.held) {
    k.swap(o.k);
    byRow.swap(o.byRow);
  }
  WideSystem& operator=(WideSystem&& o) noexcept {
    n = o.n;
    k.swap(o.k);
    byRow.swap(o.byRow);
    rhs.swap(o.rhs);
    held = o.held;
    return *this;
  }
};

// The element matrices of every element of `s` (index e - 1; zero for a
// zero-length one).
std::vector<WideElementMatrix> wideElementMatrices(const Scheme& s);

// The system of the first n equations of `s` with the element matrices `m`,
// the loads `load` and the equations `held` held at `heldValue`.
WideSystem wideSystem(const Scheme& s, int n, const std::vector<WideElementMatrix>& m, const WideVector& load,
                      const HeldEquations& held, const WideVector& heldValue);
// The same with the matrices of elements 1 .. count at m[0 .. count - 1].
WideSystem wideSystem(const Scheme& s, int n, const WideElementMatrix* m, int count, const WideVector& load,
                      const HeldEquations& held, const WideVector& heldValue);

// r = rhs - K·u, and the componentwise backward error of u: the largest
// |r_i| / (|K|·|u| + |rhs|)_i (0 where that is 0). At the rounding of the
// wide format it is some 1e-19.
long double residualOf(const WideSystem& sys, const WideVector& u, WideVector& r);
// The same against another right-hand side of the same matrix (a load case
// of its own; a held equation's entry is its prescribed value).
long double residualOf(const WideSystem& sys, const WideColumn& rhs, const WideVector& u, WideVector& r);

// A backward error this small is all the wide format can give: refinement
// stops there.
inline constexpr long double kWideRounding = 5.42e-20L;
inline constexpr long double kBackwardErrorFloor = 32 * kWideRounding;

// A correction: b becomes (an approximation of) K^-1·b.
struct Correction {
  void* context = nullptr;
  void (*solve)(void* context, WideVector& b) = nullptr;
  // The same solve in double precision (b by equation number, index 0
  // unused; false when it cannot), for estimates, where the last digits do
  // not matter. May be left empty.
  bool (*solveQuickly)(void* context, double* b) = nullptr;
};

// Refines u with the correction while every step at least halves the
// backward error, up to `maxSteps` steps; the best u is kept. Returns the
// backward error of the u left.
long double refineWith(const WideSystem& sys, WideVector& u, const Correction& correction, int maxSteps);
// The same against the right-hand side `rhs`.
long double refineWith(const WideSystem& sys, const WideColumn& rhs, WideVector& u, const Correction& correction,
                       int maxSteps);

// The LU factorisation of sys.k in long double. Once factored, `solve`
// may be called from several threads at once.
class WideFactorisation {
 public:
  bool factor(const WideSystem& sys);
  void solve(WideVector& b) const;
  Correction correction() const;

 private:
  int n_ = 0;
  Eigen::SparseLU<WideSparse, Eigen::COLAMDOrdering<int>> lu_;
};

// The same equations for a residual in quadruple precision: the element
// matrices of the float inputs in that format and the loads, by equation
// (index 0 unused).
struct QuadSystem {
  int n = 0;
  std::vector<QuadElementMatrix> m;
  std::vector<std::array<int, 6>> equations;
  std::vector<Quad> rhs;
  HeldEquations held{};
};
QuadSystem quadSystem(const Scheme& s, int n, const WideVector& load, const HeldEquations& held,
                      const WideVector& heldValue);

// Refines u with the residual rhs - K·u formed in quadruple precision and
// the correction, for the frames whose condition leaves the long-double
// residual short of full precision: step after step while each correction
// is smaller than the one before, until it is below the rounding of the
// wide format. The residual no longer limits the solution; the correction's
// own error only slows the steps down. True when the last correction was
// that small.
bool refineInQuad(const QuadSystem& sys, WideVector& u, const Correction& correction, int maxSteps);

// Estimate of the 1-norm condition number of the free equations scaled to
// a unit diagonal (so that units and stiffness levels alone do not count),
// by the Hager-Higham method from `correction` (which must solve with the
// held equations' right-hand side zero). 0 when no equation is free.
double conditionEstimate(const WideSystem& sys, const Correction& correction);
