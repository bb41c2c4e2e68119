#include "report/report_text.h"

#include <cstdio>
#include <string>

namespace quillon {
namespace {

std::string Padded(const std::string& Text, int Width) {
  return Text.size() < static_cast<std::size_t>(Width)
             ? std::string(static_cast<std::size_t>(Width) - Text.size(), ' ') + Text
             : Text;
}

std::string Labelled(const char* Label, const std::optional<Extended>& Value) {
  char label[40];
  std::snprintf(label, sizeof label, "%-30s", Label);
  return label + StatisticText(Value);
}

std::string AnovaRow(const char* Source, std::int64_t Df,
                     const std::optional<Extended>& SumOfSquares,
                     const std::optional<Extended>& MeanSquare) {
  char head[32];
  std::snprintf(head, sizeof head, "%-10s %5lld", Source, static_cast<long long>(Df));
  return head + StatisticText(SumOfSquares) + StatisticText(MeanSquare);
}

}  // namespace

std::string StatisticText(const std::optional<Extended>& Value, int Width) {
  if (!Value) return Padded("n/a", Width);
  char text[64];
  std::snprintf(text, sizeof text, "%*.14Le", Width, *Value);
  return text;
}

std::vector<std::string> StatisticsLines(const TFitReport& Report) {
  std::vector<std::string> lines{""};
  if (!Report.Statistics) {
    lines.push_back("Statistics: none without a fit");
    return lines;
  }
  const TFitStatistics& s = *Report.Statistics;
  // The least-squares problem's figures, the estimates among them: the report's fit above
  // is only one way to them.
  lines.push_back("Statistics of the least-squares problem (from the orthogonal factorisation)");
  lines.push_back(
      " Term              Estimate        Std. deviation               t value"
      "               p value");
  const auto at = [](const std::vector<std::optional<Extended>>& v, std::size_t k) {
    return k < v.size() ? v[k] : std::nullopt;
  };
  for (std::size_t k = 0; k < s.CoefficientStandardDeviations.size() && k < kNumCoefs; ++k) {
    char term[16];
    std::snprintf(term, sizeof term, "%5s", ("X^" + std::to_string(k)).c_str());
    if (static_cast<std::int64_t>(k) >= s.Rank) {
      lines.push_back(term + Padded("aliased", 22) + StatisticText(std::nullopt) +
                      StatisticText(std::nullopt) + StatisticText(std::nullopt));
      continue;
    }
    lines.push_back(term + StatisticText(at(s.Coefficients, k)) +
                    StatisticText(s.CoefficientStandardDeviations[k]) +
                    StatisticText(at(s.CoefficientTValues, k)) +
                    StatisticText(at(s.CoefficientPValues, k)));
  }
  if (s.Rank < static_cast<std::int64_t>(s.CoefficientStandardDeviations.size())) {
    const auto count = [](std::int64_t n, const char* one, const char* many) {
      return std::to_string(n) + (n == 1 ? one : many);
    };
    const auto undefined =
        static_cast<std::int64_t>(s.CoefficientStandardDeviations.size()) - s.Rank;
    lines.push_back("(" + count(undefined, " term", " terms") + " not defined: x has " +
                    count(s.Rank, " distinct value", " distinct values") +
                    "; the figures are those of the fit of " + count(s.Rank, " term)", " terms)"));
  }
  lines.push_back(Labelled("Residual standard deviation", s.ResidualStandardDeviation));
  lines.push_back(Labelled("R-squared", s.RSquared));
  lines.push_back(Labelled("Adjusted R-squared", s.AdjustedRSquared));
  lines.push_back("");
  lines.push_back("Analysis of variance");
  lines.push_back(
      "Source        DF        Sum of squares           Mean square           F statistic"
      "               p value");
  lines.push_back(AnovaRow("Regression", s.RegressionDegreesOfFreedom, s.RegressionSumOfSquares,
                           s.RegressionMeanSquare) +
                  StatisticText(s.FStatistic) + StatisticText(s.FPValue));
  lines.push_back(AnovaRow("Residual", s.ResidualDegreesOfFreedom, s.ResidualSumOfSquares,
                           s.ResidualMeanSquare));
  return lines;
}

namespace {

std::string Digits(const std::optional<Extended>& Value) {
  if (!Value) return Padded("n/a", 16);
  char text[32];
  std::snprintf(text, sizeof text, "%16.1Lf", *Value);
  return text;
}

}  // namespace

std::vector<std::string> ExactLines(const TFitReport& Report) {
  std::vector<std::string> lines;
  if (!Report.Exact) return lines;
  const TExactComparison& c = *Report.Exact;
  lines.push_back("");
  if (!c.Exact) {
    lines.push_back("Exact least squares: none (" + c.Error + ")");
    return lines;
  }
  lines.push_back(std::string("Exact least squares (rational arithmetic, from ") +
                  (c.FromDecimals ? "the decimals as written)" : "the binary values)"));
  lines.push_back(" Term       Exact coefficient    Fitted coefficient  Correct digits");
  for (std::size_t k = 0; k < c.Exact->Coefs.size() && k < kNumCoefs; ++k) {
    char term[16];
    std::snprintf(term, sizeof term, "%5s", ("X^" + std::to_string(k)).c_str());
    lines.push_back(
        term + StatisticText(c.Exact->Coefs[k].Nearest) + StatisticText(Report.Fit.Coefs[k]) +
        Digits(k < c.CoefficientDigits.size() ? std::optional<Extended>(c.CoefficientDigits[k])
                                              : std::nullopt));
  }
  lines.push_back(std::string("    r") + StatisticText(NearestOf(c.Correlation)) +
                  StatisticText(Report.Fit.CorrCoef) + Digits(c.CorrelationDigits));
  lines.push_back(std::string("   R²") + StatisticText(NearestOf(c.Exact->RSquared)) +
                  StatisticText(c.FittedRSquared) + Digits(c.RSquaredDigits));
  lines.push_back("Worst coefficient:" + Digits(c.WorstCoefficientDigits) + " correct digits");
  // The digits could not be counted (storage refused, say): why, rather than "n/a" alone.
  if (!c.Error.empty()) lines.push_back("Correct digits: none (" + c.Error + ")");
  return lines;
}

namespace {

// A real with Digits significant digits in scientific form, right-aligned in Width
// characters; "n/a" when empty.
std::string Real(const std::optional<Extended>& Value, int Width, int Digits) {
  if (!Value) return Padded("n/a", Width);
  char text[64];
  std::snprintf(text, sizeof text, "%*.*Le", Width, Digits - 1, *Value);
  return text;
}

std::string Count(std::int64_t n, const char* One, const char* Many) {
  return std::to_string(n) + (n == 1 ? One : Many);
}

// 95 for 0.95: the level in per cent, as short as it reads.
std::string Percent(Extended Level) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10Lg", Level * 100);
  return text;
}

}  // namespace

std::vector<std::string> DegreeLines(const TFitReport& Report) {
  std::vector<std::string> lines;
  if (!Report.Degrees && Report.DegreesError.empty()) return lines;
  lines.push_back("");
  const std::string title = Report.Weighted ? "Degrees, weighted" : "Degrees";
  if (!Report.Degrees) {
    lines.push_back(title + ": none (" + Report.DegreesError + ")");
    return lines;
  }
  const TDegreeTable& t = *Report.Degrees;
  const auto rows = static_cast<std::int32_t>(t.Rows.size());
  lines.push_back(title + ": least-squares fits of 1 to " + Count(rows, " term", " terms") +
                  " (* the smallest BIC)");
  lines.push_back(
      " Terms    DF           RSS            R²   Adjusted R²         Sigma           AIC"
      "           BIC             F       p value         PRESS");
  for (const TDegreeRow& row : t.Rows) {
    char head[32];
    std::snprintf(head, sizeof head, "%6d%6lld", row.Terms,
                  static_cast<long long>(row.DegreesOfFreedom));
    std::string line = head;
    for (const std::optional<Extended>& figure :
         {std::optional<Extended>(row.ResidualSumOfSquares), row.RSquared, row.AdjustedRSquared,
          row.Sigma, row.Aic, row.Bic, row.F, row.FPValue, row.Press})
      line += Real(figure, 14, 7);
    if (t.ChosenTerms == row.Terms) line += " *";
    lines.push_back(line);
  }
  if (rows < t.MaxTerms)
    lines.push_back("(no fit of more terms: x has " +
                    Count(t.DistinctX, " distinct value", " distinct values") +
                    (t.Weighted ? " of non-zero weight)" : ")"));
  if (!t.ChosenTerms) lines.push_back("(none chosen: no fit has a BIC)");
  return lines;
}

std::vector<std::string> IntervalLines(const TFitReport& Report) {
  std::vector<std::string> lines;
  if (!Report.Intervals && Report.IntervalsError.empty()) return lines;
  lines.push_back("");
  if (!Report.Intervals) {
    lines.push_back("Intervals: none (" + Report.IntervalsError + ")");
    return lines;
  }
  const TIntervals& i = *Report.Intervals;
  const TCoefficientIntervals& c = i.Coefficients;
  const std::string level = Percent(c.Level) + " %";
  const std::string fit = std::string("the least-squares fit of ") +
                          Count(Report.NumTerms, " term", " terms") +
                          (Report.Weighted ? ", weighted" : "");
  const std::string df = Count(i.ResidualDegreesOfFreedom, " degree", " degrees") + " of freedom";
  lines.push_back(
      "Confidence intervals at " + level + " (" + fit + "; " +
      (c.Quantile ? "t = " + StatisticText(c.Quantile, 0) + " on " + df : "none on " + df) + ")");
  lines.push_back(" Term                 Lower                 Upper");
  for (std::size_t k = 0; k < c.Lower.size() && k < kNumCoefs; ++k) {
    char term[16];
    std::snprintf(term, sizeof term, "%5s", ("X^" + std::to_string(k)).c_str());
    lines.push_back(term + StatisticText(c.Lower[k]) + StatisticText(c.Upper[k]));
  }
  if (i.Predictions.empty()) return lines;
  lines.push_back("");
  lines.push_back("Predictions at " + level);
  lines.push_back(
      "                    x                   Fit        Standard error      Confidence lower"
      "      Confidence upper      Prediction lower      Prediction upper");
  for (const TPrediction& p : i.Predictions)
    lines.push_back(StatisticText(p.X, 21) + StatisticText(p.Fit) + StatisticText(p.StandardError) +
                    StatisticText(p.ConfidenceLower) + StatisticText(p.ConfidenceUpper) +
                    StatisticText(p.PredictionLower) + StatisticText(p.PredictionUpper));
  return lines;
}

std::vector<std::string> ComparisonLines(const TFitReport& Report) {
  std::vector<std::string> lines;
  if (!Report.Comparison) return lines;
  const TMethodComparison& c = *Report.Comparison;
  const auto column = [](const std::optional<Extended>& Value) {
    return Digits(Value).substr(4);  // 12 characters
  };
  lines.push_back("");
  const std::string methods = c.Weighted ? "Methods compared, weighted" : "Methods compared";
  lines.push_back(c.ExactError.empty()
                      ? methods + (c.Weighted ? " (correct digits against the exact weighted "
                                                "least-squares solution)"
                                              : " (correct digits against the exact "
                                                "least-squares solution)")
                      : methods + " (no exact solution: " + c.ExactError + ")");
  lines.push_back(" Method            Worst coef.          R²    Expected      Time per fit");
  for (const TMethodResult& m : c.Methods) {
    char name[32];
    std::snprintf(name, sizeof name, " %-16s", std::string(MethodKey(m.Method)).c_str());
    if (!m.Error.empty()) {
      lines.push_back(name + ("  " + m.Error));
      continue;
    }
    char seconds[40];
    std::snprintf(seconds, sizeof seconds, "%16.2Le s", m.Seconds);
    lines.push_back(name + column(m.WorstCoefficientDigits) + column(m.RSquaredDigits) +
                    column(m.ExpectedDigits) + seconds);
  }
  return lines;
}

}  // namespace quillon
