/*
 * Builds the report of one fit as a single value and renders it as text. MakeFitReport copies the
 * data's names and sizes and stops early when there are fewer points than terms. Otherwise it runs
 * the fit and lists every point through ListPoints, catching whatever that raises into the
 * report's Error and message. Only a completed test 1 or 2 fit then gets the trust figures, the
 * statistics and, on request, the exact comparison. ReportLines prints the report as far as it
 * got, and WriteFitReport hands those lines to a TLines before raising the stored error again.
 */
#include "testbench/fit_report.h"

#include "testbench/format.h"

#include <quillon/Checked.h>
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace quillon {
namespace {

using Checked = checked::Index<true>;

// A statistic is printed by way of the nearest double. A value beyond the double range
// would be an overflow of that rounding, which raises like any other.
Extended ThroughDouble(Extended Value) {
  // A finite extended value above the double range rounds to infinity, so an infinite result from
  // a finite input is the overflow; an input that is already infinite or NaN passes unchanged.
  const double rounded = static_cast<double>(Value);
  if (std::isinf(rounded) && std::isfinite(Value)) throw EOverflow();
  return rounded;
}

// Raises the stored exception again only to read its message; anything not derived from
// std::exception gets the fixed text.
std::string MessageOf(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

// The report's own steps, in order; what they raise ends the report where it stands.
void ListPoints(const TFitData& Data, TFitReport& Report) {
  // The fit comes first, so a fit that raises leaves Fitted false and Points empty; ReportLines
  // then prints nothing.
  Report.Fit = RunFit(Data, Report.TestNo, Report.NumTerms);
  Report.Fitted = true;  // the header is written only now
  // Reserves at most one more than the shorter array's length, so a point count larger than the
  // data does not reserve a huge block; the checked access below stops at the first missing slot.
  Report.Points.reserve(static_cast<std::size_t>(std::min<std::int64_t>(
      Report.NumPoints, static_cast<std::int64_t>(std::min(Data.X.size(), Data.Y.size())) + 1)));
  for (std::int32_t i = 0; i < Report.NumPoints; ++i) {
    const Extended x = Checked::At(Data.X, i);
    const Extended y = Checked::At(Data.Y, i);
    const TFitPoint p = EvaluateFit(Report.Fit, Report.NumTerms, x, y);
    Report.Points.push_back({x, y, p.Ycalc, p.Residual});
  }
  // The printed statistics are set only after every point is listed, so a failure in the loop
  // leaves them empty.
  Report.PrintedCorrCoef = ThroughDouble(Report.Fit.CorrCoef);
  Report.PrintedCoefDetermination = ThroughDouble(Report.Fit.CoefDetermination);
}

}  // namespace

TFitData FitDataOf(const TFitDataSet& DataSet) {
  // The spans cover all kMaxPoints slots of the set, not only the first NumPoints; ShortDecimals
  // lets CompareWithExact rebuild decimal texts for the exact reference.
  TFitData data{DataSet.DataSetName, DataSet.X, DataSet.Y, DataSet.NumPoints};
  data.ShortDecimals = true;
  return data;
}

TFitResult RunFit(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms) {
  TFitResult fit;  // all +0
  // Test 1 is not handed CoefDetermination, so it stays zero for that test.
  if (TestNo == 1)
    PolyFit(Data.X, Data.Y, fit.Coefs, fit.CorrCoef, Data.NumPoints, NumTerms);
  else if (TestNo == 2)
    PolynomialCurveFit(Data.X, Data.Y, fit.Coefs, fit.CoefDetermination, fit.CorrCoef,
                       Data.NumPoints, NumTerms);
  // Any other test number fits nothing and reports the zeros.
  return fit;
}

TFitPoint EvaluateFit(const TFitResult& Fit, std::int32_t NumTerms, Extended x, Extended y) {
  return EvaluateFit(std::span<const Extended>(Fit.Coefs), NumTerms, x, y);
}

TFitPoint EvaluateFit(std::span<const Extended> C, std::int32_t NumTerms, Extended x,
                      Extended y) {
  // Each product and sum is rounded to extended as it is formed. The power is advanced
  // after every term, the last one included, exactly as the loop is written.
  TFitPoint point;
  Extended power = 1;
  // Example: coefficients 1, 2, 3 with x = 2 give Ycalc = 1·1 + 2·2 + 3·4 = 17, and power ends at
  // 8.
  for (std::int32_t j = 0; j < NumTerms; ++j) {
    point.Ycalc = checked::Add(point.Ycalc, checked::Mul(Checked::At(C, j), power));
    power = checked::Mul(power, x);
  }
  point.Residual = checked::Sub(point.Ycalc, y);
  return point;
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
  // Nothing is fitted here: the report carries only the flag, which ReportLines prints as the two
  // Too few lines.
  if (Data.NumPoints < NumTerms) {
    report.TooFewPoints = true;
    return report;
  }
  // What ListPoints raised is kept as raised, along with the points listed before it; trust,
  // statistics and the exact comparison are skipped.
  try {
    ListPoints(Data, report);
  } catch (...) {
    report.Error = std::current_exception();
    report.ErrorMessage = MessageOf(report.Error);
    return report;
  }
  if (report.HasFit()) {
    const TNormalAnalysis normal = AnalyseNormalEquations(Data.X, Data.NumPoints, NumTerms);
    report.Trust = normal.Trust;
    try {
      report.Statistics = FitStatistics(report.Points, NumTerms, normal.InverseDiagonal);
    } catch (const EMathError&) {
      // A sum of squares beyond the extended range: no statistics to give.
    }
    if (Options.Exact) report.Exact = CompareWithExact(Data, report);
  }
  return report;
}

TExactComparison CompareWithExact(const TFitData& Data, const TFitReport& Report) {
  TExactComparison c;
  // A negative point count is treated as zero.
  const auto n = static_cast<std::size_t>(std::max(Data.NumPoints, 0));
  try {
    std::vector<std::string> xRecovered, yRecovered;
    std::span<const std::string> x = Data.XText, y = Data.YText;
    // When the texts fall short but every value is a short decimal, the texts are rebuilt from the
    // first n values; the owned vectors keep the spans valid for the rest of the block.
    if ((x.size() < n || y.size() < n) && Data.ShortDecimals && Data.X.size() >= n && Data.Y.size() >= n) {
      xRecovered = DecimalTexts(Data.X.first(n));
      yRecovered = DecimalTexts(Data.Y.first(n));
      x = xRecovered;
      y = yRecovered;
    }
    // True only when both text lists reach n, given or rebuilt; otherwise the exact fit works from
    // the binary values.
    c.FromDecimals = x.size() >= n && y.size() >= n;
    c.Exact = c.FromDecimals ? ExactPolyFit(x, y, Data.NumPoints, Report.NumTerms)
                             : ExactPolyFit(Data.X, Data.Y, Data.NumPoints, Report.NumTerms);
    const TExactFit& exact = *c.Exact;

    // Digits are counted for each exact coefficient up to the 16 the fit holds; with none, the
    // worst is 19, the most CorrectDigits gives.
    for (std::size_t k = 0; k < exact.Coefs.size() && k < kNumCoefs; ++k)
      c.CoefficientDigits.push_back(CorrectDigits(Report.Fit.Coefs[k], exact.Coefs[k]));
    c.WorstCoefficientDigits = c.CoefficientDigits.empty()
                                   ? Extended{19}
                                   : *std::min_element(c.CoefficientDigits.begin(), c.CoefficientDigits.end());
    if (exact.CorrCoef) {
      // Test 2's two-term correlation is the product-moment r: the sign of the slope.
      TExactReal r = *exact.CorrCoef;
      if (Report.TestNo == 2 && Report.NumTerms == 2 && exact.Coefs.at(1).Sign < 0) {
        r.Sign = -r.Sign;
        r.Nearest = -r.Nearest;
      }
      c.CorrelationDigits = CorrectDigits(Report.Fit.CorrCoef, r);
      c.Correlation = r;
    }
    // Test 2 compares its own coefficient of determination; otherwise the statistics' R² is used,
    // and none when the statistics could not be had.
    c.FittedRSquared = Report.TestNo == 2 ? std::optional<Extended>(Report.Fit.CoefDetermination)
                       : Report.Statistics ? Report.Statistics->RSquared
                                           : std::nullopt;
    if (exact.RSquared && c.FittedRSquared) c.RSquaredDigits = CorrectDigits(*c.FittedRSquared, *exact.RSquared);
  } catch (const std::exception& e) {
    c.Error = e.what();
  }
  return c;
}

std::vector<std::string> ReportLines(const TFitReport& Report) {
  std::vector<std::string> lines;
  if (Report.TooFewPoints) {
    lines.push_back(Format("Too few sample points (%d)", {Report.NumPoints}));
    lines.push_back(Format("for requested terms   (%d)", {Report.NumTerms}));
    return lines;
  }
  // A fit that raised prints nothing, not even the header.
  if (!Report.Fitted) return lines;
  // The six fixed lines are the header, the column titles, the blank line, Coefficients, the
  // correlation and the determination.
  lines.reserve(Report.Points.size() + static_cast<std::size_t>(std::max(Report.NumTerms, 0)) + 6);
  lines.push_back(Format("Data Set: %s, Fit Test# %d", {Report.DataName, Report.TestNo}));
  lines.push_back(" I       X       Y   Ycalc  residual");
  std::int32_t i = 0;
  for (const TReportPoint& p : Report.Points)
    lines.push_back(Format("%2d %7.2f %7.2f %7.2f %9.5f", {i++, p.X, p.Y, p.Ycalc, p.Residual}));
  // A report stopped during the points ends after the ones listed.
  if (!Report.AllPointsListed()) return lines;
  lines.push_back("");
  lines.push_back("Coefficients");
  for (std::int32_t k = 0; k < Report.NumTerms && k < static_cast<std::int32_t>(kNumCoefs); ++k)
    lines.push_back(Format("%13.6f   X^%d", {Report.Fit.Coefs[static_cast<std::size_t>(k)], k}));
  if (Report.PrintedCorrCoef)
    lines.push_back(Format("%13.10f   correlation coefficient", {*Report.PrintedCorrCoef}));
  if (Report.TestNo == 2 && Report.PrintedCoefDetermination)
    lines.push_back(Format("%13.10f   coefficient of determination", {*Report.PrintedCoefDetermination}));
  return lines;
}

void WriteFitReport(const TFitReport& Report, TLines& Lines) {
  Lines.Clear();
  for (const std::string& line : ReportLines(Report)) Lines.Add(line);
  // The lines are added before the error is raised again, so Lines shows how far the report got.
  if (Report.Error) std::rethrow_exception(Report.Error);
}

void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines) {
  WriteFitReport(MakeFitReport(FitDataOf(DataSet), TestNo, NumTerms), Lines);
}

}  // namespace quillon
