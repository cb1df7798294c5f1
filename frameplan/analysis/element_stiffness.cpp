#include "frameplan/analysis/element_stiffness.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/model/scheme.h"

namespace {

inline float toFloat(long double v) { return static_cast<float>(v); }

}  // namespace

bool elementGeometry(const Scheme& S, int e, ElementGeometry& g) {
  g.n1 = refNode(S.element(e).start);
  g.n2 = refNode(S.element(e).end);
  if (!S.hasNode(g.n1) || !S.hasNode(g.n2)) {  // no such node in the scheme
    g.c = g.s = g.length = 0;
    return false;
  }
  const float dx = toFloat(static_cast<long double>(S.node(g.n2).x) - S.node(g.n1).x);
  const float dy = toFloat(static_cast<long double>(S.node(g.n2).y) - S.node(g.n1).y);
  const float l2 = toFloat(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy);
  if (!(l2 > 0)) {
    g.c = g.s = g.length = 0;
    return false;
  }
  g.length = toFloat(std::sqrt(static_cast<long double>(l2)));
  g.c = toFloat(dx / static_cast<long double>(g.length));
  g.s = toFloat(dy / static_cast<long double>(g.length));
  return true;
}

bool elementGeometryWide(const Scheme& S, int e, WideGeometry& g) {
  ElementGeometry f;
  const bool ok = elementGeometry(S, e, f);
  g.n1 = f.n1;
  g.n2 = f.n2;
  g.c = g.s = g.length = 0;
  if (!ok) return false;
  const long double dx = static_cast<long double>(S.node(g.n2).x) - S.node(g.n1).x;
  const long double dy = static_cast<long double>(S.node(g.n2).y) - S.node(g.n1).y;
  g.length = std::sqrt(dx * dx + dy * dy);
  g.c = dx / g.length;
  g.s = dy / g.length;
  return true;
}

namespace {

// The square root in either format: in quadruple precision one Newton step
// from the long-double root doubles its digits.
long double rootOf(long double v) { return std::sqrt(v); }
Quad rootOf(Quad v) {
  const Quad y = std::sqrt(static_cast<long double>(v));
  return y > 0 ? y + (v - y * y) / (2 * y) : y;
}

// The element matrix from the float inputs in the format T, rounded only by
// T's arithmetic.
template <class T>
bool stiffnessIn(const Scheme& S, int e, std::array<T, 36>& k) {
  k.fill(0);
  WideGeometry w;
  if (!elementGeometryWide(S, e, w)) return false;
  struct {
    T length, c, s;
  } g;
  {
    const T dx = static_cast<T>(S.node(w.n2).x) - static_cast<T>(S.node(w.n1).x);
    const T dy = static_cast<T>(S.node(w.n2).y) - static_cast<T>(S.node(w.n1).y);
    g.length = rootOf(dx * dx + dy * dy);
    g.c = dx / g.length;
    g.s = dy / g.length;
  }
  const T E = modulusOf(S, S.element(e));
  const T A = S.element(e).area;
  const T I = S.element(e).inertia;
  const T L = g.length, c = g.c, s = g.s;
  const T k1 = E * A / L;
  const T k4 = 2 * E * I / L;
  const T k3 = 3 * k4 / L;
  const T k2 = 2 * k3 / L;
  const T cc = c * c, ss = s * s, cs = c * s;

  const bool startHinge = S.element(e).start < 0, endHinge = S.element(e).end < 0;
  enum { rigid, startHinged, endHinged, truss } kind = rigid;
  if (startHinge && S.element(e).end >= 1)
    kind = startHinged;
  else if (S.element(e).start >= 1 && endHinge)
    kind = endHinged;
  else if (startHinge && endHinge)
    kind = truss;

  // Transverse stiffness of the u/v block: 12EI/L³ for a rigid bar, 3EI/L³
  // with one end pinned, none for a truss bar.
  T m1 = 0, m2 = 0, m3 = 0;
  if (kind == startHinged || kind == endHinged) {
    m1 = 3 * E * I / L;
    m2 = m1 / L;
    m3 = m2 / L;
  }
  const T t = kind == rigid ? k2 : kind == truss ? T(0) : m3;
  const T a = k1 * cc + t * ss;
  const T b = (k1 - t) * cs;
  const T d = k1 * ss + t * cc;

  auto set = [&k](int i, int j, T v) { k[6 * i + j] = v; };
  // The u/v part, the same pattern in every case.
  const int uv[4] = {0, 1, 3, 4};
  const T block[2][2] = {{a, b}, {b, d}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      T v = block[i % 2][j % 2];
      set(uv[i], uv[j], (i < 2) == (j < 2) ? v : -v);
    }
  if (kind == rigid) {
    const T k3s = k3 * s;
    const T k3c = k3 * c;
    // Columns θ1 and θ2 (and by symmetry rows).
    const T colT[4] = {-k3s, k3c, k3s, -k3c};  // rows u1, v1, u2, v2
    for (int i = 0; i < 4; ++i) {
      set(uv[i], 2, colT[i]);
      set(uv[i], 5, colT[i]);
      set(2, uv[i], colT[i]);
      set(5, uv[i], colT[i]);
    }
    set(2, 2, 2 * k4);
    set(5, 5, 2 * k4);
    set(2, 5, k4);
    set(5, 2, k4);
  } else if (kind == startHinged || kind == endHinged) {
    const T m2s = m2 * s;
    const T m2c = m2 * c;
    const int th = kind == startHinged ? 5 : 2;  // the rotation that keeps its stiffness
    const T colT[4] = {-m2s, m2c, m2s, -m2c};
    for (int i = 0; i < 4; ++i) {
      set(uv[i], th, colT[i]);
      set(th, uv[i], colT[i]);
    }
    set(th, th, m1);
  }
  return true;
}

}  // namespace

bool elementStiffnessWide(const Scheme& S, int e, WideElementMatrix& k) { return stiffnessIn(S, e, k); }

bool elementStiffnessQuad(const Scheme& S, int e, QuadElementMatrix& k) { return stiffnessIn(S, e, k); }

bool elementStiffness(const Scheme& S, int e, ElementMatrix& k) {
  WideElementMatrix wide;
  const bool ok = elementStiffnessWide(S, e, wide);
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<double>(wide[i]);
  return ok;
}

void clearMatrix(int n) {
  // With the row length n the entries are the linear indices 1 .. n²: the
  // part in memory is one run of bytes; the file part is written in order.
  // Blocks never written since they were obtained are zero already.
  const bool untouched = store.untouched;
  // The flag was copied before the view is taken, so the choice to skip the memset rests on the
  // state at entry.
  const StoreView m = storeView();
  if (m.rowLength == n && n > 0) {
    const int32_t last = n * n;
    const int32_t inMemory = std::min(last, m.capacity - 1);
    // Entry k lies at byte 6k and entry 0 is unused, hence the start at 6 and the limit capacity -
    // 1. Six zero bytes are a Real48 zero.
    if (inMemory >= 1 && !untouched) std::memset(m.memory + 6, 0, 6 * static_cast<std::size_t>(inMemory));
    // The file part counts from 0: with n = 30 and a capacity of 500, entries 500 to 900 become
    // file entries 0 to 400.
    for (int32_t k = std::max(inMemory + 1, 1); k <= last; ++k) putFileEntry(k - m.capacity, kReal48Zero);
    return;
  }
  // With another row length the n x n entries are not one unbroken run, so each is placed by its
  // own row and column.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.put(i, j, kReal48Zero);
}

void assembleElement(const Scheme& S, int e, const ElementMatrix& k) {
  const int n1 = refNode(S.element(e).start), n2 = refNode(S.element(e).end);
  const int g[6] = {3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2};
  const StoreView m = storeView();
  const int top = std::max(n1, n2) * 3;
  if (m.index(top, top) < m.capacity && std::min(n1, n2) >= 1) {  // all 36 entries in memory
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        uint8_t* const p = m.memory + 6 * static_cast<std::size_t>(m.index(g[i], g[j]));
        if (!storeReal48(p, real48ValueAt(p) + static_cast<long double>(k[6 * i + j])))
          noteStoreFault(StoreFault::overflow);
      }
    return;
  }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      putValue(g[i], g[j], entryValue(g[i], g[j]) + static_cast<long double>(k[6 * i + j]));
}
