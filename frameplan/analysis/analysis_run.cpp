#include "frameplan/analysis/analysis_run.h"

#include <array>
#include <cmath>

#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/internal_forces.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/model/frame_model.h"

AnalysisHooks analysisHooks;

namespace {

inline float toFloat(long double v) { return static_cast<float>(v); }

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
void clearResults() {
  for (int i = 1; i <= 3 * model.nodeCount; ++i) model.nodalDisplacement[i] = 0;
  for (int s = 1; s <= model.supportCount; ++s) model.supportReaction[s] = 0;
  for (int e = 1; e <= model.elementCount; ++e)
    model.elementAxialForce[e] = model.elementShearForce[e] = model.elementMidMoment[e] = 0;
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

// A mechanism gives an exact zero pivot only when no rounding blurs it. The
// entries carry 40 significant bits, so a pivot left at a few units of
// 2^-40 of its diagonal (as it stands after the supports) is such a blurred
// zero; up to 2^-36, sixteen units, it counts as zero. A true pivot that
// small would be known to a few bits at most, far fewer than the 24 of the
// float results, while a link 10^10 times stiffer than the bar beside it
// leaves 10^-10 and still solves. A blur beyond the threshold (long lever
// arms of a large frame free to turn) is not caught, as an exact test
// would not catch it either.
constexpr long double kPivotNoise = 0x1p-36L;

bool solveEquations(int16_t n, int16_t /*h: one right-hand side*/) {
  auto& x = model.nodalDisplacement;
  if (n < 0 || n > kMaxEquations) return false;
  const StoreView m = storeView();
  std::array<long double, kMaxEquations + 1> diagonal{};
  for (int i = 1; i <= n; ++i) diagonal[i] = std::fabs(m.value(i, i));
  std::array<int16_t, kMaxEquations + 1> columns;
  auto zeroPivot = [&](int r, long double p) { return p == 0 || std::fabs(p) <= diagonal[r] * kPivotNoise; };
  // The reciprocal of the pivot of row r, rounded to Real48 as every stored
  // entry; false (after the message and key wait, or the overflow note) when
  // the row has no usable pivot.
  auto pivotReciprocal = [&](int r, long double p, long double& f) {
    if (zeroPivot(r, p)) {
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
  const std::string counted = std::string(" Прямой ход. Уравнений "_cp) + num(n, 4) +
                              std::string(" Уравнение "_cp);
  for (int r = 1; r <= n - 1; ++r) {
    poll();
    if (analysisHooks.statusLine) status(0, counted + num(r, 4));
    long double f;
    if (!pivotReciprocal(r, m.value(r, r), f)) return false;
    // A zero entry of the pivot row changes nothing it is multiplied into
    // (x - t·0 is x exactly), so it is passed over: the frame matrices are
    // mostly zeros beyond their band. The columns where the pivot row is not
    // zero are noted once per row.
    Real48 e;
    int16_t count = 0;
    const int32_t rowStart = m.index(r, 0);  // entry (r, j) is rowStart + j
    for (int j = r; j <= n; ++j)
      if (!m.loadAt(rowStart + j, e)) {
        m.putValueAt(rowStart + j, real48ToDouble(e) * f);
        columns[count++] = static_cast<int16_t>(j);
      }
    x[r] = toFloat(f * x[r]);
    for (int i = r + 1; i <= n; ++i) {
      const int32_t below = m.rowLength * (i - r);  // from row r to row i
      Real48 te;
      if (m.loadAt(rowStart + below + r, te)) continue;
      const long double t = real48ToDouble(te);
      for (int c = 0; c < count; ++c) {
        const int32_t k = rowStart + columns[c];
        if (!m.loadAt(k, e)) m.putValueAt(k + below, m.valueAt(k + below) - t * real48ToDouble(e));
      }
      x[i] = toFloat(x[i] - t * x[r]);
    }
    if (faulted()) return false;
  }
  if (n >= 1) {
    const long double p = m.value(n, n);
    long double f;
    if (!pivotReciprocal(n, p, f)) return false;
    x[n] = toFloat(f * x[n]);
    m.putValue(n, n, p * f);
  }
  const std::string back = std::string(" Обратный ход. Уравнение "_cp);
  for (int r = 1; r <= n - 1; ++r) {
    poll();
    const int i = n - r;
    if (analysisHooks.statusLine) status(0, back + num(i + 1, 4));
    Real48 e;
    const int32_t rowStart = m.index(i, 0);
    for (int j = i + 1; j <= n; ++j) {
      if (!m.loadAt(rowStart + j, e))
        x[i] = toFloat(x[i] - real48ToDouble(e) * static_cast<long double>(x[j]));
      else if (x[i] == 0 || !std::isfinite(x[j]))
        // A zero entry leaves x(i) as it is, except that -0 - 0·x(j) is +0
        // for a negative x(j) (a prescribed -0 would otherwise print as
        // "-0.0000") and 0·x(j) is undefined for an infinite x(j).
        x[i] = toFloat(x[i] - 0.0L * static_cast<long double>(x[j]));
    }
  }
  return !faulted();
}

AnalysisOutcome runAnalysis() {
  clearStoreFault();
  if (model.nodeCount < 0 || model.nodeCount > kMaxNodes || model.elementCount < 0 ||
      model.elementCount > kMaxElements || model.supportCount < 0 ||
      model.supportCount > kMaxSupports) {
    status(0, std::string(" Схема не помещается в таблицы программы"_cp));
    waitKey();
    return AnalysisOutcome::schemeError;
  }
  const int16_t n = static_cast<int16_t>(3 * model.nodeCount);
  model.equationCount = n;
  setRowLength(n);
  if (checkScheme() > 0) return AnalysisOutcome::schemeError;

  clearMatrix(n);
  if (faulted()) return stopOnFault();
  for (int e = 1; e <= model.elementCount; ++e) {
    poll();
    if (model.elementMaterial[e] == 0) model.elementMaterial[e] = 1;
    ElementMatrix k;
    if (!elementStiffness(e, k)) {
      status(0, std::string(" ***   nulewaq dlina stervnq "_cp) + std::to_string(e) +
                    std::string("   ***"_cp));
      waitKey();
      return AnalysisOutcome::zeroLength;
    }
    assembleElement(e, k);
    if (faulted()) return stopOnFault();
  }

  for (int i = 1; i <= n; ++i) model.nodalDisplacement[i] = model.nodalLoad[i];

  std::array<bool, kMaxSupports + 1> valid{};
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
    for (int j = 1; j <= n; ++j) {
      putEntry(n + s, j, getEntry(d, j));
      putEntry(d, j, kReal48Zero);
    }
    bool overflow = false;
    putEntry(d, d, toReal48(1.0L, overflow));
  }
  for (int s = 1; s <= model.supportCount; ++s)
    if (valid[s]) model.nodalDisplacement[model.supportDof[s]] = model.supportDisplacement[s];
  if (faulted()) return stopOnFault();

  if (!solveEquations(n, model.loadCaseCount)) {
    if (faulted()) return stopOnFault();
    clearResults();
    return AnalysisOutcome::singular;
  }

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
  return AnalysisOutcome::solved;
}
