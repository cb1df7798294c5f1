#include "frameplan/analysis/kinematic_test.h"

#include <Eigen/Dense>
#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>
#include <Eigen/SparseQR>
#include <cmath>
#include <vector>

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/analysis/element_stiffness.h"

namespace {

// A column whose remainder is this small against its unit rows is taken as
// dependent: far above the rounding of an exact mechanism (1e-15 in double)
// and of float coordinates meant to be in line (1e-7 of the bar), far below
// a frame that is merely shallow or nearly in line (its smallest motion
// strains the bars by a fraction of the angle, 1e-4 and more).
constexpr double kDependent = 1e-8;

// Components of a mode below this fraction of its largest are rounding.
constexpr double kMoving = 1e-6;

}  // namespace

int16_t freeRotationNodes(const HeldEquations& held, std::array<int16_t, kMaxNodes + 1>& nodes) {
  std::array<uint8_t, kMaxNodes + 1> ends{}, rigid{};
  for (int e = 1; e <= model.elementCount; ++e)
    for (int ref : {static_cast<int>(model.elementStart[e]), static_cast<int>(model.elementEnd[e])}) {
      const int p = refNode(ref);
      if (p < 1 || p > model.nodeCount) continue;
      ends[p] = 1;
      if (!refHinged(ref)) rigid[p] = 1;
    }
  int16_t count = 0;
  for (int p = 1; p <= model.nodeCount; ++p)
    if (ends[p] && !rigid[p] && !held[equationNumber(p, 3)]) nodes[++count] = static_cast<int16_t>(p);
  return count;
}

bool findMechanism(int n, const HeldEquations& held) {
  // Columns: the free equations. Translations are measured in the mean bar
  // length, so that they and the rotations have the same weight.
  std::array<int, kMaxEquations + 1> column{};
  std::array<int, kMaxEquations + 1> equation{};
  int columns = 0;
  for (int i = 1; i <= n; ++i) column[i] = held[i] ? -1 : columns++;
  for (int i = 1; i <= n; ++i)
    if (column[i] >= 0) equation[column[i]] = i;
  if (columns == 0) return false;
  long double lengthSum = 0;
  int bars = 0;
  for (int e = 1; e <= model.elementCount; ++e) {
    WideGeometry g;
    if (elementGeometryWide(e, g)) {
      lengthSum += g.length;
      ++bars;
    }
  }
  const long double reference = bars > 0 ? lengthSum / bars : 1;

  // Rows: each bar's elongation, and its end rotations against its chord
  // where the end is rigid; a zero stiffness drops the row it would give.
  std::vector<Eigen::Triplet<double>> entries;
  int rows = 0;
  auto addRow = [&](const std::array<int, 6>& eq, const std::array<long double, 6>& a) {
    long double norm = 0;
    for (int k = 0; k < 6; ++k)
      if (eq[k] >= 1 && column[eq[k]] >= 0) norm += a[k] * a[k];
    if (norm == 0) return;
    norm = std::sqrt(norm);
    for (int k = 0; k < 6; ++k)
      if (a[k] != 0 && eq[k] >= 1 && column[eq[k]] >= 0)
        entries.emplace_back(rows, column[eq[k]], static_cast<double>(a[k] / norm));
    ++rows;
  };
  for (int e = 1; e <= model.elementCount; ++e) {
    WideGeometry g;
    if (!elementGeometryWide(e, g)) continue;
    const float E = elementModulus(e);
    const std::array<int, 6> eq = {3 * g.n1 - 2, 3 * g.n1 - 1, 3 * g.n1, 3 * g.n2 - 2, 3 * g.n2 - 1, 3 * g.n2};
    const long double c = g.c, s = g.s, r = reference / g.length;
    if (E != 0 && model.elementArea[e] != 0) addRow(eq, {-c, -s, 0, c, s, 0});
    if (E != 0 && model.elementInertia[e] != 0) {
      // θ - w/L, w = -s·du + c·dv the transverse motion of the end node.
      if (!refHinged(model.elementStart[e])) addRow(eq, {-s * r, c * r, 1, s * r, -c * r, 0});
      if (!refHinged(model.elementEnd[e])) addRow(eq, {-s * r, c * r, 0, s * r, -c * r, 1});
    }
  }

  int rank = 0;
  Eigen::MatrixXd kernel;
  if (rows > 0) {
    Eigen::SparseMatrix<double> b(rows, columns);
    b.setFromTriplets(entries.begin(), entries.end());
    b.makeCompressed();
    Eigen::SparseQR<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> qr;
    qr.setPivotThreshold(kDependent);
    qr.compute(b);
    if (qr.info() != Eigen::Success) return false;
    rank = static_cast<int>(qr.rank());
    if (rank >= columns) return false;
    // B·P = Q·[R11 R12; 0 0]: every dependent column j gives the motion
    // P·[z; e_j] with R11·z = -R12·e_j.
    const Eigen::MatrixXd r = Eigen::MatrixXd(qr.matrixR()).topRows(rank);
    const int dead = columns - rank;
    Eigen::MatrixXd z(columns, dead);
    z.setZero();
    if (rank > 0)
      z.topRows(rank) = r.leftCols(rank).triangularView<Eigen::Upper>().solve(-r.rightCols(dead));
    z.bottomRows(dead).setIdentity();
    kernel = qr.colsPermutation() * z;
  } else {
    kernel = Eigen::MatrixXd::Identity(columns, columns);
  }

  // The mode in true units (translations back from the reference length)
  // and the nodes it, or any other motion of the kernel, moves.
  auto& res = analysisResults;
  res.mechanismNodeCount = 0;
  res.mechanismMode.fill(0);
  std::array<uint8_t, kMaxNodes + 1> moves{};
  for (int k = 0; k < kernel.cols(); ++k) {
    const double largest = kernel.col(k).cwiseAbs().maxCoeff();
    for (int j = 0; j < columns; ++j)
      if (std::fabs(kernel(j, k)) > kMoving * largest) {
        const int i = equation[j], p = (i + 2) / 3, d = (i - 1) % 3;
        moves[p] |= d == 0 ? kMovesX : d == 1 ? kMovesY : kMovesRZ;
      }
  }
  double largest = 0;
  for (int j = 0; j < columns; ++j) {
    const int i = equation[j];
    const double v = kernel(j, 0) * (i % 3 == 0 ? 1.0 : static_cast<double>(reference));
    res.mechanismMode[i] = v;
    largest = std::max(largest, std::fabs(v));
  }
  if (largest > 0)
    for (int i = 1; i <= n; ++i) res.mechanismMode[i] /= largest;
  for (int p = 1; p <= model.nodeCount; ++p)
    if (moves[p]) {
      ++res.mechanismNodeCount;
      res.mechanismNode[res.mechanismNodeCount] = static_cast<int16_t>(p);
      res.mechanismDirections[res.mechanismNodeCount] = moves[p];
    }
  return true;
}
