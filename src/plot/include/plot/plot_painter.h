// Draws the picture of a run (report/plot_data.h) with Qt's painter: the data points and
// the fitted polynomial (and the exact and the orthogonal fit's curves, where shown) with
// axes, ticks and a legend, the residuals in a panel below (where the run has residuals),
// and the table of coefficients and statistics, then that of the methods compared, under
// both. Every text is measured and placed whole at any size from MinimumPictureSize up. One painter
// serves the plot window and the files quillon-report writes, so both show the same picture. Dense
// points (a thinned TPlotData) are drawn as dots into a raster at the device's pixels, so that a
// picture of a million points costs no more to draw, or to store as SVG, than its pixels.
#pragma once

#include "report/plot_data.h"

#include <QByteArray>
#include <QPointF>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::plot {

// The size a picture of Plot is drawn at in a file: 800 pixels wide, with room for its
// table, whose long texts wrap.
QSize PictureSize(const TPlotData& Plot);

// The least size a picture is drawn at with everything in it whole: its panels, every tick
// label apart from the next, the legend of the most curves in rows, the axes' names.
QSize MinimumPictureSize();

// Draws Plot into Area with Painter: the fit and the residuals, the curves above the
// points, and the tables under both unless WithTable is false (the plot window shows them
// beside the picture).
void PaintPlot(QPainter& Painter, const QRectF& Area, const TPlotData& Plot, bool WithTable = true);

// Where a picture's texts go in Area, each measured: the title, the legend's items, the
// tick labels, the axes' names (the y axes' turned, as boxes on the page) and the tables;
// and the panels (the residual panel empty where the run has none). For the tests: none is
// cut by the area's edges or runs into another of its kind.
struct TPictureTexts {
  std::vector<QRectF> Boxes;  // every text
  std::vector<QRectF> Legend, YTicks, XTicks, YNames;
  QRectF FitPanel, ResidualPanel;
};
TPictureTexts PictureTexts(const QRectF& Area, const TPlotData& Plot, bool WithTable = true);

// The degree panel of the plot window: AIC and BIC (left axis) and adjusted R² (right axis)
// against the number of terms, each a line with a marker a row, the chosen number of terms
// (the smallest BIC) highlighted, the caption above; where the run has no degree table, the
// caption's reason alone.
void PaintDegrees(QPainter& Painter, const QRectF& Area, const TPlotData& Plot);
// The number of terms whose column of the degree panel drawn into Area is nearest to At,
// where At lies over the panel; empty elsewhere or without a table.
std::optional<std::int32_t> DegreeAt(const QRectF& Area, const TPlotData& Plot, QPointF At);
// A point in the column of Terms, which DegreeAt gives back Terms for (for the tests).
QPointF DegreePoint(const QRectF& Area, const TPlotData& Plot, std::int32_t Terms);

// The picture as the bytes of an SVG (Svg) or PNG file, drawn in memory; Error says what
// went wrong, if anything. Needs a QGuiApplication. Writing them to a file is the caller's.
QByteArray RenderPlot(const TPlotData& Plot, bool Svg, QString& Error);

}  // namespace quillon::plot
