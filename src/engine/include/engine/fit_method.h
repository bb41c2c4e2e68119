// Every fit method in one place: its names, the unit routine it runs, whether it takes
// weights, how to run a floating one, and the words for an answer that cannot be had.
// quillon-report, --compare, the plot and the Python module all ask here.
//
// Conventions as in the units: spans indexed from 0, Coefs[k] multiplies x^k, errors are the
// units' exception kinds with their messages, passed on unchanged.
#pragma once

#include <quillon/Support.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

enum class TFitMethod : std::uint8_t {
  NormalEquations,  // PolyFit, fit test 1
  PowerSums,        // PolynomialCurveFit, fit test 2
  Orthogonal,       // OrthogonalPolyFit
  Exact,            // ExactPolyFit, each figure the extended real nearest to it
};

inline constexpr std::array<TFitMethod, 4> kFitMethods = {
    TFitMethod::NormalEquations, TFitMethod::PowerSums, TFitMethod::Orthogonal, TFitMethod::Exact};

struct TMethodTraits {
  // "normal-equations", "power-sums", "orthogonal", "exact": the keys of the JSON document
  // and the names the Python module takes.
  std::string_view Key;
  // The unit routine, as messages and warnings name the fit: "PolyFit", ...
  std::string_view Routine;
  std::int32_t TestNo = 0;    // the fit test that runs it (1, 2), 0 for none
  bool TakesWeights = false;  // w as numpy.polyfit's: the orthogonal and exact fits
  bool Floating = true;       // computed in extended arithmetic (all but the exact fit)
};

const TMethodTraits& TraitsOf(TFitMethod Method);
inline std::string_view MethodKey(TFitMethod Method) { return TraitsOf(Method).Key; }
std::optional<TFitMethod> MethodNamed(std::string_view Key);
// The method a fit test runs: 1 NormalEquations, 2 PowerSums; none for another number.
std::optional<TFitMethod> MethodOfTest(std::int32_t TestNo);

// "PolyFit takes no weights": a method that takes none, given weights.
std::string NoWeightsMessage(TFitMethod Method);

// "x has 3 distinct values; 4 terms cannot be determined": fewer distinct x values (of
// non-zero weight) than terms, where no method has one answer. Every front end says so in
// these words.
std::string RankMessage(std::int32_t DistinctX, std::int32_t NumTerms);

// ---- Running a floating method ---------------------------------------------------------

// What a floating fit gives besides its coefficients.
struct TFloatOutputs {
  std::optional<Extended> CorrCoef = 0;  // as the test bench zeroes it; none for "orthogonal"
  std::optional<Extended> RSquared;      // the power-sum fit's coefficient of determination
  // The orthogonal fit's own estimate of its digits.
  std::optional<Extended> ExpectedDigits;
};

// The message raised (EMathError) when PolynomialCurveFit returns without writing anything
// because the abscissae have no spread.
inline constexpr std::string_view kNoSpreadMessage =
    "PolynomialCurveFit returned no coefficients: the x values have no spread";

// Whether the unit of Method can get as far as writing NumTerms coefficients. When it
// cannot, it refuses its arguments before it touches them, so the caller can hand it an
// empty span and get the unit's own message instead of first allocating a coefficient
// array the unit would never fill.
bool WritesCoefficients(TFitMethod Method, std::int32_t NumPoints, std::int32_t NumTerms);

// Runs PolyFit, PolynomialCurveFit or OrthogonalPolyFit on X and Y, writing
// Coefs[0..NumTerms-1]. Raises what the unit raises, EMathError NoWeightsMessage for weights
// given to a method that takes none, and EMathError kNoSpreadMessage where the power-sum fit
// returns with nothing written. W, the weights, may be empty. Not for TFitMethod::Exact.
TFloatOutputs RunFloatFit(TFitMethod Method, std::span<const Extended> X,
                          std::span<const Extended> Y, std::span<const Extended> W,
                          std::span<Extended> Coefs, std::int32_t NumPoints, std::int32_t NumTerms);

}  // namespace quillon
