// The same polynomial least-squares problem solved by peer libraries, for the benchmarks
// and the accuracy table: GSL's SVD-based multifit in double precision, and Eigen in long
// double with normal equations + full-pivoting LU and with column-pivoting QR on the
// design matrix. Eigen's solvers are instantiated once, in peers.cpp (they take most of a
// benchmark's compile time); the header sees only Eigen's core.
#pragma once

#include <quillon/Support.h>

#include <Eigen/Core>
#include <gsl/gsl_multifit.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace quillon::peers {

using MatrixL = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
using VectorL = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

inline MatrixL Vandermonde(const Extended* X, int n, int terms) {
  MatrixL V(n, terms);
  for (int i = 0; i < n; ++i) {
    V(i, 0) = 1;
    for (int j = 1; j < terms; ++j) V(i, j) = V(i, j - 1) * X[i];
  }
  return V;
}

// The normal equations V^T V c = V^T y solved by full-pivoting LU.
VectorL EigenNormalLU(const MatrixL& V, const VectorL& y);
// V c = y in the least-squares sense by column-pivoting Householder QR, in long double and
// in double.
VectorL EigenQR(const MatrixL& V, const VectorL& y);
Eigen::VectorXd EigenQR(const Eigen::MatrixXd& V, const Eigen::VectorXd& y);

// GSL's linear least squares with its workspace allocated once.
class GslFit {
 public:
  GslFit(const Extended* X, const Extended* Y, int n, int terms)
      : X_(gsl_matrix_alloc(n, terms)), y_(gsl_vector_alloc(n)), c_(gsl_vector_alloc(terms)),
        cov_(gsl_matrix_alloc(terms, terms)), work_(gsl_multifit_linear_alloc(n, terms)) {
    for (int i = 0; i < n; ++i) {
      double p = 1;
      for (int j = 0; j < terms; ++j, p *= static_cast<double>(X[i]))
        gsl_matrix_set(X_.get(), i, j, p);
      gsl_vector_set(y_.get(), i, static_cast<double>(Y[i]));
    }
  }

  // Returns the coefficients; `chisq` receives the residual sum of squares.
  std::vector<double> Solve(double& chisq) {
    gsl_multifit_linear(X_.get(), y_.get(), c_.get(), cov_.get(), &chisq, work_.get());
    std::vector<double> c(c_->size);
    for (std::size_t j = 0; j < c.size(); ++j) c[j] = gsl_vector_get(c_.get(), j);
    return c;
  }

 private:
  struct Free {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
    void operator()(gsl_multifit_linear_workspace* w) const { gsl_multifit_linear_free(w); }
  };
  std::unique_ptr<gsl_matrix, Free> X_;
  std::unique_ptr<gsl_vector, Free> y_, c_;
  std::unique_ptr<gsl_matrix, Free> cov_;
  std::unique_ptr<gsl_multifit_linear_workspace, Free> work_;
};

}  // namespace quillon::peers
