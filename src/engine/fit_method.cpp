#include "engine/fit_method.h"

#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>

#include <limits>

namespace quillon {
namespace {

constexpr std::array<TMethodTraits, 4> kTraits = {{
    {"normal-equations", "PolyFit", 1, false, true},
    {"power-sums", "PolynomialCurveFit", 2, false, true},
    {"orthogonal", "OrthogonalPolyFit", 0, true, true},
    {"exact", "ExactPolyFit", 0, true, false},
}};

}  // namespace

const TMethodTraits& TraitsOf(TFitMethod Method) {
  return kTraits[static_cast<std::size_t>(Method)];
}

std::optional<TFitMethod> MethodNamed(std::string_view Key) {
  for (const TFitMethod method : kFitMethods)
    if (MethodKey(method) == Key) return method;
  return std::nullopt;
}

std::optional<TFitMethod> MethodOfTest(std::int32_t TestNo) {
  for (const TFitMethod method : kFitMethods)
    if (TraitsOf(method).TestNo == TestNo && TestNo != 0) return method;
  return std::nullopt;
}

std::string NoWeightsMessage(TFitMethod Method) {
  return std::string(TraitsOf(Method).Routine) + " takes no weights";
}

std::string RankMessage(std::int32_t DistinctX, std::int32_t NumTerms) {
  return "x has " + std::to_string(DistinctX) +
         (DistinctX == 1 ? " distinct value; " : " distinct values; ") + std::to_string(NumTerms) +
         " terms cannot be determined";
}

bool WritesCoefficients(TFitMethod Method, std::int32_t NumPoints, std::int32_t NumTerms) {
  switch (Method) {
    // PolyFit refuses fewer than two points first; with two or more it may solve a system
    // of more terms than points, whose rounding hides its singularity.
    case TFitMethod::NormalEquations: return NumTerms >= 1 && NumPoints >= 2;
    // PolynomialCurveFit refuses fewer than two terms or points, and more terms than points.
    case TFitMethod::PowerSums: return NumTerms >= 2 && NumPoints >= NumTerms;
    // OrthogonalPolyFit writes only once it has succeeded.
    case TFitMethod::Orthogonal: return NumTerms >= 1 && NumPoints >= NumTerms;
    case TFitMethod::Exact: return false;  // its coefficients are returned, not written
  }
  return false;
}

TFloatOutputs RunFloatFit(TFitMethod Method, std::span<const Extended> X,
                          std::span<const Extended> Y, std::span<const Extended> W,
                          std::span<Extended> Coefs, std::int32_t NumPoints,
                          std::int32_t NumTerms) {
  if (!W.empty() && !TraitsOf(Method).TakesWeights) throw EMathError(NoWeightsMessage(Method));
  TFloatOutputs out;
  switch (Method) {
    case TFitMethod::NormalEquations: {
      Extended corr = 0;
      PolyFit(X, Y, Coefs, corr, NumPoints, NumTerms);
      out.CorrCoef = corr;
      break;
    }
    case TFitMethod::PowerSums: {
      // The determination is written on every way out but one: x without spread, where the
      // fit returns at once. A NaN left in it tells that way apart.
      Extended determination = std::numeric_limits<Extended>::quiet_NaN(), corr = 0;
      PolynomialCurveFit(X, Y, Coefs, determination, corr, NumPoints, NumTerms);
      out.CorrCoef = corr;
      if (determination != determination) throw EMathError(std::string(kNoSpreadMessage));
      out.RSquared = determination;
      break;
    }
    case TFitMethod::Orthogonal: {
      TOrthogonalFitStatistics statistics;
      OrthogonalPolyFit(X, Y, W, Coefs, statistics, NumPoints, NumTerms);
      out.CorrCoef = std::nullopt;
      out.ExpectedDigits = statistics.ExpectedDigits;
      break;
    }
    case TFitMethod::Exact: throw EMathError("ExactPolyFit is not a floating fit");
  }
  return out;
}

}  // namespace quillon
