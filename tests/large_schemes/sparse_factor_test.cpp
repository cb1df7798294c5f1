// The pieces under the sparse solver of the large schemes: the dense
// kernels CHOLMOD's supernodal factorisation calls (the program's own, in
// Eigen), each option against its textbook definition; and the
// factorisation itself, CHOLMOD's LL' for a positive definite matrix and
// the LDLT it falls back on for an indefinite one.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <string>

#include "frameplan/analysis/sparse_solver.h"

extern "C" {
// Follows the Fortran calling convention: each argument goes by pointer, and a matrix comes with
// its leading dimension. The ellipsis leaves room for the hidden string lengths that Fortran
// callers append; the calls in these tests pass none.
void dgemm_(const char*, const char*, const int*, const int*, const int*, const double*, const double*, const int*,
            const double*, const int*, const double*, double*, const int*, ...);
void dsyrk_(const char*, const char*, const int*, const int*, const double*, const double*, const int*, const double*,
            double*, const int*, ...);
void dtrsm_(const char*, const char*, const char*, const char*, const int*, const int*, const double*, const double*,
            const int*, double*, const int*, ...);
void dtrsv_(const char*, const char*, const char*, const int*, const double*, const int*, double*, const int*, ...);
void dgemv_(const char*, const int*, const int*, const double*, const double*, const int*, const double*, const int*,
            const double*, double*, const int*, ...);
void dpotrf_(const char*, const int*, double*, const int*, int*, ...);
}

namespace {

using Eigen::MatrixXd;

// A matrix stored with leading dimension ld > rows, the rows beyond it
// filled with a value no kernel may read into its result or overwrite.
struct Stored {
  // ld is the distance between the starts of two columns, so element (i, j) lies at j * ld + i. A
  // 7 x 5 matrix with pad 3 has ld 10, and its element (2, 3) is data[32].
  int rows, cols, ld;
  std::vector<double> data;
  Stored(const MatrixXd& m, int pad = 3) : rows(int(m.rows())), cols(int(m.cols())), ld(int(m.rows()) + pad) {
    // The whole array starts as the filler and the loop below overwrites only the real rows, which
    // leaves the filler in the pad of each column. Taking at least one column keeps data from
    // being empty when cols is 0.
    data.assign(std::size_t(ld) * std::size_t(std::max(cols, 1)), 1e300);
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) data[std::size_t(j) * ld + i] = m(i, j);
  }
  MatrixXd matrix() const {
    MatrixXd m(rows, cols);
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) m(i, j) = data[std::size_t(j) * ld + i];
    return m;
  }
  // Exact comparison is right here: the filler is stored and never computed with, so any
  // difference means a kernel wrote past the rows of a column.
  bool paddingIntact() const {
    for (int j = 0; j < cols; ++j)
      for (int i = rows; i < ld; ++i)
        if (data[std::size_t(j) * ld + i] != 1e300) return false;
    return true;
  }
};

// The generator is taken by reference, so each call goes on from where the last one stopped.
// Adding or reordering calls in a test changes all the matrices drawn after them.
MatrixXd randomMatrix(std::mt19937& g, int rows, int cols) {
  std::uniform_real_distribution<double> d(-1, 1);
  MatrixXd m(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) m(i, j) = d(g);
  return m;
}

// A well-conditioned triangle (dominant diagonal), the other half garbage
// that a triangular kernel must not read.
MatrixXd triangle(std::mt19937& g, int n, bool lower) {
  MatrixXd m = randomMatrix(g, n, n);
  // The diagonal ends up between 4 and 5, never 1. A kernel told that the diagonal is unit but
  // reading the stored one therefore gives a visibly wrong answer.
  for (int i = 0; i < n; ++i) m(i, i) = 4 + std::fabs(m(i, i));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (lower ? i < j : i > j) m(i, j) = 1e200;
  return m;
}

// The explicit MatrixXd gives both branches one type, as transpose() alone yields an expression
// that refers to m.
MatrixXd op(const MatrixXd& m, bool t) { return t ? MatrixXd(m.transpose()) : m; }

// The reference form of a triangular argument: zeros replace the half that is not to be read, and
// with unit set ones replace the stored diagonal.
MatrixXd triangularPart(const MatrixXd& m, bool lower, bool unit) {
  MatrixXd t = MatrixXd::Zero(m.rows(), m.cols());
  for (int j = 0; j < m.cols(); ++j)
    for (int i = 0; i < m.rows(); ++i)
      if (lower ? i >= j : i <= j) t(i, j) = i == j && unit ? 1.0 : m(i, j);
  return t;
}

TEST(DenseKernels, GemmEveryTransposeWithStrides) {
  std::mt19937 g(7);
  // Three different sizes, so that a kernel mixing up two dimensions cannot pass by chance.
  const int m = 7, n = 5, k = 6;
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T", "C"})
      for (double beta : {0.0, 1.0, -0.5}) {
        SCOPED_TRACE(std::string(ta) + tb + " beta " + std::to_string(beta));
        const bool at = *ta != 'N', bt = *tb != 'N';
        // The shapes are those before transposing: with ta "T", A is stored 6 x 7 so that op(A) is
        // 7 x 6.
        const MatrixXd A = randomMatrix(g, at ? k : m, at ? m : k), B = randomMatrix(g, bt ? n : k, bt ? k : n);
        MatrixXd C0 = randomMatrix(g, m, n);
        if (beta == 0) C0.setConstant(NAN);  // beta 0: C is not read
        Stored a(A), b(B), c(C0);
        const double alpha = 1.5;
        dgemm_(ta, tb, &m, &n, &k, &alpha, a.data.data(), &a.ld, b.data.data(), &b.ld, &beta, c.data.data(), &c.ld);
        // beta * C0 is left out for beta 0 because 0 * NaN is NaN and would spoil the expected
        // matrix.
        const MatrixXd want = alpha * op(A, at) * op(B, bt) + (beta == 0 ? MatrixXd::Zero(m, n) : MatrixXd(beta * C0));
        EXPECT_LT((c.matrix() - want).cwiseAbs().maxCoeff(), 1e-13);
        EXPECT_TRUE(c.paddingIntact());
      }
}

TEST(DenseKernels, SyrkUpdatesOnlyItsTriangle) {
  std::mt19937 g(8);
  const int n = 6, k = 4;
  for (const char* uplo : {"L", "U"})
    for (const char* trans : {"N", "T"}) {
      SCOPED_TRACE(std::string(uplo) + trans);
      const bool lower = *uplo == 'L', t = *trans != 'N';
      const MatrixXd A = randomMatrix(g, t ? k : n, t ? n : k), C0 = randomMatrix(g, n, n);
      Stored a(A), c(C0);
      const double alpha = -1, beta = 0.5;
      dsyrk_(uplo, trans, &n, &k, &alpha, a.data.data(), &a.ld, &beta, c.data.data(), &c.ld);
      const MatrixXd full = alpha * op(A, t) * op(A, t).transpose() + beta * C0, got = c.matrix();
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          // Outside the named triangle the expected value is the input C0 itself, not even scaled
          // by beta.
          const bool inside = lower ? i >= j : i <= j;
          EXPECT_NEAR(got(i, j), inside ? full(i, j) : C0(i, j), 1e-13) << i << "," << j;
        }
    }
}

TEST(DenseKernels, TrsmEveryCaseSolvesItsSystem) {
  std::mt19937 g(9);
  const int m = 6, n = 4;
  for (const char* side : {"L", "R"})
    for (const char* uplo : {"L", "U"})
      for (const char* ta : {"N", "T"})
        for (const char* diag : {"N", "U"}) {
          SCOPED_TRACE(std::string(side) + uplo + ta + diag);
          const bool left = *side == 'L', lower = *uplo == 'L', t = *ta != 'N', unit = *diag == 'U';
          // The triangle multiplies X from the left or the right, so its order is m = 6 or n = 4.
          const MatrixXd A = triangle(g, left ? m : n, lower), B = randomMatrix(g, m, n);
          Stored a(A), b(B);
          const double alpha = 2;
          dtrsm_(side, uplo, ta, diag, &m, &n, &alpha, a.data.data(), &a.ld, b.data.data(), &b.ld);
          // dtrsm_ overwrites B with the solution X. Multiplying X back by the triangle checks it
          // against alpha * B without a second solver.
          const MatrixXd T = op(triangularPart(A, lower, unit), t), X = b.matrix();
          const MatrixXd back = left ? MatrixXd(T * X) : MatrixXd(X * T);
          EXPECT_LT((back - alpha * B).cwiseAbs().maxCoeff(), 1e-12);
          EXPECT_TRUE(b.paddingIntact());
        }
}

TEST(DenseKernels, TrsvAndGemvWithStridedVectors) {
  std::mt19937 g(10);
  const int n = 5, rows = 7;
  for (int inc : {1, 2, -2}) {
    SCOPED_TRACE("inc " + std::to_string(inc));
    const int span = std::abs(inc);
    for (const char* uplo : {"L", "U"})
      for (const char* ta : {"N", "T"})
        for (const char* diag : {"N", "U"}) {
          const bool lower = *uplo == 'L', t = *ta != 'N', unit = *diag == 'U';
          const MatrixXd A = triangle(g, n, lower), b = randomMatrix(g, n, 1);
          Stored a(A);
          // Element i of a vector at stride inc: from the start, or from the end when inc < 0.
          std::vector<double> x(std::size_t(n * span), 7.0);
          // With n = 5 and inc = -2, element 0 is x[8] and element 4 is x[0]; the odd places are
          // gaps that keep 7.0.
          auto at = [&](int i) -> double& { return x[std::size_t(inc > 0 ? i * inc : (n - 1 - i) * span)]; };
          for (int i = 0; i < n; ++i) at(i) = b(i, 0);
          dtrsv_(uplo, ta, diag, &n, a.data.data(), &a.ld, x.data(), &inc);
          Eigen::VectorXd v(n);
          for (int i = 0; i < n; ++i) v(i) = at(i);
          EXPECT_LT((op(triangularPart(A, lower, unit), t) * v - b).cwiseAbs().maxCoeff(), 1e-12)
              << uplo << ta << diag;
          for (std::size_t k = 0; k < x.size(); ++k) {
            // At stride 1 there are no gaps and this is never true; at stride 2 or -2 it picks the
            // odd places.
            if (k % std::size_t(span) != 0) {
              EXPECT_EQ(x[k], 7.0);
            }
          }
        }
    for (const char* ta : {"N", "T"})
      for (double beta : {0.75, 1.0}) {
        const bool t = *ta != 'N';
        // A is always stored 7 x 5; transposing swaps the lengths of x and y.
        const int lx = t ? rows : n, ly = t ? n : rows;
        const MatrixXd A = randomMatrix(g, rows, n), xs = randomMatrix(g, lx, 1), y0 = randomMatrix(g, ly, 1);
        Stored a(A);
        std::vector<double> x(std::size_t(lx * span)), y(std::size_t(ly * span), 7.0);
        for (int i = 0; i < lx; ++i) x[std::size_t(inc > 0 ? i * inc : (lx - 1 - i) * span)] = xs(i, 0);
        for (int i = 0; i < ly; ++i) y[std::size_t(inc > 0 ? i * inc : (ly - 1 - i) * span)] = y0(i, 0);
        const double alpha = -1.25;
        dgemv_(ta, &rows, &n, &alpha, a.data.data(), &a.ld, x.data(), &inc, &beta, y.data(), &inc);
        const MatrixXd want = alpha * op(A, t) * xs + beta * y0;
        for (int i = 0; i < ly; ++i)
          EXPECT_NEAR(y[std::size_t(inc > 0 ? i * inc : (ly - 1 - i) * span)], want(i, 0), 1e-13) << ta << beta << i;
      }
  }
}

TEST(DenseKernels, PotrfFactorsAndNamesTheFirstMinorNotPositiveDefinite) {
  std::mt19937 g(11);
  const int n = 40;  // beyond one block of the blocked factorisation
  const MatrixXd R = randomMatrix(g, n, n);
  // R * R^T has no negative eigenvalue, so adding n times the identity lifts them all to at least
  // 40, up to rounding.
  const MatrixXd spd = R * R.transpose() + n * MatrixXd::Identity(n, n);
  for (const char* uplo : {"L", "U"}) {
    SCOPED_TRACE(uplo);
    const bool lower = *uplo == 'L';
    Stored a(spd);
    // Starts at a value that is not success, so the check for 0 shows that the routine set it.
    int info = -1;
    dpotrf_(uplo, &n, a.data.data(), &a.ld, &info);
    ASSERT_EQ(info, 0);
    // Only the named triangle holds the factor; the other half must be dropped before multiplying
    // back.
    const MatrixXd f = triangularPart(a.matrix(), lower, false);
    const MatrixXd back = lower ? MatrixXd(f * f.transpose()) : MatrixXd(f.transpose() * f);
    EXPECT_LT((back - spd).cwiseAbs().maxCoeff(), 1e-10);
    // Equation 35 made dependent on the ones before it: its minor fails.
    MatrixXd bad = spd;
    // The leading 34 x 34 block is unchanged and still positive definite, so the first pivot to
    // fail is at index 34, which info counts from one as 35.
    bad(34, 34) = -1;
    Stored b(bad);
    dpotrf_(uplo, &n, b.data.data(), &b.ld, &info);
    EXPECT_EQ(info, 35);
  }
}

// A system of `n` equations with the symmetric matrix `k` (both triangles).
WideSystem systemOf(const MatrixXd& k) {
  WideSystem sys;
  sys.n = int(k.rows());
  sys.k.resize(sys.n, sys.n);
  // Zeros are not stored, so the pattern is that of the band, and a cleared row has no entries,
  // not even on the diagonal. insert needs a place not yet filled, and each (i, j) is visited
  // once.
  for (int j = 0; j < sys.n; ++j)
    for (int i = 0; i < sys.n; ++i)
      if (k(i, j) != 0) sys.k.insert(i, j) = k(i, j);
  sys.k.makeCompressed();
  return sys;
}

TEST(SparseFactorisation, SolvesPositiveDefiniteAndIndefiniteAndRefusesSingular) {
  std::mt19937 g(12);
  const int n = 30;
  // A banded positive definite matrix; the same with one negative pivot
  // (which the LL' cannot take and the LDLT goes through); a singular one.
  MatrixXd spd = MatrixXd::Zero(n, n);
  for (int i = 0; i < n; ++i) {
    // Off the diagonal a row adds up to at most 2 * (1 + 0.5) = 3 in absolute value, below 4,
    // which makes the matrix positive definite.
    spd(i, i) = 4;
    if (i + 1 < n) spd(i, i + 1) = spd(i + 1, i) = -1;
    if (i + 4 < n) spd(i, i + 4) = spd(i + 4, i) = 0.5;
  }
  MatrixXd indefinite = spd;
  // Still solvable: the other equations form a positive definite matrix, and eliminating them
  // leaves a pivot of -3 or less here, never zero.
  indefinite(12, 12) = -3;
  MatrixXd singular = spd;
  // Row and column are cleared together, so the matrix stays symmetric while one equation is left
  // empty.
  singular.row(20).setZero();
  singular.col(20).setZero();
  const MatrixXd rhs = randomMatrix(g, n, 1);
  for (const MatrixXd* k : {&spd, &indefinite}) {
    SparseFactorisation f;
    // The system is a temporary that is gone after this statement, so the solve below must work
    // from what the factorisation itself keeps.
    ASSERT_TRUE(f.factor(systemOf(*k)));
    // Equations are numbered from 1 in this vector, and entry 0 stays zero. solve replaces the
    // right-hand side with the solution in place.
    WideVector b{};
    for (int i = 1; i <= n; ++i) b[std::size_t(i)] = rhs(i - 1, 0);
    f.solve(b);
    Eigen::VectorXd x(n);
    for (int i = 1; i <= n; ++i) x(i - 1) = double(b[std::size_t(i)]);
    EXPECT_LT((*k * x - rhs).cwiseAbs().maxCoeff(), 1e-12);
  }
  SparseFactorisation f;
  EXPECT_FALSE(f.factor(systemOf(singular)));
}

}  // namespace
