#include "testbench/trust.h"

#include <quillon/CurveFit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quillon {
namespace {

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

TTrust NormalEquationTrust(const TFitDataSet& DataSet, std::int32_t NumTerms) {
  TTrust trust;
  const std::int32_t n = DataSet.NumPoints;
  if (NumTerms < 1 || n < 1) return trust;
  try {
    matrix Design(static_cast<std::size_t>(n), std::vector<Extended>(static_cast<std::size_t>(NumTerms)));
    for (std::int32_t i = 0; i < n; ++i) {
      Design[i][0] = 1;
      for (std::int32_t j = 1; j < NumTerms; ++j) Design[i][j] = Design[i][j - 1] * DataSet.X[i];
    }
    matrix Normal(static_cast<std::size_t>(NumTerms), std::vector<Extended>(static_cast<std::size_t>(NumTerms)));
    std::vector<Extended> RHS(static_cast<std::size_t>(NumTerms)), Solution(RHS.size());
    BuildNormalEquations(Design, DataSet.Y, Normal, RHS, n, NumTerms);
    const Extended normA = Norm1(Normal);
    bool Singular = false;
    GaussJordan(Normal, RHS, Solution, NumTerms, Singular);
    const Extended cond = normA * Norm1(Normal);
    if (!std::isfinite(cond)) return trust;
    trust.ConditionNumber = cond;
    trust.ExpectedDigits = std::max<Extended>(0, kExtendedDigits - std::log10(cond));
  } catch (const EQuillonError&) {
    // Singular, or beyond the extended range: nothing can be trusted.
  }
  return trust;
}

std::string TrustWarning(const TTrust& Trust) {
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
