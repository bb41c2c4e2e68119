#include "engine/method_comparison.h"

#include "engine/fitted_values.h"
#include <quillon/Messages.h>
#include "engine/statistics.h"
#include "engine/trust.h"

#include <quillon/CurveFit.h>
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>

#include <chrono>
#include <exception>
#include <span>

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// What one run of a floating method gives.
struct TRun {
  std::vector<Extended> Coefs;
  std::optional<Extended> OwnRSquared;     // where the method returns one
  std::optional<Extended> ExpectedDigits;  // where the method gives its own estimate
};

TRun RunMethod(TFitMethod Method, const TFitData& Data, std::int32_t NumTerms) {
  TRun run;
  run.Coefs.assign(static_cast<std::size_t>(NumTerms), 0);
  Extended corr = 0, det = 0;
  switch (Method) {
    case TFitMethod::NormalEquations:
      PolyFit(Data.X, Data.Y, run.Coefs, corr, Data.NumPoints, NumTerms);
      break;
    case TFitMethod::PowerSums:
      PolynomialCurveFit(Data.X, Data.Y, run.Coefs, det, corr, Data.NumPoints, NumTerms);
      run.OwnRSquared = det;
      break;
    case TFitMethod::Orthogonal: {
      TOrthogonalFitStatistics statistics;
      OrthogonalPolyFit(Data.X, Data.Y, Data.W, run.Coefs, statistics, Data.NumPoints, NumTerms);
      run.ExpectedDigits = statistics.ExpectedDigits;
      break;
    }
    case TFitMethod::Exact: break;  // not a floating method
  }
  return run;
}

// The R² of a polynomial from its residuals, as the report's statistics compute it; with
// weights, the weighted regression's (WeightedFitStatistics, as the Python module's).
std::optional<Extended> RSquaredOf(const TFitData& Data, std::span<const Extended> Coefs,
                                   std::int32_t NumTerms) {
  if (!Data.W.empty()) {
    const auto n = static_cast<std::size_t>(Data.NumPoints);
    std::vector<Extended> residuals(n);
    for (std::size_t i = 0; i < n; ++i)
      residuals[i] = EvaluateFit(Coefs, NumTerms, Data.X[i], Data.Y[i]).Residual;
    return WeightedFitStatistics(Data.Y.first(n), Data.W.first(n), residuals, Coefs, NumTerms,
                                 std::nullopt)
        .RSquared;
  }
  std::vector<TReportPoint> points;
  points.reserve(static_cast<std::size_t>(Data.NumPoints));
  for (std::int32_t i = 0; i < Data.NumPoints; ++i) {
    const Extended x = Data.X[static_cast<std::size_t>(i)];
    const Extended y = Data.Y[static_cast<std::size_t>(i)];
    const TFitPoint p = EvaluateFit(Coefs, NumTerms, x, y);
    points.push_back({x, y, p.Ycalc, p.Residual});
  }
  return FitStatistics(points, NumTerms, std::nullopt).RSquared;
}

TMethodResult Score(TFitMethod Method, const TFitData& Data, std::int32_t NumTerms,
                    const TExactSolution& Solution, Extended MinSeconds,
                    const std::optional<Extended>& NormalExpectedDigits) {
  TMethodResult result;
  result.Method = Method;
  if (!Data.W.empty() &&
      (Method == TFitMethod::NormalEquations || Method == TFitMethod::PowerSums)) {
    result.Error = Method == TFitMethod::NormalEquations ? "PolyFit takes no weights"
                                                         : "PolynomialCurveFit takes no weights";
    return result;
  }
  try {
    if (Method == TFitMethod::Exact) {
      if (!Solution.Exact) {
        result.Error = Solution.Error;
        return result;
      }
      for (const TExactReal& c : Solution.Exact->Coefs) result.Coefs.push_back(c.Nearest);
      result.RSquared = NearestOf(Solution.Exact->RSquared);
      result.ExpectedDigits = kExtendedDigits;
      result.Seconds = Solution.Seconds;
    } else {
      // Repeated until MinSeconds have passed, so that a fit of microseconds is timed over
      // many; every repetition gives the same bits.
      const Clock::time_point start = Clock::now();
      TRun run;
      std::int64_t repetitions = 0;
      do {
        run = RunMethod(Method, Data, NumTerms);
        ++repetitions;
      } while (std::chrono::duration<Extended>(Clock::now() - start).count() < MinSeconds);
      result.Seconds = std::chrono::duration<Extended>(Clock::now() - start).count() /
                       static_cast<Extended>(repetitions);
      result.Coefs = std::move(run.Coefs);
      result.RSquared =
          run.OwnRSquared ? run.OwnRSquared : RSquaredOf(Data, result.Coefs, NumTerms);
      if (run.ExpectedDigits)
        result.ExpectedDigits = run.ExpectedDigits;
      else if (Method != TFitMethod::Orthogonal)
        result.ExpectedDigits = NormalExpectedDigits;
    }
    if (Solution.Exact) {
      result.WorstCoefficientDigits = WorstCoefficientDigits(result.Coefs, Solution.Exact->Coefs);
      if (Solution.Exact->RSquared && result.RSquared)
        result.RSquaredDigits = CorrectDigits(*result.RSquared, *Solution.Exact->RSquared);
    }
  } catch (...) {
    result = TMethodResult{};
    result.Method = Method;
    result.Error = MessageOf(std::current_exception());
  }
  return result;
}

}  // namespace

std::string_view MethodKey(TFitMethod Method) {
  switch (Method) {
    case TFitMethod::NormalEquations: return "normal-equations";
    case TFitMethod::PowerSums: return "power-sums";
    case TFitMethod::Orthogonal: return "orthogonal";
    case TFitMethod::Exact: return "exact";
  }
  return "";
}

std::optional<TFitMethod> MethodNamed(std::string_view Key) {
  for (const TFitMethod method : kFitMethods)
    if (MethodKey(method) == Key) return method;
  return std::nullopt;
}

const TMethodResult* TMethodComparison::Find(TFitMethod Method) const {
  for (const TMethodResult& result : Methods)
    if (result.Method == Method) return &result;
  return nullptr;
}

TMethodComparison CompareMethods(const TFitData& Data, std::int32_t NumTerms,
                                 const TExactSolution& Solution, Extended MinSeconds) {
  TMethodComparison comparison;
  comparison.FromDecimals = Solution.FromDecimals;
  comparison.Weighted = !Data.W.empty();
  if (!Solution.Exact) comparison.ExactError = Solution.Error;
  // The normal-equation fits' expected digits, scale-invariant (engine/trust.h); none where
  // the orthogonal fit that sizes the coefficients fails, or with weights, which those fits
  // do not take.
  const std::optional<TMethodTrust> trust =
      comparison.Weighted ? std::nullopt
                          : ExpectedDigitsOfEachFit(Data.X, Data.Y, Data.NumPoints, NumTerms);
  for (const TFitMethod method : kFitMethods) {
    std::optional<Extended> normalDigits;
    if (trust && method == TFitMethod::NormalEquations) normalDigits = trust->PolyFit;
    if (trust && method == TFitMethod::PowerSums) normalDigits = trust->PolynomialCurveFit;
    comparison.Methods.push_back(Score(method, Data, NumTerms, Solution, MinSeconds, normalDigits));
  }
  return comparison;
}

}  // namespace quillon
