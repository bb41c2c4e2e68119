#include "app/plot_window.h"

#include "plot/plot_painter.h"

#include <QPainter>

namespace quillon {

void TPlotCanvas::SetPlot(TPlotData Plot) {
  plot_ = std::move(Plot);
  setMinimumSize(plot::PictureSize(plot_) / 2);
  update();
}

void TPlotCanvas::paintEvent(QPaintEvent* /*Event*/) {
  QPainter painter(this);
  plot::PaintPlot(painter, QRectF(rect()), plot_);
}

TPlotWindow::TPlotWindow() { setWindowTitle(QStringLiteral("Quillon plot")); }

void TPlotWindow::resizeEvent(QResizeEvent* /*Event*/) { Canvas.setGeometry(rect()); }

void TPlotWindow::ShowReport(const TFitReport& Report) {
  TPlotData plot = MakePlotData(Report);
  setWindowTitle(QStringLiteral("Quillon plot: %1").arg(QString::fromStdString(plot.Title)));
  const QSize size = plot::PictureSize(plot);
  if (!isVisible()) resize(size);
  Canvas.SetPlot(std::move(plot));
}

}  // namespace quillon
