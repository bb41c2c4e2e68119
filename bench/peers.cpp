/*
 * Holds the Eigen solver definitions, so that only this file includes Eigen/Dense.
 */
#include "peers.h"

#include <Eigen/Dense>

namespace quillon::peers {

VectorL EigenNormalLU(const MatrixL& V, const VectorL& y) {
  // Forming V^T V squares the design matrix's condition number, unlike the QR solves below.
  const MatrixL normal = V.transpose() * V;
  return normal.fullPivLu().solve(V.transpose() * y);
}

VectorL EigenQR(const MatrixL& V, const VectorL& y) { return V.colPivHouseholderQr().solve(y); }

Eigen::VectorXd EigenQR(const Eigen::MatrixXd& V, const Eigen::VectorXd& y) {
  return V.colPivHouseholderQr().solve(y);
}

}  // namespace quillon::peers
