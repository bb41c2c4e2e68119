// What a picture of a run shows, computed from its report without any drawing library:
// the data points, the fitted polynomial sampled densely over the data's x range, the
// residuals, a title, axis names, a small table of statistics, every method side by side
// where the report compares them, and a message where the run has no curve to show.
#pragma once

#include <quillon/Support.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

struct TFitReport;

struct TPlotPoint {
  Extended X = 0, Y = 0;
};

struct TPlotTableRow {
  std::string Label, Value, Detail;  // e.g. "X^1", its coefficient, its standard deviation
};

// Beyond this many points a picture cannot show each point as a marker: they are thinned
// to one per cell of a raster over their extent, kThinningColumns wide and kThinningRows
// high (the residuals half as high, as their panel is), about the pixels of a large plot
// window, and drawn as dots (the residuals too, without their stems).
inline constexpr std::size_t kDensePoints = 4000;
inline constexpr int kThinningColumns = 1024;
inline constexpr int kThinningRows = 512;

struct TPlotData {
  std::string Title;  // "Morvel Data, fit test 1, 3 terms"
  std::string XLabel, YLabel;
  std::vector<TPlotPoint> Points;           // the data, also where the run fitted nothing
  std::size_t NumPoints = 0;                // the data's points, before any thinning
  bool Dense = false;                       // more than kDensePoints: Points and Residuals thinned
  std::vector<TPlotPoint> Curve;            // the fitted polynomial; empty without a fit
  std::vector<TPlotPoint> Residuals;        // Ycalc - y at each point listed
  std::vector<TPlotPoint> ExactCurve;       // the exact least-squares polynomial, where shown
  std::vector<TPlotPoint> OrthogonalCurve;  // the orthogonal fit's polynomial, where shown
  std::string Message;                      // shown in place of a curve: a failure, no fit
  std::vector<TPlotTableRow> Table;         // coefficients and statistics
  // Every method side by side, where the report compares them: a caption, then a header
  // row and one row per method (kMethodColumns cells: the method, the correct digits of
  // its worst coefficient and of its R², the digits it was expected to keep, the time per
  // fit). A method that failed has two cells, its name and its message.
  std::string MethodsCaption;
  std::vector<std::vector<std::string>> Methods;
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
// the report holds the exact comparison, the table gains the correct digits of the fit;
// where it holds the comparison of the methods, Methods shows it. The curves asked for are
// sampled at the fitted curve's abscissas, each the same way.
TPlotData MakePlotData(const TFitReport& Report, TPlotCurves Curves = {},
                       int Samples = kCurveSamples);
// The same, with the exact curve or without.
inline TPlotData MakePlotData(const TFitReport& Report, bool ExactCurve,
                              int Samples = kCurveSamples) {
  return MakePlotData(Report, TPlotCurves{.Exact = ExactCurve, .Orthogonal = false}, Samples);
}

}  // namespace quillon
