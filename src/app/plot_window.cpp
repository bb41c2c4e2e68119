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

namespace {
constexpr int kCheckBoxHeight = 26;
}

TPlotWindow::TPlotWindow() {
  setWindowTitle(QStringLiteral("Quillon plot"));
  connect(&cbExactCurve, &QCheckBox::toggled, this, [this] {
    if (report_) ShowReport(*report_);
  });
}

void TPlotWindow::resizeEvent(QResizeEvent* /*Event*/) {
  cbExactCurve.setGeometry(8, 2, width() - 16, kCheckBoxHeight - 4);
  Canvas.setGeometry(0, kCheckBoxHeight, width(), height() - kCheckBoxHeight);
}

void TPlotWindow::ShowReport(const TFitReport& Report) {
  if (!report_ || &Report != &*report_) report_ = Report;
  TPlotData plot = MakePlotData(*report_, cbExactCurve.isChecked());
  setWindowTitle(QStringLiteral("Quillon plot: %1").arg(QString::fromStdString(plot.Title)));
  const QSize size = plot::PictureSize(plot);
  if (!isVisible()) resize(size.width(), size.height() + kCheckBoxHeight);
  Canvas.SetPlot(std::move(plot));
}

}  // namespace quillon
