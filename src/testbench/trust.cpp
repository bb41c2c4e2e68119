/*
 * Estimates how many digits of a fit's coefficients can be trusted from the condition number of
 * its normal equations. NormalEquationCondition builds the power matrix of the abscissae and forms
 * the normal matrix. It takes that matrix's 1-norm, inverts it in place and multiplies the two
 * norms. NormalEquationTrust turns the result into expected digits, and TrustWarning words a
 * warning when they fall below kWarnDigits.
 */
#include "testbench/trust.h"

#include <quillon/CurveFit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quillon {
namespace {

// Largest column sum of absolute values; the number of columns is taken from the number of rows,
// so the matrix must be square.
Extended Norm1(const matrix& m) {
  Extended largest = 0;
  for (std::size_t c = 0; c < m.size(); ++c) {
    Extended column = 0;
    for (const auto& row : m) column += std::fabs(row[c]);
    largest = std::max(largest, column);
  }
  return largest;
}

}  // namespace

std::optional<Extended> NormalEquationCondition(std::span<const Extended> X, std::int32_t NumPoints,
                                                std::int32_t NumTerms) {
  // No terms, no points, or more points than X holds give no number rather than reading past the
  // span.
  if (NumTerms < 1 || NumPoints < 1 || static_cast<std::size_t>(NumPoints) > X.size()) return std::nullopt;
  try {
    const auto points = static_cast<std::size_t>(NumPoints), terms = static_cast<std::size_t>(NumTerms);
    matrix Design(points, std::vector<Extended>(terms));
    for (std::size_t i = 0; i < points; ++i) {
      Design[i][0] = 1;
      // Column j holds X^j by repeated multiplication: for x = 3 and three terms the row is 1, 3,
      // 9.
      for (std::size_t j = 1; j < terms; ++j) Design[i][j] = Design[i][j - 1] * X[i];
    }
    matrix Normal(terms, std::vector<Extended>(terms));
    std::vector<Extended> Y(points), RHS(terms), Solution(terms);  // the right-hand side plays no part
    BuildNormalEquations(Design, Y, Normal, RHS, NumPoints, NumTerms);
    // Taken before GaussJordan overwrites Normal with its inverse.
    const Extended normA = Norm1(Normal);
    bool Singular = false;
    GaussJordan(Normal, RHS, Solution, NumTerms, Singular);
    const Extended cond = normA * Norm1(Normal);
    // A product beyond the extended range also gives no number.
    if (std::isfinite(cond)) return cond;
  } catch (const EQuillonError&) {
    // Singular, or beyond the extended range: nothing can be trusted.
  }
  return std::nullopt;
}

TTrust NormalEquationTrust(const TFitDataSet& DataSet, std::int32_t NumTerms) {
  TTrust trust;
  trust.ConditionNumber = NormalEquationCondition(DataSet.X, DataSet.NumPoints, NumTerms);
  if (trust.ConditionNumber)
    trust.ExpectedDigits = std::max<Extended>(0, kExtendedDigits - std::log10(*trust.ConditionNumber));
  return trust;
}

std::string TrustWarning(const TTrust& Trust) {
  // Without a condition number ExpectedDigits stays 0, so an empty one always warns and prints as
  // infinity.
  if (Trust.ExpectedDigits >= kWarnDigits) return {};
  char condition[32] = "infinity";
  if (Trust.ConditionNumber)
    std::snprintf(condition, sizeof condition, "%.1Le", *Trust.ConditionNumber);
  std::string text = std::string("warning: the normal equations have condition number ") + condition;
  if (Trust.ExpectedDigits < 1) return text + "; the coefficients may have no correct digits";
  char digits[64];
  std::snprintf(digits, sizeof digits, "; the coefficients may have only about %d correct digits",
                static_cast<int>(Trust.ExpectedDigits));
  return text + digits;
}

}  // namespace quillon
