#include "frameplan/analysis/kinematics.h"

#include <Eigen/Dense>
#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <Eigen/SparseQR>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "frameplan/analysis/element_stiffness.h"

namespace {

// A column whose remainder is this small against the largest (rows and
// columns of unit size) is taken as dependent: far above the rounding of an
// exact mechanism (1e-15 in double) and of float coordinates meant to be in
// line (1e-7 of a bar at coordinates of its own size), below a frame that is
// merely shallow or nearly in line (its smallest motion strains the bars by
// the angle, 1e-5 for a rise of 1/200000 of the span).
constexpr double kDependent = 1e-6;

// Components of a mode below this fraction of its largest are rounding.
constexpr double kMoving = 1e-6;

// An entry of a row that is this small against the sum of the terms it
// was added from is what is left of their cancellation: exactly zero. A
// true value there is far larger (the products of float coordinates do not
// cancel closer than 1e-14) or, below 1e-6, dependent all the same. Left
// in, such a remainder scaled to unit size would hold a motion that
// nothing holds.
constexpr double kCancelled = 1e-12;

// The rows of the compatibility matrix for the bars, each given to addRow
// as the six equations of a bar and their factors: the elongation of every
// bar and the turn of its rigid ends against its chord (the bars inside a
// body strain nothing and are left out; a zero stiffness drops the row it
// would give).
template <class Root, class AddRow>
void barRows(const Scheme& S, long double reference, const std::vector<bool>& link, Root& root, AddRow&& addRow) {
  const int nodes = S.nodeCount();
  for (int e = 1; e <= S.elementCount(); ++e) {
    WideGeometry g;
    if (link[static_cast<std::size_t>(e)] || !elementGeometryWide(S, e, g) || g.n1 > nodes || g.n2 > nodes) continue;
    // A bar between two nodes of one body: the body's motions strain it
    // not at all, whatever its hinges.
    if (root(g.n1) == root(g.n2)) continue;
    const float E = modulusOf(S, S.element(e));
    const std::array<int, 6> eq = {3 * g.n1 - 2, 3 * g.n1 - 1, 3 * g.n1, 3 * g.n2 - 2, 3 * g.n2 - 1, 3 * g.n2};
    const long double c = g.c, s = g.s, r = reference / g.length;
    if (E != 0 && S.element(e).area != 0) addRow(eq, {-c, -s, 0, c, s, 0});
    if (E != 0 && S.element(e).inertia != 0) {
      // θ - w/L, w = -s·du + c·dv the transverse motion of the end node.
      if (!refHinged(S.element(e).start)) addRow(eq, {-s * r, c * r, 1, s * r, -c * r, 0});
      if (!refHinged(S.element(e).end)) addRow(eq, {-s * r, c * r, 0, s * r, -c * r, 1});
    }
  }
}

// The same test for the schemes beyond the original tables, on sparse
// matrices: the compatibility matrix B (rows of unit size, columns of unit
// size) factored by Eigen's rank-revealing sparse QR with the COLAMD
// ordering; its dependent columns give the motions, as above.
template <class Root>
bool sparseMechanism(const Scheme& S, int n, const HeldEquations& held, Diagnostics& res, long double reference,
                     int columns, const std::vector<bool>& link, const std::vector<int>& first,
                     const std::vector<int>& base, const std::vector<int>& size, const std::vector<uint8_t>& turns,
                     Root& root) {
  const int nodes = S.nodeCount();
  // T row by row: at most three entries per equation.
  struct Entry {
    int column;
    double value;
  };
  std::vector<std::array<Entry, 3>> t(static_cast<std::size_t>(n) + 1);
  std::vector<uint8_t> count(t.size());
  auto put = [&](int i, int c, double v) { t[static_cast<std::size_t>(i)][count[static_cast<std::size_t>(i)]++] = {c, v}; };
  for (int p = 1; p <= nodes; ++p) {
    const int r = root(p), o = first[static_cast<std::size_t>(r)], c = base[static_cast<std::size_t>(r)];
    const bool turning = size[static_cast<std::size_t>(r)] > 1 || turns[static_cast<std::size_t>(o)];
    put(3 * p - 2, c, 1);
    put(3 * p - 1, c + 1, 1);
    if (turning) {
      const long double dx = (static_cast<long double>(S.node(p).x) - S.node(o).x) / reference;
      const long double dy = (static_cast<long double>(S.node(p).y) - S.node(o).y) / reference;
      put(3 * p - 2, c + 2, static_cast<double>(-dy));
      put(3 * p - 1, c + 2, static_cast<double>(dx));
      put(3 * p, c + 2, 1);
    }
  }
  std::vector<Eigen::Triplet<double>> entries;
  int rows = 0;
  std::vector<std::pair<int, std::pair<double, double>>> row;  // column, value, sum of |terms|
  auto addRow = [&](const std::array<int, 6>& eq, const std::array<long double, 6>& a) {
    row.clear();
    for (int k = 0; k < 6; ++k) {
      if (a[k] == 0) continue;
      const std::size_t i = static_cast<std::size_t>(eq[k]);
      for (int m = 0; m < count[i]; ++m) {
        const Entry& x = t[i][m];
        const double v = static_cast<double>(a[k]) * x.value, w = std::fabs(static_cast<double>(a[k])) * std::fabs(x.value);
        auto at = std::find_if(row.begin(), row.end(), [&](const auto& r) { return r.first == x.column; });
        if (at == row.end())
          row.push_back({x.column, {v, w}});
        else {
          at->second.first += v;
          at->second.second += w;
        }
      }
    }
    double norm = 0;
    for (auto& r : row) {
      if (std::fabs(r.second.first) <= kCancelled * r.second.second) r.second.first = 0;
      norm += r.second.first * r.second.first;
    }
    norm = std::sqrt(norm);
    if (!(norm > 0)) return;
    for (const auto& r : row)
      if (r.second.first != 0) entries.emplace_back(rows, r.first, r.second.first / norm);
    ++rows;
  };
  barRows(S, reference, link, root, addRow);
  for (int i = 1; i <= 3 * nodes; ++i)
    if (held[static_cast<std::size_t>(i)]) addRow({i, i, i, i, i, i}, {1, 0, 0, 0, 0, 0});

  Eigen::SparseMatrix<double> b(std::max(rows, 1), columns);
  b.setFromTriplets(entries.begin(), entries.end());
  Eigen::VectorXd scale = Eigen::VectorXd::Ones(columns);
  for (int j = 0; j < columns; ++j) {
    const double norm = b.col(j).norm();
    if (norm > 0) scale(j) = 1 / norm;
  }
  b = b * scale.asDiagonal();
  b.makeCompressed();

  // BᵀB = RᵀR: the pivots of its LDLT are the squares of the diagonal of R
  // in the same order of the columns. With none at or below kDependent² of
  // the columns' unit size there is no motion, and no QR is needed.
  Eigen::SparseMatrix<double> normal = b.transpose() * b;
  normal.makeCompressed();
  if (rows > 0) {
    const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::AMDOrdering<int>> ldlt(normal);
    if (ldlt.info() == Eigen::Success && ldlt.vectorD().minCoeff() > kDependent * kDependent) return false;
  }

  // The dependent columns and, for each, its motion P·[z; e_j] with
  // R11·z = -R12·e_j.
  res.mechanism.clear();
  res.mechanismMode.assign(static_cast<std::size_t>(3 * nodes), 0.0);
  std::vector<uint8_t> moves(static_cast<std::size_t>(nodes) + 1);
  std::vector<double> motion(static_cast<std::size_t>(3 * nodes) + 1);
  // One motion of the bodies (in the scaled columns): the equations it
  // moves, the first one as the mode.
  auto take = [&](const Eigen::VectorXd& kernelVector, bool first) {
    const Eigen::VectorXd zk = scale.cwiseProduct(kernelVector);
    double largest = 0;
    for (int i = 1; i <= 3 * nodes; ++i) {
      const std::size_t u = static_cast<std::size_t>(i);
      double v = 0;
      for (int m = 0; m < count[u]; ++m) v += t[u][m].value * zk(t[u][m].column);
      motion[u] = v * (i % 3 == 0 ? 1.0 : static_cast<double>(reference));
      largest = std::max(largest, std::fabs(motion[u]));
    }
    for (int i = 1; i <= 3 * nodes; ++i)
      if (!held[static_cast<std::size_t>(i)] && std::fabs(motion[static_cast<std::size_t>(i)]) > kMoving * largest) {
        const int p = (i + 2) / 3, d = (i - 1) % 3;
        moves[static_cast<std::size_t>(p)] |= d == 0 ? kMovesX : d == 1 ? kMovesY : kMovesRZ;
      }
    if (first)
      for (int i = 1; i <= 3 * nodes; ++i)
        res.mechanismMode[static_cast<std::size_t>(i - 1)] =
            largest > 0 && !held[static_cast<std::size_t>(i)] ? motion[static_cast<std::size_t>(i)] / largest : 0;
  };
  // A few free motions are taken one by one, as above; many (a frame of
  // hinged panels has one per panel) through a few random combinations of
  // them, which move every equation that one of them moves (but for a
  // cancellation of probability zero), at the cost of a few solves instead
  // of one per motion.
  constexpr int kBasisLimit = 32, kCombinations = 8;
  constexpr int kQrColumns = 4000, kInverseSteps = 6;
  constexpr double kShift = 1e-13;
  std::mt19937 random(0x6b696e65);
  std::uniform_real_distribution<double> weight(1.0, 2.0);
  auto combination = [&](int dead, int k) {
    Eigen::VectorXd c = Eigen::VectorXd::Zero(dead);
    if (dead <= kBasisLimit)
      c(k) = 1;
    else
      for (int j = 0; j < dead; ++j) c(j) = ((random() & 1) != 0 ? -1.0 : 1.0) * weight(random);
    return c;
  };
  if (rows > 0 && columns > kQrColumns) {
    // The QR of a large compatibility matrix with many free motions fills
    // in beyond use (minutes and gigabytes for a frame of hinged panels):
    // the motions come instead from inverse iteration with BᵀB shifted by
    // far less than any strained motion's kDependent², from a few random
    // vectors (each ends as a combination of the free motions).
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::AMDOrdering<int>> shifted;
    shifted.setShift(kShift);
    shifted.compute(normal);
    if (shifted.info() != Eigen::Success) return false;
    for (int k = 0; k < kCombinations; ++k) {
      Eigen::VectorXd v = combination(columns + kBasisLimit, 0).head(columns);
      for (int step = 0; step < kInverseSteps; ++step) {
        v = shifted.solve(v);
        const double norm = v.norm();
        if (!(norm > 0) || !std::isfinite(norm)) return false;
        v /= norm;
      }
      take(v, k == 0);
    }
  } else if (rows > 0) {
    Eigen::SparseQR<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> qr;
    qr.setPivotThreshold(kDependent);
    qr.compute(b);
    if (qr.info() != Eigen::Success) return false;
    const int rank = static_cast<int>(qr.rank());
    if (rank >= columns) return false;
    // B·P = Q·[R11 R12; 0 0]: the motions P·[z; c] with R11·z = -R12·c.
    const Eigen::SparseMatrix<double> r = qr.matrixR();
    const Eigen::SparseMatrix<double> r11 = r.topLeftCorner(rank, rank);
    const Eigen::SparseMatrix<double> r12 = r.block(0, rank, rank, columns - rank);
    const int dead = columns - rank;
    for (int k = 0; k < std::min(dead, kBasisLimit < dead ? kCombinations : dead); ++k) {
      const Eigen::VectorXd c = combination(dead, k);
      Eigen::VectorXd z = Eigen::VectorXd::Zero(columns);
      z.tail(dead) = c;
      if (rank > 0) {
        const Eigen::VectorXd rhs = -(r12 * c);
        z.head(rank) = r11.triangularView<Eigen::Upper>().solve(rhs);
      }
      take(qr.colsPermutation() * z, k == 0);
    }
  } else {
    for (int k = 0; k < std::min(columns, kBasisLimit < columns ? kCombinations : columns); ++k)
      take(combination(columns, k), k == 0);
  }
  for (int p = 1; p <= nodes; ++p)
    if (moves[static_cast<std::size_t>(p)]) res.mechanism.push_back(MovingNode{p, moves[static_cast<std::size_t>(p)]});
  return true;
}

}  // namespace

std::vector<int32_t> freeRotationNodes(const Scheme& S, const HeldEquations& held) {
  std::vector<uint8_t> ends(static_cast<std::size_t>(S.nodeCount()) + 1), rigid(ends.size());
  for (int e = 1; e <= S.elementCount(); ++e)
    for (int ref : {static_cast<int>(S.element(e).start), static_cast<int>(S.element(e).end)}) {
      const int p = refNode(ref);
      if (p < 1 || p > S.nodeCount()) continue;
      ends[p] = 1;
      // A rigid end of a bar without bending stiffness resists nothing either.
      if (!refHinged(ref) && modulusOf(S, S.element(e)) != 0 && S.element(e).inertia != 0) rigid[p] = 1;
    }
  std::vector<int32_t> nodes;
  for (int p = 1; p <= S.nodeCount(); ++p)
    if (ends[p] && !rigid[p] && !held[equationNumber(p, 3)]) nodes.push_back(p);
  return nodes;
}

bool findMechanism(const Scheme& S, int n, const HeldEquations& held, Diagnostics& res) {
  const int nodes = S.nodeCount();
  long double lengthSum = 0;
  int bars = 0;
  std::vector<bool> link(static_cast<std::size_t>(S.elementCount()) + 1);  // rigid at both ends, every stiffness there
  std::vector<int> body(static_cast<std::size_t>(nodes) + 1);              // union-find over the links
  std::vector<uint8_t> turns(body.size());  // a rigid bar end: the node's rotation counts
  for (int p = 1; p <= nodes; ++p) body[p] = p;
  auto root = [&body](int p) {
    while (body[p] != p) p = body[p] = body[body[p]];
    return p;
  };
  for (int e = 1; e <= S.elementCount(); ++e) {
    WideGeometry g;
    if (!elementGeometryWide(S, e, g) || g.n1 > nodes || g.n2 > nodes) continue;
    lengthSum += g.length;
    ++bars;
    const bool h1 = refHinged(S.element(e).start), h2 = refHinged(S.element(e).end);
    if (!h1) turns[g.n1] = 1;
    if (!h2) turns[g.n2] = 1;
    link[e] = !h1 && !h2 && modulusOf(S, S.element(e)) != 0 && S.element(e).area != 0 && S.element(e).inertia != 0;
    if (link[e]) body[root(g.n1)] = root(g.n2);
  }
  if (nodes == 0 || 3 * nodes > n) return false;
  const long double reference = bars > 0 ? lengthSum / bars : 1;

  // Bars rigid at both ends with every stiffness in place hold their nodes
  // together: the nodes so joined move as one body (two translations and a
  // turn about its first node), a node without a rigid bar end by its two
  // translations alone. The motion of every equation is T·z for the motions
  // z of the bodies; translations are measured in the mean bar length.
  std::vector<int> first(static_cast<std::size_t>(nodes) + 1), base(first.size()), size(first.size());
  for (int p = 1; p <= nodes; ++p) ++size[root(p)];
  int columns = 0;
  for (int p = 1; p <= nodes; ++p) {
    const int r = root(p);
    if (first[r] == 0) {
      first[r] = p;
      base[r] = columns;
      columns += size[r] > 1 || turns[p] ? 3 : 2;
    }
  }
  if (nodes > kOriginalCapacity.nodes)
    return sparseMechanism(S, n, held, res, reference, columns, link, first, base, size, turns, root);
  Eigen::MatrixXd T = Eigen::MatrixXd::Zero(n, columns);
  for (int p = 1; p <= nodes; ++p) {
    const int r = root(p), o = first[r], c = base[r];
    const bool turning = size[r] > 1 || turns[o];
    T(3 * p - 3, c) = 1;
    T(3 * p - 2, c + 1) = 1;
    if (turning) {
      const long double dx = (static_cast<long double>(S.node(p).x) - S.node(o).x) / reference;
      const long double dy = (static_cast<long double>(S.node(p).y) - S.node(o).y) / reference;
      T(3 * p - 3, c + 2) = static_cast<double>(-dy);
      T(3 * p - 2, c + 2) = static_cast<double>(dx);
      T(3 * p - 1, c + 2) = 1;
    }
  }

  // Rows, each of unit size: the elongation of every bar and the turn of
  // its rigid ends against its chord (the bars inside a body strain nothing
  // and are left out; a zero stiffness drops the row it would give), and
  // every held equation.
  std::vector<Eigen::RowVectorXd> rows;
  auto addRow = [&](const std::array<int, 6>& eq, const std::array<long double, 6>& a) {
    Eigen::RowVectorXd row = Eigen::RowVectorXd::Zero(columns), terms = row;
    for (int k = 0; k < 6; ++k)
      if (a[k] != 0) {
        row += static_cast<double>(a[k]) * T.row(eq[k] - 1);
        terms += std::fabs(static_cast<double>(a[k])) * T.row(eq[k] - 1).cwiseAbs();
      }
    for (int j = 0; j < columns; ++j)
      if (std::fabs(row(j)) <= kCancelled * terms(j)) row(j) = 0;
    const double norm = row.norm();
    if (norm > 0) rows.push_back(row / norm);
  };
  barRows(S, reference, link, root, addRow);
  for (int i = 1; i <= 3 * nodes; ++i)
    if (held[i]) {
      const Eigen::RowVectorXd row = T.row(i - 1);
      const double norm = row.norm();
      if (norm > 0) rows.push_back(row / norm);  // a held rotation of a node that has none is no row
    }

  Eigen::MatrixXd b(static_cast<Eigen::Index>(rows.size()), columns);
  for (std::size_t k = 0; k < rows.size(); ++k) b.row(static_cast<Eigen::Index>(k)) = rows[k];
  // Columns of unit size too, so that the test weighs every motion alike.
  Eigen::VectorXd scale = Eigen::VectorXd::Ones(columns);
  for (int j = 0; j < columns; ++j) {
    const double norm = b.rows() > 0 ? b.col(j).norm() : 0;
    if (norm > 0) {
      scale(j) = 1 / norm;
      b.col(j) *= scale(j);
    }
  }

  Eigen::MatrixXd kernel;
  if (b.rows() > 0) {
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(b.rows(), columns);
    qr.setThreshold(kDependent);
    qr.compute(b);
    const int rank = static_cast<int>(qr.rank());
    if (rank >= columns) return false;
    // B·P = Q·[R11 R12; 0 0]: every dependent column j gives the motion
    // P·[z; e_j] with R11·z = -R12·e_j.
    const Eigen::MatrixXd r = qr.matrixR().topRows(rank);
    const int dead = columns - rank;
    Eigen::MatrixXd z = Eigen::MatrixXd::Zero(columns, dead);
    if (rank > 0)
      z.topRows(rank) = r.leftCols(rank).triangularView<Eigen::Upper>().solve(-r.rightCols(dead));
    z.bottomRows(dead).setIdentity();
    kernel = qr.colsPermutation() * z;
  } else {
    kernel = Eigen::MatrixXd::Identity(columns, columns);
  }
  // Back to the equations, translations in true units.
  const Eigen::MatrixXd motion = T * (scale.asDiagonal() * kernel);

  res.mechanism.clear();
  res.mechanismMode.assign(static_cast<std::size_t>(3 * nodes), 0.0);
  std::vector<uint8_t> moves(static_cast<std::size_t>(nodes) + 1);
  auto value = [&](int i, int k) {
    return motion(i - 1, k) * (i % 3 == 0 ? 1.0 : static_cast<double>(reference));
  };
  for (int k = 0; k < motion.cols(); ++k) {
    double largest = 0;
    for (int i = 1; i <= 3 * nodes; ++i) largest = std::max(largest, std::fabs(value(i, k)));
    for (int i = 1; i <= 3 * nodes; ++i)
      if (!held[i] && std::fabs(value(i, k)) > kMoving * largest) {
        const int p = (i + 2) / 3, d = (i - 1) % 3;
        moves[p] |= d == 0 ? kMovesX : d == 1 ? kMovesY : kMovesRZ;
      }
  }
  double largest = 0;
  for (int i = 1; i <= 3 * nodes; ++i) largest = std::max(largest, std::fabs(value(i, 0)));
  for (int i = 1; i <= 3 * nodes; ++i)
    res.mechanismMode[static_cast<std::size_t>(i - 1)] = largest > 0 && !held[i] ? value(i, 0) / largest : 0;
  for (int p = 1; p <= nodes; ++p)
    if (moves[p]) res.mechanism.push_back(MovingNode{p, moves[p]});
  return true;
}
