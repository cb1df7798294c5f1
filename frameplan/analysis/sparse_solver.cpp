#include "frameplan/analysis/sparse_solver.h"

#include <amd.h>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <memory>
#include <vector>

#include "frameplan/analysis/cholmod_kernels.h"

namespace {

using Sparse = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

using Ldlt = Eigen::SimplicialLDLT<Sparse, Eigen::Lower, Eigen::AMDOrdering<int>>;

// The factorisation of the free equations (their lower triangle; identity
// at the held ones): CHOLMOD's supernodal LL' with the AMD ordering, whose
// dense blocks make it several times faster than a column at a time; where
// that finds the matrix not positive definite, Eigen's LDLT, which goes on
// through an indefinite matrix and stops only at a zero of D (the equation
// it names). Once factored, `solve` may be called from several threads at
// once: each call has its own CHOLMOD workspace.
class SymmetricFactor {
 public:
  SymmetricFactor() { startCholmod(common_); }
  ~SymmetricFactor() {
    release();
    cholmod_finish(&common_);
  }
  SymmetricFactor(const SymmetricFactor&) = delete;
  SymmetricFactor& operator=(const SymmetricFactor&) = delete;

  // True when factored; else the equation of the zero pivot in `zeroPivot`.
  bool compute(Sparse& lower, int32_t& zeroPivot) {
    release();
    zeroPivot = 0;
    n_ = static_cast<int>(lower.rows());
    lower.makeCompressed();
    cholmod_sparse a{};
    a.nrow = a.ncol = static_cast<std::size_t>(n_);
    a.nzmax = static_cast<std::size_t>(lower.nonZeros());
    a.p = lower.outerIndexPtr();
    a.i = lower.innerIndexPtr();
    a.x = lower.valuePtr();
    a.stype = -1;  // the lower triangle holds the matrix
    a.itype = CHOLMOD_INT;
    a.xtype = CHOLMOD_REAL;
    a.dtype = CHOLMOD_DOUBLE;
    a.sorted = 1;
    a.packed = 1;
    const std::vector<int> order = nodeOrder(lower);
    common_.method[0].ordering = order.empty() ? CHOLMOD_AMD : CHOLMOD_GIVEN;
    factor_ = order.empty() ? cholmod_analyze(&a, &common_)
                            : cholmod_analyze_p(&a, const_cast<int*>(order.data()), nullptr, 0, &common_);
    if (factor_ && cholmod_factorize(&a, factor_, &common_) && common_.status == CHOLMOD_OK &&
        factor_->minor == factor_->n) {
      byCholmod_ = true;
      return true;
    }
    release();
    ldlt_ = std::make_unique<Ldlt>();
    ldlt_->compute(lower);
    if (ldlt_->info() == Eigen::Success) return true;
    // The factorisation stops at the first zero of D, in the AMD order.
    const auto& d = ldlt_->vectorD();
    const auto& inverse = ldlt_->permutationPinv().indices();
    for (Eigen::Index k = 0; k < d.size() && zeroPivot == 0; ++k)
      if (d(k) == 0) zeroPivot = inverse(k) + 1;
    if (zeroPivot == 0) zeroPivot = 1;
    ldlt_.reset();
    return false;
  }

  bool factored() const { return byCholmod_ || ldlt_; }

  // The fill-reducing order of the equations, by node: AMD on the graph of
  // the nodes (three equations to a node, as the stiffness is assembled),
  // each node's equations kept together. The same order as AMD finds for
  // the equations themselves, whose three at a node it would merge, at a
  // third of the cost. Empty when AMD fails: CHOLMOD then orders alone.
  static std::vector<int> nodeOrder(const Sparse& lower) {
    const int n = static_cast<int>(lower.rows()), nodes = (n + 2) / 3;
    std::vector<int> start(static_cast<std::size_t>(nodes) + 1, 0), rows, mark(static_cast<std::size_t>(nodes), -1);
    rows.reserve(static_cast<std::size_t>(lower.nonZeros()) / 4);
    for (int p = 0; p < nodes; ++p) {
      for (int j = 3 * p; j < std::min(3 * p + 3, n); ++j)
        for (Sparse::InnerIterator it(lower, j); it; ++it) {
          const int q = static_cast<int>(it.row()) / 3;
          if (q != p && mark[static_cast<std::size_t>(q)] != p) {
            mark[static_cast<std::size_t>(q)] = p;
            rows.push_back(q);
          }
        }
      start[static_cast<std::size_t>(p) + 1] = static_cast<int>(rows.size());
    }
    std::vector<int> byNode(static_cast<std::size_t>(nodes));
    double control[AMD_CONTROL], info[AMD_INFO];
    amd_defaults(control);
    const int status = amd_order(nodes, start.data(), rows.empty() ? nullptr : rows.data(), byNode.data(), control, info);
    if (status != AMD_OK && status != AMD_OK_BUT_JUMBLED) return {};
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    for (int p : byNode)
      for (int j = 3 * p; j < std::min(3 * p + 3, n); ++j) order.push_back(j);
    return order;
  }

  // b := A^-1·b.
  void solve(Eigen::VectorXd& b) const {
    if (!byCholmod_) {
      if (ldlt_) b = ldlt_->solve(b);
      return;
    }
    cholmod_common c;
    startCholmod(c);
    cholmod_dense rhs{};
    rhs.nrow = rhs.d = static_cast<std::size_t>(n_);
    rhs.ncol = 1;
    rhs.nzmax = static_cast<std::size_t>(n_);
    rhs.x = b.data();
    rhs.xtype = CHOLMOD_REAL;
    rhs.dtype = CHOLMOD_DOUBLE;
    if (cholmod_dense* x = cholmod_solve(CHOLMOD_A, factor_, &rhs, &c)) {
      std::copy(static_cast<const double*>(x->x), static_cast<const double*>(x->x) + n_, b.data());
      cholmod_free_dense(&x, &c);
    } else {
      b.setConstant(NAN);  // out of memory: no solution, which the checks after it catch
    }
    cholmod_finish(&c);
  }

 private:
  void release() {
    if (factor_) cholmod_free_factor(&factor_, &common_);
    factor_ = nullptr;
    byCholmod_ = false;
    ldlt_.reset();
  }
  cholmod_common common_;
  cholmod_factor* factor_ = nullptr;
  bool byCholmod_ = false;
  std::unique_ptr<Ldlt> ldlt_;
  int n_ = 0;
};

// b := K^-1·b for the held equations `held` (identity rows) of a system
// whose free part `factor` factors and whose free rows take `coupling` times
// the held values.
void solveHeld(int32_t n, const SymmetricFactor& factor, const Sparse& coupling, const std::vector<uint8_t>& held,
               WideVector& b) {
  Eigen::VectorXd rhs(n), values = Eigen::VectorXd::Zero(n);
  for (int i = 1; i <= n; ++i) {
    rhs(i - 1) = static_cast<double>(b[static_cast<std::size_t>(i)]);
    if (held[static_cast<std::size_t>(i)]) values(i - 1) = rhs(i - 1);
  }
  // The held values move to the right-hand side of the free equations.
  rhs -= coupling * values;
  factor.solve(rhs);
  for (int i = 1; i <= n; ++i)
    if (!held[static_cast<std::size_t>(i)]) b[static_cast<std::size_t>(i)] = rhs(i - 1);
}

struct SparseRun {
  int32_t n = 0;
  Sparse free;      // the free equations (lower triangle), identity at the held ones
  Sparse coupling;  // entries (free row, held column) of the stiffness
  std::vector<uint8_t> held;
  SymmetricFactor factor;
};

std::unique_ptr<SparseRun> run;

}  // namespace

void assembleSparse(const Scheme& s, int32_t n, const HeldEquations& held) {
  run = std::make_unique<SparseRun>();
  run->n = n;
  run->held.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) run->held[static_cast<std::size_t>(i)] = held[static_cast<std::size_t>(i)];
  const int nodes = n / 3, elements = std::min(s.elementCount(), analysisRun.elementMatrices);
  auto nodesOf = [&](int e, int& n1, int& n2) {
    n1 = refNode(s.element(e).start);
    n2 = refNode(s.element(e).end);
    return n1 >= 1 && n2 >= 1 && n1 <= nodes && n2 <= nodes;
  };
  // The nodes at and after each node that an element joins to it (and the
  // node itself), ascending: the lower triangle of column 3p - 2 .. 3p has
  // three rows for each, in slots of its own.
  std::vector<int> start(static_cast<std::size_t>(nodes) + 2, 0), later;
  for (int e = 1; e <= elements; ++e)
    if (int n1, n2; nodesOf(e, n1, n2)) ++start[static_cast<std::size_t>(std::min(n1, n2)) + 1];
  for (int p = 1; p <= nodes; ++p) start[static_cast<std::size_t>(p) + 1] += start[static_cast<std::size_t>(p)] + 1;
  later.assign(static_cast<std::size_t>(start[static_cast<std::size_t>(nodes) + 1]), 0);
  {
    std::vector<int> at(start.begin(), start.end() - 1);
    for (int p = 1; p <= nodes; ++p) later[static_cast<std::size_t>(at[static_cast<std::size_t>(p)]++)] = p;
    for (int e = 1; e <= elements; ++e)
      if (int n1, n2; nodesOf(e, n1, n2))
        later[static_cast<std::size_t>(at[static_cast<std::size_t>(std::min(n1, n2))]++)] = std::max(n1, n2);
  }
  std::vector<int> count(static_cast<std::size_t>(nodes) + 1, 0);
  for (int p = 1; p <= nodes; ++p) {
    const auto from = later.begin() + start[static_cast<std::size_t>(p)], to = later.begin() + start[static_cast<std::size_t>(p) + 1];
    std::sort(from, to);
    count[static_cast<std::size_t>(p)] = static_cast<int>(std::unique(from, to) - from);
  }
  // Slot of (row node q, column equation j): column j's slots are 3 for
  // each node of its node's list; the first slot of each column.
  auto nodeOf = [](int equation) { return (equation + 2) / 3; };
  std::vector<std::size_t> first(static_cast<std::size_t>(n) + 2, 0);
  for (int j = 1; j <= n; ++j)
    first[static_cast<std::size_t>(j) + 1] =
        first[static_cast<std::size_t>(j)] + 3 * static_cast<std::size_t>(count[static_cast<std::size_t>(nodeOf(j))]);
  auto slotOf = [&](int row, int column) {
    const int p = nodeOf(column), q = nodeOf(row);
    const int* list = later.data() + start[static_cast<std::size_t>(p)];
    int k = 0;
    while (list[k] != q) ++k;
    return first[static_cast<std::size_t>(column)] + 3 * static_cast<std::size_t>(k) + static_cast<std::size_t>((row - 1) % 3);
  };
  const std::size_t slots = first[static_cast<std::size_t>(n) + 1];
  std::vector<double> value(slots, 0.0);
  std::vector<uint8_t> used(slots, 0);
  std::vector<Eigen::Triplet<double>> coupling;
  for (int e = 1; e <= elements; ++e) {
    int n1, n2;
    if (!nodesOf(e, n1, n2)) continue;
    const int g[6] = {3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2};
    const ElementMatrix& k = analysisRun.elementMatrix[static_cast<std::size_t>(e)];
    for (int j = 0; j < 6; ++j) {
      if (held[static_cast<std::size_t>(g[j])]) {
        for (int i = 0; i < 6; ++i) {
          const double v = k[static_cast<std::size_t>(6 * i + j)];
          if (v != 0 && !held[static_cast<std::size_t>(g[i])]) coupling.emplace_back(g[i] - 1, g[j] - 1, v);
        }
        continue;
      }
      for (int i = 0; i < 6; ++i) {
        const double v = k[static_cast<std::size_t>(6 * i + j)];
        if (v == 0 || g[i] < g[j] || held[static_cast<std::size_t>(g[i])]) continue;
        const std::size_t slot = slotOf(g[i], g[j]);
        value[slot] = used[slot] ? value[slot] + v : v;
        used[slot] = 1;
      }
    }
  }
  for (int i = 1; i <= n; ++i)
    if (held[static_cast<std::size_t>(i)]) {
      const std::size_t slot = slotOf(i, i);
      value[slot] = 1.0;
      used[slot] = 1;
    }
  std::size_t entries = 0;
  for (uint8_t u : used) entries += u;
  Sparse& m = run->free;
  m.resize(n, n);
  m.resizeNonZeros(static_cast<Eigen::Index>(entries));
  int at = 0;
  for (int j = 1; j <= n; ++j) {
    m.outerIndexPtr()[j - 1] = at;
    const int* list = later.data() + start[static_cast<std::size_t>(nodeOf(j))];
    std::size_t slot = first[static_cast<std::size_t>(j)];
    for (int k = 0; k < count[static_cast<std::size_t>(nodeOf(j))]; ++k)
      for (int d = 0; d < 3; ++d, ++slot)
        if (used[slot]) {
          m.innerIndexPtr()[at] = 3 * list[k] - 3 + d;
          m.valuePtr()[at] = value[slot];
          ++at;
        }
  }
  m.outerIndexPtr()[n] = at;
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
  if (!run->factor.compute(run->free, zeroPivot)) return false;
  steps.step(Phase::forward, n, n);
  substituteSparse(n, x);
  steps.step(Phase::back, n, n);
  return true;
}

void substituteSparse(int32_t n, WideVector& b) {
  if (!run || !run->factor.factored() || run->n != n) return;
  solveHeld(n, run->factor, run->coupling, run->held, b);
}

bool substituteSparseQuickly(int32_t n, double* b) {
  if (!run || !run->factor.factored() || run->n != n) return false;
  Eigen::Map<Eigen::VectorXd> rhs(b + 1, n);
  Eigen::VectorXd values = Eigen::VectorXd::Zero(n);
  for (int i = 1; i <= n; ++i)
    if (run->held[static_cast<std::size_t>(i)]) values(i - 1) = b[i];
  Eigen::VectorXd u = rhs - run->coupling * values;
  run->factor.solve(u);
  for (int i = 1; i <= n; ++i)
    if (!run->held[static_cast<std::size_t>(i)]) b[i] = u(i - 1);
  return true;
}

void releaseSparse() { run.reset(); }

struct SparseFactorisation::Parts {
  int32_t n = 0;
  Sparse free, coupling;
  std::vector<uint8_t> held;
  SymmetricFactor factor;
};

SparseFactorisation::SparseFactorisation() : parts_(std::make_unique<Parts>()) {}
SparseFactorisation::~SparseFactorisation() = default;

bool SparseFactorisation::factor(const WideSystem& sys) {
  Parts& p = *parts_;
  p.n = sys.n;
  p.held.assign(static_cast<std::size_t>(sys.n) + 1, 0);
  for (int i = 1; i <= sys.n; ++i) p.held[static_cast<std::size_t>(i)] = sys.held[static_cast<std::size_t>(i)];
  std::vector<Eigen::Triplet<double>> lower, coupling;
  lower.reserve(static_cast<std::size_t>(sys.k.nonZeros()) / 2 + static_cast<std::size_t>(sys.n));
  for (int j = 0; j < sys.k.outerSize(); ++j)
    for (WideSparse::InnerIterator it(sys.k, j); it; ++it) {
      const int i = static_cast<int>(it.row());
      if (p.held[static_cast<std::size_t>(i) + 1]) continue;  // a held row: the identity, below
      const double v = static_cast<double>(it.value());
      if (p.held[static_cast<std::size_t>(j) + 1])
        coupling.emplace_back(i, j, v);
      else if (j <= i)
        lower.emplace_back(i, j, v);
    }
  for (int i = 1; i <= sys.n; ++i)
    if (p.held[static_cast<std::size_t>(i)]) lower.emplace_back(i - 1, i - 1, 1.0);
  p.free.resize(sys.n, sys.n);
  p.free.setFromTriplets(lower.begin(), lower.end());
  p.coupling.resize(sys.n, sys.n);
  p.coupling.setFromTriplets(coupling.begin(), coupling.end());
  int32_t zeroPivot = 0;
  return p.factor.compute(p.free, zeroPivot);
}

void SparseFactorisation::solve(WideVector& b) const { solveHeld(parts_->n, parts_->factor, parts_->coupling, parts_->held, b); }

Correction SparseFactorisation::correction() const {
  Correction c;
  c.context = const_cast<SparseFactorisation*>(this);
  c.solve = [](void* self, WideVector& b) { static_cast<const SparseFactorisation*>(self)->solve(b); };
  return c;
}
