#include "engine/fitted_values.h"

#include "common/expect_error.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace quillon {
namespace {

// Coefficients of any number: 1 + 2x + ... + 20x^19 at x = 2 and x = -1, summed with a
// running power; every partial sum is an integer below 2^64, so the sums are exact.
TEST(EvaluateFitTest, SpanOfMoreThanSixteenCoefficientsIsSummedWithARunningPower) {
  std::vector<Extended> coefs(20);
  for (std::size_t k = 0; k < coefs.size(); ++k) coefs[k] = static_cast<Extended>(k + 1);
  const TFittedValue atTwo = EvaluateFit(coefs, 20, 2, 5);
  EXPECT_EQ(atTwo.Ycalc, 19L * (1L << 20) + 1);  // sum of (k+1)·2^k for k < 20
  EXPECT_EQ(atTwo.Residual, atTwo.Ycalc - 5);
  EXPECT_EQ(EvaluateFit(coefs, 20, -1, 0).Ycalc, -10);
  // Fewer terms read fewer coefficients.
  EXPECT_EQ(EvaluateFit(coefs, 2, 2, 0).Ycalc, 5);
}

TEST(EvaluateFitTest, MoreTermsThanTheSpanHoldsIsARangeError) {
  const std::vector<Extended> coefs(3, 1);
  EXPECT_ERROR(EvaluateFit(coefs, 4, 1, 0), ERangeError, "Range check error");
}

}  // namespace
}  // namespace quillon
