/*
 * Sets up the equations K·u = load in long double and improves and judges solutions that some
 * other solver supplies. wideSystem assembles the matrix by columns for factoring and again by
 * rows for residuals; refineWith then alternates residualOf with a Correction, a solver passed in
 * as a function and its context. refineInQuad does the same on unassembled quad element matrices,
 * and conditionEstimate uses the Correction as the inverse of the matrix. Equations count from 1
 * in the vectors (index 0 is unused) but from 0 inside the Eigen matrices and right-hand sides, so
 * most index arithmetic here is a shift by one.
 */
#include "frameplan/analysis/wide_system.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using ConstMap = Eigen::Map<const WideColumn>;
using Map = Eigen::Map<WideColumn>;

// Maps equations 1 .. n without copying, so an assignment to the view writes into v and leaves
// v[0] alone.
Map view(WideVector& v, int n) { return Map(v.data() + 1, n); }

}  // namespace

// The matrix of element e goes to index e - 1, which is where wideSystem looks for it.
std::vector<WideElementMatrix> wideElementMatrices(const Scheme& s) {
  std::vector<WideElementMatrix> m(static_cast<std::size_t>(s.elementCount()));
  for (int e = 1; e <= s.elementCount(); ++e) elementStiffnessWide(s, e, m[static_cast<std::size_t>(e - 1)]);
  return m;
}

WideSystem wideSystem(const Scheme& s, int n, const std::vector<WideElementMatrix>& m, const WideVector& load,
                      const HeldEquations& held, const WideVector& heldValue) {
  return wideSystem(s, n, m.data(), static_cast<int>(m.size()), load, held, heldValue);
}

// Works in two passes: the elements' nodes fix the slots, then the element matrices fill them. n
// must be a multiple of 3, because nodeOf of a leftover equation would point past the node lists.
WideSystem wideSystem(const Scheme& s, int n, const WideElementMatrix* m, int count, const WideVector& load,
                      const HeldEquations& held, const WideVector& heldValue) {
  WideSystem sys;
  sys.n = n;
  sys.held = held;
  sys.rhs.resize(n);
  // A held equation gets its prescribed value as right-hand side, which goes with the identity row
  // set further down.
  for (int i = 1; i <= n; ++i) sys.rhs(i - 1) = held[i] ? heldValue[i] : load[i];
  // The entries of column j lie in the rows of the nodes joined to j's node
  // (and its own): a slot for each, by node in ascending order, three rows
  // to a node. Every element adds its nonzero entries into its slots in
  // element order; a slot no nonzero entry reached is no entry. (The
  // same sums, in the same order, as triplets summed by position.)
  const int nodes = n / 3;
  const int elements = std::min<int>(s.elementCount(), count);
  auto nodeOf = [](int equation) { return (equation + 2) / 3; };
  // False for an element with an end outside 1 .. nodes. The counting, listing and adding loops
  // must all skip the same elements, or the lists would overrun their room.
  auto nodesOf = [&](int e, int& n1, int& n2) {
    n1 = refNode(s.element(e).start);
    n2 = refNode(s.element(e).end);
    return n1 >= 1 && n2 >= 1 && n1 <= nodes && n2 <= nodes;
  };
  // The joined nodes of node p at joined[start[p] .. start[p] + count[p]),
  // ascending, the node itself among them.
  std::vector<int> start(static_cast<std::size_t>(nodes) + 2, 0), joined, length(static_cast<std::size_t>(nodes) + 1);
  // Each count is kept one place ahead so that the running sum below turns it into a start. With
  // two nodes and one element between them, start goes from 0, 0, 1, 1 to 0, 0, 2, 4: node 1 owns
  // joined[0..1] and node 2 joined[2..3].
  for (int e = 1; e <= elements; ++e)
    if (int n1, n2; nodesOf(e, n1, n2)) {
      ++start[static_cast<std::size_t>(n1) + 1];
      ++start[static_cast<std::size_t>(n2) + 1];
    }
  for (int p = 1; p <= nodes; ++p) start[static_cast<std::size_t>(p) + 1] += start[static_cast<std::size_t>(p)] + 1;
  joined.resize(static_cast<std::size_t>(start[static_cast<std::size_t>(nodes) + 1]));
  {
    std::vector<int> at(start.begin(), start.end() - 1);
    // Listing each node under itself gives every diagonal entry a slot, even at a node no element
    // reaches; a held equation there still needs its 1.
    for (int p = 1; p <= nodes; ++p) joined[static_cast<std::size_t>(at[static_cast<std::size_t>(p)]++)] = p;
    for (int e = 1; e <= elements; ++e)
      if (int n1, n2; nodesOf(e, n1, n2)) {
        joined[static_cast<std::size_t>(at[static_cast<std::size_t>(n1)]++)] = n2;
        joined[static_cast<std::size_t>(at[static_cast<std::size_t>(n2)]++)] = n1;
      }
  }
  for (int p = 1; p <= nodes; ++p) {
    const auto from = joined.begin() + start[static_cast<std::size_t>(p)],
               to = joined.begin() + start[static_cast<std::size_t>(p) + 1];
    std::sort(from, to);
    // Two elements between the same nodes list each other twice. The repeats are dropped but their
    // room stays, so a list ends at start + length and not at the next start.
    length[static_cast<std::size_t>(p)] = static_cast<int>(std::unique(from, to) - from);
  }
  // The place of node q in node p's list.
  auto placeOf = [&](int p, int q) {
    // The search has no end test: q must be in p's list, so ask only for nodes that are joined or
    // equal.
    const int* list = joined.data() + start[static_cast<std::size_t>(p)];
    int k = 0;
    while (list[k] != q) ++k;
    return k;
  };
  // First slot of every column.
  std::vector<std::size_t> first(static_cast<std::size_t>(n) + 2, 0);
  for (int j = 1; j <= n; ++j)
    first[static_cast<std::size_t>(j) + 1] =
        first[static_cast<std::size_t>(j)] + 3 * static_cast<std::size_t>(length[static_cast<std::size_t>(nodeOf(j))]);
  const std::size_t slots = first[static_cast<std::size_t>(n) + 1];
  // A slot's value counts only once `used` says so.
  std::unique_ptr<long double[]> value(new long double[slots]);
  std::vector<uint8_t> used(slots, 0);
  // With two joined nodes each column has 6 slots, so column 4 starts at slot 18; row 5 is the
  // second row of node 2, at place 1, hence slot 18 + 3 + 1 = 22.
  auto slotOf = [&](int row, int column) {
    return first[static_cast<std::size_t>(column)] + 3 * static_cast<std::size_t>(placeOf(nodeOf(column), nodeOf(row))) +
           static_cast<std::size_t>((row - 1) % 3);
  };
  for (int e = 1; e <= elements; ++e) {
    int n1, n2;
    if (!nodesOf(e, n1, n2)) continue;
    const int g[6] = {3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2};
    const WideElementMatrix& k = m[static_cast<std::size_t>(e - 1)];
    // The places of the element's two nodes in each other's lists.
    const int place[2][2] = {{placeOf(n1, n1), placeOf(n1, n2)}, {placeOf(n2, n1), placeOf(n2, n2)}};
    for (int j = 0; j < 6; ++j) {
      // The slots of this element's two nodes in column g[j].
      const std::size_t column = first[static_cast<std::size_t>(g[j])];
      // j / 3 tells which end column g[j] belongs to. `own` leads to the rows of n1 and `other` to
      // those of n2, whichever end the column is at.
      const std::size_t own = column + 3 * static_cast<std::size_t>(place[j / 3][0]),
                        other = column + 3 * static_cast<std::size_t>(place[j / 3][1]);
      for (int i = 0; i < 6; ++i) {
        // Only held rows are dropped. A held column keeps its entries in the free rows, so the
        // prescribed value acts on them through the product K·u, and the matrix is not symmetric
        // there.
        if (held[g[i]] || k[6 * i + j] == 0) continue;
        const std::size_t slot = (i < 3 ? own : other) + static_cast<std::size_t>(i % 3);
        // The first entry is assigned and not added, because the array was allocated without being
        // set.
        value[slot] = used[slot] ? value[slot] + k[6 * i + j] : k[6 * i + j];
        used[slot] = 1;
      }
    }
  }
  for (int i = 1; i <= n; ++i)
    if (held[i]) {
      // The loop above put nothing into a held row, so this 1 is its only entry.
      const std::size_t slot = slotOf(i, i);
      value[slot] = 1.0L;
      used[slot] = 1;
    }
  std::size_t entries = 0;
  for (uint8_t u : used) entries += u;
  // The compressed arrays are written directly, which needs ascending rows within each column; the
  // sorted node lists and the inner loop over d provide that.
  sys.k.resize(n, n);
  sys.k.resizeNonZeros(static_cast<Eigen::Index>(entries));
  int* outer = sys.k.outerIndexPtr();
  int* rows = sys.k.innerIndexPtr();
  long double* values = sys.k.valuePtr();
  int at = 0;
  for (int j = 1; j <= n; ++j) {
    outer[j - 1] = at;
    const int* list = joined.data() + start[static_cast<std::size_t>(nodeOf(j))];
    std::size_t slot = first[static_cast<std::size_t>(j)];
    for (int k = 0; k < length[static_cast<std::size_t>(nodeOf(j))]; ++k)
      for (int d = 0; d < 3; ++d, ++slot)
        if (used[slot]) {
          // Zero-based row: node 2 with d = 1 gives 3·2 - 3 + 1 = 4, which is equation 5.
          rows[at] = 3 * list[k] - 3 + d;
          values[at] = value[slot];
          ++at;
        }
  }
  outer[n] = at;
  // The same entries row by row: row i's lie in the columns of the nodes
  // joined to i's node, each in the slot of (i, column).
  auto& byRow = sys.byRow;
  byRow.resize(n, n);
  byRow.resizeNonZeros(static_cast<Eigen::Index>(entries));
  int* rowStart = byRow.outerIndexPtr();
  int* columns = byRow.innerIndexPtr();
  long double* rowValues = byRow.valuePtr();
  at = 0;
  for (int i = 1; i <= n; ++i) {
    rowStart[i - 1] = at;
    const int p = nodeOf(i);
    const int* list = joined.data() + start[static_cast<std::size_t>(p)];
    for (int k = 0; k < length[static_cast<std::size_t>(p)]; ++k) {
      const int q = list[k];
      // Slots are laid out by column, so the place wanted is that of p in q's list. Joining is
      // entered both ways, so p is there, and q's three columns share one list and hence one
      // offset.
      const std::size_t offset = 3 * static_cast<std::size_t>(placeOf(q, p)) + static_cast<std::size_t>((i - 1) % 3);
      for (int d = 0; d < 3; ++d) {
        const int j = 3 * q - 2 + d;
        const std::size_t slot = first[static_cast<std::size_t>(j)] + offset;
        if (used[slot]) {
          columns[at] = j - 1;
          rowValues[at] = value[slot];
          ++at;
        }
      }
    }
  }
  rowStart[n] = at;
  return sys;
}

long double residualOf(const WideSystem& sys, const WideVector& u, WideVector& r) {
  return residualOf(sys, sys.rhs, u, r);
}

// Returns the largest ratio |rest| / bound over the free equations, a backward error row by row.
// For a single row 2·u = 7 with u = 3 the rest is 1 and the bound 6 + 7 = 13, giving 1/13. r must
// not be the same vector as u, which is still read after r[i] is written.
long double residualOf(const WideSystem& sys, const WideColumn& rhs, const WideVector& u, WideVector& r) {
  const int n = sys.n;
  // r = rhs - K·u and |K|·|u|, row by row, each row's terms in column order
  // (as a sparse product by columns forms them).
  const long double* values = sys.byRow.valuePtr();
  const int* columns = sys.byRow.innerIndexPtr();
  const int* starts = sys.byRow.outerIndexPtr();
  long double worst = 0;
  bool finite = true;
  for (int i = 1; i <= n; ++i) {
    long double rest = rhs(i - 1), bound = 0;
    for (int k = starts[i - 1]; k < starts[i]; ++k) {
      const long double x = u[columns[k] + 1];
      rest -= values[k] * x;
      bound += std::fabs(values[k]) * std::fabs(x);
    }
    r[i] = rest;
    bound += std::fabs(rhs(i - 1));
    // std::max would silently pass over a NaN ratio, so finiteness is tracked apart, for held rows
    // too.
    finite = finite && std::isfinite(rest);
    // A row whose terms are all zero has bound 0 and is left out, which avoids 0 / 0.
    if (bound > 0 && !sys.held[i]) worst = std::max(worst, std::fabs(rest) / bound);
  }
  return finite ? worst : INFINITY;
}

long double refineWith(const WideSystem& sys, WideVector& u, const Correction& correction, int maxSteps) {
  return refineWith(sys, sys.rhs, u, correction, maxSteps);
}

// u ends as the best solution met, with its backward error returned, so refining cannot leave u
// with a larger error than it had. With maxSteps 0 only the error is measured.
long double refineWith(const WideSystem& sys, const WideColumn& rhs, WideVector& u, const Correction& correction,
                       int maxSteps) {
  const int n = sys.n;
  WideVector r{}, best = u;
  long double bestError = residualOf(sys, rhs, u, r);
  for (int step = 0; step < maxSteps && bestError > kBackwardErrorFloor; ++step) {
    // r goes in as the residual of `best` and comes out as the correction to it. The residualOf
    // call below refills r for `next`, which is `best` by the time the loop comes round.
    correction.solve(correction.context, r);
    WideVector next = best;
    // A held equation keeps its prescribed value exactly.
    for (int i = 1; i <= n; ++i) next[i] = sys.held[i] ? rhs(i - 1) : next[i] + r[i];
    const long double error = residualOf(sys, rhs, next, r);
    // Written as a negation so that a NaN error also ends the loop and `next` is discarded.
    if (!(error < bestError)) break;
    // A step that gains less than a factor of two is kept but is the last: from 8 to 5 units
    // stops, from 8 to 4 goes on.
    const bool halved = error <= bestError / 2;
    best = next;
    bestError = error;
    if (!halved) break;
  }
  u = best;
  return bestError;
}

// Must return true before solve is used; it also sets the n_ that solve relies on.
bool WideFactorisation::factor(const WideSystem& sys) {
  n_ = sys.n;
  lu_.compute(sys.k);
  return lu_.info() == Eigen::Success;
}

void WideFactorisation::solve(WideVector& b) const {
  // The right-hand side is copied out of b first, and b is overwritten only once x is complete.
  const WideColumn x = lu_.solve(WideColumn(view(b, n_)));
  view(b, n_) = x;
}

// The context is a bare pointer to this object, so the factorisation must outlive the Correction
// and stay where it is.
Correction WideFactorisation::correction() const {
  Correction c;
  c.context = const_cast<WideFactorisation*>(this);
  c.solve = [](void* self, WideVector& b) { static_cast<const WideFactorisation*>(self)->solve(b); };
  return c;
}

// Keeps the element matrices separate with their equation numbers instead of adding them up;
// refineInQuad sums their products directly.
QuadSystem quadSystem(const Scheme& s, int n, const WideVector& load, const HeldEquations& held,
                      const WideVector& heldValue) {
  QuadSystem sys;
  sys.n = n;
  sys.held = held;
  for (int e = 1; e <= s.elementCount(); ++e) {
    QuadElementMatrix k;
    if (!elementStiffnessQuad(s, e, k)) continue;
    const int n1 = refNode(s.element(e).start), n2 = refNode(s.element(e).end);
    sys.m.push_back(k);
    sys.equations.push_back({3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2});
  }
  sys.rhs.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) sys.rhs[static_cast<std::size_t>(i)] = held[i] ? heldValue[i] : load[i];
  return sys;
}

// The residual and the running solution are in quad while each correction is solved in long
// double. Returns true once the corrections have become negligible; u receives the last x either
// way.
bool refineInQuad(const QuadSystem& sys, WideVector& u, const Correction& correction, int maxSteps) {
  const int n = sys.n;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  std::vector<Quad> x(size, 0), r(size, 0);
  for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i)] = sys.held[i] ? sys.rhs[static_cast<std::size_t>(i)] : u[i];
  // Infinity lets any finite first correction through the test for shrinking changes.
  long double before = INFINITY;
  bool settled = false;
  for (int step = 0; step < maxSteps && !settled; ++step) {
    // The residual is rebuilt from the right-hand side each step, one element at a time, and
    // includes what held values contribute to free rows.
    r = sys.rhs;
    for (std::size_t e = 0; e < sys.m.size(); ++e) {
      const auto& g = sys.equations[e];
      for (int i = 0; i < 6; ++i) {
        if (g[i] < 1 || g[i] > n) continue;
        Quad sum = 0;
        for (int j = 0; j < 6; ++j)
          if (g[j] >= 1 && g[j] <= n) sum += sys.m[e][static_cast<std::size_t>(6 * i + j)] * x[static_cast<std::size_t>(g[j])];
        r[static_cast<std::size_t>(g[i])] -= sum;
      }
    }
    // Held equations already have their exact value in x, so their part of the correction's
    // right-hand side is zero.
    WideVector d{};
    for (int i = 1; i <= n; ++i)
      d[i] = sys.held[i] ? 0.0L : static_cast<long double>(r[static_cast<std::size_t>(i)]);
    correction.solve(correction.context, d);
    long double change = 0, top = 0;
    for (int i = 1; i <= n; ++i) {
      if (sys.held[i]) continue;
      change = std::max(change, std::fabs(d[i]));
      top = std::max(top, std::fabs(static_cast<long double>(x[static_cast<std::size_t>(i)])));
    }
    if (!(change < before)) break;  // no longer converging: the x before stays
    before = change;
    for (int i = 1; i <= n; ++i)
      if (!sys.held[i]) x[static_cast<std::size_t>(i)] += d[i];
    // Relative to the largest free value before this step: with top 0.5 the change must be at most
    // 5e-23. If x started at zero, top is 0 and a nonzero first correction needs another step.
    settled = change <= 1e-22L * top;
  }
  for (int i = 1; i <= n; ++i) u[i] = static_cast<long double>(x[static_cast<std::size_t>(i)]);
  return settled;
}

// Estimates the condition in the 1-norm as the norm of B times an estimate of the norm of its
// inverse, which takes a few solves and no explicit inverse. Returns 0 when no equation is free
// and infinity when an iteration's first solve is not finite.
double conditionEstimate(const WideSystem& sys, const Correction& correction) {
  const int n = sys.n;
  // The free equations and the square roots of their diagonal: the scaled
  // matrix is B = D·K·D with D = diag(1 / root). An estimate needs no more
  // than doubles throughout.
  std::vector<int> free;
  free.reserve(static_cast<std::size_t>(n));
  std::vector<double> root(static_cast<std::size_t>(n) + 1, 1.0), inverseRoot(static_cast<std::size_t>(n) + 1, 1.0);
  const long double* values = sys.k.valuePtr();
  const int* rows = sys.k.innerIndexPtr();
  const int* starts = sys.k.outerIndexPtr();
  for (int i = 1; i <= n; ++i)
    if (!sys.held[i]) {
      free.push_back(i);
      long double d = 0;
      for (int k = starts[i - 1]; k < starts[i]; ++k)
        if (rows[k] == i - 1) d = std::fabs(values[k]);
      // A missing or zero diagonal keeps the root 1. A diagonal of 4 gives root 2 and inverse root
      // 0.5, which scales it to 4·0.5·0.5 = 1.
      if (d > 0) {
        const long double r = std::sqrt(d);
        root[static_cast<std::size_t>(i)] = static_cast<double>(r);
        inverseRoot[static_cast<std::size_t>(i)] = static_cast<double>(1 / r);
      }
    }
  const int m = static_cast<int>(free.size());
  if (m == 0) return 0;
  // |B|'s largest column sum.
  double norm = 0;
  for (int i : free) {
    double sum = 0;
    for (int k = starts[i - 1]; k < starts[i]; ++k) {
      const int row = rows[k] + 1;
      if (!sys.held[row]) sum += std::fabs(static_cast<double>(values[k])) * inverseRoot[static_cast<std::size_t>(row)];
    }
    // The column's own scale factor is applied once to the whole sum. For rows (4, 2) and (2, 9)
    // the first column gives (4/2 + 2/3)/2 = 4/3.
    norm = std::max(norm, sum * inverseRoot[static_cast<std::size_t>(i)]);
  }
  // y = B^-1·v for v over the free equations (B is symmetric, so is B^-1).
  std::vector<double> b(static_cast<std::size_t>(n) + 1);
  WideVector wide{};
  auto inverseTimes = [&](const std::vector<double>& v, std::vector<double>& y) {
    std::fill(b.begin(), b.end(), 0.0);
    // The inverse of D·K·D has the roots on both sides of K^-1, so v is multiplied by them before
    // the solve and y after it. Held entries stay zero, which keeps the solve to the free part.
    for (int k = 0; k < m; ++k) b[static_cast<std::size_t>(free[k])] = v[k] * root[static_cast<std::size_t>(free[k])];
    // The double-precision solve is tried first. One that returns false must leave b as it was,
    // because the fallback starts from b.
    if (!correction.solveQuickly || !correction.solveQuickly(correction.context, b.data())) {
      for (int i = 0; i <= n; ++i) wide[i] = b[static_cast<std::size_t>(i)];
      correction.solve(correction.context, wide);
      for (int i = 0; i <= n; ++i) b[static_cast<std::size_t>(i)] = static_cast<double>(wide[i]);
    }
    for (int k = 0; k < m; ++k) y[k] = b[static_cast<std::size_t>(free[k])] * root[static_cast<std::size_t>(free[k])];
  };
  auto oneNorm = [](const std::vector<double>& v) {
    double s = 0;
    for (double a : v) s += std::fabs(a);
    return s;
  };
  const std::size_t size = static_cast<std::size_t>(m);
  // The start vector has 1-norm 1, as do the unit vectors that follow, so the norm of y is itself
  // a lower bound for the norm of B^-1, up to rounding.
  std::vector<double> x(size, 1.0 / m), y(size), z(size), s(size), sign;
  double estimate = 0;
  for (int iteration = 1; iteration <= 5; ++iteration) {
    inverseTimes(x, y);
    const double yNorm = oneNorm(y);
    if (!std::isfinite(yNorm)) return INFINITY;
    if (iteration > 1 && yNorm <= estimate) break;
    estimate = yNorm;
    for (int k = 0; k < m; ++k) s[k] = y[k] < 0 ? -1.0 : 1.0;
    // The same signs would give the same z again, so nothing new could follow.
    if (iteration > 1 && s == sign) break;
    sign = s;
    // z is the slope of the norm of y with respect to x; symmetry lets the same solve stand in for
    // one with the transpose.
    inverseTimes(s, z);
    int j = 0;
    double zx = 0;
    for (int k = 0; k < m; ++k) {
      zx += z[k] * x[k];
      if (std::fabs(z[k]) > std::fabs(z[j])) j = k;
    }
    // No unit vector promises more than the present x, so the search has reached a local maximum.
    if (iteration > 1 && std::fabs(z[j]) <= zx) break;
    // The next x picks out equation j, which makes the next y column j of B^-1.
    std::fill(x.begin(), x.end(), 0.0);
    x[j] = 1;
  }
  // Higham's second vector, for the matrices that mislead the first.
  for (int k = 0; k < m; ++k) x[k] = (k % 2 ? -1.0 : 1.0) * (1 + (m > 1 ? static_cast<double>(k) / (m - 1) : 0));
  // For m = 3 the vector is 1, -1.5, 2, with 1-norm 4.5 = 3m/2; dividing by that is the factor 2 /
  // (3m) below.
  inverseTimes(x, y);
  estimate = std::max(estimate, 2 * oneNorm(y) / (3 * m));
  return estimate * norm;
}
