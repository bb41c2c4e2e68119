// Draws the picture of a run (report/plot_data.h) with Qt's painter: the data points and
// the fitted polynomial (and the exact and the orthogonal fit's curves, where shown) with
// axes, ticks and a legend, the residuals in a panel below, and the table of coefficients
// and statistics, then that of the methods compared, under both. One painter serves the
// plot window and the files quillon-report writes, so both show the same picture. Dense points (a
// thinned TPlotData) are drawn as dots into a raster at the device's pixels, so that a
// picture of a million points costs no more to draw, or to store as SVG, than its pixels.
#pragma once

#include "report/plot_data.h"

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

namespace quillon::plot {

// The size a picture of Plot is drawn at in a file: 800 pixels wide, with room for its
// table, whose long texts wrap.
QSize PictureSize(const TPlotData& Plot);

// Draws Plot into Area with Painter: the fit and the residuals, the curves above the
// points, and the tables under both unless WithTable is false (the plot window shows them
// beside the picture).
void PaintPlot(QPainter& Painter, const QRectF& Area, const TPlotData& Plot, bool WithTable = true);

// The picture as the bytes of an SVG (Svg) or PNG file, drawn in memory; Error says what
// went wrong, if anything. Needs a QGuiApplication. Writing them to a file is the caller's.
QByteArray RenderPlot(const TPlotData& Plot, bool Svg, QString& Error);

}  // namespace quillon::plot
