#include "frameplan/analysis/cholmod_kernels.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <cstdio>
#include <cstdlib>

void startCholmod(cholmod_common& common) {
  cholmod_start(&common);
  common.nmethods = 1;
  common.method[0].ordering = CHOLMOD_AMD;
  common.postorder = 1;
  common.supernodal = CHOLMOD_SUPERNODAL;
  common.final_asis = 1;
  common.print = 0;  // quiet: a failure is the caller's to report
  common.error_handler = nullptr;
}

namespace {

using Matrix = Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
using ConstMatrix = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;

bool is(const char* option, char letter) { return (*option | 32) == (letter | 32); }

template <int Mode, class A, class B>
void solveOn(bool left, const A& a, B& b) {
  if (left)
    a.template triangularView<Mode>().template solveInPlace<Eigen::OnTheLeft>(b);
  else
    a.template triangularView<Mode>().template solveInPlace<Eigen::OnTheRight>(b);
}

template <class A, class B>
void triangularSolve(bool left, bool lower, bool unit, const A& a, B& b) {
  if (lower)
    unit ? solveOn<Eigen::UnitLower>(left, a, b) : solveOn<Eigen::Lower>(left, a, b);
  else
    unit ? solveOn<Eigen::UnitUpper>(left, a, b) : solveOn<Eigen::Upper>(left, a, b);
}

// The elements of a BLAS vector of n elements at stride `inc` (a negative
// stride runs from the end), into and out of a contiguous one.
Eigen::VectorXd gather(const double* x, int n, int inc) {
  const double* first = inc > 0 ? x : x + static_cast<long>(1 - n) * inc;
  Eigen::VectorXd v(n);
  for (int i = 0; i < n; ++i) v(i) = first[static_cast<long>(i) * inc];
  return v;
}
void scatter(const Eigen::VectorXd& v, double* x, int inc) {
  const int n = static_cast<int>(v.size());
  double* first = inc > 0 ? x : x + static_cast<long>(1 - n) * inc;
  for (int i = 0; i < n; ++i) first[static_cast<long>(i) * inc] = v(i);
}

[[noreturn]] void notForComplex(const char* name) {
  std::fprintf(stderr, "frameplan: internal error: %s called; the analysis factors real matrices only\n", name);
  std::abort();
}

}  // namespace

// The Fortran calling convention: every argument by address, the lengths of
// the option letters after them (not needed: one letter each).
extern "C" {

void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, ...) {
  if (*m <= 0 || *n <= 0) return;
  Matrix C(c, *m, *n, Eigen::OuterStride<>(*ldc));
  if (*beta == 0)
    C.setZero();
  else if (*beta != 1)
    C *= *beta;
  if (*k <= 0 || *alpha == 0) return;
  const bool at = !is(ta, 'N'), bt = !is(tb, 'N');
  const ConstMatrix A(a, at ? *k : *m, at ? *m : *k, Eigen::OuterStride<>(*lda));
  const ConstMatrix B(b, bt ? *n : *k, bt ? *k : *n, Eigen::OuterStride<>(*ldb));
  if (!at && !bt)
    C.noalias() += *alpha * A * B;
  else if (!at)
    C.noalias() += *alpha * A * B.transpose();
  else if (!bt)
    C.noalias() += *alpha * A.transpose() * B;
  else
    C.noalias() += *alpha * A.transpose() * B.transpose();
}

void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc, ...) {
  if (*n <= 0) return;
  Matrix C(c, *n, *n, Eigen::OuterStride<>(*ldc));
  const bool lower = is(uplo, 'L'), t = !is(trans, 'N');
  auto scale = [&](auto&& triangle) {
    if (*beta == 0)
      triangle.setZero();
    else if (*beta != 1)
      triangle *= *beta;
  };
  if (lower)
    scale(C.triangularView<Eigen::Lower>());
  else
    scale(C.triangularView<Eigen::Upper>());
  if (*k <= 0 || *alpha == 0) return;
  const ConstMatrix A(a, t ? *k : *n, t ? *n : *k, Eigen::OuterStride<>(*lda));
  if (lower)
    t ? C.selfadjointView<Eigen::Lower>().rankUpdate(A.transpose(), *alpha)
      : C.selfadjointView<Eigen::Lower>().rankUpdate(A, *alpha);
  else
    t ? C.selfadjointView<Eigen::Upper>().rankUpdate(A.transpose(), *alpha)
      : C.selfadjointView<Eigen::Upper>().rankUpdate(A, *alpha);
}

void dtrsm_(const char* side, const char* uplo, const char* ta, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, ...) {
  if (*m <= 0 || *n <= 0) return;
  Matrix B(b, *m, *n, Eigen::OuterStride<>(*ldb));
  if (*alpha == 0) {
    B.setZero();
    return;
  }
  if (*alpha != 1) B *= *alpha;
  const bool left = is(side, 'L'), lower = is(uplo, 'L'), t = !is(ta, 'N'), unit = is(diag, 'U');
  const int order = left ? *m : *n;
  const ConstMatrix A(a, order, order, Eigen::OuterStride<>(*lda));
  if (t)
    triangularSolve(left, !lower, unit, A.transpose(), B);
  else
    triangularSolve(left, lower, unit, A, B);
}

void dtrsv_(const char* uplo, const char* ta, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, ...) {
  if (*n <= 0) return;
  const ConstMatrix A(a, *n, *n, Eigen::OuterStride<>(*lda));
  const bool lower = is(uplo, 'L'), t = !is(ta, 'N'), unit = is(diag, 'U');
  auto solve = [&](auto& v) {
    if (t)
      triangularSolve(true, !lower, unit, A.transpose(), v);
    else
      triangularSolve(true, lower, unit, A, v);
  };
  if (*incx == 1) {  // as CHOLMOD calls it: the vector in place
    Eigen::Map<Eigen::VectorXd> v(x, *n);
    solve(v);
    return;
  }
  Eigen::VectorXd v = gather(x, *n, *incx);
  solve(v);
  scatter(v, x, *incx);
}

void dgemv_(const char* ta, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, ...) {
  if (*m <= 0 || *n <= 0) return;
  const bool t = !is(ta, 'N');
  const ConstMatrix A(a, *m, *n, Eigen::OuterStride<>(*lda));
  if (*incx == 1 && *incy == 1 && *beta == 1) {  // as CHOLMOD calls it: y += alpha·op(A)·x in place
    const Eigen::Map<const Eigen::VectorXd> xv(x, t ? *m : *n);
    Eigen::Map<Eigen::VectorXd> yv(y, t ? *n : *m);
    if (*alpha == 0) return;
    if (t)
      yv.noalias() += *alpha * A.transpose() * xv;
    else
      yv.noalias() += *alpha * A * xv;
    return;
  }
  const Eigen::VectorXd xv = gather(x, t ? *m : *n, *incx);
  Eigen::VectorXd yv = *beta == 0 ? Eigen::VectorXd::Zero(t ? *n : *m) : Eigen::VectorXd(*beta * gather(y, t ? *n : *m, *incy));
  if (*alpha != 0) {
    if (t)
      yv.noalias() += *alpha * A.transpose() * xv;
    else
      yv.noalias() += *alpha * A * xv;
  }
  scatter(yv, y, *incy);
}

// The Cholesky factor of a dense block in place; info > 0: the leading
// minor of that order is not positive definite.
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, ...) {
  *info = 0;
  if (*n <= 0) return;
  Matrix A(a, *n, *n, Eigen::OuterStride<>(*lda));
  const Eigen::Index failed = is(uplo, 'L') ? Eigen::internal::llt_inplace<double, Eigen::Lower>::blocked(A)
                                             : Eigen::internal::llt_inplace<double, Eigen::Upper>::blocked(A);
  if (failed >= 0) *info = static_cast<int>(failed) + 1;
}

// The complex kernels sit in the same objects as the real ones.
void zgemm_() { notForComplex("zgemm"); }
void zgemv_() { notForComplex("zgemv"); }
void zherk_() { notForComplex("zherk"); }
void zpotrf_() { notForComplex("zpotrf"); }
void ztrsm_() { notForComplex("ztrsm"); }
void ztrsv_() { notForComplex("ztrsv"); }

// CHOLMOD's OpenMP regions (copies within a supernode) on the calling
// thread: a team of one, no thread started and none left waiting.
void GOMP_parallel(void (*body)(void*), void* data, unsigned, unsigned) { body(data); }
int omp_get_num_threads() { return 1; }
int omp_get_thread_num() { return 0; }

// The nested-dissection ordering is never chosen (startCholmod): should it
// be, it fails as METIS does on an error, and CHOLMOD reports that.
int METIS_NodeND() { return -4; }
int METIS_ComputeVertexSeparator() { return -4; }

}  // extern "C"
