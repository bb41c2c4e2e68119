#include "engine/method_comparison.h"

#include "engine/fitted_values.h"
#include "engine/statistics.h"
#include "engine/trust.h"

#include <quillon/CurveFitExact.h>
#include <quillon/Messages.h>

#include <chrono>
#include <exception>
#include <span>

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// What one run of a floating method gives.
struct TRun {
  std::vector<Extended> Coefs;
  TFloatOutputs Outputs;
};

TRun RunMethod(TFitMethod Method, const TFitData& Data, std::int32_t NumTerms) {
  TRun run;
  run.Coefs.assign(static_cast<std::size_t>(NumTerms), 0);
  const std::span<const Extended> w =
      TraitsOf(Method).TakesWeights ? Data.W : std::span<const Extended>{};
  run.Outputs = RunFloatFit(Method, Data.X, Data.Y, w, run.Coefs, Data.NumPoints, NumTerms);
  return run;
}

// The R² of a polynomial from its residuals, as the report's statistics compute them.
std::optional<Extended> RSquaredOf(const TFitData& Data, std::span<const Extended> Coefs,
                                   std::int32_t NumTerms) {
  std::vector<TReportPoint> points;
  points.reserve(static_cast<std::size_t>(Data.NumPoints));
  AppendFittedPoints(Coefs, NumTerms, Data.X, Data.Y, Data.NumPoints, points);
  return FitStatistics(points, NumTerms, std::nullopt).RSquared;
}

TMethodResult Score(TFitMethod Method, const TFitData& Data, std::int32_t NumTerms,
                    const TExactSolution& Solution, Extended MinSeconds, Extended Reach,
                    const std::optional<Extended>& NormalExpectedDigits) {
  TMethodResult result;
  result.Method = Method;
  if (!Data.W.empty() && !TraitsOf(Method).TakesWeights) {
    result.Error = NoWeightsMessage(Method);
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
      if (run.Outputs.RSquared) {
        result.RSquared = run.Outputs.RSquared;
      } else if (Method == TFitMethod::Orthogonal) {
        // From its own factorisation: the power-basis polynomial cancels where x is far
        // from 0 (a calendar year), its residuals with it.
        if (const auto statistics =
                LeastSquaresStatistics(Data.X, Data.Y, Data.W, Data.NumPoints, NumTerms))
          result.RSquared = statistics->Figures.RSquared;
      } else {
        result.RSquared = RSquaredOf(Data, result.Coefs, NumTerms);
      }
      result.ExpectedDigits =
          run.Outputs.ExpectedDigits ? run.Outputs.ExpectedDigits : NormalExpectedDigits;
    }
    if (Solution.Exact) {
      result.WorstCoefficientDigits =
          WorstCoefficientDigits(result.Coefs, Solution.Exact->Coefs, Reach);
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
  // No unique answer: each method's coefficients are arbitrary or it refuses.
  const std::int32_t distinct = DistinctCount(Data.X, Data.W, Data.NumPoints, NumTerms);
  if (Data.NumPoints >= NumTerms && distinct < NumTerms) {
    comparison.ExactError = RankMessage(distinct, NumTerms);
    for (const TFitMethod method : kFitMethods) {
      TMethodResult& row = comparison.Methods.emplace_back();
      row.Method = method;
      row.Error = comparison.Weighted && !TraitsOf(method).TakesWeights ? NoWeightsMessage(method)
                                                                        : comparison.ExactError;
    }
    return comparison;
  }
  // The normal-equation fits' expected digits, scale-invariant (engine/trust.h); none where
  // the orthogonal fit that sizes the coefficients fails, or with weights, which those fits
  // do not take.
  const std::optional<TMethodTrust> trust =
      comparison.Weighted ? std::nullopt
                          : ExpectedDigitsOfEachFit(Data.X, Data.Y, Data.NumPoints, NumTerms);
  const Extended reach = Reach(Data.X, Data.W, Data.NumPoints);
  for (const TFitMethod method : kFitMethods) {
    std::optional<Extended> normalDigits;
    if (trust && method == TFitMethod::NormalEquations) normalDigits = trust->PolyFit;
    if (trust && method == TFitMethod::PowerSums) normalDigits = trust->PolynomialCurveFit;
    comparison.Methods.push_back(
        Score(method, Data, NumTerms, Solution, MinSeconds, reach, normalDigits));
  }
  return comparison;
}

}  // namespace quillon
