#include "frameplan/analysis/analyse.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/common/helper_threads.h"
#include "frameplan/analysis/internal_forces.h"
#include "frameplan/analysis/kinematics.h"
#include "frameplan/analysis/member_loads.h"
#include "frameplan/analysis/real48_solver.h"
#include "frameplan/analysis/sparse_solver.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/analysis/wide_system.h"

namespace {

inline float toFloat(long double v) { return static_cast<float>(v); }

// One analysis on its way: the scheme, where it reports, and what it has
// found.
struct Run {
  const Scheme& scheme;
  const Progress& progress;
  Analysis& out;
  const EquationSolver& solver;
  // The geometry of every element (index e), found once at the assembly.
  std::vector<WideGeometry> geometry{};
  // (A zero-length element has no forces; the assembly stops at one.)
  WideForces forces(int e, const WideVector& u) const {
    const WideGeometry& g = geometry[static_cast<std::size_t>(e)];
    return g.length > 0 ? elementForcesFor(scheme, e, u, g) : WideForces{};
  }

  Diagnostics& found() { return out.results.diagnostics; }
  void poll() const {
    if (progress.poll) progress.poll(progress.context);
  }
  void notice(Notice::Kind kind, int32_t item = 0, int32_t value = 0, StoreFault fault = StoreFault::none) {
    const Notice n{kind, item, value, fault};
    out.notices.push_back(n);
    if (progress.notice) progress.notice(progress.context, n, out.results.diagnostics);
  }
  SolverSteps steps() const {
    SolverSteps s;
    s.context = const_cast<Progress*>(&progress);
    if (progress.poll)
      s.onPoll = [](void* c) {
        const auto* p = static_cast<const Progress*>(c);
        p->poll(p->context);
      };
    if (progress.step)
      s.onStep = [](void* c, Phase ph, int32_t d, int32_t t) {
        const auto* p = static_cast<const Progress*>(c);
        p->step(p->context, ph, d, t);
      };
    return s;
  }
};

// Equations whose row became the identity row of a prescribed value.
struct Constraints {
  HeldEquations fixed{};
  WideVector value{};
};

// One load case on its way through the elimination the run shares: all
// that its solution changes is kept here, so that the cases can be solved
// on threads of their own, each thread with a record of its own. A case
// reports nothing (the run takes its end in case order), and while cases
// are shared out none polls (`polls` false).
struct Case {
  const Run& run;
  bool polls = true;
  int32_t loadCase = 1;
  // The loads of the case by equation number, and its solution (unrounded).
  WideVector load{};
  WideVector solution{};
  // The equations held at a prescribed value (the support records', the
  // held rotations' at zero), and the right-hand side of the system in the
  // wide format: the loads, the prescribed values at the held equations.
  Constraints held{};
  WideColumn rhs{};
  // Whether the products K·u (the refinement's, the reactions) take the
  // unrounded element matrices: only once the refinement has gone beyond
  // what the double matrices give, so that every other frame keeps its
  // values to the bit.
  bool wideProducts = false;
  // The forces of every element (index e) for the displacements `forcesOf`,
  // when `forcesKnown`: the refinement's last comparison leaves them for the
  // solution it settles on, and the results and the equilibrium check take
  // them from here.
  std::vector<WideForces> knownForces{};
  WideVector forcesOf{};
  bool forcesKnown = false;

  const Scheme& scheme() const { return run.scheme; }
  void poll() const {
    if (polls) run.poll();
  }
  static bool sameBits(int n, const WideVector& a, const WideVector& b) {
    for (int i = 1; i <= n; ++i)
      if (std::memcmp(&a[i], &b[i], 10) != 0) return false;  // the 80 bits of the format
    return true;
  }
  const std::vector<WideForces>& forcesFor(int n, const WideVector& u) {
    if (!(forcesKnown && sameBits(n, forcesOf, u))) {
      knownForces.resize(static_cast<std::size_t>(scheme().elementCount()) + 1);
      for (int e = 1; e <= scheme().elementCount(); ++e) knownForces[static_cast<std::size_t>(e)] = run.forces(e, u);
      forcesOf = u;
      forcesKnown = true;
    }
    return knownForces;
  }
};

bool faulted() { return store.fault != StoreFault::none; }

// The factorisation of a system in the wide format where the analysis's own
// solver does not reach: a long-double LU for the schemes within the
// original tables, the sparse LDLT in double (whose corrections the
// long-double residual refines to the same end) for larger ones, where the
// LU would cost seconds.
class WideOrSparse {
 public:
  explicit WideOrSparse(bool sparse) : sparse_(sparse) {}
  bool factor(const WideSystem& sys) { return sparse_ ? ldlt_.factor(sys) : lu_.factor(sys); }
  void solve(WideVector& b) const { sparse_ ? ldlt_.solve(b) : lu_.solve(b); }
  Correction correction() const { return sparse_ ? ldlt_.correction() : lu_.correction(); }

 private:
  bool sparse_;
  WideFactorisation lu_;
  SparseFactorisation ldlt_;
};

// The wide factorisation of the run's system, made once when a case first
// needs it, on whichever thread that case runs (a case that needs it
// meanwhile waits for it); after that only read.
class SharedWide {
 public:
  explicit SharedWide(bool sparse) : wide_(sparse) {}
  // True once the system is factored; false when it cannot be.
  bool factored(const WideSystem& system) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::none) state_ = wide_.factor(system) ? State::factored : State::failed;
    return state_ == State::factored;
  }
  // The factorisation (after `factored` gave true).
  const WideOrSparse& get() const { return wide_; }

 private:
  enum class State : uint8_t { none, factored, failed };
  std::mutex mutex_;
  State state_ = State::none;
  WideOrSparse wide_;
};

// Reports a store fault and ends the analysis without results.
void stopOnFault(Run& run) {
  const StoreFault f = store.fault;
  run.notice(Notice::Kind::storeFault, 0, 0, f);
  run.found() = Diagnostics{};
  run.found().outcome = f == StoreFault::overflow ? AnalysisOutcome::overflow : AnalysisOutcome::fileError;
  run.out.results.state = ResultsState::failed;
  run.out.results.cases.clear();
}

bool finiteResults(const CaseResults& c) {
  for (const auto& u : c.displacements)
    for (double v : u)
      if (!std::isfinite(static_cast<float>(v))) return false;
  for (double r : c.reactions)
    if (!std::isfinite(static_cast<float>(r))) return false;
  for (const ElementForces& f : c.elements)
    if (!std::isfinite(static_cast<float>(f.n)) || !std::isfinite(static_cast<float>(f.q)) ||
        !std::isfinite(static_cast<float>(f.m)))
      return false;
  return true;
}

// The substitution through the Real48 elimination as a correction.
struct Real48Correction {
  const EquationSolver* solver;
  int n;
  Correction correction() const {
    Correction c;
    c.context = const_cast<Real48Correction*>(this);
    c.solve = [](void* self, WideVector& b) {
      const auto* r = static_cast<const Real48Correction*>(self);
      r->solver->substitute(r->n, b);
    };
    return c;
  }
  // The same in double precision, for the condition estimate: an estimate
  // needs no more digits, and it takes several solves.
  Correction estimate() const {
    Correction c;
    c.context = const_cast<Real48Correction*>(this);
    c.solve = [](void* self, WideVector& b) {
      const auto* r = static_cast<const Real48Correction*>(self);
      r->solver->substitute(r->n, b);
    };
    c.solveQuickly = [](void* self, double* b) {
      const int32_t n = static_cast<const Real48Correction*>(self)->n;
      return substituteQuickly(n, b) || substituteSparseQuickly(n, b);
    };
    return c;
  }
};

// The float results the report shows for the solution u: they decide when
// the refinement has nothing more to add.
// A bar under a member load shows its end forces with the fixed-end
// forces added: those are compared too.
bool sameFloatResults(Case& w, int n, const WideVector& a, const WideVector& b) {
  const Scheme& S = w.scheme();
  const int32_t loadCase = w.loadCase;
  for (int i = 1; i <= n; ++i)
    if (toFloat(a[i]) != toFloat(b[i])) return false;
  w.forcesKnown = false;
  w.knownForces.resize(static_cast<std::size_t>(S.elementCount()) + 1);
  for (int e = 1; e <= S.elementCount(); ++e) {
    const WideForces fa = w.run.forces(e, a), fb = w.run.forces(e, b);
    w.knownForces[static_cast<std::size_t>(e)] = fb;
    if (toFloat(fa.n) != toFloat(fb.n) || toFloat(fa.q) != toFloat(fb.q) || toFloat(fa.m) != toFloat(fb.m))
      return false;
    const MemberLoad q = memberLoadOf(S, loadCase, e);
    if (q.qx1 == 0 && q.qx2 == 0 && q.qy1 == 0 && q.qy2 == 0) continue;
    const WideEnds ea = memberEndForces(S, loadCase, e, fa), eb = memberEndForces(S, loadCase, e, fb);
    const long double va[6] = {ea.n1, ea.q1, ea.m1, ea.n2, ea.q2, ea.m2}, vb[6] = {eb.n1, eb.q1, eb.m1, eb.n2, eb.q2, eb.m2};
    for (int k = 0; k < 6; ++k)
      if (toFloat(va[k]) != toFloat(vb[k])) return false;
  }
  w.forcesOf = b;
  w.forcesKnown = true;
  return true;
}

// The elimination works on entries of 40 bits. The residual F - K·u in the
// wide format, from the element matrices, solved through the same
// elimination, brings the solution to what the element matrices give; a few
// steps at most, until the float results stop changing. A step that leaves
// a larger residual (a matrix too ill-conditioned for its 40 bits) is taken
// back.
void refineSolution(Case& w, int n) {
  constexpr int kMaxSteps = 3;
  const Scheme& S = w.scheme();
  const Constraints& held = w.held;
  WideVector& u = w.solution;
  WideVector ku, r, before;
  long double beforeSize = 0;
  for (int step = 0;; ++step) {
    stiffnessTimes(S, n, u, ku, nullptr, w.wideProducts);
    long double size = 0;
    for (int i = 1; i <= n; ++i) {
      r[i] = held.fixed[i] ? held.value[i] - u[i] : w.load[i] - ku[i];
      size = std::max(size, std::fabs(r[i]));
    }
    if (step > 0 && !(size < beforeSize)) {
      u = before;
      return;
    }
    if (step == kMaxSteps) return;
    w.run.solver.substitute(n, r);
    before = u;
    beforeSize = size;
    bool finite = true;
    for (int i = 1; i <= n; ++i) {
      r[i] += u[i];
      finite = finite && std::isfinite(r[i]);
    }
    if (!finite) return;
    const bool settled = sameFloatResults(w, n, u, r);
    for (int i = 1; i <= n; ++i) u[i] = r[i];
    if (settled) return;
  }
}

// The refinement goes on where the solution that the element matrices in
// double give (above) is not yet what the float inputs determine: the
// residual against the unrounded element matrices in the wide format,
// solved through the same elimination, step after step while each step at
// least halves the backward error (the residual against |K|·|u| + |F|, row
// by row), until that reaches the rounding of the wide format. A matrix
// too ill-conditioned for 40 bits stops it short; the correction then
// comes from a long-double LU factorisation of the same matrix (`wide`,
// factored once for all cases; `usedWide` says so). From here on the
// reactions, too, take the unrounded matrices.
void refineToFullPrecision(Case& w, int n, const WideSystem& sys, SharedWide& wide, bool& usedWide) {
  constexpr int kMaxSteps = 30;
  usedWide = false;
  w.wideProducts = true;
  WideVector& u = w.solution;
  const Real48Correction real48{&w.run.solver, n};
  const long double error = refineWith(sys, w.rhs, u, real48.correction(), kMaxSteps);
  if (error <= kBackwardErrorFloor) return;
  w.poll();
  if (!wide.factored(sys)) return;
  usedWide = true;
  refineWith(sys, w.rhs, u, wide.get().correction(), kMaxSteps);
}

// Support reactions: the force of the support, i.e. the nodal force the
// elements need in its direction minus a load at the same node and
// direction. A record that repeats an earlier one's equation found the
// identity row (its value is the displacement minus that load); one
// outside 1 .. n stays 0.
void computeReactions(Case& w, int n, CaseResults& c) {
  const Scheme& S = w.scheme();
  const WideVector& u = w.solution;
  // K·u in the supported rows only.
  HeldEquations supported{};
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int d = supportDof(S.support(s));
    if (d >= 1 && d <= n) supported[d] = true;
  }
  WideVector ku;
  stiffnessTimes(S, n, u, ku, &supported, w.wideProducts);
  HeldEquations seen{};
  for (int s = 1; s <= S.supportCount(); ++s) {
    w.poll();
    long double r = 0;
    const int d = supportDof(S.support(s));
    if (d >= 1 && d <= n) {
      const bool repeated = seen[d];
      seen[d] = true;
      r = (repeated ? u[d] : ku[d]) - w.load[d];
    }
    c.reactions[static_cast<std::size_t>(s - 1)] = static_cast<double>(r);
  }
}

// Largest nodal residual of equilibrium (element end forces as reported,
// reactions and loads, in the wide format) relative to the largest load:
// forces against the largest force or the largest moment over the size of
// the scheme, moments against the largest moment or the largest force
// times that size. A frame under moments alone has force reactions that
// are zero but for rounding, and one under forces alone such moment
// reactions: neither is a scale of its own.
// `balance` leaves out the rotations held without a support record: a
// moment put there has nothing to act on (the held-rotation notice names
// those nodes), which is no fault of the solution.
long double equilibriumResidual(Case& w, int n, const CaseResults& c, const HeldEquations& heldRotation,
                                long double& balance) {
  const Scheme& S = w.scheme();
  const std::vector<WideForces>& forces = w.forcesFor(n, w.solution);
  WideVector sum{};
  for (int e = 1; e <= S.elementCount(); ++e) {
    const WideGeometry& g = w.run.geometry[static_cast<std::size_t>(e)];
    if (!(g.length > 0)) continue;
    const WideEnds f = memberEndForces(S, w.loadCase, e, forces[static_cast<std::size_t>(e)]);
    // Forces on the element's ends, in its own axes and then in X, Y.
    const long double ends[2][3] = {{-f.n1, f.q1, -f.m1}, {f.n2, -f.q2, f.m2}};
    const int nodes[2] = {g.n1, g.n2};
    for (int k = 0; k < 2; ++k) {
      const int p = nodes[k];
      sum[3 * p - 2] += g.c * ends[k][0] - g.s * ends[k][1];
      sum[3 * p - 1] += g.s * ends[k][0] + g.c * ends[k][1];
      sum[3 * p] += ends[k][2];
    }
  }
  HeldEquations counted{};
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int d = supportDof(S.support(s));
    if (d < 1 || d > n || counted[d]) continue;  // a repeated record holds nothing more
    counted[d] = true;
    sum[d] -= c.reactions[static_cast<std::size_t>(s - 1)];
  }
  long double force = 0, moment = 0, size = 0;
  auto widen = [](long double& m, long double v) {
    if (std::fabs(v) > m) m = std::fabs(v);
  };
  // The member loads act on their bars (the end forces balance them), not
  // on the nodes: only the loads at the nodes are taken off.
  WideVector onBars{};
  addMemberLoads(S, w.loadCase, onBars);
  for (int i = 1; i <= n; ++i) {
    sum[i] -= w.load[i] - onBars[i];
    widen(i % 3 == 0 ? moment : force, w.load[i]);
  }
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int d = supportDof(S.support(s));
    if (d >= 1 && d <= n) widen(d % 3 == 0 ? moment : force, c.reactions[static_cast<std::size_t>(s - 1)]);
  }
  // The extent of the scheme in X and in Y.
  if (S.nodeCount() > 0) {
    float xmin = S.node(1).x, xmax = xmin, ymin = S.node(1).y, ymax = ymin;
    bool finite = true;
    for (const Node& p : S.nodes) {
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
    if (finite) {
      widen(size, static_cast<long double>(xmax) - xmin);
      widen(size, static_cast<long double>(ymax) - ymin);
    } else {
      for (int p = 1; p <= S.nodeCount(); ++p)
        for (int q = p + 1; q <= S.nodeCount(); ++q) {
          widen(size, static_cast<long double>(S.node(q).x) - S.node(p).x);
          widen(size, static_cast<long double>(S.node(q).y) - S.node(p).y);
        }
    }
  }
  const long double forceScale = size > 0 ? std::max(force, moment / size) : force;
  const long double momentScale = std::max(moment, force * size);
  long double worst = 0;
  balance = 0;
  for (int i = 1; i <= n; ++i) {
    const long double ref = i % 3 == 0 ? momentScale : forceScale;
    if (sum[i] == 0) continue;
    widen(worst, ref > 0 ? sum[i] / ref : sum[i]);
    if (!heldRotation[i]) widen(balance, ref > 0 ? sum[i] / ref : sum[i]);
  }
  return worst;
}

// The scheme check: every element's nodes within the scheme, every node
// used by an element. Each fault is a notice; their number is returned.
int32_t checkScheme(Run& run) {
  const Scheme& S = run.scheme;
  std::vector<uint8_t> used(static_cast<std::size_t>(S.nodeCount()) + 1);
  int32_t errors = 0;
  for (int e = 1; e <= S.elementCount(); ++e) {
    for (int32_t ref : {S.element(e).start, S.element(e).end}) {
      const int32_t k = refNode(ref);
      if (k > S.nodeCount() || k == 0) {
        ++errors;
        run.notice(Notice::Kind::badNodeReference, e, k);
      } else {
        used[static_cast<std::size_t>(k)] = 1;
      }
    }
  }
  for (int i = 1; i <= S.nodeCount(); ++i) {
    if (!used[static_cast<std::size_t>(i)]) {
      ++errors;
      run.notice(Notice::Kind::unusedNode, i);
    }
  }
  return errors;
}

// After a failed scheme check: the nodes no element uses, in every
// direction no support record holds, as a mechanism (when nothing else was
// wrong), else a plain failure.
void noteUnusedNodes(Run& run, int n) {
  const Scheme& S = run.scheme;
  Diagnostics& res = run.found();
  std::vector<uint8_t> used(static_cast<std::size_t>(S.nodeCount()) + 1);
  for (int e = 1; e <= S.elementCount(); ++e)
    for (int32_t ref : {S.element(e).start, S.element(e).end}) {
      const int32_t k = refNode(ref);
      if (k > S.nodeCount() || k == 0) {
        run.out.results.state = ResultsState::failed;
        return;
      }
      used[static_cast<std::size_t>(k)] = 1;
    }
  HeldEquations supported{};
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int d = supportDof(S.support(s));
    if (d >= 1 && d <= n) supported[d] = true;
  }
  res.mechanism.clear();
  res.mechanismMode.assign(static_cast<std::size_t>(n), 0.0);
  for (int p = 1; p <= S.nodeCount(); ++p) {
    if (used[static_cast<std::size_t>(p)]) continue;
    uint8_t moves = 0;
    const uint8_t bits[3] = {kMovesX, kMovesY, kMovesRZ};
    for (int d = 1; d <= 3; ++d)
      if (!supported[equationNumber(p, d)]) {
        moves |= bits[d - 1];
        if (res.mechanism.empty()) res.mechanismMode[static_cast<std::size_t>(equationNumber(p, d) - 1)] = 1;
      }
    if (moves == 0) continue;
    res.mechanism.push_back(MovingNode{p, moves});
  }
  run.out.results.state = res.mechanism.empty() ? ResultsState::failed : ResultsState::mechanism;
  if (res.mechanism.empty()) res.mechanismMode.clear();
}

// The extent of the scheme: the larger of its widths in X and in Y.
long double schemeSize(const Scheme& S) {
  long double size = 0;
  if (!withinOriginalCapacity(S)) {
    // The same as the largest difference of two coordinates, over the
    // finite ones (a difference is monotonic in each of its terms).
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const Node& p : S.nodes) {
      const float v[2] = {p.x, p.y};
      for (int k = 0; k < 2; ++k)
        if (std::isfinite(v[k])) {
          lo[k] = std::min(lo[k], v[k]);
          hi[k] = std::max(hi[k], v[k]);
        }
    }
    for (int k = 0; k < 2; ++k)
      if (lo[k] <= hi[k]) size = std::max(size, static_cast<long double>(hi[k]) - lo[k]);
    return size;
  }
  for (const Node& p : S.nodes)
    for (const Node& q : S.nodes) {
      size = std::max(size, std::fabs(static_cast<long double>(q.x) - p.x));
      size = std::max(size, std::fabs(static_cast<long double>(q.y) - p.y));
    }
  return std::isfinite(size) ? size : 0;
}

// The values of a solution that the results show: the displacements and
// the element forces.
struct Solution {
  std::vector<long double> translation, rotation, force, moment;
};

// A bar's end forces include the fixed-end forces of its member load.
Solution solutionOf(const Scheme& S, int32_t loadCase, int n, const WideVector& u) {
  Solution v;
  for (int i = 1; i <= n; ++i) (i % 3 == 0 ? v.rotation : v.translation).push_back(u[i]);
  for (int e = 1; e <= S.elementCount(); ++e) {
    const WideForces f = elementForcesFor(S, e, u);
    const WideEnds ends = memberEndForces(S, loadCase, e, f);
    v.force.insert(v.force.end(), {ends.n1, ends.q1, ends.n2, ends.q2});
    v.moment.insert(v.moment.end(), {ends.m1, ends.m2, f.m});
  }
  return v;
}

long double largest(const std::vector<long double>& v) {
  long double m = 0;
  for (long double a : v) m = std::max(m, std::fabs(a));
  return m;
}

// How far solution b lies from a, as the largest difference of each kind
// of value against the scale of that kind in a: translations against the
// largest translation or rotation times the size of the scheme, rotations
// the other way round, forces against the largest force or moment over
// the size, moments the other way round (a kind of values that is zero
// but for rounding is no scale of its own).
long double distance(const Solution& a, const Solution& b, long double size) {
  const long double t = largest(a.translation), r = largest(a.rotation), f = largest(a.force),
                    m = largest(a.moment);
  const long double scales[4] = {
      std::max(t, r * size), size > 0 ? std::max(r, t / size) : r, size > 0 ? std::max(f, m / size) : f,
      std::max(m, f * size)};
  const std::vector<long double>* kinds[2][4] = {{&a.translation, &a.rotation, &a.force, &a.moment},
                                                 {&b.translation, &b.rotation, &b.force, &b.moment}};
  long double worst = 0;
  for (int k = 0; k < 4; ++k) {
    const auto &x = *kinds[0][k], &y = *kinds[1][k];
    if (x.size() != y.size()) return INFINITY;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const long double d = std::fabs(y[i] - x[i]);
      if (!std::isfinite(d)) return INFINITY;
      if (d > 0) worst = std::max(worst, scales[k] > 0 ? d / scales[k] : INFINITY);
    }
  }
  return worst;
}

// The scheme with every nonzero coordinate, section value and modulus
// moved by one step of its float up or down at random.
Scheme perturbed(const Scheme& S, std::mt19937& random) {
  Scheme p = S;
  auto nudge = [&random](float& v) {
    const bool up = (random() & 1) != 0;
    if (v != 0 && std::isfinite(v)) v = std::nextafter(v, up ? INFINITY : -INFINITY);
  };
  for (Node& node : p.nodes) {
    nudge(node.x);
    nudge(node.y);
  }
  for (Element& e : p.elements) {
    nudge(e.area);
    nudge(e.inertia);
  }
  for (float& m : p.materials) nudge(m);
  return p;
}

// A solution of condition above kNearMechanismCondition is solved again,
// in the wide format, for kNearMechanismTrials schemes with their inputs
// changed in the last stored digit (a fixed seed: the same scheme gets the
// same answer). True when one of them moves the results by more than
// kNearMechanismMotion of their scale; `found` then names the nodes that
// move most in that difference, and holds it as the mode to draw.
// Above kBeyondPrecision the solution in the wide format is itself
// uncertain by more than 1e-9 of its scale (its error is some 1e-20 times
// the condition): such a frame is refused all the same, with the nodes of
// its nearly free motion (the dominant one of K^-1, by inverse iteration).
bool dependsOnLastDigits(const Case& w, int n, const WideSystem& system, Diagnostics& found) {
  const Scheme& S = w.scheme();
  const Constraints& held = w.held;
  const WideVector& u = w.solution;
  const Solution base = solutionOf(S, w.loadCase, n, u);
  const long double size = schemeSize(S);
  std::mt19937 random(0x4b616c76);
  long double worst = 0;
  WideVector moved{};
  for (int trial = 0; trial < kNearMechanismTrials; ++trial) {
    w.poll();
    const Scheme p = perturbed(S, random);
    // The member loads' nodal shares follow the bars' new lengths.
    WideVector load{};
    for (int node = 1; node <= p.nodeCount(); ++node)
      for (int d = 1; d <= 3; ++d) load[equationNumber(node, d)] = nodalLoadOf(p, w.loadCase, node, d);
    addMemberLoads(p, w.loadCase, load);
    const WideSystem sys = wideSystem(p, n, wideElementMatrices(p), load, held.fixed, held.value);
    WideOrSparse lu(!withinOriginalCapacity(S));
    WideVector v = u;
    long double d = INFINITY;
    if (lu.factor(sys)) {
      refineWith(sys, v, lu.correction(), 30);
      d = distance(base, solutionOf(p, w.loadCase, n, v), size);
    }
    if (d > worst || trial == 0) {
      worst = d;
      for (int i = 1; i <= n; ++i) moved[i] = std::isfinite(v[i] - u[i]) ? v[i] - u[i] : 0;
    }
  }
  if (!(worst > kNearMechanismMotion)) {
    if (found.condition <= kBeyondPrecision) return false;
    WideOrSparse lu(!withinOriginalCapacity(S));
    if (lu.factor(system)) {
      for (int i = 1; i <= n; ++i) moved[i] = held.fixed[i] ? 0 : 1 + 0.001L * (i % 7);
      for (int step = 0; step < 4; ++step) {
        lu.solve(moved);
        long double top = 0;
        for (int i = 1; i <= n; ++i) {
          if (held.fixed[i] || !std::isfinite(moved[i])) moved[i] = 0;
          top = std::max(top, std::fabs(moved[i]));
        }
        for (int i = 1; i <= n && top > 0; ++i) moved[i] /= top;
      }
    }
  }
  // The nodes whose motion in the difference is at least a quarter of the
  // largest (translations and rotations each against their own largest).
  long double t = 0, r = 0;
  for (int i = 1; i <= n; ++i) (i % 3 == 0 ? r : t) = std::max(i % 3 == 0 ? r : t, std::fabs(moved[i]));
  found.mechanism.clear();
  found.mechanismMode.assign(static_cast<std::size_t>(n), 0.0);
  const uint8_t bits[3] = {kMovesX, kMovesY, kMovesRZ};
  for (int p = 1; p <= S.nodeCount(); ++p) {
    uint8_t moves = 0;
    for (int d = 1; d <= 3; ++d) {
      const int i = equationNumber(p, d);
      const long double top = d == 3 ? r : t;
      if (!held.fixed[i] && top > 0 && std::fabs(moved[i]) >= top / 4) moves |= bits[d - 1];
      found.mechanismMode[static_cast<std::size_t>(i - 1)] = t > 0 ? static_cast<double>(moved[i] / t) : 0;
    }
    if (moves != 0) found.mechanism.push_back(MovingNode{p, moves});
  }
  return true;
}

void fail(Run& run, AnalysisOutcome outcome) {
  run.found() = Diagnostics{};
  run.found().outcome = outcome;
  run.out.results.state = ResultsState::failed;
  run.out.results.cases.clear();
}

// The loads of a case by equation number, its member loads' nodal shares
// included.
void caseLoads(const Scheme& S, int32_t loadCase, WideVector& load) {
  load = WideVector{};
  for (int p = 1; p <= S.nodeCount(); ++p)
    for (int d = 1; d <= 3; ++d) load[equationNumber(p, d)] = nodalLoadOf(S, loadCase, p, d);
  addMemberLoads(S, loadCase, load);
}

// The right-hand side of the case's system in the wide format.
void setRightHandSide(Case& w, int n) {
  w.rhs.resize(n);
  for (int i = 1; i <= n; ++i) w.rhs(i - 1) = w.held.fixed[i] ? w.held.value[i] : w.load[i];
}

// What the cases share once the matrix is eliminated: the system in the
// wide format (each case brings its own right-hand side), the condition
// estimate through the Real48 elimination, the wide factorisation, and the
// valid support records and held rotations.
struct SharedCases {
  int n = 0;
  const WideSystem& system;
  SharedWide& wide;
  const std::vector<bool>& valid;
  const std::vector<int32_t>& heldRotations;
  HeldEquations heldRotation{};
  double realCondition = 0;
};

// A case after the first, through the same elimination: its loads, its
// prescribed displacements, the held rotations at zero, one substitution.
void startCase(Case& w, const SharedCases& shared, int32_t loadCase) {
  const Scheme& S = w.scheme();
  const int n = shared.n;
  w.loadCase = loadCase;
  caseLoads(S, loadCase, w.load);
  WideVector& x = w.solution;
  for (int i = 1; i <= n; ++i) x[i] = toFloat(w.load[i]);
  for (int s = 1; s <= S.supportCount(); ++s)
    if (shared.valid[static_cast<std::size_t>(s)]) {
      const int d = supportDof(S.support(s));
      const float u = supportDisplacementOf(S, loadCase, s);
      x[d] = u;
      w.held.value[d] = u;
    }
  for (int32_t p : shared.heldRotations) x[equationNumber(p, 3)] = 0;
  w.wideProducts = false;
  w.forcesKnown = false;
  w.run.solver.substitute(n, x);
  setRightHandSide(w, n);
}

// How the solution of a case ended, for the run to take in case order.
struct CaseEnd {
  enum class Kind : uint8_t {
    solved,
    storeFault,     // store.fault says which
    overflow,       // a result beyond the float range
    nearMechanism,  // `found` holds the motion
    notBalanced,
  };
  Kind kind = Kind::solved;
  double condition = 0;  // the condition estimate of its solution
  double residual = 0;   // its equilibrium residual (solved, notBalanced)
  Diagnostics found;
};

// The rest of a case once its solution has come through the elimination:
// the refinement, its results in `c`, and the checks of them.
CaseEnd finishCase(Case& w, const SharedCases& shared, CaseResults& c) {
  const Scheme& S = w.scheme();
  const int n = shared.n;
  const WideSystem& system = shared.system;
  WideVector& x = w.solution;
  CaseEnd end;
  auto ended = [&end](CaseEnd::Kind kind) {
    end.kind = kind;
    return end;
  };
  // The refinement in double brings the 40-bit elimination to what the
  // element matrices in double give; the sparse factorisation is in double
  // already, and the long-double refinement below takes it on.
  if (withinOriginalCapacity(S)) refineSolution(w, n);
  if (faulted()) return ended(CaseEnd::Kind::storeFault);
  // The solution is right to about the condition times its backward error
  // against the unrounded matrices; where that is not far below what the
  // results promise, the refinement goes on.
  end.condition = shared.realCondition;
  WideVector residual;
  bool usedWide = false;
  if (!(end.condition * residualOf(system, w.rhs, x, residual) <= kSettledError)) {
    refineToFullPrecision(w, n, system, shared.wide, usedWide);
    if (faulted()) return ended(CaseEnd::Kind::storeFault);
    if (usedWide) end.condition = conditionEstimate(system, shared.wide.get().correction());
  }
  // The long-double residual is itself rounded by some 1e-19 of the
  // largest entries, and the condition magnifies that as well: a frame
  // whose condition makes it visible is refined once more with the
  // residual in quadruple precision, the corrections from the long-double
  // factorisation.
  if (!(end.condition * kWideRounding <= kSettledError) && std::isfinite(end.condition)) {
    w.poll();
    if (usedWide || shared.wide.factored(system))
      refineInQuad(quadSystem(S, n, w.load, w.held.fixed, w.held.value), x, shared.wide.get().correction(), 30);
    if (faulted()) return ended(CaseEnd::Kind::storeFault);
  }

  for (int p = 1; p <= S.nodeCount(); ++p)
    for (int d = 1; d <= 3; ++d)
      c.displacements[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)] =
          static_cast<double>(x[equationNumber(p, d)]);
  computeReactions(w, n, c);
  const std::vector<WideForces>& forces = w.forcesFor(n, x);
  for (int e = 1; e <= S.elementCount(); ++e) {
    w.poll();
    c.elements[static_cast<std::size_t>(e - 1)] = elementResults(
        S, w.loadCase, e, forces[static_cast<std::size_t>(e)], w.run.geometry[static_cast<std::size_t>(e)].length);
  }
  if (faulted()) return ended(CaseEnd::Kind::storeFault);
  if (!finiteResults(c)) return ended(CaseEnd::Kind::overflow);
  if (!(end.condition <= kNearMechanismCondition)) {
    end.found.condition = end.condition;
    if (dependsOnLastDigits(w, n, system, end.found)) return ended(CaseEnd::Kind::nearMechanism);
  }
  long double balance = 0;
  end.residual = static_cast<double>(equilibriumResidual(w, n, c, shared.heldRotation, balance));
  // The refinement could not balance the loads: these are no results.
  if (!(balance <= kEquilibriumWarning)) return ended(CaseEnd::Kind::notBalanced);
  return end;
}

// The threads that solve the cases, the calling one included (`asked`:
// AnalysisOptions::threads). Several only where a substitution reads
// nothing but the elimination's packed form (neither the store nor the
// file it spills into) or the sparse factorisation (which any number of
// threads may solve with at once), and, unless asked, where the cases are
// work enough for a thread to earn its waking (some 50 µs, about a case of
// 100 nodes).
int caseThreads(const Scheme& S, int n, std::size_t cases, int32_t asked) {
  constexpr long kWorkPerThread = 400;  // equations and elements of the cases a thread takes at least
  constexpr long kMostThreads = 8;
  if (cases < 2 || asked == 1 || (withinOriginalCapacity(S) && analysisRun.packed != n)) return 1;
  long most = asked;
  if (asked <= 0) {
    const long work = static_cast<long>(cases) * (n + S.elementCount());
    most = std::min({static_cast<long>(std::thread::hardware_concurrency()), kMostThreads, work / kWorkPerThread});
  }
  return static_cast<int>(std::clamp<long>(most, 1, static_cast<long>(cases)));
}

}  // namespace

void takeResults(Results& shown, Results&& fresh) {
  const AnalysisOutcome o = fresh.diagnostics.outcome;
  const bool untouched = o == AnalysisOutcome::schemeError || o == AnalysisOutcome::zeroLength;
  std::vector<CaseResults> before;
  if (untouched) before = std::move(shown.cases);
  shown = std::move(fresh);
  if (untouched) shown.cases = std::move(before);
}

Analysis analyse(const Scheme& S, const AnalysisOptions& options, const Progress& progress) {
  Analysis out;
  // Schemes within the original tables keep the Real48 elimination; larger
  // ones take the sparse solver. Every vector of the run holds its equations.
  const bool original = withinOriginalCapacity(S);
  const EquationSpan span(3 * std::min(S.nodeCount(), kCapacity.nodes));
  Run run{S, progress, out, original ? kReal48Solver : kSparseSolver};
  Case first{run};
  first.loadCase = options.allCases ? 1 : options.loadCase;
  // A notice of one case names it when the scheme has several.
  auto namedCase = [&](int32_t c) { return options.allCases && S.caseCount() > 1 ? c : 0; };
  // Without a result the values shown before are cleared (see takeResults).
  out.results.state = ResultsState::failed;
  clearStoreFault();
  // The element matrices kept for this run only, whichever way it ends.
  struct ElementMatricesGuard {
    explicit ElementMatricesGuard(const Scheme& S) {
      analysisRun.elementMatrices = 0;
      const std::size_t count = static_cast<std::size_t>(std::min(S.elementCount(), kCapacity.elements)) + 1;
      if (analysisRun.elementMatrix.size() < count) {
        analysisRun.elementMatrix.resize(count);
        analysisRun.wideMatrix.resize(count);
      }
    }
    ~ElementMatricesGuard() {
      analysisRun.elementMatrices = 0;
      releaseSparse();
    }
  } elementMatrices(S);
  if (const CapacityFault f = capacityFault(S); f != CapacityFault::none) {
    // The notice names the table (item) and its limit (value).
    out.results.diagnostics.outcome = AnalysisOutcome::schemeError;
    run.notice(Notice::Kind::tooLarge, static_cast<int32_t>(f), capacityLimit(f));
    return out;
  }
  if (first.loadCase < 1 || first.loadCase > S.caseCount()) {
    out.results.diagnostics.outcome = AnalysisOutcome::schemeError;
    run.notice(Notice::Kind::tooLarge);
    return out;
  }
  const int n = 3 * S.nodeCount();
  caseLoads(S, first.loadCase, first.load);
  if (original) setRowLength(static_cast<int16_t>(n));
  if (checkScheme(run) > 0) {
    // The values of before stay as they are. A node that no element holds
    // moves freely: when that is the only fault, the scheme is a mechanism,
    // and the diagnostics name those nodes.
    out.results.diagnostics.outcome = AnalysisOutcome::schemeError;
    noteUnusedNodes(run, n);
    return out;
  }

  if (original) {
    prepareRows(n + S.supportCount());
    clearMatrix(n);
  }
  if (faulted()) {
    stopOnFault(run);
    return out;
  }
  run.geometry.resize(static_cast<std::size_t>(S.elementCount()) + 1);
  for (int e = 1; e <= S.elementCount(); ++e) {
    run.poll();
    ElementMatrix& k = analysisRun.elementMatrix[static_cast<std::size_t>(e)];
    WideElementMatrix& wide = analysisRun.wideMatrix[static_cast<std::size_t>(e)];
    const bool length = elementStiffnessWide(S, e, wide);
    elementGeometryWide(S, e, run.geometry[static_cast<std::size_t>(e)]);
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<double>(wide[i]);
    if (!length) {
      out.results.diagnostics.outcome = AnalysisOutcome::zeroLength;
      run.notice(Notice::Kind::zeroLength, e);
      return out;
    }
    if (original) assembleElement(S, e, k);
    analysisRun.elementMatrices = e;
    if (faulted()) {
      stopOnFault(run);
      return out;
    }
  }

  WideVector& x = first.solution;
  for (int i = 1; i <= n; ++i) x[i] = toFloat(first.load[i]);

  // The entries of a row lie in the columns of the nodes its elements join
  // (and the diagonal); a support row keeps its diagonal only.
  RowBounds bounds;
  for (int i = 1; i <= n && original; ++i) bounds.first[i] = bounds.last[i] = static_cast<int16_t>(i);
  for (int e = 1; e <= S.elementCount() && original; ++e) {
    const int n1 = refNode(S.element(e).start), n2 = refNode(S.element(e).end);
    const int16_t lo = static_cast<int16_t>(3 * std::min(n1, n2) - 2);
    const int16_t hi = static_cast<int16_t>(3 * std::max(n1, n2));
    for (int p : {n1, n2})
      for (int d = 3 * p - 2; d <= 3 * p; ++d) {
        bounds.first[d] = std::min(bounds.first[d], lo);
        bounds.last[d] = std::max(bounds.last[d], hi);
      }
  }

  std::vector<bool> valid(static_cast<std::size_t>(S.supportCount()) + 1);
  Constraints& held = first.held;
  for (int s = 1; s <= S.supportCount(); ++s) {
    run.poll();
    const int d = supportDof(S.support(s));
    if (d < 1 || d > n) {
      run.notice(Notice::Kind::badSupport, s, d);
      continue;
    }
    valid[static_cast<std::size_t>(s)] = true;
    if (!original) continue;
    // The row as assembled is kept as reaction row n + s before it becomes
    // the identity row of the prescribed displacement.
    const StoreView m = storeView();
    const int32_t from = m.index(d, 1), to = m.index(n + s, 1);
    if (from >= 0 && to + n <= m.capacity) {  // both rows in memory: one copy, one clear
      std::memcpy(m.memory + 6 * to, m.memory + 6 * from, 6 * static_cast<std::size_t>(n));
      std::memset(m.memory + 6 * from, 0, 6 * static_cast<std::size_t>(n));
    } else {
      for (int j = 1; j <= n; ++j) {
        putEntry(n + s, j, getEntry(d, j));
        putEntry(d, j, kReal48Zero);
      }
    }
    bool overflow = false;
    putEntry(d, d, toReal48(1.0L, overflow));
    bounds.first[d] = bounds.last[d] = static_cast<int16_t>(d);
  }
  for (int s = 1; s <= S.supportCount(); ++s)
    if (valid[static_cast<std::size_t>(s)]) {
      const int d = supportDof(S.support(s));
      const float u = supportDisplacementOf(S, first.loadCase, s);
      x[d] = u;
      held.fixed[d] = true;
      held.value[d] = u;
    }
  if (faulted()) {
    stopOnFault(run);
    return out;
  }

  // A rotation that no element resists is held as if supported: its row
  // has no entry at all, and becomes the identity row of a zero rotation.
  Diagnostics& res = out.results.diagnostics;
  res.heldRotations = freeRotationNodes(S, held.fixed);
  for (int32_t p : res.heldRotations) {
    const int d = equationNumber(p, 3);
    bool overflow = false;
    if (original) putEntry(d, d, toReal48(1.0L, overflow));
    x[d] = 0;
    held.fixed[d] = true;
    held.value[d] = 0;
  }
  if (faulted()) {
    stopOnFault(run);
    return out;
  }

  if (findMechanism(S, n, held.fixed, res)) {
    res.outcome = AnalysisOutcome::singular;
    out.results.state = ResultsState::mechanism;
    run.notice(Notice::Kind::mechanism);
    return out;
  }
  res.mechanismMode.clear();

  // The cases to solve: the one asked for, or every case of the scheme
  // with the one elimination, each by a substitution of its own.
  std::vector<int32_t> solving;
  for (int32_t c = options.allCases ? 1 : first.loadCase; c <= (options.allCases ? S.caseCount() : first.loadCase); ++c)
    solving.push_back(c);
  std::vector<CaseResults> solved(static_cast<std::size_t>(S.caseCount()), zeroResults(S));
  res.caseResiduals.assign(static_cast<std::size_t>(S.caseCount()), 0.0);

  // The first case through the elimination.
  int32_t zeroPivot = 0;
  if (!original) assembleSparse(S, n, held.fixed);
  if (!run.solver.factor(n, x, original ? &bounds : nullptr, run.steps(), zeroPivot)) {
    if (faulted()) {
      stopOnFault(run);
      return out;
    }
    fail(run, AnalysisOutcome::singular);
    run.notice(Notice::Kind::zeroPivot, zeroPivot);
    return out;
  }
  // The system in long double is assembled once; a later case brings only
  // its right-hand side.
  const WideSystem system =
      wideSystem(S, n, analysisRun.wideMatrix.data() + 1, S.elementCount(), first.load, held.fixed, held.value);
  setRightHandSide(first, n);
  SharedWide wide(!original);
  SharedCases shared{n, system, wide, valid, res.heldRotations};
  for (int32_t p : res.heldRotations) shared.heldRotation[equationNumber(p, 3)] = true;

  // The condition estimate through the elimination, which every case
  // starts from.
  shared.realCondition = conditionEstimate(system, Real48Correction{&run.solver, n}.estimate());

  // The first case has its solution from the elimination, every other one
  // a substitution of its own. They are solved on threads of their own
  // where that pays: the calling thread solves the first, then each thread
  // takes the next case not yet taken. None starts a case after one that
  // has ended the analysis.
  std::vector<CaseEnd> ends(solving.size());
  std::atomic<std::size_t> next{1}, endedAt{solving.size()};
  auto ending = [&](std::size_t k) {
    if (ends[k].kind == CaseEnd::Kind::solved) return;
    for (std::size_t at = endedAt.load(); k < at && !endedAt.compare_exchange_weak(at, k);) {
    }
  };
  auto solveCases = [&](Case& w) {
    for (std::size_t k; (k = next.fetch_add(1)) < endedAt.load();) {
      w.poll();
      startCase(w, shared, solving[k]);
      ends[k] = finishCase(w, shared, solved[static_cast<std::size_t>(solving[k] - 1)]);
      ending(k);
    }
  };
  const int threads = caseThreads(S, n, solving.size(), options.threads);
  // While helpers work the calling thread polls nothing either: a poll may
  // end the program (the window closed, a hang-up), which must not happen
  // under threads that still read the run's data. (A case of the original
  // tables takes some 0.1 ms, one with the test of the last digits a few.)
  first.polls = threads == 1;
  // Every helper has a case record of its own, copied before any starts.
  std::vector<Case> helpers(static_cast<std::size_t>(threads - 1), first);
  shareWork(threads - 1, [&](int worker) {
    if (worker > 0) {
      solveCases(helpers[static_cast<std::size_t>(worker - 1)]);
      return;
    }
    ends[0] = finishCase(first, shared, solved[static_cast<std::size_t>(first.loadCase - 1)]);
    ending(0);
    solveCases(first);
  });

  // Each case's end, taken in case order: the first that ends the
  // analysis ends it as if the cases were solved one after another.
  double largestCondition = 0, largestResidual = 0;
  for (std::size_t k = 0; k < solving.size(); ++k) {
    CaseEnd& end = ends[k];
    const int32_t c = solving[k];
    res.condition = end.condition;
    switch (end.kind) {
      case CaseEnd::Kind::overflow:
        noteStoreFault(StoreFault::overflow);
        stopOnFault(run);
        return out;
      case CaseEnd::Kind::storeFault:
        stopOnFault(run);
        return out;
      case CaseEnd::Kind::nearMechanism:
        // A near mechanism is the scheme's: the first case that shows it
        // reports it, once.
        res.mechanism = std::move(end.found.mechanism);
        res.mechanismMode = std::move(end.found.mechanismMode);
        res.outcome = AnalysisOutcome::nearMechanism;
        out.results.state = ResultsState::mechanism;
        run.notice(Notice::Kind::nearMechanism);
        return out;
      case CaseEnd::Kind::solved:
      case CaseEnd::Kind::notBalanced:
        break;
    }
    res.caseResiduals[static_cast<std::size_t>(c - 1)] = end.residual;
    largestResidual = k == 0 ? end.residual : std::max(largestResidual, end.residual);
    largestCondition = k == 0 ? end.condition : std::max(largestCondition, end.condition);
    res.equilibriumResidual = largestResidual;
    if (end.kind == CaseEnd::Kind::notBalanced) {
      // The refinement could not balance the loads: these are no results.
      res.equilibriumResidual = end.residual;
      res.outcome = AnalysisOutcome::notBalanced;
      run.notice(Notice::Kind::notBalanced, namedCase(c));
      return out;
    }
  }
  res.condition = largestCondition;
  res.outcome = AnalysisOutcome::solved;
  out.results.state = ResultsState::solved;
  out.results.cases = std::move(solved);
  // The window shows these each with its own key wait. Line 0 first:
  // writing it clears the status area.
  for (int32_t c : solving)
    if (!(res.caseResiduals[static_cast<std::size_t>(c - 1)] <= kEquilibriumWarning))
      run.notice(Notice::Kind::equilibrium, namedCase(c));
  if (!res.heldRotations.empty()) run.notice(Notice::Kind::heldRotations);
  return out;
}
