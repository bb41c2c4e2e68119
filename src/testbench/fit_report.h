// The fit report. One run computes one value, TFitReport: the inputs, every point with its
// fitted value and residual, the fit's outputs, the statistics and the trust figures, and
// on a failure how far the report got and the error. The text lines, the JSON document,
// the plot and the window all render that value; none of them fits again.
#pragma once

#include "testbench/data_sets.h"
#include "testbench/statistics.h"
#include "testbench/trust.h"

#include <quillon/CurveFitExact.h>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {

inline constexpr std::size_t kNumCoefs = 16;

// An ordered list of text lines that receives a report: a plain list of strings here,
// the window's report box in the GUI.
class TLines {
 public:
  virtual ~TLines() = default;
  virtual void Clear() = 0;
  virtual void Add(const std::string& line) = 0;
};

class TStringLines final : public TLines {
 public:
  void Clear() override { lines.clear(); }
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// The data of one run: its name and the whole X and Y arrays the fits are handed (for a
// built-in set all 101 slots), of which the first NumPoints are points.
struct TFitData {
  std::string Name;
  std::span<const Extended> X, Y;
  std::int32_t NumPoints = 0;
  std::string XName = "x", YName = "y";  // what the columns hold, for a plot's axes
  // The decimals the values were written as, for the exact reference; empty where the data
  // have none. ShortDecimals says instead that every value is the extended real nearest to a
  // decimal of at most 15 significant digits, which DecimalTexts gives back.
  std::span<const std::string> XText{}, YText{};
  bool ShortDecimals = false;
};

// A built-in set as the data of a run; the spans refer to the set, which must outlive it.
TFitData FitDataOf(const TFitDataSet& DataSet);

// The outputs of one fit: all 16 coefficients and both statistics, zero where the fit
// left them unwritten.
struct TFitResult {
  std::array<Extended, kNumCoefs> Coefs{};
  Extended CorrCoef = 0;
  Extended CoefDetermination = 0;
};

// Zeroes the outputs and runs test 1 (PolyFit) or 2 (PolynomialCurveFit) on the whole
// arrays of the data; any other test number fits nothing. Exceptions pass.
TFitResult RunFit(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms);

// The fitted value at x, summed from the constant term upward with a running power (not
// Horner's rule) in checked extended arithmetic, and the residual Ycalc - y.
struct TFitPoint {
  Extended Ycalc = 0;
  Extended Residual = 0;
};
TFitPoint EvaluateFit(const TFitResult& Fit, std::int32_t NumTerms, Extended x, Extended y);

// The same for coefficients of any number: Coefs[0..NumTerms-1], each index checked.
TFitPoint EvaluateFit(std::span<const Extended> Coefs, std::int32_t NumTerms, Extended x,
                      Extended y);

// How right a fit is: the exact least-squares solution of the data as written (from their
// decimals where the data have them, else from the binary values) and the number of
// correct significant digits of the fit's values against it (CorrectDigits: at most 19,
// 0 when not even the sign is right). The fit's R² is test 2's coefficient of
// determination and, for test 1, which returns none, the report's statistics' R².
struct TExactComparison {
  std::optional<TExactFit> Exact;  // empty when it cannot be had
  std::string Error;               // then why (a singular system, say)
  bool FromDecimals = false;
  // The exact value the fit's correlation coefficient is compared with: sqrt(R²), with
  // the slope's sign for test 2's two-term r.
  std::optional<TExactReal> Correlation;
  std::optional<Extended> FittedRSquared;  // the fit's R² the digits are counted of
  std::vector<Extended> CoefficientDigits;  // one per coefficient
  std::optional<Extended> WorstCoefficientDigits;
  std::optional<Extended> CorrelationDigits;
  std::optional<Extended> RSquaredDigits;
};

struct TReportOptions {
  bool Exact = false;  // compute the exact comparison (tests 1 and 2)
};

struct TFitReport {
  std::string DataName;
  std::string XName = "x", YName = "y";
  std::int32_t TestNo = 0;
  std::int32_t NumTerms = 0;
  std::int32_t NumPoints = 0;

  bool TooFewPoints = false;        // NumPoints < NumTerms: the two "Too few" lines
  bool Fitted = false;              // the fit returned (or none was asked for): a header
  std::vector<TReportPoint> Points;  // the points listed so far, in order
  TFitResult Fit;                   // as the fit returned them
  // The two statistics as the report prints them, by way of the nearest double.
  std::optional<Extended> PrintedCorrCoef;
  std::optional<Extended> PrintedCoefDetermination;

  // Tests 1 and 2, once the whole report is written.
  std::optional<TTrust> Trust;
  std::optional<TFitStatistics> Statistics;
  std::optional<TExactComparison> Exact;  // when asked for

  std::exception_ptr Error;  // what ended the run early, as raised
  std::string ErrorMessage;  // its message

  bool Failed() const { return static_cast<bool>(Error); }
  bool AllPointsListed() const { return Fitted && Points.size() == static_cast<std::size_t>(NumPoints); }
  bool HasFit() const { return (TestNo == 1 || TestNo == 2) && !TooFewPoints && !Failed(); }
};

// Runs one fit test on the data and computes the whole report. Never throws for what the
// data or the fit do: a failure is recorded in the report, with everything before it.
TFitReport MakeFitReport(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms,
                         const TReportOptions& Options = {});

// The exact comparison of a report's fit with the exact solution of its data.
TExactComparison CompareWithExact(const TFitData& Data, const TFitReport& Report);

// The report's lines, as far as the report got: the two "Too few sample points" lines, or
// the header, the column titles, a line per point, an empty line, "Coefficients", a line
// per coefficient, the correlation coefficient and, for test 2, the determination.
std::vector<std::string> ReportLines(const TFitReport& Report);

// Clears Lines, appends the report's lines and raises the report's error, if any,
// unchanged: a failed fit leaves Lines empty, a later failure the lines before it.
void WriteFitReport(const TFitReport& Report, TLines& Lines);

// The same for a built-in data set: WriteFitReport(MakeFitReport(...), Lines).
void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines);

}  // namespace quillon
