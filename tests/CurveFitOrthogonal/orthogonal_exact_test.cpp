// The orthogonal fit's correct digits against the exact solution of the same extended
// reals (CurveFitExact), where the exact unit is built.
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitOrthogonal.h>

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "common/csv_texts.h"

namespace quillon {
namespace {

// The fewest correct digits of every coefficient: 15 on Filip, and elsewhere 2 more than
// numpy's Polynomial.fit(...).convert() gets in double (9.3, 12.4, 9.0, 9.2 and 7.8 on
// Wampler1-5, 12.0 on Pontius), rounded down to a whole digit. bench/accuracy.cpp measures
// both sides on all of NIST's polynomial problems and R's data sets.
TEST(OrthogonalPolyFit, KeepsTheDigitsOfItsGoalOnNistProblems) {
  struct Case {
    const char* file;
    std::int32_t terms;
    Extended digits;
  } const cases[] = {
      {"nist_filip.csv", 11, 15},   {"nist_pontius.csv", 3, 14},  {"nist_wampler1.csv", 6, 11},
      {"nist_wampler2.csv", 6, 14}, {"nist_wampler3.csv", 6, 11}, {"nist_wampler4.csv", 6, 11},
      {"nist_wampler5.csv", 6, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const test_data::TCsvReals data = test_data::ReadCsvReals(c.file);
    std::vector<Extended> coefs(static_cast<std::size_t>(c.terms));
    OrthogonalPolyFit(data.X, data.Y, coefs, data.NumPoints(), c.terms);
    const TExactFit exact =
        ExactPolyFit(std::span<const Extended>(data.X), std::span<const Extended>(data.Y),
                     data.NumPoints(), c.terms);
    for (std::size_t k = 0; k < coefs.size(); ++k)
      EXPECT_GE(CorrectDigits(coefs[k], exact.Coefs[k]), c.digits) << "B" << k;
  }
}

}  // namespace
}  // namespace quillon
