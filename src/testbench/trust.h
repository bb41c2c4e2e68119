// How far a fit's coefficients can be trusted: the 1-norm condition number of its normal
// equations and the number of correct significant digits to expect from it.
#pragma once

#include <quillon/Support.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "testbench/data_sets.h"

namespace quillon {

// About the decimal digits an extended real carries (64-bit significand).
inline constexpr Extended kExtendedDigits = 19;

// Fewer expected digits than this earn a warning.
inline constexpr Extended kWarnDigits = 3;

struct TTrust {
  std::optional<Extended> ConditionNumber;  // empty when the normal matrix is singular
  Extended ExpectedDigits = 0;              // 19 - log10(condition), never below 0
};

// The 1-norm condition number ||N||_1 · ||N^-1||_1 of the normal matrix N of the abscissae
// X[0..NumPoints-1] with NumTerms terms, built with BuildNormalEquations and inverted in
// place by GaussJordan. Empty when N is singular or an arithmetic fault stops the way.
std::optional<Extended> NormalEquationCondition(std::span<const Extended> X, std::int32_t NumPoints,
                                                std::int32_t NumTerms);

// The condition number of a data set's normal equations and the digits it leaves.
TTrust NormalEquationTrust(const TFitDataSet& DataSet, std::int32_t NumTerms);

// "warning: the normal equations have condition number 5.1e+30; the coefficients may have
// no correct digits", or empty when at least kWarnDigits digits are expected.
std::string TrustWarning(const TTrust& Trust);

}  // namespace quillon
