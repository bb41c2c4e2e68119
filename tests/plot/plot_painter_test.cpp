// The picture of a run as the painter draws it: the curves above dense points, the points
// and the message of a failed fit, long table texts wrapped, and a file of a million points
// that stays small.
#include "plot/plot_painter.h"

#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "report/plot_data.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <vector>

using namespace quillon;

namespace {

QImage Draw(const TPlotData& Plot, QSize Size) {
  QImage image(Size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  plot::PaintPlot(painter, QRectF(QPointF(0, 0), QSizeF(Size)), Plot, /*WithTable=*/false);
  return image;
}

bool Reddish(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }
bool Bluish(QRgb c) { return qBlue(c) > 120 && qRed(c) < 110; }
bool Purplish(QRgb c) { return qRed(c) > 100 && qBlue(c) > 130 && qGreen(c) < 100; }

}  // namespace

class TestPlotPainter : public QObject {
  Q_OBJECT

 private slots:
  // A dense cloud of points around y = x with the fitted line through its middle: the
  // line is drawn above the points, so the middle of the fit panel shows its colour.
  void curveIsDrawnAboveDensePoints() {
    TPlotData plot;
    plot.Title = "dense";
    std::uint32_t noise = 7;
    for (int i = 0; i < 50'000; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const Extended x = -1 + 2 * static_cast<Extended>(i) / 49'999;
      plot.Points.push_back({x, x + (static_cast<Extended>(noise >> 8) / (1 << 24) - 0.5L) / 2});
    }
    plot.NumPoints = plot.Points.size();
    plot.Dense = true;
    for (int i = 0; i <= 400; ++i) {
      const Extended x = -1 + 2 * static_cast<Extended>(i) / 400;
      plot.Curve.push_back({x, x});
    }
    plot.Points.push_back({1, 1.25L});  // the cloud's extremes, so the ranges are symmetric
    plot.Points.push_back({-1, -1.25L});
    const QImage image = Draw(plot, QSize(800, 560));
    // The middle of the fit panel is (0, 0), where the line runs through the thick of the
    // cloud.
    const QPoint middle =
        plot::PictureTexts(QRectF(0, 0, 800, 560), plot, false).FitPanel.center().toPoint();
    bool line = false;
    for (int y = middle.y() - 4; y <= middle.y() + 4; ++y)
      line = line || Reddish(image.pixel(middle.x(), y));
    QVERIFY(line);
    int blue = 0;  // the points 10 to 20 pixels below the line
    for (int y = middle.y() + 10; y < middle.y() + 20; ++y)
      for (int x = middle.x() - 5; x < middle.x() + 5; ++x) blue += Bluish(image.pixel(x, y));
    QVERIFY2(blue > 10, qPrintable(QString::number(blue)));
  }

  // A fit that fails still shows its points, and its message over them.
  void failedFitShowsItsPointsAndMessage() {
    const TFitDataSet set = LoadDataSet(8);  // every x is 2: singular with test 1
    const TPlotData plot = MakePlotData(MakeFitReport(FitDataOf(set), 1, 2));
    QCOMPARE(plot.Points.size(), std::size_t{4});
    const QImage image = Draw(plot, QSize(800, 560));
    int blue = 0, red = 0;
    for (int y = 58; y < 361; ++y)
      for (int x = 78; x < 776; ++x) {
        blue += Bluish(image.pixel(x, y));
        red += Reddish(image.pixel(x, y));
      }
    QVERIFY2(blue > 40, qPrintable(QString::number(blue)));  // four markers
    QVERIFY2(red > 100, qPrintable(QString::number(red)));   // the message's letters
  }

  // The coefficients' table as R lays it out, with a line under it; a long line wraps
  // within the table's width: the picture grows by its lines instead of the text running
  // off the edge.
  void longTableTextsWrap() {
    TPlotData plot;
    plot.Statistics.Caption = "Coefficients:";
    plot.Statistics.Header = {"Term", "Estimate", "Std. Error", "t value", "Pr(>|t|)"};
    plot.Statistics.Rows = {
        {{"X^0", ""}, {"1.000000", ""}, {"0.1000000", ""}, {"10.000", ""}, {"< 2.2e-16", ""}}};
    plot.CorrectDigits = {"Correct digits: short", ""};
    const QSize shortText = plot::PictureSize(plot);
    std::string message = "Correct digits: n/a (";
    for (int i = 0; i < 3; ++i)
      message +=
          "ExactPolyFit: the normal equations are singular (fewer distinct x values "
          "than terms); ";
    plot.CorrectDigits.Text = message + ")";
    const QSize longText = plot::PictureSize(plot);
    QCOMPARE(longText.width(), shortText.width());
    QVERIFY(longText.height() >= shortText.height() + 2 * 17);
    plot.CorrectDigits.Text = std::string(300, '9');  // no place to break but anywhere
    QVERIFY(plot::PictureSize(plot).height() > shortText.height());
    QString error;
    const QByteArray svg = plot::RenderPlot(plot, true, error);
    for (const char* text : {">Coefficients:<", ">Std. Error<", ">t value<", ">&lt; 2.2e-16<"})
      QVERIFY2(svg.contains(text), text);
  }

  // The orthogonal fit's curve is drawn, dotted, where the picture has it, and named in the
  // legend; the methods compared make a table of their own under the statistics, whose
  // failed method's message spans the figures' columns.
  void orthogonalCurveAndMethodsTable() {
    TPlotData plot;
    plot.Title = "curves";
    for (int i = 0; i <= 400; ++i) {
      const Extended x = -1 + 2 * static_cast<Extended>(i) / 400;
      plot.Points.push_back({x, x});
      plot.Curve.push_back({x, x});
      plot.OrthogonalCurve.push_back({x, -x});  // apart from the fitted one but at 0
    }
    plot.NumPoints = plot.Points.size();
    // Purple pixels along the falling diagonal of the fit panel (the data 10 pixels inside
    // it), away from its middle where the curves cross.
    const QRect panel = plot::PictureTexts(QRectF(0, 0, 800, 560), plot, false)
                            .FitPanel.toRect()
                            .adjusted(10, 10, -10, -10);
    const auto purple = [&panel](const QImage& Image) {
      int count = 0;
      for (int x = panel.left() + 60; x < panel.left() + 260; ++x)
        for (int dy = -6; dy <= 6; ++dy)
          count += Purplish(Image.pixel(
              x, panel.top() + (x - panel.left()) * panel.height() / panel.width() + dy));
      return count;
    };
    const int drawn = purple(Draw(plot, QSize(800, 560)));
    QVERIFY2(drawn > 50, qPrintable(QString::number(drawn)));
    TPlotData without = plot;
    without.OrthogonalCurve.clear();
    QCOMPARE(purple(Draw(without, QSize(800, 560))), 0);

    plot.Statistics.Header = {"Term", "Estimate", "Std. Error", "t value", "Pr(>|t|)"};
    plot.Statistics.Rows = {
        {{"X^0", ""}, {"1.000000", ""}, {"0.1000000", ""}, {"10.000", ""}, {"0.0001", ""}}};
    const QSize statistics = plot::PictureSize(plot);
    plot.MethodsCaption =
        "Methods compared (correct digits against the exact least-squares "
        "solution)";
    plot.Methods = {{"Method", "Worst coef.", "R²", "Expected", "Time per fit"},
                    {"normal-equations", "4.9", "14.7", "3.3", "4.66e-06 s"},
                    {"power-sums", "4.9", "9.8", "3.3", "2.37e-06 s"},
                    {"orthogonal", "17.7", "17.7", "16.2", "1.65e-05 s"},
                    {"exact", "19.0", "19.0", "19.0", "3.70e-04 s"}};
    const QSize methods = plot::PictureSize(plot);
    QCOMPARE(methods.width(), statistics.width());
    QVERIFY(methods.height() >= statistics.height() + 6 * 17);  // caption, header, 4 methods
    // The legend names the curve, and the table its methods, in the file as in the window.
    QString error;
    const QByteArray svg = plot::RenderPlot(plot, true, error);
    QCOMPARE(error, QString());
    for (const char* text : {">orthogonal fit<", ">power-sums<", ">Time per fit<"})
      QVERIFY2(svg.contains(text), text);
    without.Methods = plot.Methods;
    QVERIFY(!plot::RenderPlot(without, true, error).contains(">orthogonal fit<"));

    // A message over the four figures' columns wraps less than it would in one.
    plot.Methods[1] = {"normal-equations", "Error in GaussJordan: matrix is singular"};
    QCOMPARE(plot::PictureSize(plot).height(), methods.height());
  }

  // Every text of a picture is whole at every size from the least up, whatever it shows:
  // inside the area, no tick label on another, the legend's rows clear of the panel, the
  // axes' names no longer than their panels, the residual panel as tall as its name. A run
  // with no residuals (a failed fit, a fit under way) has no residual panel.
  void everyTextFitsAtEverySize() {
    TPlotData most;  // every curve, a dense cloud's legend, long names
    most.Title = std::string(300, 'T');
    most.XLabel = std::string(300, 'x');
    most.YLabel = std::string(300, 'y');
    most.Dense = true;
    most.NumPoints = 2'000'000;
    for (int i = 0; i <= 100; ++i) {
      const Extended x = -1e6L + 2e4L * i;
      most.Points.push_back({x, x * 1e-3L});
      most.Residuals.push_back({x, i % 2 == 0 ? 0.123456L : -0.654321L});
    }
    most.Curve = most.ExactCurve = most.OrthogonalCurve = most.Points;
    const TFitDataSet set = LoadDataSet(8);  // every x is 2: singular with test 1
    const TPlotData failed = MakePlotData(MakeFitReport(FitDataOf(set), 1, 2));
    const TFitDataSet morvel = LoadDataSet(1);
    const TPlotData pending = MakePendingPlotData(FitDataOf(morvel), 1, 3);
    const TPlotData fitted = MakePlotData(MakeFitReport(FitDataOf(morvel), 2, 3));
    const QSize least = plot::MinimumPictureSize();
    QVERIFY(least.width() <= 400 && least.height() <= 320);
    for (const TPlotData* plot :
         std::initializer_list<const TPlotData*>{&most, &failed, &pending, &fitted})
      for (const QSize size :
           {least, least + QSize(60, 40), QSize(600, 420), QSize(800, 560), QSize(1600, 1000)}) {
        const QString where = QStringLiteral("%1 at %2x%3")
                                  .arg(QString::fromStdString(plot->Title.substr(0, 20)))
                                  .arg(size.width())
                                  .arg(size.height());
        const QRectF area(QPointF(0, 0), QSizeF(size));
        const plot::TPictureTexts texts = plot::PictureTexts(area, *plot, false);
        for (const QRectF& box : texts.Boxes)
          QVERIFY2(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box), qPrintable(where));
        for (const auto* boxes : {&texts.YTicks, &texts.XTicks, &texts.Legend})
          for (std::size_t i = 0; i < boxes->size(); ++i)
            for (std::size_t j = i + 1; j < boxes->size(); ++j)
              QVERIFY2(!(*boxes)[i].intersects((*boxes)[j]), qPrintable(where));
        for (const QRectF& item : texts.Legend)
          QVERIFY2(!item.intersects(texts.FitPanel), qPrintable(where));
        QVERIFY2(texts.YNames[0].height() <= texts.FitPanel.height(), qPrintable(where));
        QCOMPARE(texts.ResidualPanel.isEmpty(), plot->Residuals.empty());
        if (!texts.ResidualPanel.isEmpty()) {
          QVERIFY2(texts.YNames[1].top() >= texts.ResidualPanel.top() &&
                       texts.YNames[1].bottom() <= texts.ResidualPanel.bottom(),
                   qPrintable(where));
          QVERIFY2(texts.YNames[1].height() > 30, qPrintable(where));  // "residual", whole
        }
        for (const QRectF& tick : texts.YTicks)
          for (const QRectF& name : texts.YNames)
            QVERIFY2(!tick.intersects(name), qPrintable(where));
        QVERIFY2(texts.XTicks.size() >= 2 && texts.YTicks.size() >= 2, qPrintable(where));
      }
  }

  // A picture of a million points: the dots go into a raster, so the SVG file stays at a
  // few hundred kilobytes.
  void svgOfAMillionPointsStaysSmall() {
    constexpr int kPoints = 1'000'000;
    std::vector<Extended> x(kPoints), y(kPoints);
    std::uint32_t noise = 3;
    for (int i = 0; i < kPoints; ++i) {
      noise = noise * 1664525u + 1013904223u;
      x[static_cast<std::size_t>(i)] = -1 + 2 * static_cast<Extended>(i) / (kPoints - 1);
      y[static_cast<std::size_t>(i)] =
          1 - 3 * x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)] +
          static_cast<Extended>(noise >> 8) / (1 << 24);
    }
    TFitData data;
    data.Name = "million";
    data.X = x;
    data.Y = y;
    data.NumPoints = kPoints;
    const TPlotData plot = MakePlotData(MakeFitReport(data, 2, 3), true);
    QVERIFY(plot.Dense);
    QString error;
    const QByteArray svg = plot::RenderPlot(plot, true, error);
    QCOMPARE(error, QString());
    QVERIFY2(svg.size() > 0 && svg.size() < 2'000'000, qPrintable(QString::number(svg.size())));
  }
};

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  TestPlotPainter test;
  return QTest::qExec(&test, argc, argv);
}

#include "plot_painter_test.moc"
