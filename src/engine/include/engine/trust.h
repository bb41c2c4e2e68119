// How far a fit's coefficients can be trusted, and what the statistics need of its normal
// equations: the normal matrix N of the abscissae, its inverse as GaussJordan leaves it in
// place, the 1-norm condition number ||N||_1 · ||N^-1||_1, and the number of correct
// significant digits each fit can be expected to keep.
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

// The normal matrix of the magnitudes, |V|^T|V| (that of |x|), and |V|^T|y|, which size
// the rounding of the normal equations' sums (see below); not Finite, and empty, when a sum
// leaves the extended range.
struct TMagnitudes {
  matrix Normal;
  std::vector<Extended> Rhs;
  bool Finite = false;
};

struct TNormalAnalysis {
  std::optional<Extended> ConditionNumber;  // empty when N is singular
  // N^-1 as GaussJordan leaves it, and its diagonal, which the coefficients' standard
  // deviations scale; empty when N is singular or an arithmetic fault stops the way.
  std::optional<matrix> Inverse;
  std::optional<std::vector<Extended>> InverseDiagonal;
  // The magnitudes of the same points, where the analysis was given y.
  std::optional<TMagnitudes> Magnitudes;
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

// The same, unweighted, with the magnitudes of the points (X and Y) summed in the same pass
// over them, for NormalEquationExpectedDigits on the same points: the same bits as the two
// apart.
TNormalAnalysis AnalyseNormalEquations(std::span<const Extended> X, std::span<const Extended> Y,
                                       std::int32_t NumPoints, std::int32_t NumTerms);

// ---- Expected digits of each fit, scale-invariant --------------------------------------
//
// The correct significant digits to expect of the worst coefficient, 0 to 19, for each of
// the three fits, with u = 2^-64 and the exact solution's coefficients taken from the
// orthogonal fit (which keeps 12 digits or more wherever the others keep any), each
// coefficient judged against its size as <quillon/Digits.h> defines it: size_j is |c_j|,
// or a millionth of the largest term at max |x| brought to power j where that is larger.
//  - PolyFit and PolynomialCurveFit, for each coefficient c_j:
//      -log10(4·u·(|N^-1|·(|V|^T|V|·|c| + |V|^T|y|))_j / size_j)
//    with V[i][k] = x_i^k, N = V^T V and N^-1 as GaussJordan computes it: the rounding of
//    the normal equations' sums, of the size of |V|^T|V| and |V|^T|y| entry by entry,
//    carried through the inverse. N ~ V^T V makes it the square of the design's condition.
//  - OrthogonalPolyFit: TOrthogonalFitStatistics::ExpectedDigits, from its own
//    factorisation (<quillon/CurveFitOrthogonal.h> and its source).
// Each is the smallest over the coefficients, and none changes when a column of V is
// scaled. bench/trust_study.cpp measures them against the exact solution;
// docs/explanations/accuracy.md gives the figures.

// The expected digits of a normal-equation fit of NumTerms terms through the points, given
// the coefficients of an accurate fit (Coefs[0..NumTerms-1]) and the analysis of the normal
// equations (its magnitudes, when it has them, are taken for those of these points); 0
// where N is singular or a sum leaves the extended range. Full pivoting
// (PolyFit) and none (PolynomialCurveFit) get the same figure: N is symmetric positive
// definite, so neither elimination meets growth, and both err as the rounding of the
// normal equations' sums lets them.
Extended NormalEquationExpectedDigits(std::span<const Extended> X, std::span<const Extended> Y,
                                      std::span<const Extended> Coefs, std::int32_t NumPoints,
                                      std::int32_t NumTerms, const TNormalAnalysis& Normal);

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
// Normal and the fit's expected digits, its coefficients FitCoefs sizing the bound; the
// orthogonal fit's expected digits too where the fit is expected to keep fewer than
// kWarnDigits, for the warning to name, or where WithOrthogonal asks for them: Orthogonal
// where the caller has them (the least-squares statistics ran that fit), else the fit runs
// for them. DistinctX, counted here, tells a problem with no unique answer.
TTrust FitTrust(std::span<const Extended> X, std::span<const Extended> Y, std::int32_t NumPoints,
                std::int32_t NumTerms, const TNormalAnalysis& Normal,
                std::span<const Extended> FitCoefs, bool WithOrthogonal = false,
                std::optional<Extended> Orthogonal = std::nullopt);

// The orthogonal fit's own expected digits on the points; empty where it fails.
std::optional<Extended> OrthogonalExpectedDigits(std::span<const Extended> X,
                                                 std::span<const Extended> Y,
                                                 std::int32_t NumPoints, std::int32_t NumTerms);

// Empty when the fit has one answer and is expected to keep at least kWarnDigits digits;
// otherwise one sentence for a warning, without the front end's own "warning: ":
//   "x has 3 distinct values; 4 terms cannot be determined"
//   "PolyFit is expected to keep about 4 correct digits of its coefficients on these data
//   (the normal equations square their condition); the orthogonal fit, about 17
//   (quillon-report --compare)"
// Fit names the fit ("PolyFit"); Hint says, in the front end's terms, where the better
// method is reached ("quillon-report --compare", "method='orthogonal'").
std::string TrustWarning(const TTrust& Trust, std::string_view Fit, std::string_view Hint);

}  // namespace quillon
