// How far a fit's coefficients can be trusted: the normal matrix N of the abscissae, its
// inverse as GaussJordan leaves it in place, the 1-norm condition number ||N||_1 · ||N^-1||_1,
// and the number of correct significant digits each fit can be expected to keep.
#pragma once

#include <quillon/Support.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Fewer expected digits than this earn a warning: a fit that may keep only five digits of
// its coefficients is no better than single precision.
inline constexpr Extended kWarnDigits = 6;

// The trust figures of a report's fit (PolyFit or PolynomialCurveFit).
struct TTrust {
  // The 1-norm condition number of the unscaled normal matrix; empty when it is singular.
  std::optional<Extended> ConditionNumber;
  // The digits of the worst coefficient the fit is expected to keep (the estimate below).
  Extended ExpectedDigits = 0;
  // The same for the orthogonal fit on the same data; empty where it fails.
  std::optional<Extended> OrthogonalExpectedDigits;
  // The distinct x values, counted up to the terms: fewer than NumTerms leave no unique
  // answer (RankMessage), whatever the digits say.
  std::int32_t DistinctX = 0;
  std::int32_t NumTerms = 0;
};

struct TNormalAnalysis {
  std::optional<Extended> ConditionNumber;  // empty when N is singular
  // N^-1 as GaussJordan leaves it, and its diagonal, which the coefficients' standard
  // deviations scale; empty when N is singular or an arithmetic fault stops the way.
  std::optional<matrix> Inverse;
  std::optional<std::vector<Extended>> InverseDiagonal;
};

// The normal matrix of X[0..NumPoints-1] with NumTerms terms, with the very bits that
// BuildNormalEquations gives from PolyFit's design matrix (powers by repeated
// multiplication, each entry summed in point order) but one point at a time, so that no
// design matrix is stored. Empty when an entry leaves the extended range. With weights W
// (one a point, each multiplying its point's residual), that of the weighted fit, XᵀVX with
// V = W²: row i of the design matrix is W[i]·X[i]^j, its powers by repeated multiplication
// from W[i]; without, from 1. W, when given, covers NumPoints like X, or the matrix is empty.
std::optional<matrix> NormalMatrix(std::span<const Extended> X, std::int32_t NumPoints,
                                   std::int32_t NumTerms, std::span<const Extended> W = {});

// The normal matrix (weighted by W when given), inverted in place by GaussJordan, measured.
TNormalAnalysis AnalyseNormalEquations(std::span<const Extended> X, std::int32_t NumPoints,
                                       std::int32_t NumTerms, std::span<const Extended> W = {});

// ---- Expected digits of each fit, scale-invariant --------------------------------------
//
// The correct significant digits to expect of the worst coefficient, 0 to 19, each
// coefficient judged against its size as <quillon/Digits.h> defines it: size_j is |c_j|,
// or a millionth of the largest term at max |x| brought to power j where that is larger.
//  - OrthogonalPolyFit: TOrthogonalFitStatistics::ExpectedDigits, from the error bounds of
//    its own factorisation (<quillon/CurveFitOrthogonal.h> and its source).
//  - PolyFit and PolynomialCurveFit: measured against the orthogonal fit, which keeps 12
//    digits or more wherever they keep any (MeasuredDigits below). Their error is that of
//    the normal equations, whose condition is the square of the design's; how the
//    elimination pivots hardly matters, N being symmetric positive definite.
// None changes when x is scaled. bench/trust_study.cpp measures them against the exact
// solution; docs/explanations/accuracy.md gives the figures.

// The accurate fit another fit's digits are measured against: the orthogonal fit's
// coefficients and the bounds of their errors (<quillon/CurveFitOrthogonal.h>), its own
// expected digits, and max |x|.
struct TAccurateFit {
  std::vector<Extended> Coefs, ErrorBounds;
  Extended ExpectedDigits = 0;
  Extended Reach = 0;
};

// The orthogonal fit of the points (weighted by W when it is not empty); empty where it
// fails (fewer distinct x values than terms, a fault).
std::optional<TAccurateFit> AccurateFit(std::span<const Extended> X, std::span<const Extended> Y,
                                        std::span<const Extended> W, std::int32_t NumPoints,
                                        std::int32_t NumTerms);

// The digits of the worst of a fit's coefficients as the accurate fit measures them: the
// error of c_j is at most |c_j - a_j| + e_j for the accurate a_j and its error bound e_j,
// judged against the size of a_j (<quillon/Digits.h>). Where the accurate fit keeps many
// more digits than the fit, this is the fit's own error to a few per cent.
Extended MeasuredDigits(std::span<const Extended> Coefs, const TAccurateFit& Accurate);

struct TMethodTrust {
  Extended PolyFit = 0, PolynomialCurveFit = 0, OrthogonalPolyFit = 0;
};

// All three from the data: runs the orthogonal fit for its coefficients and its own
// figure. Empty where the orthogonal fit fails (fewer distinct x values than terms, a
// fault).
std::optional<TMethodTrust> ExpectedDigitsOfEachFit(std::span<const Extended> X,
                                                    std::span<const Extended> Y,
                                                    std::int32_t NumPoints, std::int32_t NumTerms);

// The trust figures of a normal-equation fit of the points: the condition number from
// Normal; the fit's expected digits, its coefficients FitCoefs measured against Accurate,
// and the orthogonal fit's own (0 and none without an accurate fit); the distinct x values,
// counted here, which tell a problem with no unique answer.
TTrust FitTrust(std::span<const Extended> X, std::int32_t NumPoints, std::int32_t NumTerms,
                const TNormalAnalysis& Normal, std::span<const Extended> FitCoefs,
                const std::optional<TAccurateFit>& Accurate);

// Empty when the fit has one answer and is expected to keep at least kWarnDigits digits;
// otherwise one sentence for a warning, without the front end's own "warning: ":
//   "x has 3 distinct values; 4 terms cannot be determined"
//   "PolyFit is expected to keep about 4 correct digits of its coefficients on these data
//   (the normal equations square their condition), and its fitted values and correlation
//   coefficient rest on them; the orthogonal fit, about 17 (quillon-report --compare)"
// Fit names the fit ("PolyFit"); Hint says, in the front end's terms, where the better
// method is reached ("quillon-report --compare", "method='orthogonal'").
std::string TrustWarning(const TTrust& Trust, std::string_view Fit, std::string_view Hint);

}  // namespace quillon
