#include "report/plot_data.h"

#include <quillon/Messages.h>

#include "engine/fit_report.h"
#include "report/report_lines.h"

#include "report/report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>

namespace quillon {
namespace {

constexpr std::size_t kLongestName = 200;

std::string Name(const std::string& Text) {
  if (Text.size() <= kLongestName) return Printable(Text);
  std::size_t cut = kLongestName;
  while (cut > 0 && (static_cast<unsigned char>(Text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
  return Printable(std::string_view(Text).substr(0, cut)) + "…";
}

std::string Trimmed(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : Text.substr(first);
}

std::string Real(const std::optional<Extended>& Value) { return Trimmed(StatisticText(Value, 0)); }

// Correct digits, to a tenth.
std::string DigitsText(const std::optional<Extended>& Digits) {
  if (!Digits) return "n/a";
  char text[16];
  std::snprintf(text, sizeof text, "%.1Lf", *Digits);
  return text;
}

// The decimal exponent of Value as Digits significant digits write it (after rounding).
int Exponent(Extended Value, int Digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", Digits - 1, Value);
  const char* e = std::strchr(text, 'e');
  return e != nullptr ? std::atoi(e + 1) : 0;
}

std::string Printed(const char* Format, int Precision, Extended Value) {
  char text[96];
  std::snprintf(text, sizeof text, Format, Precision, Value);
  return text;
}

// Significant digits in fixed notation, or in e-notation where fixed would need more than
// kFixedExponents places before or 5 after the point's zeros.
std::string Significant(Extended Value, int Digits) {
  if (Value == 0) return "0";
  const int e = Exponent(Value, Digits);
  if (e < -5 || e >= kFixedExponents) return Printed("%.*Le", Digits - 1, Value);
  return Printed("%.*Lf", std::max(0, Digits - 1 - e), Value);
}

// Four significant digits, trailing zeros dropped, as R's formatC(x, digits = 4) writes
// R², F and the residual standard error.
std::string Short(Extended Value) { return Printed("%.*Lg", 4, Value); }

// R prints p-values below the double's epsilon as "< 2.2e-16".
constexpr Extended kPValueEpsilon = 2.220446049250313080847e-16L;

std::string PValue(Extended P) {
  if (P < kPValueEpsilon) return "< 2.2e-16";
  const int e = Exponent(P, 4);
  if (e >= -3) return Printed("%.*Lf", 3 - e, P);
  return Printed("%.*Le", 3, P);
}

TPlotCell Cell(const std::optional<Extended>& Value, std::string (*Shown)(Extended)) {
  if (!Value) return {"NA", ""};
  std::string text = Shown(*Value), full = Real(Value);
  if (full == text) full.clear();
  return {std::move(text), std::move(full)};
}

std::string EstimateText(Extended Value) { return Significant(Value, kTableSignificant); }
std::string TValueText(Extended Value) { return Printed("%.*Lf", 3, Value); }

// The estimate of term J, or nothing where the data cannot determine it (an aliased term):
// the least-squares problem's, as the statistics beside it are; the fit's own without them.
std::optional<Extended> Estimate(const TFitReport& Report, std::size_t J) {
  if (!Report.Statistics) return Report.Fit.Coefs[J];
  const TFitStatistics& s = *Report.Statistics;
  if (static_cast<std::int64_t>(J) >= s.Rank || J >= s.Coefficients.size()) return std::nullopt;
  return s.Coefficients[J];
}

std::optional<Extended> At(const std::optional<TFitStatistics>& S,
                           std::vector<std::optional<Extended>> TFitStatistics::*Figures,
                           std::size_t J) {
  if (!S || J >= ((*S).*Figures).size()) return std::nullopt;
  return ((*S).*Figures)[J];
}

// A line under the table: Parts alternate between words and figures, each figure shown
// by Shown and in full in the line's Full.
TPlotCell Line(std::initializer_list<std::pair<std::string, std::optional<TPlotCell>>> Parts) {
  TPlotCell line;
  bool rounded = false;
  for (const auto& [words, figure] : Parts) {
    line.Text += words;
    line.Full += words;
    if (!figure) continue;
    line.Text += figure->Text;
    line.Full += figure->Full.empty() ? figure->Text : figure->Full;
    rounded = rounded || !figure->Full.empty();
  }
  if (!rounded) line.Full.clear();
  return line;
}

const std::vector<std::string> kStatisticsHeader = {"Term", "Estimate", "Std. Error", "t value",
                                                    "Pr(>|t|)"};

void AddStatistics(const TFitReport& Report, TPlotData& Plot) {
  const std::optional<TFitStatistics>& s = Report.Statistics;
  TPlotStatistics& table = Plot.Statistics;
  table.Header = kStatisticsHeader;
  int aliased = 0;
  for (std::int32_t k = 0; k < Report.NumTerms && k < static_cast<std::int32_t>(kNumCoefs); ++k) {
    const auto j = static_cast<std::size_t>(k);
    const std::string term = "X^" + std::to_string(k);
    const std::optional<Extended> estimate = Estimate(Report, j);
    if (!estimate) {
      ++aliased;
      table.Rows.push_back(
          {{term, ""}, {"NA", "aliased"}, {"NA", "aliased"}, {"NA", "aliased"}, {"NA", "aliased"}});
      continue;
    }
    table.Rows.push_back(
        {{term, ""},
         Cell(estimate, EstimateText),
         Cell(At(s, &TFitStatistics::CoefficientStandardDeviations, j), EstimateText),
         Cell(At(s, &TFitStatistics::CoefficientTValues, j), TValueText),
         Cell(At(s, &TFitStatistics::CoefficientPValues, j), PValue)});
  }
  if (aliased > 0)
    table.Note = "(" + std::to_string(aliased) + " not defined because of singularities)";
  table.Caption = table.Note.empty() ? "Coefficients:" : "Coefficients: " + table.Note;
  if (!s) return;
  const auto figure = [](const std::optional<Extended>& Value, std::string (*Shown)(Extended)) {
    return std::optional<TPlotCell>(Cell(Value, Shown));
  };
  table.Lines.push_back(
      Line({{"Residual standard error: ", figure(s->ResidualStandardDeviation, Short)},
            {" on " + std::to_string(s->ResidualDegreesOfFreedom) + " degrees of freedom",
             std::nullopt}}));
  table.Lines.push_back(Line({{"Multiple R-squared: ", figure(s->RSquared, Short)},
                              {", Adjusted R-squared: ", figure(s->AdjustedRSquared, Short)}}));
  table.Lines.push_back(Line({{"F-statistic: ", figure(s->FStatistic, Short)},
                              {" on " + std::to_string(s->RegressionDegreesOfFreedom) + " and " +
                                   std::to_string(s->ResidualDegreesOfFreedom) + " DF, p-value: ",
                               figure(s->FPValue, PValue)}}));
}

void AddCorrectDigits(const TExactComparison& Exact, TPlotData& Plot) {
  if (Exact.Exact)
    Plot.CorrectDigits = {
        "Correct digits: worst coefficient " + DigitsText(Exact.WorstCoefficientDigits) + "; r " +
            DigitsText(Exact.CorrelationDigits) + ", R² " + DigitsText(Exact.RSquaredDigits),
        ""};
  else
    Plot.CorrectDigits = {"Correct digits: n/a (" + Printable(Exact.Error) + ")", ""};
}

// The comparison of the methods, with the figures of quillon-report --compare.
void AddMethods(const TMethodComparison& Comparison, TPlotData& Plot) {
  Plot.MethodsCaption =
      Comparison.ExactError.empty()
          ? "Methods compared (correct digits against the exact least-squares solution)"
          : "Methods compared (no exact solution: " + Printable(Comparison.ExactError) + ")";
  Plot.Methods.push_back({"Method", "Worst coef.", "R²", "Expected", "Time per fit"});
  for (const TMethodResult& m : Comparison.Methods) {
    const std::string name(MethodKey(m.Method));
    if (!m.Error.empty()) {
      Plot.Methods.push_back({name, Printable(m.Error)});
      continue;
    }
    char seconds[40];
    std::snprintf(seconds, sizeof seconds, "%.2Le s", m.Seconds);
    Plot.Methods.push_back({name, DigitsText(m.WorstCoefficientDigits),
                            DigitsText(m.RSquaredDigits), DigitsText(m.ExpectedDigits), seconds});
  }
}

// The points a picture can tell apart: of the Count points At(0..Count-1) falling into one
// cell of a Columns x Rows raster over their extent, the first. A point beyond double's
// range cannot be drawn and is left out. Nothing the size of the data is copied.
template <class PointAt>
std::vector<TPoint> Thinned(std::size_t Count, PointAt&& At, int Columns, int Rows) {
  const auto drawable = [](const TPoint& p, double& X, double& Y) {
    X = static_cast<double>(p.X);
    Y = static_cast<double>(p.Y);
    return std::isfinite(X) && std::isfinite(Y);
  };
  double xLow = HUGE_VAL, xHigh = -HUGE_VAL, yLow = HUGE_VAL, yHigh = -HUGE_VAL;
  for (std::size_t i = 0; i < Count; ++i) {
    double x = 0, y = 0;
    if (!drawable(At(i), x, y)) continue;
    xLow = std::min(xLow, x);
    xHigh = std::max(xHigh, x);
    yLow = std::min(yLow, y);
    yHigh = std::max(yHigh, y);
  }
  // Halves first, so that the span of the widest range of doubles stays finite.
  const auto cell = [](double v, double low, double high, int cells) {
    const double span = high / 2 - low / 2;
    if (!(span > 0)) return 0;
    return std::clamp(static_cast<int>((v / 2 - low / 2) / span * cells), 0, cells - 1);
  };
  std::vector<bool> taken(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows));
  std::vector<TPoint> kept;
  for (std::size_t i = 0; i < Count; ++i) {
    const TPoint p = At(i);
    double x = 0, y = 0;
    if (!drawable(p, x, y)) continue;
    const auto row = static_cast<std::size_t>(cell(y, yLow, yHigh, Rows));
    const auto column = static_cast<std::size_t>(cell(x, xLow, xHigh, Columns));
    const std::size_t at = row * static_cast<std::size_t>(Columns) + column;
    if (taken[at]) continue;
    taken[at] = true;
    kept.push_back(p);
  }
  return kept;
}

}  // namespace

// Names and messages come from files and users: printable, so that the SVG stays well-formed
// XML whatever control characters they held; a name (a column's header, a file's) of more
// than kLongestName bytes is cut there with an ellipsis, so that no picture lays out a
// huge line.
std::string PlotTitle(const std::string& DataName, std::int32_t TestNo, std::int32_t NumTerms) {
  return (DataName.empty() ? std::string("(no data set)") : Name(DataName)) + ", fit test " +
         std::to_string(TestNo) + ", " + std::to_string(NumTerms) + " terms";
}

TPlotData MakePendingPlotData(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms) {
  TPlotData plot;
  plot.Title = PlotTitle(Data.Name, TestNo, NumTerms);
  plot.XLabel = Name(Data.XName);
  plot.YLabel = Name(Data.YName);
  plot.Pending = true;
  plot.Statistics.Header = kStatisticsHeader;
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(Data.NumPoints, 0));
  plot.NumPoints = std::min({n, Data.X.size(), Data.Y.size()});
  const auto point = [&Data](std::size_t i) { return TPoint{Data.X[i], Data.Y[i]}; };
  if (plot.NumPoints <= kDensePoints) {
    for (std::size_t i = 0; i < plot.NumPoints; ++i) plot.Points.push_back(point(i));
    return plot;
  }
  plot.Dense = true;
  plot.Points = Thinned(plot.NumPoints, point, kThinningColumns, kThinningRows);
  return plot;
}

// The degree table's criteria, or why there is none.
void AddDegrees(const TFitReport& Report, TPlotData& Plot) {
  TPlotDegrees& d = Plot.Degrees;
  if (!Report.Degrees) {
    if (!Report.DegreesError.empty())
      d.Caption = "No degree table: " + Printable(Report.DegreesError);
    return;
  }
  for (const TDegreeRow& row : Report.Degrees->Rows) {
    d.Terms.push_back(row.Terms);
    d.Aic.push_back(row.Aic);
    d.Bic.push_back(row.Bic);
    d.AdjustedRSquared.push_back(row.AdjustedRSquared);
  }
  d.Chosen = Report.Degrees->ChosenTerms;
  const std::string weighted = Report.Degrees->Weighted ? " (weighted)" : "";
  d.Caption = d.Chosen ? "Smallest BIC: " + std::to_string(*d.Chosen) + " terms" + weighted
                       : "No BIC: no number of terms chosen" + weighted;
}

// The bands at the curve's abscissas, where the report holds intervals with residual
// degrees of freedom; a sample where a band leaves the extended range leaves out both.
void AddBands(const TFitReport& Report, TPlotData& Plot) {
  if (!Report.Intervals || !Report.IntervalsFit || Plot.Curve.empty()) return;
  const Extended level = Report.Intervals->Coefficients.Level;
  std::vector<Extended> x;
  for (const TPoint& p : Plot.Curve) x.push_back(p.X);
  std::vector<Extended> fit(x.size()), lower(x.size()), upper(x.size());
  TPlotBands& b = Plot.Bands;
  for (const TBand band : {TBand::Confidence, TBand::Prediction}) {
    std::vector<TPoint>& low = band == TBand::Confidence ? b.ConfidenceLower : b.PredictionLower;
    std::vector<TPoint>& high = band == TBand::Confidence ? b.ConfidenceUpper : b.PredictionUpper;
    std::vector<bool> kept(x.size(), true);
    try {
      if (!PredictCurve(*Report.IntervalsFit, x, band, level, fit, lower, upper)) return;
    } catch (const EQuillonError&) {
      // Somewhere a band leaves the extended range: each sample on its own.
      for (std::size_t i = 0; i < x.size(); ++i) try {
          (void)PredictCurve(*Report.IntervalsFit, std::span(&x[i], 1), band, level,
                             std::span(&fit[i], 1), std::span(&lower[i], 1),
                             std::span(&upper[i], 1));
        } catch (const EQuillonError&) {
          kept[i] = false;
        }
    }
    for (std::size_t i = 0; i < x.size(); ++i)
      if (kept[i]) {
        low.push_back({x[i], lower[i]});
        high.push_back({x[i], upper[i]});
      }
  }
  b.Level = Printed("%.*Lg", 6, level * 100) + "%";
}

TPlotData MakePlotData(const TFitReport& Report, TPlotCurves Curves, int Samples) {
  TPlotData plot;
  plot.Title = PlotTitle(Report.DataName, Report.TestNo, Report.NumTerms);
  plot.XLabel = Name(Report.XName);
  plot.YLabel = Name(Report.YName);
  const bool allListed = Report.DataPoints.empty();
  const auto point = [&Report, allListed](std::size_t i) {
    if (allListed) return TPoint{Report.Points[i].X, Report.Points[i].Y};
    return TPoint{Report.DataPoints[i].X, Report.DataPoints[i].Y};
  };
  const auto residual = [&Report](std::size_t i) {
    return TPoint{Report.Points[i].X, Report.Points[i].Residual};
  };
  plot.NumPoints = allListed ? Report.Points.size() : Report.DataPoints.size();
  if (plot.NumPoints > kDensePoints) {
    plot.Dense = true;
    plot.Points = Thinned(plot.NumPoints, point, kThinningColumns, kThinningRows);
    plot.Residuals = Thinned(Report.Points.size(), residual, kThinningColumns, kThinningRows / 2);
  } else {
    for (std::size_t i = 0; i < plot.NumPoints; ++i) plot.Points.push_back(point(i));
    for (std::size_t i = 0; i < Report.Points.size(); ++i) plot.Residuals.push_back(residual(i));
  }
  AddDegrees(Report, plot);

  if (Report.TooFewPoints) {
    const std::vector<std::string> lines = ReportLines(Report);
    plot.Message = lines.at(0) + " " + lines.at(1);
    return plot;
  }
  if (Report.Failed()) {
    plot.Message = Printable(Report.ErrorMessage);
    return plot;
  }
  if (Report.TestNo != 1 && Report.TestNo != 2) {
    plot.Message = "Fit test " + std::to_string(Report.TestNo) + " fits nothing";
    return plot;
  }

  AddStatistics(Report, plot);
  if (Report.Exact) AddCorrectDigits(*Report.Exact, plot);
  if (Report.Comparison) AddMethods(*Report.Comparison, plot);
  if (Report.Points.empty()) return plot;
  // The curve spans the x range of the points listed.
  const auto [low, high] =
      std::minmax_element(Report.Points.begin(), Report.Points.end(),
                          [](const TReportPoint& a, const TReportPoint& b) { return a.X < b.X; });
  Extended from = low->X, to = high->X;
  if (from == to) {  // no spread in x: a short stretch around the one abscissa
    from -= 1;
    to += 1;
  }
  const int samples = std::max(Samples, 2);
  // The curves beside the fitted one: the exact polynomial, drawn from its nearest extended
  // coefficients, and the orthogonal fit's.
  struct TOtherCurve {
    TFitResult Fit;
    std::vector<TPoint>* Samples;
  };
  std::vector<TOtherCurve> others;
  const auto other = [&](std::span<const Extended> Coefs, std::vector<TPoint>& Samples) {
    TOtherCurve& c = others.emplace_back(TOtherCurve{TFitResult{}, &Samples});
    for (std::size_t k = 0; k < Coefs.size() && k < kNumCoefs; ++k) c.Fit.Coefs[k] = Coefs[k];
  };
  if (Curves.Exact && Report.Exact && Report.Exact->Exact) {
    std::vector<Extended> coefs;
    for (const TExactReal& c : Report.Exact->Exact->Coefs) coefs.push_back(c.Nearest);
    other(coefs, plot.ExactCurve);
  }
  if (Curves.Orthogonal && Report.Comparison) {
    const TMethodResult* orthogonal = Report.Comparison->Find(TFitMethod::Orthogonal);
    if (orthogonal != nullptr && orthogonal->Error.empty())
      other(orthogonal->Coefs, plot.OrthogonalCurve);
  }
  for (int i = 0; i < samples; ++i) {
    const Extended x = i == samples - 1 ? to : from + (to - from) * i / (samples - 1);
    try {
      plot.Curve.push_back({x, EvaluateFit(Report.Fit, Report.NumTerms, x, 0).Ycalc});
    } catch (const EQuillonError&) {
      // The polynomial leaves the extended range here: no sample to draw.
    }
    for (TOtherCurve& c : others) {
      try {
        c.Samples->push_back({x, EvaluateFit(c.Fit, Report.NumTerms, x, 0).Ycalc});
      } catch (const EQuillonError&) {
      }
    }
  }
  AddBands(Report, plot);
  return plot;
}

}  // namespace quillon
