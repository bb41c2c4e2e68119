// What a picture of a run shows, computed from its report without any drawing library:
// the data points, the fitted polynomial sampled densely over the data's x range, the
// residuals, a title, axis names, the coefficients' table as R's summary(lm) lays it out,
// every method side by side where the report compares them, and a message where the run
// has no curve to show. Every figure is formatted here, so that the plot window and the
// picture files show the same texts.
#pragma once

#include "engine/fitted_values.h"

#include <quillon/Support.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

struct TFitReport;
struct TFitData;

// A figure as a table shows it, and the value in full where the text rounds it (for a
// tooltip); Full is empty where Text is all there is.
struct TPlotCell {
  std::string Text, Full;
  bool operator==(const TPlotCell&) const = default;
};

// The coefficients as R's summary(lm) prints them: a caption, the header (Term, Estimate,
// Std. Error, t value, Pr(>|t|)), a row per term, and the lines under the table (the
// residual standard error with its degrees of freedom, R² and adjusted R², F with its
// degrees of freedom and p-value).
//  - Estimates and standard errors in fixed notation with kTableSignificant significant
//    digits, in e-notation where fixed would need more than kFixedExponents places;
//  - t values with 3 decimals; p-values with 4 significant digits, fixed down to 0.001,
//    e-notation below, and "< 2.2e-16" below the double's epsilon (R's convention);
//  - R², adjusted R², F and the residual standard error with 4 significant digits;
//  - an undefined figure "NA"; a term the data cannot determine (aliased) "NA" throughout,
//    counted in the caption: "Coefficients: (1 not defined because of singularities)".
// Full holds each figure with the report's 15 significant digits.
struct TPlotStatistics {
  std::string Caption;
  std::string Note;  // what the caption says beyond "Coefficients:", the aliased terms' count
  std::vector<std::string> Header;
  std::vector<std::vector<TPlotCell>> Rows;
  std::vector<TPlotCell> Lines;
  bool Empty() const { return Header.empty(); }
};

inline constexpr int kTableSignificant = 7;
inline constexpr int kFixedExponents = 12;  // fixed notation for 1e-5 <= |v| < 1e12

// Beyond this many points a picture cannot show each point as a marker: they are thinned
// to one per cell of a raster over their extent, kThinningColumns wide and kThinningRows
// high (the residuals half as high, as their panel is), about the pixels of a large plot
// window, and drawn as dots (the residuals too, without their stems).
inline constexpr std::size_t kDensePoints = 4000;
inline constexpr int kThinningColumns = 1024;
inline constexpr int kThinningRows = 512;

// The confidence and prediction bands of the least-squares fit of the run's terms, sampled
// at the fitted curve's abscissas (weighted where the data are): the confidence band shaded,
// the prediction band drawn as two lines. Empty where the report holds no intervals or the
// fit has no residual degrees of freedom.
struct TPlotBands {
  std::string Level;  // "95%"
  std::vector<TPoint> ConfidenceLower, ConfidenceUpper, PredictionLower, PredictionUpper;
  bool Empty() const { return ConfidenceLower.empty(); }
};

// The degree table's information criteria and adjusted R² against the number of terms, for
// the plot window's degree panel: an entry a row, empty where the figure is undefined, the
// chosen number of terms (the smallest BIC) and a caption that says so.
struct TPlotDegrees {
  std::vector<std::int32_t> Terms;
  std::vector<std::optional<Extended>> Aic, Bic, AdjustedRSquared;
  std::optional<std::int32_t> Chosen;
  std::string Caption;  // "Smallest BIC: 3 terms (weighted)", or why there is no table
  bool Empty() const { return Terms.empty(); }
};

struct TPlotData {
  std::string Title;  // "Morvel Data, fit test 1, 3 terms"
  std::string XLabel, YLabel;
  std::vector<TPoint> Points;           // the data, also where the run fitted nothing
  std::size_t NumPoints = 0;            // the data's points, before any thinning
  bool Dense = false;                   // more than kDensePoints: Points and Residuals thinned
  std::vector<TPoint> Curve;            // the fitted polynomial; empty without a fit
  std::vector<TPoint> Residuals;        // Ycalc - y at each point listed
  std::vector<TPoint> ExactCurve;       // the exact least-squares polynomial, where shown
  std::vector<TPoint> OrthogonalCurve;  // the orthogonal fit's polynomial, where shown
  std::string Message;                  // shown in place of a curve: a failure, no fit
  // The fit is still under way: the picture shows the data alone (MakePendingPlotData).
  bool Pending = false;
  TPlotStatistics Statistics;  // the coefficients and the fit's statistics
  // The correct digits of the fit, where the report holds the exact comparison:
  // "Correct digits: worst coefficient 14.6; r 15.0, R² 15.1".
  TPlotCell CorrectDigits;
  // Every method side by side, where the report compares them: a caption, then a header
  // row and one row per method (kMethodColumns cells: the method, the correct digits of
  // its worst coefficient and of its R², the digits it was expected to keep, the time per
  // fit). A method that failed has two cells, its name and its message.
  std::string MethodsCaption;
  std::vector<std::vector<std::string>> Methods;
  TPlotBands Bands;      // where the report holds intervals
  TPlotDegrees Degrees;  // where the report holds a degree table
};

inline constexpr std::size_t kMethodColumns = 5;

// The curves a picture shows beside the fitted one, where the report has them: the exact
// least-squares polynomial (its nearest extended coefficients), and the orthogonal fit's
// polynomial from the report's comparison of the methods.
struct TPlotCurves {
  bool Exact = false;
  bool Orthogonal = false;
};

// Samples across the data's x range (both ends included) for the fitted curve.
inline constexpr int kCurveSamples = 400;

// The picture of a report. The points are the data's, those the report lists or, where it
// lists fewer (too few points, a failed fit), those it keeps for the picture; the message
// then says why there is no curve. The curve is the report's own polynomial, evaluated the
// way the report evaluates it; a sample where it leaves the extended range is left out. Where
// the report holds the exact comparison, CorrectDigits says how many the fit kept;
// where it holds the comparison of the methods, Methods shows it. The curves asked for are
// sampled at the fitted curve's abscissas, each the same way.
TPlotData MakePlotData(const TFitReport& Report, TPlotCurves Curves = {},
                       int Samples = kCurveSamples);
// The title of a run's picture: "Morvel Data, fit test 1, 3 terms"; a data set without a
// name is "(no data set)".
std::string PlotTitle(const std::string& DataName, std::int32_t TestNo, std::int32_t NumTerms);

// The picture of a run while its fit is under way: the data's points (thinned as
// MakePlotData thins them), the axes' names and the run's title, marked Pending; no curve,
// no residuals, and the statistics' header alone.
TPlotData MakePendingPlotData(const TFitData& Data, std::int32_t TestNo, std::int32_t NumTerms);

// The same, with the exact curve or without.
inline TPlotData MakePlotData(const TFitReport& Report, bool ExactCurve,
                              int Samples = kCurveSamples) {
  return MakePlotData(Report, TPlotCurves{.Exact = ExactCurve, .Orthogonal = false}, Samples);
}

}  // namespace quillon
