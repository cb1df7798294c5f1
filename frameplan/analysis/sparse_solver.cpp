#include "frameplan/analysis/sparse_solver.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <memory>
#include <vector>

namespace {

using Sparse = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

struct SparseRun {
  int32_t n = 0;
  Sparse free;      // the free equations (lower triangle), identity at the held ones
  Sparse coupling;  // entries (free row, held column) of the stiffness
  std::vector<uint8_t> held;
  Eigen::SimplicialLDLT<Sparse, Eigen::Lower, Eigen::AMDOrdering<int>> ldlt;
  bool factored = false;
};

std::unique_ptr<SparseRun> run;

}  // namespace

void assembleSparse(const Scheme& s, int32_t n, const HeldEquations& held) {
  run = std::make_unique<SparseRun>();
  run->n = n;
  run->held.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) run->held[static_cast<std::size_t>(i)] = held[static_cast<std::size_t>(i)];
  std::vector<Eigen::Triplet<double>> lower, coupling;
  lower.reserve(21 * static_cast<std::size_t>(s.elementCount()) + static_cast<std::size_t>(n));
  for (int e = 1; e <= s.elementCount() && e <= analysisRun.elementMatrices; ++e) {
    const int n1 = refNode(s.element(e).start), n2 = refNode(s.element(e).end);
    const int g[6] = {3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2};
    const ElementMatrix& k = analysisRun.elementMatrix[static_cast<std::size_t>(e)];
    for (int i = 0; i < 6; ++i) {
      if (g[i] < 1 || g[i] > n || held[static_cast<std::size_t>(g[i])]) continue;
      for (int j = 0; j < 6; ++j) {
        const double v = k[static_cast<std::size_t>(6 * i + j)];
        if (g[j] < 1 || g[j] > n || v == 0) continue;
        if (held[static_cast<std::size_t>(g[j])])
          coupling.emplace_back(g[i] - 1, g[j] - 1, v);
        else if (g[j] <= g[i])
          lower.emplace_back(g[i] - 1, g[j] - 1, v);
      }
    }
  }
  for (int i = 1; i <= n; ++i)
    if (held[static_cast<std::size_t>(i)]) lower.emplace_back(i - 1, i - 1, 1.0);
  run->free.resize(n, n);
  run->free.setFromTriplets(lower.begin(), lower.end());
  run->coupling.resize(n, n);
  run->coupling.setFromTriplets(coupling.begin(), coupling.end());
}

bool factorSparse(int32_t n, WideVector& x, const RowBounds*, const SolverSteps& steps, int32_t& zeroPivot) {
  // The Real48 elimination's packed form belongs to another scheme.
  analysisRun.factored = 0;
  analysisRun.packed = 0;
  zeroPivot = 0;
  if (!run || run->n != n) return false;
  steps.poll();
  run->ldlt.compute(run->free);
  run->factored = run->ldlt.info() == Eigen::Success;
  if (!run->factored) {
    // The factorisation stops at the first zero of D, in the AMD order.
    const auto& d = run->ldlt.vectorD();
    const auto& inverse = run->ldlt.permutationPinv().indices();
    for (Eigen::Index k = 0; k < d.size() && zeroPivot == 0; ++k)
      if (d(k) == 0) zeroPivot = inverse(k) + 1;
    if (zeroPivot == 0) zeroPivot = 1;
    return false;
  }
  steps.step(Phase::forward, n, n);
  substituteSparse(n, x);
  steps.step(Phase::back, n, n);
  return true;
}

void substituteSparse(int32_t n, WideVector& b) {
  if (!run || !run->factored || run->n != n) return;
  Eigen::VectorXd rhs(n), held = Eigen::VectorXd::Zero(n);
  for (int i = 1; i <= n; ++i) {
    rhs(i - 1) = static_cast<double>(b[static_cast<std::size_t>(i)]);
    if (run->held[static_cast<std::size_t>(i)]) held(i - 1) = rhs(i - 1);
  }
  // The held values move to the right-hand side of the free equations.
  rhs -= run->coupling * held;
  const Eigen::VectorXd u = run->ldlt.solve(rhs);
  for (int i = 1; i <= n; ++i)
    if (!run->held[static_cast<std::size_t>(i)]) b[static_cast<std::size_t>(i)] = u(i - 1);
}

void releaseSparse() { run.reset(); }
