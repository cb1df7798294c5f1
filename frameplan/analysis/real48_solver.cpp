#include "frameplan/analysis/real48_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "frameplan/analysis/stiffness_store.h"

AnalysisRunState analysisRun;

namespace {
bool faulted() { return store.fault != StoreFault::none; }
void packFactor(int32_t n);
}  // namespace

bool solveEquations(int32_t n, WideVector& x, const RowBounds* bounds, const SolverSteps& steps, int32_t& zeroPivot) {
  analysisRun.factored = 0;
  analysisRun.packed = 0;
  if (n < 0 || n > kOriginalEquations) return false;
  zeroPivot = 0;
  auto& reciprocal = analysisRun.reciprocal;
  for (int i = 1; i <= n; ++i) {
    analysisRun.firstMultiplier[i] = 0;
    analysisRun.lastColumn[i] = static_cast<int16_t>(i);
  }
  const StoreView m = storeView();
  std::array<int16_t, kOriginalEquations + 1> columns;
  // The reciprocal of the pivot of row r, rounded to Real48 as every stored
  // entry; false (after the message and key wait, or the overflow note) when
  // the pivot is zero. A mechanism whose zero pivot rounding blurs is found
  // before the elimination by the kinematic test of the analysis.
  auto pivotReciprocal = [&](int row, long double p, long double& f) {
    if (p == 0) {
      zeroPivot = row;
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
  std::array<long double, kOriginalEquations + 1> pivotRow;
  // A row has no entry left of its first nonzero one, and the elimination
  // never puts one there (row r changes row i only right of column r, and
  // only where entry (i, r) is not zero). So only the rows that begin at or
  // before column r can have a multiplier in column r: the others are
  // passed over without reading their entry, which lies on another page for
  // every row.
  std::array<int16_t, kOriginalEquations + 1> firstColumn;
  std::array<int16_t, kOriginalEquations + 1> reach{};  // the last row that begins at or before column r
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
  std::array<int16_t, kOriginalEquations + 1> rowEnd;
  for (int i = 1; i <= n; ++i) {
    int end = bounds != nullptr ? std::clamp<int>(bounds->last[i], i, n) : n;
    for (int k = firstColumn[i]; k < i && end < n; ++k) end = std::max<int>(end, rowEnd[k]);
    rowEnd[i] = static_cast<int16_t>(end);
  }
  for (int r = 1; r <= n - 1; ++r) {
    steps.poll();
    steps.step(Phase::forward, r, n);
    long double f;
    if (!pivotReciprocal(r, m.value(r, r), f)) return false;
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
    if (!pivotReciprocal(n, p, f)) return false;
    reciprocal[n] = f;
    x[n] = f * x[n];
    m.putValue(n, n, p * f);
  }
  for (int r = 1; r <= n - 1; ++r) {
    steps.poll();
    const int i = n - r;
    steps.step(Phase::back, i + 1, n);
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
  if (faulted()) return false;
  packFactor(n);
  if (faulted()) return false;
  analysisRun.factored = n;
  return true;
}

namespace {

// Reads the eliminated rows out of the store into the packed form.
void packFactor(int32_t n) {
  AnalysisRunState& a = analysisRun;
  a.packed = 0;
  a.lowerStart.assign(static_cast<std::size_t>(n) + 2, 0);
  a.upperStart.assign(static_cast<std::size_t>(n) + 2, 0);
  a.lowerColumn.clear();
  a.upperColumn.clear();
  a.lowerValue.clear();
  a.upperValue.clear();
  const StoreView m = storeView();
  for (int i = 1; i <= n; ++i) {
    const int32_t rowStart = m.index(i, 0);
    a.lowerStart[static_cast<std::size_t>(i)] = static_cast<int32_t>(a.lowerValue.size());
    for (int r = std::max<int>(a.firstMultiplier[i], 1); a.firstMultiplier[i] > 0 && r < i; ++r)
      if (const double v = static_cast<double>(m.valueAt(rowStart + r)); v != 0) {
        a.lowerColumn.push_back(static_cast<int16_t>(r));
        a.lowerValue.push_back(v);
      }
    a.upperStart[static_cast<std::size_t>(i)] = static_cast<int32_t>(a.upperValue.size());
    for (int j = i + 1; j <= a.lastColumn[i]; ++j)
      if (const double v = static_cast<double>(m.valueAt(rowStart + j)); v != 0) {
        a.upperColumn.push_back(static_cast<int16_t>(j));
        a.upperValue.push_back(v);
      }
  }
  a.lowerStart[static_cast<std::size_t>(n) + 1] = static_cast<int32_t>(a.lowerValue.size());
  a.upperStart[static_cast<std::size_t>(n) + 1] = static_cast<int32_t>(a.upperValue.size());
  a.packed = static_cast<int16_t>(n);
}

}  // namespace

bool substituteQuickly(int32_t n, double* b) {
  const AnalysisRunState& a = analysisRun;
  if (a.packed != n || n <= 0) return false;
  for (int i = 1; i <= n; ++i) {
    double v = b[i];
    for (int32_t k = a.lowerStart[static_cast<std::size_t>(i)]; k < a.lowerStart[static_cast<std::size_t>(i) + 1]; ++k)
      v -= a.lowerValue[static_cast<std::size_t>(k)] * b[a.lowerColumn[static_cast<std::size_t>(k)]];
    b[i] = static_cast<double>(a.reciprocal[i]) * v;
  }
  for (int i = n - 1; i >= 1; --i) {
    double v = b[i];
    for (int32_t k = a.upperStart[static_cast<std::size_t>(i)]; k < a.upperStart[static_cast<std::size_t>(i) + 1]; ++k)
      v -= a.upperValue[static_cast<std::size_t>(k)] * b[a.upperColumn[static_cast<std::size_t>(k)]];
    b[i] = v;
  }
  return true;
}

void substituteSolution(int32_t n, WideVector& b) {
  const auto& f = analysisRun.reciprocal;
  if (analysisRun.packed == n && n > 0) {
    const AnalysisRunState& a = analysisRun;
    for (int i = 1; i <= n; ++i) {
      long double v = b[i];
      for (int32_t k = a.lowerStart[static_cast<std::size_t>(i)]; k < a.lowerStart[static_cast<std::size_t>(i) + 1]; ++k)
        v -= a.lowerValue[static_cast<std::size_t>(k)] * b[a.lowerColumn[static_cast<std::size_t>(k)]];
      b[i] = f[i] * v;
    }
    for (int i = n - 1; i >= 1; --i) {
      long double v = b[i];
      for (int32_t k = a.upperStart[static_cast<std::size_t>(i)]; k < a.upperStart[static_cast<std::size_t>(i) + 1]; ++k)
        v -= a.upperValue[static_cast<std::size_t>(k)] * b[a.upperColumn[static_cast<std::size_t>(k)]];
      b[i] = v;
    }
    return;
  }
  const StoreView m = storeView();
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

