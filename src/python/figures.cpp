/*
 * Computes the figures of a TPythonFit lazily and caches them: arrays rebuilt from decimal texts,
 * the analysis of the normal equations, the least-squares statistics and the trust figures. Each
 * getter checks its cached field, runs the computation through RunInterruptible with a cost
 * estimate and the arrays it reads, and stores the result only if the field is still empty
 * afterwards, so a value stored while it ran is kept. ReleaseData relies on the other getters: it
 * forces every figure before dropping the arrays and texts, after which ArrayOf raises ValueError.
 */
#include "figures.h"

#include "convert.h"
#include "errors.h"
#include "run.h"

#include "engine/trust.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillon::python {
namespace {

// An unweighted fit gives an empty span; a weighted one builds its weight array from WTexts, as X
// and Y are built from theirs.
std::span<const Extended> WeightsOf(TPythonFit& Result) {
  if (!Result.Weighted) return {};
  return ValuesOf(ArrayOf(Result.W, Result.WTexts));
}

}  // namespace

void RaiseReleased() {
  throw py::value_error("this FitResult's data were released (release_data)");
}

const py::object& ArrayOf(py::object& Array, const TTexts& Texts) {
  // No array and no texts left means release_data has run.
  if (!Array) {
    if (!Texts) RaiseReleased();
    // The cost is 8 per text: 1000 texts give 8000.
    auto values = RunInterruptible<std::vector<Extended>>(
        8.0 * static_cast<double>(Texts->size()), {},
        [Texts](const TCancel&) { return NearestOfTexts(*Texts); });
    // Checked again after the run: an array stored meanwhile is kept, so a returned reference
    // never sees its array replaced.
    if (!Array) Array = ReadOnly(VectorOf(values), true);
  }
  return Array;
}

const TNormalAnalysis& AnalysisOf(TPythonFit& Result) {
  // A shared slot, where present, lends an analysis already computed for other results, which is
  // then copied in without computing again.
  if (!Result.Analysis && Result.SharedAnalysis && *Result.SharedAnalysis)
    Result.Analysis = **Result.SharedAnalysis;
  if (!Result.Analysis) {
    const py::object x = ArrayOf(Result.X, Result.XTexts), y = ArrayOf(Result.Y, Result.YTexts);
    const auto xs = ValuesOf(x), ys = ValuesOf(y);
    const auto ws = WeightsOf(Result);
    const auto n = static_cast<std::int32_t>(Result.NumPoints);
    const std::int32_t p = Result.NumTerms;
    // The cost is n·p²: 1000 points and 3 terms give 9000.
    auto analysis = RunInterruptible<TNormalAnalysis>(
        static_cast<double>(n) * p * p, {x, y, Result.W},
        [=](const TCancel&) { return AnalyseNormalEquations(xs, n, p, ws); });
    if (!Result.Analysis) Result.Analysis = std::move(analysis);
    // The first analysis computed is published to the shared slot, but only if the slot is still
    // empty.
    if (Result.SharedAnalysis && !*Result.SharedAnalysis) *Result.SharedAnalysis = Result.Analysis;
  }
  return *Result.Analysis;
}

std::optional<Extended> ConditionNumber(TPythonFit& Result) {
  return AnalysisOf(Result).ConditionNumber;
}

const std::shared_ptr<const TLeastSquaresStatistics>& LeastSquaresOf(TPythonFit& Result) {
  // LeastSquares holds a shared pointer once computed; a null pointer is stored too, so a fit
  // whose sums leave the range is not retried on each call.
  if (!Result.LeastSquares) {
    // The orthogonal factorisation, whichever method fitted.
    const py::object x = ArrayOf(Result.X, Result.XTexts);
    const py::object y = ArrayOf(Result.Y, Result.YTexts);
    const auto xs = ValuesOf(x);
    const auto ys = ValuesOf(y);
    const auto ws = WeightsOf(Result);
    auto fit = RunInterruptible<std::optional<TLeastSquaresStatistics>>(
        FitCost(TMethod::Orthogonal, static_cast<std::int32_t>(Result.NumPoints), Result.NumTerms),
        {x, y, Result.W},
        [=, n = static_cast<std::int32_t>(Result.NumPoints), p = Result.NumTerms](const TCancel&) {
          return LeastSquaresStatistics(xs, ys, ws, n, p);
        });
    if (!Result.LeastSquares)
      Result.LeastSquares =
          fit ? std::make_shared<const TLeastSquaresStatistics>(std::move(*fit)) : nullptr;
  }
  return *Result.LeastSquares;
}

const std::optional<TFitStatistics>& StatisticsOf(TPythonFit& Result) {
  // Statistics is an optional of an optional: the outer one marks computed, the inner nullopt
  // marks no statistics.
  if (!Result.Statistics) {
    // Those of the least-squares problem, from the orthogonal factorisation, whichever
    // floating method fitted; a figure expected to keep few digits is named in a warning.
    const std::shared_ptr<const TLeastSquaresStatistics> statistics = LeastSquaresOf(Result);
    // Checked again because LeastSquaresOf may have run long enough for another caller to fill the
    // statistics first.
    if (!Result.Statistics) {
      std::string warning;
      if (statistics) {
        Result.Statistics = statistics->Figures;
        Result.StatisticsDigits = statistics->ExpectedDigits;
        if (const std::string w = StatisticsTrustWarning(*Result.StatisticsDigits); !w.empty())
          warning = "statistics: " + w;
      } else {
        Result.Statistics.emplace(std::nullopt);
      }
      Result.StatisticsWarning = warning;
      // The statistics and the warning text are stored before the warning is issued, so a warning
      // that the filter turns into an error still leaves them cached, and the warning is not
      // issued again.
      if (!warning.empty()) WarnAccuracy(warning);
    }
  }
  return *Result.Statistics;
}

TTrust TrustOf(TPythonFit& r) {
  // Without the normal equations' analysis: the digits and the warning need none, and the
  // condition number is the result's own (AnalysisOf), computed when first asked for.
  const TNormalAnalysis analysis;
  const py::object x = ArrayOf(r.X, r.XTexts), y = ArrayOf(r.Y, r.YTexts);
  const auto xs = ValuesOf(x), ys = ValuesOf(y);
  const auto n = static_cast<std::int32_t>(r.NumPoints);
  const std::int32_t p = r.NumTerms;
  const TTrust trust = RunInterruptible<TTrust>(
      // The orthogonal fit the coefficients are measured against.
      FitCost(TMethod::Orthogonal, n, p), {x, y}, [=, coefs = r.Coefs](const TCancel&) {
        return FitTrust(xs, n, p, analysis, coefs, AccurateFit(xs, ys, {}, n, p));
      });
  // Only the first estimate is kept; the TTrust returned is always the fresh one.
  if (!r.ExpectedDigits) r.ExpectedDigits = trust.ExpectedDigits;
  return trust;
}

Extended ExpectedDigits(TPythonFit& r) {
  // The exact fit's coefficients are the nearest extended reals to exact values; the
  // orthogonal fit gives its own estimate as it fits.
  if (r.Method == TMethod::Exact) return kExtendedDigits;
  if (!r.ExpectedDigits) (void)TrustOf(r);
  return *r.ExpectedDigits;
}

void ReleaseData(TPythonFit& r) {
  // A second call does nothing.
  if (r.Released) return;
  (void)ConditionNumber(r);
  (void)ExpectedDigits(r);
  (void)StatisticsOf(r);
  // Every figure is computed first, because the figures need the arrays or texts that are then let
  // go.
  r.X = r.Y = r.W = py::object();
  r.XTexts = r.YTexts = r.WTexts = nullptr;
  r.Released = true;
}

}  // namespace quillon::python
