// The fit report. One run computes one value, TFitReport: the inputs, every point with its
// fitted value and residual, the fit's outputs, the statistics and the trust figures, and
// on a failure how far the report got and the error. The text lines, the JSON document,
// the plot and the window all render that value; none of them fits again.
#pragma once

#include "engine/degree_table.h"
#include "engine/exact_comparison.h"
#include "engine/fit_data.h"
#include "engine/fitted_values.h"
#include "engine/intervals.h"
#include "engine/method_comparison.h"
#include "engine/statistics.h"
#include "engine/trust.h"

#include <quillon/Support.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {

inline constexpr std::size_t kNumCoefs = 16;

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

// The fitted value at x of the fit's NumTerms coefficients (EvaluateFit in
// engine/fitted_values.h).
TFittedValue EvaluateFit(const TFitResult& Fit, std::int32_t NumTerms, Extended x, Extended y);

struct TReportOptions {
  bool Exact = false;    // compute the exact comparison (tests 1 and 2; not with weights,
                         // which the fit test's fit does not take)
  bool Compare = false;  // compare every method on the data (any test number)
  // The degree table of 1 to this many terms (any test number).
  std::optional<std::int32_t> DegreesUpTo = std::nullopt;
  // The intervals at this level, of the least-squares fit of the report's terms: its
  // coefficients' and, at each of PredictAt, its curve's (any test number).
  std::optional<Extended> Level = std::nullopt;
  std::span<const Extended> PredictAt = {};
};

struct TFitReport {
  std::string DataName;
  std::string XName = "x", YName = "y";
  std::int32_t TestNo = 0;
  std::int32_t NumTerms = 0;
  std::int32_t NumPoints = 0;

  bool TooFewPoints = false;         // NumPoints < NumTerms: the two "Too few" lines
  bool Fitted = false;               // the fit returned (or none was asked for): a header
  std::vector<TReportPoint> Points;  // the points listed so far, in order
  // Every point of the data when the report lists fewer than all of them (too few points
  // for the terms, a failed fit), so that a picture of the run still shows the data;
  // empty otherwise.
  std::vector<TPoint> DataPoints;
  TFitResult Fit;  // as the fit returned them
  // The two statistics as the report prints them, by way of the nearest double.
  std::optional<Extended> PrintedCorrCoef;
  std::optional<Extended> PrintedCoefDetermination;

  // Tests 1 and 2, once the whole report is written.
  std::optional<TTrust> Trust;
  // The statistics of the least-squares problem (LeastSquaresStatistics: from the
  // orthogonal factorisation, whichever fit the report tests), and in the place of each
  // figure the digits it is expected to keep; empty where they cannot be had.
  std::optional<TFitStatistics> Statistics;
  std::optional<TFitStatistics> StatisticsDigits;
  // The R² of the residuals the report lists: how well the tested fit's own polynomial
  // fits (test 2 returns its own, CoefDetermination).
  std::optional<Extended> ResidualRSquared;
  // max |x| of the data, which sizes the coefficients when their digits are counted.
  Extended Reach = 0;
  std::optional<TExactComparison> Exact;  // when asked for
  // When asked for, once the report is written without a failure.
  std::optional<TMethodComparison> Comparison;
  // The same for the degree table and the intervals, or the reason there are none (the
  // orthogonal fit's message). Both are weighted where the data have weights (Weighted),
  // as the comparison's orthogonal and exact fits are; the report's own lines never are.
  std::optional<TDegreeTable> Degrees;
  std::string DegreesError;
  std::optional<TIntervals> Intervals;
  std::string IntervalsError;
  // The least-squares fit the intervals are of, for bands at any x (the pictures').
  std::shared_ptr<const TLeastSquaresStatistics> IntervalsFit;
  bool Weighted = false;

  std::exception_ptr Error;  // what ended the run early, as raised
  std::string ErrorMessage;  // its message

  bool Failed() const { return static_cast<bool>(Error); }
  bool AllPointsListed() const {
    return Fitted && Points.size() == static_cast<std::size_t>(NumPoints);
  }
  bool HasFit() const { return (TestNo == 1 || TestNo == 2) && !TooFewPoints && !Failed(); }
};

// Runs one fit test on the data and computes the whole report. Never throws for what the
// data or the fit do: a failure is recorded in the report, with everything before it.
TFitReport MakeFitReport(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms,
                         const TReportOptions& Options = {});

// Adds the degree table of 1 to DegreesUpTo terms and the intervals at Level of the
// least-squares fit of the report's terms (with a prediction at each of PredictAt), where
// asked for, weighted where Data are: what MakeFitReport adds for TReportOptions'
// DegreesUpTo, Level and PredictAt, for a report made without them (the plot window's).
void AddDegreesAndIntervals(TFitReport& Report, const TFitData& Data,
                            std::optional<std::int32_t> DegreesUpTo, std::optional<Extended> Level,
                            std::span<const Extended> PredictAt = {});

}  // namespace quillon
