// The fit report. One run computes one value, TFitReport: the inputs, every point with its
// fitted value and residual, the fit's outputs, the statistics and the trust figures, and
// on a failure how far the report got and the error. The text lines, the JSON document,
// the plot and the window all render that value; none of them fits again.
#pragma once

#include "testbench/data_sets.h"
#include "testbench/statistics.h"
#include "testbench/trust.h"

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

  std::exception_ptr Error;  // what ended the run early, as raised
  std::string ErrorMessage;  // its message

  bool Failed() const { return static_cast<bool>(Error); }
  bool AllPointsListed() const { return Fitted && Points.size() == static_cast<std::size_t>(NumPoints); }
  bool HasFit() const { return (TestNo == 1 || TestNo == 2) && !TooFewPoints && !Failed(); }
};

// Runs one fit test on the data and computes the whole report. Never throws for what the
// data or the fit do: a failure is recorded in the report, with everything before it.
TFitReport MakeFitReport(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms);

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
