#include "report/plot_data.h"

#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "report/report_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quillon {
namespace {

TPlotData PlotOfSet(std::int32_t DataSetNo, std::int32_t TestNo, std::int32_t NumTerms) {
  const TFitDataSet set = LoadDataSet(DataSetNo);
  return MakePlotData(MakeFitReport(FitDataOf(set), TestNo, NumTerms));
}

// A run with no curve to show still shows its data's points, with the reason.
TEST(MakePlotDataTest, RunWithoutCurveShowsThePointsAndWhy) {
  struct TCase {
    std::int32_t TestNo, NumTerms;
    std::string Message;
  };
  const TCase cases[] = {
      {1, 2, "Error in GaussJordan: matrix is singular"},
      {1, 5, "Too few sample points (4) for requested terms   (5)"},
      {3, 2, "Fit test 3 fits nothing"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    const TPlotData plot = PlotOfSet(8, c.TestNo, c.NumTerms);  // every x is 2
    EXPECT_EQ(plot.Message, c.Message);
    ASSERT_EQ(plot.Points.size(), std::size_t{4});
    EXPECT_EQ(plot.NumPoints, std::size_t{4});
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(plot.Points[i].X, 2);
      EXPECT_EQ(plot.Points[i].Y, static_cast<Extended>(i + 1));
    }
    EXPECT_TRUE(plot.Curve.empty());
    EXPECT_FALSE(plot.Dense);
  }
}

// Up to kDensePoints every point is drawn as it is; beyond, the points and the residuals
// are thinned to one per cell of their rasters, keeping the data's order, and the curve
// still spans the whole x range. A point beyond double's range cannot be drawn and goes.
TEST(MakePlotDataTest, DensePointsAreThinnedToTheRaster) {
  for (const std::size_t n : {kDensePoints, std::size_t{300'000}}) {
    SCOPED_TRACE(n);
    std::vector<Extended> x(n), y(n);
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < n; ++i) {
      noise = noise * 1664525u + 1013904223u;
      x[i] = -1 + 2 * static_cast<Extended>(i) / static_cast<Extended>(n - 1);
      y[i] = x[i] * x[i] + static_cast<Extended>(noise >> 8) / (1 << 24);
    }
    TFitData data;
    data.Name = "dense";
    data.X = x;
    data.Y = y;
    data.NumPoints = static_cast<std::int32_t>(n);
    const TFitReport report = MakeFitReport(data, 2, 3);
    ASSERT_FALSE(report.Failed()) << report.ErrorMessage;
    const TPlotData plot = MakePlotData(report);
    EXPECT_EQ(plot.NumPoints, n);
    if (n <= kDensePoints) {
      EXPECT_FALSE(plot.Dense);
      EXPECT_EQ(plot.Points.size(), n);
      EXPECT_EQ(plot.Residuals.size(), n);
      continue;
    }
    EXPECT_TRUE(plot.Dense);
    EXPECT_LE(plot.Points.size(), std::size_t{kThinningColumns} * kThinningRows);
    EXPECT_LE(plot.Residuals.size(), std::size_t{kThinningColumns} * kThinningRows / 2);
    EXPECT_GE(plot.Points.size(), std::size_t{kThinningColumns});  // every column has some
    EXPECT_TRUE(std::is_sorted(plot.Points.begin(), plot.Points.end(),
                               [](const TPoint& a, const TPoint& b) { return a.X < b.X; }));
    EXPECT_EQ(plot.Points.front().X, -1);
    ASSERT_FALSE(plot.Curve.empty());
    EXPECT_EQ(plot.Curve.front().X, -1);
    EXPECT_EQ(plot.Curve.back().X, 1);

    x[n / 2] = 1e4000L;  // no double can hold it; test 3 fits nothing, so nothing overflows
    const TPlotData unfitted = MakePlotData(MakeFitReport(data, 3, 2));
    EXPECT_TRUE(unfitted.Dense);
    for (const TPoint& p : unfitted.Points) EXPECT_TRUE(std::isfinite(static_cast<double>(p.X)));
  }
}

// The table of every method compared shows the figures of quillon-report --compare: the
// same caption, and for each method the same digits and time, or its message where it
// failed. The text lines are the oracle: their columns split at spaces.
TEST(MakePlotDataTest, MethodsComparedShowTheFiguresOfCompare) {
  struct TCase {
    const char* Name;
    std::int32_t DataSetNo, TestNo, NumTerms;
  };
  const TCase cases[] = {
      {"Filip: the normal equations keep no digit", 10, 1, 11},
      {"every x is 2: no exact solution, a method fails", 8, 2, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFitReport report = MakeFitReport(FitDataOf(LoadDataSet(c.DataSetNo)), c.TestNo,
                                            c.NumTerms, {.Exact = true, .Compare = true});
    ASSERT_TRUE(report.HasFit());
    const TPlotData plot = MakePlotData(report);
    const std::vector<std::string> lines = ComparisonLines(report);
    ASSERT_EQ(lines.size(), 3 + kFitMethods.size());
    EXPECT_EQ(plot.MethodsCaption, lines[1]);
    ASSERT_EQ(plot.Methods.size(), 1 + kFitMethods.size());
    EXPECT_EQ(plot.Methods[0], (std::vector<std::string>{"Method", "Worst coef.", "R²", "Expected",
                                                         "Time per fit"}));
    bool failed = false;
    for (std::size_t m = 0; m < kFitMethods.size(); ++m) {
      const std::vector<std::string>& row = plot.Methods[m + 1];
      const std::string& line = lines[m + 3];
      SCOPED_TRACE(line);
      ASSERT_FALSE(row.empty());
      EXPECT_EQ(row[0], MethodKey(kFitMethods[m]));
      if (row.size() == 2) {  // a method that failed: its message, as the text gives it
        failed = true;
        char name[32];
        std::snprintf(name, sizeof name, " %-16s  ", row[0].c_str());
        EXPECT_EQ(line, name + row[1]);
        continue;
      }
      ASSERT_EQ(row.size(), kMethodColumns);
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string word; fields >> word;) words.push_back(word);
      EXPECT_EQ(words, (std::vector<std::string>{row[0], row[1], row[2], row[3],
                                                 row[4].substr(0, row[4].size() - 2), "s"}));
    }
    EXPECT_EQ(failed, c.DataSetNo == 8);
  }
  // Without the comparison, no such table.
  EXPECT_TRUE(PlotOfSet(10, 1, 11).Methods.empty());
  EXPECT_TRUE(PlotOfSet(10, 1, 11).MethodsCaption.empty());
}

// The curves beside the fitted one are sampled at its abscissas, each from its own
// coefficients as the report evaluates a polynomial: the exact one from the nearest
// extended coefficients, the orthogonal fit's from the comparison. Each is drawn only when
// asked for and where the report has it.
TEST(MakePlotDataTest, ExactAndOrthogonalCurvesWhereAskedFor) {
  const TFitReport report =
      MakeFitReport(FitDataOf(LoadDataSet(10)), 1, 11, {.Exact = true, .Compare = true});
  const TMethodResult* orthogonal = report.Comparison->Find(TFitMethod::Orthogonal);
  ASSERT_NE(orthogonal, nullptr);
  ASSERT_TRUE(orthogonal->Error.empty());
  TFitResult orthogonalFit, exactFit;
  for (std::size_t k = 0; k < orthogonal->Coefs.size(); ++k) {
    orthogonalFit.Coefs[k] = orthogonal->Coefs[k];
    exactFit.Coefs[k] = report.Exact->Exact->Coefs[k].Nearest;
  }
  const TPlotData plot = MakePlotData(report, TPlotCurves{.Exact = true, .Orthogonal = true});
  ASSERT_EQ(plot.Curve.size(), std::size_t{kCurveSamples});
  ASSERT_EQ(plot.ExactCurve.size(), plot.Curve.size());
  ASSERT_EQ(plot.OrthogonalCurve.size(), plot.Curve.size());
  for (std::size_t i = 0; i < plot.Curve.size(); ++i) {
    const Extended x = plot.Curve[i].X;
    EXPECT_EQ(plot.ExactCurve[i].X, x);
    EXPECT_EQ(plot.OrthogonalCurve[i].X, x);
    EXPECT_EQ(plot.ExactCurve[i].Y, EvaluateFit(exactFit, 11, x, 0).Ycalc);
    EXPECT_EQ(plot.OrthogonalCurve[i].Y, EvaluateFit(orthogonalFit, 11, x, 0).Ycalc);
  }
  // Filip's normal equations keep no digit: the fitted curve strays from the other two,
  // which agree with each other.
  Extended strayed = 0, apart = 0;
  for (std::size_t i = 0; i < plot.Curve.size(); ++i) {
    strayed = std::max(strayed, std::fabs(plot.Curve[i].Y - plot.ExactCurve[i].Y));
    apart = std::max(apart, std::fabs(plot.OrthogonalCurve[i].Y - plot.ExactCurve[i].Y));
  }
  EXPECT_GT(strayed, 1000 * apart);

  EXPECT_TRUE(MakePlotData(report, true).OrthogonalCurve.empty());  // quillon-report's picture
  EXPECT_EQ(MakePlotData(report, true).ExactCurve.size(), plot.Curve.size());
  EXPECT_TRUE(
      MakePlotData(report, TPlotCurves{.Exact = false, .Orthogonal = true}).ExactCurve.empty());
  const TFitReport withoutComparison =
      MakeFitReport(FitDataOf(LoadDataSet(10)), 1, 11, {.Exact = true, .Compare = false});
  EXPECT_TRUE(MakePlotData(withoutComparison, TPlotCurves{.Exact = true, .Orthogonal = true})
                  .OrthogonalCurve.empty());
}

// The coefficients' table and the lines under it as R's summary(lm) prints them: Morvel's
// data with 3 terms (R gives the same figures, to the digits it shows), each figure with
// its full value beside it where the text rounds it.
TEST(MakePlotDataTest, StatisticsAsRPrintsThem) {
  const TPlotData plot = PlotOfSet(1, 1, 3);
  const TPlotStatistics& s = plot.Statistics;
  EXPECT_EQ(s.Caption, "Coefficients:");
  EXPECT_EQ(s.Note, "");
  EXPECT_EQ(s.Header,
            (std::vector<std::string>{"Term", "Estimate", "Std. Error", "t value", "Pr(>|t|)"}));
  const auto texts = [](const std::vector<TPlotCell>& Row) {
    std::vector<std::string> out;
    for (const TPlotCell& cell : Row) out.push_back(cell.Text);
    return out;
  };
  ASSERT_EQ(s.Rows.size(), std::size_t{3});
  EXPECT_EQ(texts(s.Rows[0]),
            (std::vector<std::string>{"X^0", "-7.826667", "1.298022", "-6.030", "9.399e-04"}));
  EXPECT_EQ(texts(s.Rows[1]),
            (std::vector<std::string>{"X^1", "10.59005", "0.5960011", "17.768", "2.041e-06"}));
  EXPECT_EQ(texts(s.Rows[2]),
            (std::vector<std::string>{"X^2", "-1.082955", "0.05812686", "-18.631", "1.543e-06"}));
  EXPECT_EQ(s.Rows[0][1].Full, "-7.82666666666667e+00");
  EXPECT_EQ(s.Rows[0][0].Full, "");  // the term's name is all there is
  ASSERT_EQ(s.Lines.size(), std::size_t{3});
  EXPECT_EQ(s.Lines[0].Text, "Residual standard error: 1.02 on 6 degrees of freedom");
  EXPECT_EQ(s.Lines[0].Full,
            "Residual standard error: 1.02012224460571e+00 on 6 degrees of freedom");
  EXPECT_EQ(s.Lines[1].Text, "Multiple R-squared: 0.9832, Adjusted R-squared: 0.9776");
  EXPECT_EQ(s.Lines[2].Text, "F-statistic: 175.2 on 2 and 6 DF, p-value: 4.771e-06");
  EXPECT_TRUE(plot.CorrectDigits.Text.empty());  // no exact comparison asked for
  const TFitReport exact = MakeFitReport(FitDataOf(LoadDataSet(1)), 1, 3, {.Exact = true});
  EXPECT_EQ(MakePlotData(exact).CorrectDigits.Text.rfind("Correct digits: worst coefficient ", 0),
            0u);
  // No fit, no table.
  EXPECT_TRUE(PlotOfSet(8, 1, 2).Statistics.Empty());
}

// The formats at their edges, on figures set by hand: fixed notation with 7 significant
// digits within 1e-5 to 1e12, e-notation beyond; p-values fixed down to 0.001, then in
// e-notation, then "< 2.2e-16"; undefined figures "NA".
TEST(MakePlotDataTest, FiguresAtTheFormatsEdges) {
  TFitReport report;
  report.DataName = "by hand";
  report.TestNo = 1;
  report.NumTerms = 6;
  report.Fitted = true;
  const Extended coefs[] = {0, 1.5e-9L, 123456789012345.0L, -0.00012345678L, 2, 1};
  for (std::size_t k = 0; k < 6; ++k) report.Fit.Coefs[k] = coefs[k];
  TFitStatistics statistics;
  statistics.Rank = 6;
  statistics.Coefficients.assign(std::begin(coefs), std::end(coefs));
  statistics.CoefficientStandardDeviations = {1, 1, 1, 1, std::nullopt, 1};
  statistics.CoefficientTValues = {0.5L, 1234.56789L, -2, 3, std::nullopt, 1e9L};
  statistics.CoefficientPValues = {0.5L, 0.0012344L, 0.000099999L, 1e-30L, std::nullopt, 1};
  statistics.ResidualDegreesOfFreedom = 0;
  report.Statistics = statistics;
  const TPlotStatistics s = MakePlotData(report).Statistics;
  ASSERT_EQ(s.Rows.size(), std::size_t{6});
  const auto column = [&s](std::size_t C) {
    std::vector<std::string> out;
    for (const auto& row : s.Rows) out.push_back(row[C].Text);
    return out;
  };
  EXPECT_EQ(column(1), (std::vector<std::string>{"0", "1.500000e-09", "1.234568e+14",
                                                 "-0.0001234568", "2.000000", "1.000000"}));
  EXPECT_EQ(column(3), (std::vector<std::string>{"0.500", "1234.568", "-2.000", "3.000", "NA",
                                                 "1000000000.000"}));
  EXPECT_EQ(column(4), (std::vector<std::string>{"0.5000", "0.001234", "1.000e-04", "< 2.2e-16",
                                                 "NA", "1.000"}));
  EXPECT_EQ(s.Rows[3][4].Full, "1.00000000000000e-30");
  EXPECT_EQ(s.Rows[4][2].Text, "NA");
  EXPECT_EQ(s.Lines[0].Text, "Residual standard error: NA on 0 degrees of freedom");

  // Fewer distinct x values than terms: the terms from the rank on are aliased, NA in every
  // column, and the caption counts them as R's summary does.
  statistics.Rank = 5;
  report.Statistics = statistics;
  const TPlotStatistics aliased = MakePlotData(report).Statistics;
  EXPECT_EQ(aliased.Rows[5][1].Text, "NA");
  EXPECT_EQ(aliased.Rows[5][1].Full, "aliased");
  EXPECT_EQ(aliased.Caption, "Coefficients: (1 not defined because of singularities)");
}

// Names from files are cut after 200 bytes with an ellipsis (never inside a UTF-8
// sequence): a header of a huge column name draws no huge line.
TEST(MakePlotDataTest, HugeNamesAreCut) {
  TFitReport report;
  report.DataName = std::string(10'000, 'd');
  report.XName = std::string(199, 'x') + "é" + std::string(10'000, 'x');  // é across byte 200
  report.YName = "y";
  report.TestNo = 3;
  const TPlotData plot = MakePlotData(report);
  EXPECT_EQ(plot.XLabel, std::string(199, 'x') + "…");
  EXPECT_EQ(plot.YLabel, "y");
  EXPECT_EQ(plot.Title, std::string(200, 'd') + "…, fit test 3, 0 terms");
}

// With intervals, the picture holds the least-squares fit's bands at the curve's abscissas,
// each end the engine's to the bit; with a degree table, its criteria and its choice.
// Without either, neither.
TEST(MakePlotDataTest, BandsAndDegreesAreTheEnginesFigures) {
  const TFitDataSet set = LoadDataSet(1);
  const TFitData data = FitDataOf(set);
  const TPlotData plain = MakePlotData(MakeFitReport(data, 1, 4));
  EXPECT_TRUE(plain.Bands.Empty());
  EXPECT_TRUE(plain.Degrees.Empty());

  const TFitReport report = MakeFitReport(data, 1, 4, {.DegreesUpTo = 6, .Level = 0.9L});
  const TPlotData plot = MakePlotData(report);
  ASSERT_TRUE(report.IntervalsFit) << report.IntervalsError;
  ASSERT_FALSE(plot.Bands.Empty());
  EXPECT_EQ(plot.Bands.Level, "90%");
  ASSERT_EQ(plot.Bands.ConfidenceLower.size(), plot.Curve.size());
  ASSERT_EQ(plot.Bands.PredictionUpper.size(), plot.Curve.size());
  std::vector<Extended> x;
  for (const TPoint& p : plot.Curve) x.push_back(p.X);
  std::vector<Extended> fit(x.size()), lower(x.size()), upper(x.size());
  ASSERT_TRUE(PredictCurve(*report.IntervalsFit, x, TBand::Prediction, 0.9L, fit, lower, upper));
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(plot.Bands.PredictionLower[i].X, x[i]);
    EXPECT_EQ(plot.Bands.PredictionLower[i].Y, lower[i]);
    EXPECT_EQ(plot.Bands.PredictionUpper[i].Y, upper[i]);
    EXPECT_LT(plot.Bands.ConfidenceLower[i].Y, plot.Bands.ConfidenceUpper[i].Y);
  }

  ASSERT_TRUE(report.Degrees);
  ASSERT_EQ(plot.Degrees.Terms.size(), report.Degrees->Rows.size());
  for (std::size_t i = 0; i < plot.Degrees.Terms.size(); ++i) {
    EXPECT_EQ(plot.Degrees.Terms[i], report.Degrees->Rows[i].Terms);
    EXPECT_EQ(plot.Degrees.Aic[i], report.Degrees->Rows[i].Aic);
    EXPECT_EQ(plot.Degrees.AdjustedRSquared[i], report.Degrees->Rows[i].AdjustedRSquared);
  }
  EXPECT_EQ(plot.Degrees.Chosen, report.Degrees->ChosenTerms);
  EXPECT_EQ(plot.Degrees.Caption,
            "Smallest BIC: " + std::to_string(*report.Degrees->ChosenTerms) + " terms");

  // A fit through every point has no band.
  const TFitDataSet eight = LoadDataSet(8);
  const TFitData three = FitDataOf(eight);
  EXPECT_TRUE(MakePlotData(MakeFitReport(three, 3, 2, {.Level = 0.95L})).Bands.Empty());
}

}  // namespace
}  // namespace quillon
