#include "engine/fit_report.h"

#include <quillon/Messages.h>

#include <quillon/Checked.h>
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace quillon {
namespace {

// A statistic is printed by way of the nearest double. A value beyond the double range
// would be an overflow of that rounding, which raises like any other.
Extended ThroughDouble(Extended Value) {
  const double rounded = static_cast<double>(Value);
  if (std::isinf(rounded) && std::isfinite(Value)) throw EOverflow();
  return rounded;
}

// The report's own steps, in order; what they raise ends the report where it stands.
void ListPoints(const TFitData& Data, TFitReport& Report) {
  Report.Fit = RunFit(Data, Report.TestNo, Report.NumTerms);
  Report.Fitted = true;  // the header is written only now
  Report.Points.reserve(static_cast<std::size_t>(std::min<std::int64_t>(
      Report.NumPoints, static_cast<std::int64_t>(std::min(Data.X.size(), Data.Y.size())) + 1)));
  checked::AdviseLargeBlock(Report.Points.data(), Report.Points.capacity() * sizeof(TReportPoint));
  AppendFittedPoints(Report.Fit.Coefs, Report.NumTerms, Data.X, Data.Y, Report.NumPoints,
                     Report.Points);
  Report.PrintedCorrCoef = ThroughDouble(Report.Fit.CorrCoef);
  Report.PrintedCoefDetermination = ThroughDouble(Report.Fit.CoefDetermination);
}

// The data's points that a report without all of its point lines keeps for its picture.
void KeepDataPoints(const TFitData& Data, TFitReport& Report) {
  const std::size_t n = std::min(
      {static_cast<std::size_t>(std::max(Data.NumPoints, 0)), Data.X.size(), Data.Y.size()});
  Report.DataPoints.reserve(n);
  for (std::size_t i = 0; i < n; ++i) Report.DataPoints.push_back({Data.X[i], Data.Y[i]});
}

}  // namespace

TFitResult RunFit(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms) {
  TFitResult fit;  // all +0
  if (TestNo == 1)
    PolyFit(Data.X, Data.Y, fit.Coefs, fit.CorrCoef, Data.NumPoints, NumTerms);
  else if (TestNo == 2)
    PolynomialCurveFit(Data.X, Data.Y, fit.Coefs, fit.CoefDetermination, fit.CorrCoef,
                       Data.NumPoints, NumTerms);
  // Any other test number fits nothing and reports the zeros.
  return fit;
}

TFittedValue EvaluateFit(const TFitResult& Fit, std::int32_t NumTerms, Extended x, Extended y) {
  return EvaluateFit(std::span<const Extended>(Fit.Coefs), NumTerms, x, y);
}

void AddDegreesAndIntervals(TFitReport& Report, const TFitData& Data,
                            std::optional<std::int32_t> DegreesUpTo, std::optional<Extended> Level,
                            std::span<const Extended> PredictAt) {
  Report.Weighted = !Data.W.empty();
  if (DegreesUpTo) {
    try {
      Report.Degrees = DegreeTable(Data.X, Data.Y, Data.W, Data.NumPoints, *DegreesUpTo);
    } catch (const EQuillonError& e) {
      Report.DegreesError = e.what();
    }
  }
  if (Level) {
    std::string error;
    std::optional<TLeastSquaresStatistics> fit =
        LeastSquaresStatistics(Data.X, Data.Y, Data.W, Data.NumPoints, Report.NumTerms, &error);
    try {
      if (!fit) throw EMathError(error);
      Report.Intervals = Intervals(*fit, *Level, PredictAt);
      Report.IntervalsFit = std::make_shared<const TLeastSquaresStatistics>(std::move(*fit));
    } catch (const EQuillonError& e) {
      Report.IntervalsError = e.what();
    }
  }
}

TFitReport MakeFitReport(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms,
                         const TReportOptions& Options) {
  TFitReport report;
  report.DataName = Data.Name;
  report.XName = Data.XName;
  report.YName = Data.YName;
  report.TestNo = TestNo;
  report.NumTerms = NumTerms;
  report.NumPoints = Data.NumPoints;
  if (Data.NumPoints < NumTerms) {
    report.TooFewPoints = true;
    KeepDataPoints(Data, report);
    return report;
  }
  try {
    ListPoints(Data, report);
  } catch (...) {
    report.Error = std::current_exception();
    report.ErrorMessage = MessageOf(report.Error);
    KeepDataPoints(Data, report);
    return report;
  }
  report.Reach = Reach(Data.X, {}, Data.NumPoints);
  if (report.HasFit()) {
    // The least-squares problem's statistics; the orthogonal fit they come from also gives
    // the digits the trust warning compares with.
    const std::optional<TLeastSquaresStatistics> problem =
        LeastSquaresStatistics(Data.X, Data.Y, {}, Data.NumPoints, NumTerms);
    if (problem) {
      report.Statistics = problem->Figures;
      report.StatisticsDigits = problem->ExpectedDigits;
    }
    const TNormalAnalysis normal = AnalyseNormalEquations(Data.X, Data.NumPoints, NumTerms);
    report.Trust = FitTrust(Data.X, Data.NumPoints, NumTerms, normal,
                            std::span<const Extended>(report.Fit.Coefs),
                            problem ? problem->Accurate : std::nullopt);
    try {
      report.ResidualRSquared = FitStatistics(report.Points, NumTerms, std::nullopt).RSquared;
    } catch (const EMathError&) {
      // A sum of squares beyond the extended range.
    }
  }
  AddDegreesAndIntervals(report, Data, Options.DegreesUpTo, Options.Level, Options.PredictAt);
  // The exact solution, computed once for both uses.
  const bool exact = Options.Exact && report.HasFit() && Data.W.empty();
  if (exact || Options.Compare) {
    const TExactSolution solution = SolveExactly(Data, NumTerms);
    if (exact) report.Exact = CompareWithExact(solution, report);
    if (Options.Compare) report.Comparison = CompareMethods(Data, NumTerms, solution);
  }
  return report;
}

}  // namespace quillon
