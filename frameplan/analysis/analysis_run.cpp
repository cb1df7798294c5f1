#include "frameplan/analysis/analysis_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/internal_forces.h"
#include "frameplan/analysis/kinematic_test.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/model/frame_model.h"

constinit AnalysisHooks analysisHooks;
// Constant-initialised: the tables lie in zero pages that a run touches only where it writes.
constinit AnalysisRunState analysisRun;

namespace {

inline float toFloat(long double v) { return static_cast<float>(v); }

// Above this the equilibrium of the nodes is worth a warning: the solution
// normally balances the loads to 1e-12 and better.
constexpr double kEquilibriumWarning = 1e-6;

std::string num(long v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

void status(int16_t line, const std::string& text) {
  if (analysisHooks.statusLine) analysisHooks.statusLine(line, text);
}
void waitKey() {
  if (analysisHooks.waitKey) analysisHooks.waitKey();
}
void poll() {
  if (analysisHooks.pollKeys) analysisHooks.pollKeys();
}

// Results of an analysis that could not be completed would be meaningless.
void clearModelResults() {
  for (int i = 1; i <= 3 * model.nodeCount; ++i) model.nodalDisplacement[i] = 0;
  for (int s = 1; s <= model.supportCount; ++s) model.supportReaction[s] = 0;
  for (int e = 1; e <= model.elementCount; ++e)
    model.elementAxialForce[e] = model.elementShearForce[e] = model.elementMidMoment[e] = 0;
}

void clearResults() {
  clearModelResults();
  clearAnalysisResults();
}

// Node lists of the status line: as many as fit the line (91 characters at
// the smallest window), then an ellipsis.
constexpr std::size_t kStatusRoom = 90;

std::string directionsText(uint8_t moves) {
  std::string t;
  auto add = [&t](const std::string& d) { t += (t.empty() ? "" : ", ") + d; };
  if (moves & kMovesX) add("X");
  if (moves & kMovesY) add("Y");
  if (moves & kMovesRZ) add(std::string("поворот"_cp));
  return t;
}

// "Механизм: узел 3 (X, Y), узел 4 (X, Y)".
std::string mechanismText() {
  const auto& res = analysisResults;
  std::string t = std::string(" Механизм:"_cp);
  for (int k = 1; k <= res.mechanismNodeCount; ++k) {
    const std::string item = std::string(k > 1 ? "," : "") + std::string(" узел "_cp) +
                             std::to_string(res.mechanismNode[k]) + " (" +
                             directionsText(res.mechanismDirections[k]) + ")";
    if (t.size() + item.size() > kStatusRoom - 4) {
      t += ", ...";
      break;
    }
    t += item;
  }
  return t;
}

// "Повороты узлов 2, 5, 7 закреплены: к ним не примыкают жесткие концы стержней".
std::string heldRotationText() {
  const auto& res = analysisResults;
  const bool one = res.heldRotationCount == 1;
  const std::string tail = one ? std::string(" закреплен: к нему не примыкают жесткие концы стержней"_cp)
                               : std::string(" закреплены: к ним не примыкают жесткие концы стержней"_cp);
  const std::string head = one ? std::string(" Поворот узла "_cp) : std::string(" Повороты узлов "_cp);
  std::string list;
  for (int k = 1; k <= res.heldRotationCount; ++k) {
    const std::string item = (k > 1 ? ", " : "") + std::to_string(res.heldRotation[k]);
    if (head.size() + list.size() + item.size() + tail.size() > kStatusRoom - 4) {
      list += ", ...";
      break;
    }
    list += item;
  }
  return head + list + tail;
}

// Reports a store fault with a key wait and clears the results.
AnalysisOutcome stopOnFault() {
  std::string text;
  AnalysisOutcome outcome = AnalysisOutcome::fileError;
  switch (store.fault) {
    case StoreFault::overflow:
      text = " Переполнение: число вне допустимого диапазона. Расчет прерван"_cp;
      outcome = AnalysisOutcome::overflow;
      break;
    case StoreFault::fileMissing:
      text = " Файл MAT.TMP не создан: матрица не помещается в память. Расчет прерван"_cp;
      break;
    case StoreFault::fileRead:
      text = " Ошибка чтения файла MAT.TMP. Расчет прерван"_cp;
      break;
    case StoreFault::fileWrite:
      text = " Ошибка записи в файл MAT.TMP. Расчет прерван"_cp;
      break;
    case StoreFault::none:
      break;
  }
  status(0, text);
  waitKey();
  clearResults();
  analysisResults.state = ResultsState::failed;
  return outcome;
}

bool faulted() { return store.fault != StoreFault::none; }

bool finiteResults() {
  for (int i = 1; i <= 3 * model.nodeCount; ++i)
    if (!std::isfinite(model.nodalDisplacement[i])) return false;
  for (int s = 1; s <= model.supportCount; ++s)
    if (!std::isfinite(model.supportReaction[s])) return false;
  for (int e = 1; e <= model.elementCount; ++e)
    if (!std::isfinite(model.elementAxialForce[e]) || !std::isfinite(model.elementShearForce[e]) ||
        !std::isfinite(model.elementMidMoment[e]))
      return false;
  return true;
}

// Equations whose row became the identity row of a prescribed value.
struct Constraints {
  std::array<bool, kMaxEquations + 1> fixed{};
  std::array<long double, kMaxEquations + 1> value{};
};

// The float results the report shows for the solution u: they decide when
// the refinement has nothing more to add.
bool sameFloatResults(int n, const WideVector& a, const WideVector& b) {
  for (int i = 1; i <= n; ++i)
    if (toFloat(a[i]) != toFloat(b[i])) return false;
  for (int e = 1; e <= model.elementCount; ++e) {
    const ElementForces fa = elementForcesFor(e, a), fb = elementForcesFor(e, b);
    if (toFloat(fa.n) != toFloat(fb.n) || toFloat(fa.q) != toFloat(fb.q) || toFloat(fa.m) != toFloat(fb.m))
      return false;
  }
  return true;
}

// The elimination works on entries of 40 bits. The residual F - K·u in the
// wide format, from the element matrices, solved through the same
// elimination, brings the solution to what the element matrices give; a few
// steps at most, until the float results stop changing. A step that leaves
// a larger residual (a matrix too ill-conditioned for its 40 bits) is taken
// back.
void refineSolution(int n, const Constraints& held) {
  constexpr int kMaxSteps = 3;
  WideVector& u = analysisRun.solution;
  WideVector ku, r, before;
  long double beforeSize = 0;
  for (int step = 0;; ++step) {
    stiffnessTimes(n, u, ku);
    long double size = 0;
    for (int i = 1; i <= n; ++i) {
      r[i] = held.fixed[i] ? held.value[i] - u[i] : static_cast<long double>(model.nodalLoad[i]) - ku[i];
      size = std::max(size, std::fabs(r[i]));
    }
    if (step > 0 && !(size < beforeSize)) {
      u = before;
      return;
    }
    if (step == kMaxSteps) return;
    substituteSolution(static_cast<int16_t>(n), r);
    before = u;
    beforeSize = size;
    bool finite = true;
    for (int i = 1; i <= n; ++i) {
      r[i] += u[i];
      finite = finite && std::isfinite(r[i]);
    }
    if (!finite) return;
    const bool settled = sameFloatResults(n, u, r);
    for (int i = 1; i <= n; ++i) u[i] = r[i];
    if (settled) return;
  }
}

// Largest nodal residual of equilibrium (element end forces as reported,
// reactions and loads, in the wide format) relative to the largest load:
// forces against the largest force or the largest moment over the size of
// the scheme, moments against the largest moment or the largest force
// times that size. A frame under moments alone has force reactions that
// are zero but for rounding, and one under forces alone such moment
// reactions: neither is a scale of its own.
long double equilibriumResidual(int n) {
  WideVector sum{};
  for (int e = 1; e <= model.elementCount; ++e) {
    WideGeometry g;
    if (!elementGeometryWide(e, g)) continue;
    const ElementForces f = elementForcesFor(e, analysisRun.solution);
    // Forces on the element's ends, in its own axes and then in X, Y.
    const long double ends[2][3] = {{-f.n, f.q, -f.m1}, {f.n, -f.q, f.m2}};
    const int nodes[2] = {g.n1, g.n2};
    for (int k = 0; k < 2; ++k) {
      const int p = nodes[k];
      sum[3 * p - 2] += g.c * ends[k][0] - g.s * ends[k][1];
      sum[3 * p - 1] += g.s * ends[k][0] + g.c * ends[k][1];
      sum[3 * p] += ends[k][2];
    }
  }
  std::array<bool, kMaxEquations + 1> counted{};
  for (int s = 1; s <= model.supportCount; ++s) {
    const int d = model.supportDof[s];
    if (d < 1 || d > n || counted[d]) continue;  // a repeated record holds nothing more
    counted[d] = true;
    sum[d] -= analysisResults.reaction[s];
  }
  long double force = 0, moment = 0, size = 0;
  auto widen = [](long double& m, long double v) {
    if (std::fabs(v) > m) m = std::fabs(v);
  };
  for (int i = 1; i <= n; ++i) {
    sum[i] -= model.nodalLoad[i];
    widen(i % 3 == 0 ? moment : force, model.nodalLoad[i]);
  }
  for (int s = 1; s <= model.supportCount; ++s) {
    const int d = model.supportDof[s];
    if (d >= 1 && d <= n) widen(d % 3 == 0 ? moment : force, analysisResults.reaction[s]);
  }
  for (int p = 1; p <= model.nodeCount; ++p)
    for (int q = p + 1; q <= model.nodeCount; ++q) {
      widen(size, static_cast<long double>(model.nodeX[q]) - model.nodeX[p]);
      widen(size, static_cast<long double>(model.nodeY[q]) - model.nodeY[p]);
    }
  const long double forceScale = size > 0 ? std::max(force, moment / size) : force;
  const long double momentScale = std::max(moment, force * size);
  long double worst = 0;
  for (int i = 1; i <= n; ++i) {
    const long double ref = i % 3 == 0 ? momentScale : forceScale;
    if (sum[i] != 0) widen(worst, ref > 0 ? sum[i] / ref : sum[i]);
  }
  return worst;
}

// After a failed scheme check: the nodes no element uses, in every
// direction no support record holds, as a mechanism of the full-precision
// record (when nothing else was wrong), else a plain failure.
void noteUnusedNodes(int n) {
  std::array<uint8_t, kMaxNodes + 1> used{};
  for (int e = 1; e <= model.elementCount; ++e)
    for (int ref : {static_cast<int>(model.elementStart[e]), static_cast<int>(model.elementEnd[e])}) {
      const int k = refNode(ref);
      if (k > model.nodeCount || k == 0) {
        analysisResults.state = ResultsState::failed;
        return;
      }
      used[k] = 1;
    }
  std::array<bool, kMaxEquations + 1> supported{};
  for (int s = 1; s <= model.supportCount; ++s)
    if (model.supportDof[s] >= 1 && model.supportDof[s] <= n) supported[model.supportDof[s]] = true;
  clearAnalysisResults();
  auto& res = analysisResults;
  for (int p = 1; p <= model.nodeCount; ++p) {
    if (used[p]) continue;
    uint8_t moves = 0;
    const uint8_t bits[3] = {kMovesX, kMovesY, kMovesRZ};
    for (int d = 1; d <= 3; ++d)
      if (!supported[equationNumber(p, d)]) {
        moves |= bits[d - 1];
        if (res.mechanismNodeCount == 0) res.mechanismMode[equationNumber(p, d)] = 1;
      }
    if (moves == 0) continue;
    ++res.mechanismNodeCount;
    res.mechanismNode[res.mechanismNodeCount] = static_cast<int16_t>(p);
    res.mechanismDirections[res.mechanismNodeCount] = moves;
  }
  res.state = res.mechanismNodeCount > 0 ? ResultsState::mechanism : ResultsState::failed;
}

}  // namespace

int16_t checkScheme() {
  std::array<uint8_t, kMaxNodes + 1> used{};
  int16_t errors = 0;
  for (int e = 1; e <= model.elementCount; ++e) {
    for (int ref : {static_cast<int>(model.elementStart[e]), static_cast<int>(model.elementEnd[e])}) {
      const int k = refNode(ref);
      if (k > model.nodeCount || k == 0) {
        status(0, std::string(" Элемент"_cp) + num(e, 5) + std::string("  Узел"_cp) + num(k, 5) +
                      std::string("  Номер узла выходит за границы"_cp));
        ++errors;
        waitKey();
      } else {
        used[k] = 1;
      }
    }
  }
  for (int i = 1; i <= model.nodeCount; ++i) {
    if (!used[i]) {
      status(0, std::string(" Узел"_cp) + num(i, 5) + std::string(" не связан с элементами"_cp));
      ++errors;
      waitKey();
    }
  }
  return errors;
}

bool solveEquations(int16_t n, int16_t h) { return solveEquations(n, h, nullptr); }

bool solveEquations(int16_t n, int16_t /*h: one right-hand side*/, const RowBounds* bounds) {
  analysisRun.factored = 0;
  if (n < 0 || n > kMaxEquations) return false;
  auto& x = analysisRun.solution;
  auto& reciprocal = analysisRun.reciprocal;
  for (int i = 1; i <= n; ++i) {
    x[i] = model.nodalDisplacement[i];
    analysisRun.firstMultiplier[i] = 0;
    analysisRun.lastColumn[i] = static_cast<int16_t>(i);
  }
  const StoreView m = storeView();
  std::array<int16_t, kMaxEquations + 1> columns;
  // The reciprocal of the pivot of row r, rounded to Real48 as every stored
  // entry; false (after the message and key wait, or the overflow note) when
  // the pivot is zero. A mechanism whose zero pivot rounding blurs is found
  // before the elimination by the kinematic test of the analysis.
  auto pivotReciprocal = [&](long double p, long double& f) {
    if (p == 0) {
      status(1, std::string(" Система не имеет решения"_cp));
      waitKey();
      return false;
    }
    bool overflow = false;
    f = real48ToDouble(toReal48(1 / p, overflow));
    if (overflow) {
      noteStoreFault(StoreFault::overflow);
      return false;
    }
    return true;
  };
  // The pivot row's entries as the elimination of the rows below reads them
  // (as stored, rounded to Real48; 0 where the scaling took one to zero).
  std::array<long double, kMaxEquations + 1> pivotRow;
  // A row has no entry left of its first nonzero one, and the elimination
  // never puts one there (row r changes row i only right of column r, and
  // only where entry (i, r) is not zero). So only the rows that begin at or
  // before column r can have a multiplier in column r: the others are
  // passed over without reading their entry, which lies on another page for
  // every row.
  std::array<int16_t, kMaxEquations + 1> firstColumn;
  std::array<int16_t, kMaxEquations + 1> reach{};  // the last row that begins at or before column r
  for (int i = 1; i <= n; ++i) {
    int j = 1;
    if (bounds != nullptr) {
      j = std::clamp<int>(bounds->first[i], 1, i);
    } else {
      const int32_t rowStart = m.index(i, 0);
      Real48 e;
      while (j < i && m.loadAt(rowStart + j, e)) ++j;
    }
    firstColumn[i] = static_cast<int16_t>(j);
    reach[j] = std::max(reach[j], static_cast<int16_t>(i));
  }
  for (int r = 2; r <= n; ++r) reach[r] = std::max(reach[r], reach[r - 1]);
  // The last column row r can reach when it becomes the pivot row: its own
  // last entry, or one a pivot row above it brought in. Row r is changed
  // only by the pivot rows k with entry (r, k) not zero, so k >= first(r),
  // and then only within row k's reach.
  std::array<int16_t, kMaxEquations + 1> rowEnd;
  for (int i = 1; i <= n; ++i) {
    int end = bounds != nullptr ? std::clamp<int>(bounds->last[i], i, n) : n;
    for (int k = firstColumn[i]; k < i && end < n; ++k) end = std::max<int>(end, rowEnd[k]);
    rowEnd[i] = static_cast<int16_t>(end);
  }
  const bool progress = analysisHooks.statusLine && analysisHooks.progress;
  const std::string counted = progress ? std::string(" Прямой ход. Уравнений "_cp) + num(n, 4) +
                                             std::string(" Уравнение "_cp)
                                       : std::string();
  for (int r = 1; r <= n - 1; ++r) {
    poll();
    if (progress) status(0, counted + num(r, 4));
    long double f;
    if (!pivotReciprocal(m.value(r, r), f)) return false;
    reciprocal[r] = f;
    // A zero entry of the pivot row changes nothing it is multiplied into
    // (x - t·0 is x exactly), so it is passed over: the frame matrices are
    // mostly zeros beyond their band. The columns where the pivot row is not
    // zero are noted once per row; the first is the pivot itself.
    Real48 e;
    int16_t count = 0;
    const int32_t rowStart = m.index(r, 0);  // entry (r, j) is rowStart + j
    if (rowStart + rowEnd[r] < m.capacity) {  // the pivot row in memory: no check per entry
      uint8_t* const row = m.memory + 6 * static_cast<std::size_t>(rowStart);
      for (int j = r; j <= rowEnd[r]; ++j) {
        uint8_t* const p = row + 6 * j;
        const double a = real48ValueAt(p);
        if (a == 0) continue;
        if (!storeReal48(p, a * f)) noteStoreFault(StoreFault::overflow);
        pivotRow[count] = real48ValueAt(p);
        columns[count++] = static_cast<int16_t>(j);
      }
    } else {
      for (int j = r; j <= rowEnd[r]; ++j)
        if (!m.loadAt(rowStart + j, e)) {
          m.putValueAt(rowStart + j, real48ToDouble(e) * f);
          pivotRow[count] = m.valueAt(rowStart + j);
          columns[count++] = static_cast<int16_t>(j);
        }
    }
    x[r] = f * x[r];
    analysisRun.lastColumn[r] = columns[count - 1];
    for (int i = r + 1; i <= reach[r]; ++i) {
      if (firstColumn[i] > r) continue;
      const int32_t below = m.rowLength * (i - r);  // from row r to row i
      Real48 te;
      if (m.loadAt(rowStart + below + r, te)) continue;
      const long double t = real48ToDouble(te);
      if (analysisRun.firstMultiplier[i] == 0) analysisRun.firstMultiplier[i] = static_cast<int16_t>(r);
      // The entry under the pivot keeps its multiplier for later right-hand
      // sides (the refinement); it is not read as part of the matrix again.
      const int32_t target = rowStart + below;
      if (target + rowEnd[r] < m.capacity) {
        // Every entry of row i this pivot row reaches lies in memory.
        uint8_t* const row = m.memory + 6 * static_cast<std::size_t>(target);
        for (int c = 1; c < count; ++c) {
          if (pivotRow[c] == 0) continue;
          uint8_t* const p = row + 6 * columns[c];
          if (!storeReal48(p, real48ValueAt(p) - t * pivotRow[c])) noteStoreFault(StoreFault::overflow);
        }
      } else {
        for (int c = 1; c < count; ++c) {
          if (pivotRow[c] == 0) continue;
          const int32_t k = target + columns[c];
          m.putValueAt(k, m.valueAt(k) - t * pivotRow[c]);
        }
      }
      x[i] = x[i] - t * x[r];
    }
    if (faulted()) return false;
  }
  if (n >= 1) {
    const long double p = m.value(n, n);
    long double f;
    if (!pivotReciprocal(p, f)) return false;
    reciprocal[n] = f;
    x[n] = f * x[n];
    m.putValue(n, n, p * f);
  }
  const std::string back = progress ? std::string(" Обратный ход. Уравнение "_cp) : std::string();
  for (int r = 1; r <= n - 1; ++r) {
    poll();
    const int i = n - r;
    if (progress) status(0, back + num(i + 1, 4));
    Real48 e;
    const int32_t rowStart = m.index(i, 0);
    // Zero entries change nothing; beyond the row's last column all are
    // zero. (A prescribed -0 left here comes out as +0 from the refinement,
    // whose correction of it is +0; an infinite value is refused later.)
    long double v = x[i];
    for (int j = i + 1; j <= analysisRun.lastColumn[i]; ++j)
      if (!m.loadAt(rowStart + j, e)) v -= real48ToDouble(e) * x[j];
    x[i] = v;
  }
  for (int i = 1; i <= n; ++i) model.nodalDisplacement[i] = toFloat(x[i]);
  if (faulted()) return false;
  analysisRun.factored = n;
  return true;
}

void substituteSolution(int16_t n, std::array<long double, kMaxEquations + 1>& b) {
  const StoreView m = storeView();
  const auto& f = analysisRun.reciprocal;
  // Forward: the multipliers under the diagonal, row by row, each row scaled
  // by its pivot's reciprocal once the rows above are taken off.
  for (int i = 1; i <= n; ++i) {
    const int32_t rowStart = m.index(i, 0);
    long double v = b[i];
    Real48 e;
    const int first = analysisRun.firstMultiplier[i];
    if (first > 0 && rowStart + i < m.capacity) {  // the row's part in memory: no check per entry
      const uint8_t* const row = m.memory + 6 * static_cast<std::size_t>(rowStart);
      for (int r = first; r < i; ++r)
        if (const double a = real48ValueAt(row + 6 * r); a != 0) v -= a * b[r];
    } else if (first > 0) {
      for (int r = first; r < i; ++r)
        if (!m.loadAt(rowStart + r, e)) v -= real48ToDouble(e) * b[r];
    }
    b[i] = f[i] * v;
  }
  // Back: the unit upper triangle.
  for (int i = n - 1; i >= 1; --i) {
    const int32_t rowStart = m.index(i, 0);
    long double v = b[i];
    Real48 e;
    const int last = analysisRun.lastColumn[i];
    if (rowStart + last < m.capacity) {
      const uint8_t* const row = m.memory + 6 * static_cast<std::size_t>(rowStart);
      for (int j = i + 1; j <= last; ++j)
        if (const double a = real48ValueAt(row + 6 * j); a != 0) v -= a * b[j];
    } else {
      for (int j = i + 1; j <= last; ++j)
        if (!m.loadAt(rowStart + j, e)) v -= real48ToDouble(e) * b[j];
    }
    b[i] = v;
  }
}

AnalysisOutcome runAnalysis() {
  clearStoreFault();
  // The element matrices kept for this run only, whichever way it ends.
  struct ElementMatricesGuard {
    ElementMatricesGuard() { analysisRun.elementMatrices = 0; }
    ~ElementMatricesGuard() { analysisRun.elementMatrices = 0; }
  } elementMatrices;
  if (model.nodeCount < 0 || model.nodeCount > kMaxNodes || model.elementCount < 0 ||
      model.elementCount > kMaxElements || model.supportCount < 0 ||
      model.supportCount > kMaxSupports) {
    status(0, std::string(" Схема не помещается в таблицы программы"_cp));
    waitKey();
    analysisResults.state = ResultsState::failed;
    return AnalysisOutcome::schemeError;
  }
  const int16_t n = static_cast<int16_t>(3 * model.nodeCount);
  model.equationCount = n;
  setRowLength(n);
  if (checkScheme() > 0) {
    // The results of before stay as they are. A node that no element
    // holds moves freely: when that is the only fault, the scheme is a
    // mechanism, and the record names those nodes.
    noteUnusedNodes(n);
    return AnalysisOutcome::schemeError;
  }

  prepareRows(n + model.supportCount);
  clearMatrix(n);
  if (faulted()) return stopOnFault();
  for (int e = 1; e <= model.elementCount; ++e) {
    poll();
    if (model.elementMaterial[e] == 0) model.elementMaterial[e] = 1;
    ElementMatrix& k = analysisRun.elementMatrix[e];
    if (!elementStiffness(e, k)) {
      status(0, std::string(" ***   nulewaq dlina stervnq "_cp) + std::to_string(e) +
                    std::string("   ***"_cp));
      waitKey();
      analysisResults.state = ResultsState::failed;
      return AnalysisOutcome::zeroLength;
    }
    assembleElement(e, k);
    analysisRun.elementMatrices = static_cast<int16_t>(e);
    if (faulted()) return stopOnFault();
  }

  for (int i = 1; i <= n; ++i) model.nodalDisplacement[i] = model.nodalLoad[i];

  // The entries of a row lie in the columns of the nodes its elements join
  // (and the diagonal); a support row keeps its diagonal only.
  RowBounds bounds;
  for (int i = 1; i <= n; ++i) bounds.first[i] = bounds.last[i] = static_cast<int16_t>(i);
  for (int e = 1; e <= model.elementCount; ++e) {
    const int n1 = refNode(model.elementStart[e]), n2 = refNode(model.elementEnd[e]);
    const int16_t lo = static_cast<int16_t>(3 * std::min(n1, n2) - 2);
    const int16_t hi = static_cast<int16_t>(3 * std::max(n1, n2));
    for (int p : {n1, n2})
      for (int d = 3 * p - 2; d <= 3 * p; ++d) {
        bounds.first[d] = std::min(bounds.first[d], lo);
        bounds.last[d] = std::max(bounds.last[d], hi);
      }
  }

  std::array<bool, kMaxSupports + 1> valid{};
  Constraints held;
  for (int s = 1; s <= model.supportCount; ++s) {
    poll();
    const int d = model.supportDof[s];
    if (d < 1 || d > n) {
      status(0, std::string(" Ошибка в граничных условиях. Опора "_cp) + num(s, 3) +
                    std::string(" Направление "_cp) + num(d, 4));
      waitKey();
      continue;
    }
    valid[s] = true;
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
  for (int s = 1; s <= model.supportCount; ++s)
    if (valid[s]) {
      const int d = model.supportDof[s];
      model.nodalDisplacement[d] = model.supportDisplacement[s];
      held.fixed[d] = true;
      held.value[d] = model.supportDisplacement[s];
    }
  if (faulted()) return stopOnFault();

  // A rotation that no element resists is held as if supported: its row
  // has no entry at all, and becomes the identity row of a zero rotation.
  clearAnalysisResults();
  auto& res = analysisResults;
  res.heldRotationCount = freeRotationNodes(held.fixed, res.heldRotation);
  for (int k = 1; k <= res.heldRotationCount; ++k) {
    const int d = equationNumber(res.heldRotation[k], 3);
    bool overflow = false;
    putEntry(d, d, toReal48(1.0L, overflow));
    model.nodalDisplacement[d] = 0;
    held.fixed[d] = true;
    held.value[d] = 0;
  }
  if (faulted()) return stopOnFault();

  if (findMechanism(n, held.fixed)) {
    status(0, mechanismText());
    status(1, std::string(" Система не имеет решения"_cp));
    waitKey();
    clearModelResults();
    res.state = ResultsState::mechanism;
    return AnalysisOutcome::singular;
  }

  if (!solveEquations(n, model.loadCaseCount, &bounds)) {
    if (faulted()) return stopOnFault();
    clearResults();
    analysisResults.state = ResultsState::failed;
    return AnalysisOutcome::singular;
  }
  refineSolution(n, held);
  if (faulted()) return stopOnFault();
  for (int i = 1; i <= n; ++i) model.nodalDisplacement[i] = toFloat(analysisRun.solution[i]);

  computeReactions();
  for (int e = 1; e <= model.elementCount; ++e) {
    poll();
    computeElementForces(e);
  }
  if (faulted()) return stopOnFault();
  if (!finiteResults()) {
    noteStoreFault(StoreFault::overflow);
    return stopOnFault();
  }
  for (int i = 1; i <= n; ++i) analysisResults.displacement[i] = static_cast<double>(analysisRun.solution[i]);
  res.equilibriumResidual = static_cast<double>(equilibriumResidual(n));
  res.state = ResultsState::solved;
  // The main menu covers the status area once it is shown again, so these
  // wait for a key, each on its own (the batch shows the text at its wait).
  // Line 0 first: writing it clears the status area.
  if (!(res.equilibriumResidual <= kEquilibriumWarning)) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.1e", res.equilibriumResidual);
    status(0, std::string(" Равновесие узлов не выполнено: невязка "_cp) + digits +
                  std::string(" от наибольшей нагрузки"_cp));
    waitKey();
  }
  if (res.heldRotationCount > 0) {
    status(1, heldRotationText());
    waitKey();
  }
  return AnalysisOutcome::solved;
}
