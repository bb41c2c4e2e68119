#include "plot/plot_painter.h"

#include <quillon/Messages.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainterPath>
#include <QPolygonF>
#include <QBuffer>
#include <QStringList>
#include <QSvgGenerator>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <iterator>
#include <span>
#include <cmath>
#include <vector>

namespace quillon::plot {
namespace {

// The gap between the two panels and the room round the texts: between the area's edge and
// a text, between a tick and its label, between two tick labels.
constexpr double kPanelGap = 12, kEdge = 6, kTickLength = 5, kTickGap = 3, kLabelGap = 12;
constexpr int kTableLineHeight = 17;
constexpr double kTableGap = 16;  // after the residual panel's labels, and between two tables
// Room in pixels between a panel's border and its outermost points, so that no marker is
// cut by the border.
constexpr double kPanelPadding = 10;
constexpr double kMarkerRadius = 3.2, kSmallMarkerRadius = 2.0;
// Residual stems are drawn while each has this many pixels of its own; closer, they blur.
constexpr double kPixelsPerStem = 3;

const QColor kPointColour(31, 88, 166);
const QColor kCurveColour(200, 55, 45);
const QColor kExactColour(40, 140, 70);
const QColor kOrthogonalColour(130, 60, 170);
const QColor kAxisColour(60, 60, 60);
const QColor kGridColour(225, 225, 225);
const QColor kHaloColour(255, 255, 255, 200);

QColor Fill(const QColor& Colour) {
  return QColor(Colour.red(), Colour.green(), Colour.blue(), 70);
}

// The text of the plots and the table: the application's font at 12 pixels, whatever
// device draws it.
QFont PlotFont() {
  QFont font;
  font.setPixelSize(12);
  return font;
}

// Screen geometry is in double; a value beyond its range is not drawn.
bool Drawable(Extended v) { return std::isfinite(static_cast<double>(v)); }

struct TRange {
  double Low = 0, High = 1;
  void Include(double v) {
    Low = std::min(Low, v);
    High = std::max(High, v);
  }
  // Widened so that Low and High lie Pixels inside a panel Length pixels long.
  TRange Padded(double Pixels, double Length) const {
    const double inner = Length - 2 * Pixels;
    if (!(inner > 0)) return *this;
    const double pad = (High - Low) * Pixels / inner;
    return {Low - pad, High + pad};
  }
};

// Low and high of the values; a range of one value gets some room.
TRange RangeOf(const std::vector<const std::vector<TPoint>*>& Sets, bool UseY) {
  bool any = false;
  TRange r;
  for (const auto* set : Sets)
    for (const TPoint& p : *set) {
      const Extended v = UseY ? p.Y : p.X;
      if (!Drawable(p.X) || !Drawable(p.Y)) continue;
      const double d = static_cast<double>(v);
      if (!any) r = {d, d};
      any = true;
      r.Include(d);
    }
  if (!any) return {0, 1};
  if (!(r.High - r.Low > 0)) {
    const double room = std::max(std::fabs(r.High), 1.0) * 0.1;
    return {r.Low - room, r.High + room};
  }
  return r;
}

// Tick positions at 1, 2 or 5 times a power of ten, about Count of them.
std::vector<double> Ticks(TRange Range, int Count) {
  const double raw = (Range.High - Range.Low) / Count;
  if (!(raw > 0) || !std::isfinite(raw)) return {};
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) {
      step = m * power;
      break;
    }
  std::vector<double> ticks;
  for (double t = std::ceil(Range.Low / step) * step; t <= Range.High && ticks.size() < 50;
       t += step)
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  return ticks;
}

QString TickText(double Value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(Value, 'g', 6);
}

// Maps data coordinates into a panel.
struct TPanel {
  QRectF Box;
  TRange X, Y;
  QPointF Map(double x, double y) const {
    return {Box.left() + (x - X.Low) / (X.High - X.Low) * Box.width(),
            Box.bottom() - (y - Y.Low) / (Y.High - Y.Low) * Box.height()};
  }
  QPointF Map(const TPoint& p) const {
    return Map(static_cast<double>(p.X), static_cast<double>(p.Y));
  }
};

QPainterPath CurvePath(const TPanel& Panel, const std::vector<TPoint>& Curve) {
  QPainterPath path;
  bool open = false;
  for (const TPoint& p : Curve) {
    if (!Drawable(p.X) || !Drawable(p.Y)) {
      open = false;
      continue;
    }
    const QPointF at = Panel.Map(p);
    if (open)
      path.lineTo(at);
    else
      path.moveTo(at);
    open = true;
  }
  return path;
}

// The pens of the curves: the fitted one solid, the exact one dashed over it and the
// orthogonal fit's dotted over both, so that all show where they coincide.
QPen FittedPen() { return QPen(kCurveColour, 2); }
QPen ExactPen() { return QPen(kExactColour, 2, Qt::DashLine); }
QPen OrthogonalPen() { return QPen(kOrthogonalColour, 2, Qt::DotLine); }
// The bands: the confidence band shaded in the fitted curve's colour, the prediction band's
// edges as thin dash-dotted lines of it.
QPen PredictionPen() { return QPen(kCurveColour, 1.2, Qt::DashDotLine); }
QColor BandFill() {
  return QColor(kCurveColour.red(), kCurveColour.green(), kCurveColour.blue(), 45);
}

// The bands, under the points and the curves.
void DrawBands(QPainter& P, const TPanel& Panel, const TPlotBands& Bands) {
  if (Bands.Empty()) return;
  // The confidence band as one shape: along its lower edge and back along its upper one.
  QPolygonF shape;
  for (const TPoint& p : Bands.ConfidenceLower)
    if (Drawable(p.X) && Drawable(p.Y)) shape << Panel.Map(p);
  for (auto p = Bands.ConfidenceUpper.rbegin(); p != Bands.ConfidenceUpper.rend(); ++p)
    if (Drawable(p->X) && Drawable(p->Y)) shape << Panel.Map(*p);
  P.setPen(Qt::NoPen);
  P.setBrush(BandFill());
  P.drawPolygon(shape);
  P.setBrush(Qt::NoBrush);
  P.setPen(PredictionPen());
  P.drawPath(CurvePath(Panel, Bands.PredictionLower));
  P.drawPath(CurvePath(Panel, Bands.PredictionUpper));
}

// The curves, above the points, each on a light halo that keeps it visible over a dense
// cloud.
void DrawCurves(QPainter& P, const TPanel& Panel, const TPlotData& Plot) {
  const QPainterPath paths[] = {CurvePath(Panel, Plot.Curve), CurvePath(Panel, Plot.ExactCurve),
                                CurvePath(Panel, Plot.OrthogonalCurve)};
  const QPen pens[] = {FittedPen(), ExactPen(), OrthogonalPen()};
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(kHaloColour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const QPainterPath& path : paths) P.drawPath(path);
  for (std::size_t c = 0; c < std::size(paths); ++c) {
    P.setPen(pens[c]);
    P.drawPath(paths[c]);
  }
}

// Dense points as dots, one per device pixel they fall on, drawn into a raster of the
// panel at the device's resolution.
void DrawDots(QPainter& P, const TPanel& Panel, const std::vector<TPoint>& Points) {
  const double scale = P.device() != nullptr ? std::max(1.0, P.device()->devicePixelRatioF()) : 1.0;
  const QSize size((Panel.Box.size() * scale).toSize());
  if (size.isEmpty()) return;
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  const QRgb dot =
      qPremultiply(qRgba(kPointColour.red(), kPointColour.green(), kPointColour.blue(), 220));
  const int dotSize = std::max(2, static_cast<int>(std::lround(2 * scale)));
  for (const TPoint& p : Points) {
    if (!Drawable(p.X) || !Drawable(p.Y)) continue;
    const QPointF at = (Panel.Map(p) - Panel.Box.topLeft()) * scale;
    const int x0 = static_cast<int>(std::floor(at.x())) - dotSize / 2;
    const int y0 = static_cast<int>(std::floor(at.y())) - dotSize / 2;
    for (int y = std::max(0, y0); y < std::min(size.height(), y0 + dotSize); ++y) {
      auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
      for (int x = std::max(0, x0); x < std::min(size.width(), x0 + dotSize); ++x) line[x] = dot;
    }
  }
  P.drawImage(Panel.Box, layer);
}

void DrawMarkers(QPainter& P, const TPanel& Panel, const std::vector<TPoint>& Points,
                 double Radius) {
  P.setPen(QPen(kPointColour, 1.2));
  P.setBrush(Fill(kPointColour));
  for (const TPoint& p : Points)
    if (Drawable(p.X) && Drawable(p.Y)) P.drawEllipse(Panel.Map(p), Radius, Radius);
}

void DrawPoints(QPainter& P, const TPanel& Panel, const std::vector<TPoint>& Points, bool Dense) {
  if (Dense)
    DrawDots(P, Panel, Points);
  else
    DrawMarkers(P, Panel, Points, kMarkerRadius);
}

// The residuals: stems from the zero line with markers while the stems stand apart, then
// markers alone, and dots for dense points; the zero line over them.
void DrawResiduals(QPainter& P, const TPanel& Panel, const TPlotData& Plot) {
  if (Plot.Dense) {
    DrawDots(P, Panel, Plot.Residuals);
  } else {
    const bool stems =
        static_cast<double>(Plot.Residuals.size()) * kPixelsPerStem <= Panel.Box.width();
    if (stems) {
      P.setPen(QPen(kPointColour, 1.2));
      for (const TPoint& p : Plot.Residuals)
        if (Drawable(p.X) && Drawable(p.Y))
          P.drawLine(Panel.Map(static_cast<double>(p.X), 0), Panel.Map(p));
    }
    DrawMarkers(P, Panel, Plot.Residuals, stems ? kMarkerRadius : kSmallMarkerRadius);
  }
  P.setPen(QPen(Plot.Dense ? kHaloColour : kAxisColour, 1, Qt::DashLine));
  P.drawLine(Panel.Map(Panel.X.Low, 0), Panel.Map(Panel.X.High, 0));
}

// A message in the middle of the fit panel, on a light ground so that it reads over the
// points.
void DrawMessage(QPainter& P, const TPanel& Panel, const QString& Message,
                 const QColor& Colour = QColor(170, 30, 30)) {
  QFont font = P.font();
  font.setPixelSize(14);
  const QFontMetricsF metrics(font);
  const QRectF room = Panel.Box.adjusted(20, 20, -20, -20);
  QRectF text = metrics.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, Message);
  text = text.intersected(room);
  P.save();
  P.setFont(font);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(255, 255, 255, 215));
  P.drawRoundedRect(text.adjusted(-8, -6, 8, 6), 4, 4);
  P.setPen(Colour);
  P.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, Message);
  P.restore();
}

constexpr double kCellPadding = 8;

// Text broken into lines no wider than Width: at spaces where it can, anywhere else.
QStringList WrappedLines(const QString& Text, const QFont& Font, double Width) {
  QTextLayout layout(Text, Font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(1.0, Width));
    lines.append(Text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  if (lines.isEmpty()) lines.append(QString());
  return lines;
}

// A table to draw: rows of cells, the first row the header (bold), with an optional caption
// above it. A row with fewer cells than columns has its last cell span the rest, left
// aligned (a method's message, a line under the coefficients); otherwise the first column
// is left aligned, the others right.
struct TTable {
  QString Caption;
  std::vector<std::vector<QString>> Rows;
  std::size_t Columns = 0;
};

TTable StatisticsTable(const TPlotData& Plot) {
  const TPlotStatistics& statistics = Plot.Statistics;
  TTable table{QString::fromStdString(statistics.Caption), {}, statistics.Header.size()};
  std::vector<QString> header;
  for (const std::string& text : statistics.Header) header.push_back(QString::fromStdString(text));
  table.Rows.push_back(std::move(header));
  for (const std::vector<TPlotCell>& row : statistics.Rows) {
    std::vector<QString> cells;
    for (const TPlotCell& cell : row) cells.push_back(QString::fromStdString(cell.Text));
    table.Rows.push_back(std::move(cells));
  }
  for (const TPlotCell& line : statistics.Lines)
    table.Rows.push_back({QString::fromStdString(line.Text)});
  if (!Plot.CorrectDigits.Text.empty())
    table.Rows.push_back({QString::fromStdString(Plot.CorrectDigits.Text)});
  return table;
}

TTable MethodsTable(const TPlotData& Plot) {
  TTable table{QString::fromStdString(Plot.MethodsCaption), {}, kMethodColumns};
  for (const std::vector<std::string>& row : Plot.Methods) {
    std::vector<QString> cells;
    for (const std::string& cell : row) cells.push_back(QString::fromStdString(cell));
    table.Rows.push_back(std::move(cells));
  }
  return table;
}

// A cell of a laid-out table: its lines, where it starts and how wide it is.
struct TCell {
  QStringList Lines;
  double Left = 0, Width = 0;
  Qt::Alignment Align;
};

// A table laid out in a width: its caption's lines, each row's cells, and their heights.
struct TTableLayout {
  QStringList Caption;
  std::vector<std::vector<TCell>> Cells;
  std::vector<double> RowHeights;
  double Height = 0;
};

QFont BoldFont() {
  QFont bold = PlotFont();
  bold.setBold(true);
  return bold;
}

// The columns' widths in Width: each as wide as its widest text (a spanning cell aside),
// the room left over shared among the figures' columns; where the texts are wider than
// Width together, each column gets its share of Width and its texts wrap.
std::vector<double> ColumnWidths(const TTable& Table, double Width) {
  std::vector<double> natural(Table.Columns, 0);
  for (std::size_t r = 0; r < Table.Rows.size(); ++r) {
    const QFontMetricsF metrics(r == 0 ? BoldFont() : PlotFont());
    const std::vector<QString>& cells = Table.Rows[r];
    for (std::size_t c = 0; c < cells.size() && c < Table.Columns; ++c) {
      if (c + 1 == cells.size() && cells.size() < Table.Columns) break;  // it spans: it wraps
      natural[c] = std::max(natural[c], metrics.horizontalAdvance(cells[c]) + kCellPadding);
    }
  }
  double total = 0;
  for (const double w : natural) total += w;
  std::vector<double> widths = natural;
  if (total <= 0)
    return std::vector<double>(Table.Columns, Width / std::max<std::size_t>(1, Table.Columns));
  if (total <= Width) {
    const double extra =
        (Width - total) / static_cast<double>(std::max<std::size_t>(1, Table.Columns - 1));
    for (std::size_t c = Table.Columns > 1 ? 1 : 0; c < Table.Columns; ++c) widths[c] += extra;
  } else {
    for (double& w : widths) w *= Width / total;
  }
  return widths;
}

TTableLayout LayOutTable(const TTable& Table, double Width) {
  TTableLayout layout;
  if (Table.Rows.empty()) return layout;
  if (!Table.Caption.isEmpty()) {
    layout.Caption = WrappedLines(Table.Caption, BoldFont(), Width - kCellPadding);
    layout.Height += kTableLineHeight * static_cast<double>(layout.Caption.size());
  }
  const std::vector<double> widths = ColumnWidths(Table, Width);
  for (std::size_t r = 0; r < Table.Rows.size(); ++r) {
    const QFont font = r == 0 ? BoldFont() : PlotFont();
    const std::vector<QString>& texts = Table.Rows[r];
    std::vector<TCell> cells;
    qsizetype lines = 1;
    double left = 0;
    for (std::size_t c = 0; c < texts.size() && c < Table.Columns; ++c) {
      const bool spans = c + 1 == texts.size() && texts.size() < Table.Columns;
      double width = widths[c];
      if (spans)
        for (std::size_t rest = c + 1; rest < Table.Columns; ++rest) width += widths[rest];
      TCell cell;
      cell.Left = left;
      cell.Width = width;
      cell.Align = (c == 0 || spans ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
      cell.Lines = WrappedLines(texts[c], font, cell.Width - kCellPadding);
      lines = std::max(lines, cell.Lines.size());
      left += cell.Width;
      cells.push_back(std::move(cell));
    }
    layout.Cells.push_back(std::move(cells));
    layout.RowHeights.push_back(kTableLineHeight * static_cast<double>(lines));
    layout.Height += layout.RowHeights.back();
  }
  return layout;
}

// Draws a table from the top of Box; returns the height it took.
double DrawTable(QPainter& P, const QRectF& Box, const TTable& Table) {
  const TTableLayout layout = LayOutTable(Table, Box.width());
  double y = Box.top();
  P.setFont(BoldFont());
  for (const QString& line : layout.Caption) {
    P.drawText(QRectF(Box.left(), y, Box.width() - kCellPadding, kTableLineHeight),
               Qt::AlignLeft | Qt::AlignVCenter, line);
    y += kTableLineHeight;
  }
  for (std::size_t r = 0; r < layout.Cells.size(); ++r) {
    P.setFont(r == 0 ? BoldFont() : PlotFont());
    for (const TCell& cell : layout.Cells[r])
      for (qsizetype l = 0; l < cell.Lines.size(); ++l)
        P.drawText(QRectF(Box.left() + cell.Left + (cell.Align & Qt::AlignLeft ? 0 : kCellPadding),
                          y + kTableLineHeight * static_cast<double>(l), cell.Width - kCellPadding,
                          kTableLineHeight),
                   cell.Align, cell.Lines[l]);
    y += layout.RowHeights[r];
  }
  P.setFont(PlotFont());
  return layout.Height;
}

// The tables under the plots: the statistics, then the methods compared, each after a gap.
std::vector<TTable> Tables(const TPlotData& Plot) {
  std::vector<TTable> tables;
  if (!Plot.Statistics.Empty()) tables.push_back(StatisticsTable(Plot));
  if (!Plot.Methods.empty()) tables.push_back(MethodsTable(Plot));
  return tables;
}

double TableHeight(const TPlotData& Plot, double Width) {
  double height = 0;
  for (const TTable& table : Tables(Plot)) height += LayOutTable(table, Width).Height + kTableGap;
  return height;
}

// ---- Where everything goes ---------------------------------------------------------------
//
// Every text is measured before anything is drawn: the left margin is as wide as the y tick
// labels need, the legend wraps into as many rows as the panel's width needs, a panel has as
// many ticks as its labels have room for, the axes' names are cut with an ellipsis where
// they are longer than their panel, and the residual panel is never shorter than its name.

struct TTick {
  double Value = 0;
  QString Text;
  QRectF Box;  // of its label
};

struct TLegendItem {
  QString Text;
  QPen Pen;
  bool Marker = false;
  QRectF Box;         // the sample and the text
  bool Band = false;  // a shaded box for its sample
};

struct TLayout {
  QString Title;
  QRectF TitleBox;
  std::vector<TLegendItem> Legend;
  TPanel Fit, Residual;
  bool Residuals = false;  // a residual panel: where the run has residuals
  std::vector<TTick> FitTicks, ResidualTicks, XTicks;
  QString YLabel, ResidualLabel, XLabel;          // as drawn, cut where too long
  QRectF YLabelBox, ResidualLabelBox, XLabelBox;  // on the page (the y names turned)
  QRectF TableBox;
  double Needed = 0;  // the height that holds everything with the panels at their least
};

QFont TitleFont() {
  QFont font = PlotFont();
  font.setPixelSize(14);
  font.setBold(true);
  return font;
}

// The legend's items, by what the picture shows.
std::vector<TLegendItem> LegendItems(const TPlotData& Plot) {
  const QString data = Plot.Dense
                           ? QStringLiteral("data (%1 points)")
                                 .arg(QLocale().toString(static_cast<qulonglong>(Plot.NumPoints)))
                           : QStringLiteral("data");
  std::vector<TLegendItem> items;
  items.reserve(6);
  items.push_back({data, QPen(kPointColour, 1.2), true, {}});
  if (!Plot.Curve.empty())
    items.push_back({QStringLiteral("fitted polynomial"), FittedPen(), false, {}});
  if (!Plot.ExactCurve.empty())
    items.push_back({QStringLiteral("exact least squares"), ExactPen(), false, {}});
  if (!Plot.OrthogonalCurve.empty())
    items.push_back({QStringLiteral("orthogonal fit"), OrthogonalPen(), false, {}});
  if (!Plot.Bands.Empty()) {
    const QString level = QString::fromStdString(Plot.Bands.Level);
    items.push_back(
        {QStringLiteral("%1 confidence band").arg(level), QPen(Qt::NoPen), false, {}, true});
    items.push_back({QStringLiteral("%1 prediction band").arg(level), PredictionPen(), false, {}});
  }
  return items;
}

constexpr double kLegendSample = 28;  // the marker or the line before a legend's text

// Lays the legend's items out in rows flush right between Left and Right from Top; each
// item's text cut where it is wider than a row. Returns the bottom of the last row.
double LayOutLegend(std::vector<TLegendItem>& Items, double Left, double Right, double Top) {
  const QFontMetricsF metrics(PlotFont());
  const double rowHeight = metrics.height() + 2, room = std::max(40.0, Right - Left);
  std::vector<std::vector<TLegendItem*>> rows(1);
  double used = 0;
  for (TLegendItem& item : Items) {
    item.Text = metrics.elidedText(item.Text, Qt::ElideRight, room - kLegendSample - 4);
    const double width = kLegendSample + metrics.horizontalAdvance(item.Text) + 4;
    if (!rows.back().empty() && used + kLabelGap + width > room) {
      rows.emplace_back();
      used = 0;
    }
    used += (rows.back().empty() ? 0 : kLabelGap) + width;
    item.Box.setWidth(width);
    rows.back().push_back(&item);
  }
  double y = Top;
  for (const auto& row : rows) {
    double width = 0;
    for (const TLegendItem* item : row) width += item->Box.width();
    width += kLabelGap * static_cast<double>(row.size() - 1);
    double x = Right - width;
    for (TLegendItem* item : row) {
      item->Box = QRectF(x, y, item->Box.width(), rowHeight);
      x += item->Box.width() + kLabelGap;
    }
    y += rowHeight;
  }
  return y;
}

// Tick labels with the values of Ticks(Range, Count) for the largest Count up to Most whose
// labels stand apart along an axis of Length pixels: each needs its own extent (its width
// along x, its height along y) and a gap.
std::vector<TTick> FittingTicks(TRange Range, int Most, double Length, bool AlongX) {
  const QFontMetricsF metrics(PlotFont());
  for (int count = Most; count >= 1; --count) {
    std::vector<TTick> ticks;
    for (const double value : Ticks(Range, count)) ticks.push_back({value, TickText(value), {}});
    if (ticks.size() < 2) return ticks;
    double extent = 0;
    for (const TTick& t : ticks)
      extent = std::max(extent, AlongX ? metrics.horizontalAdvance(t.Text) : metrics.height());
    const double spacing = Length * (ticks[1].Value - ticks[0].Value) / (Range.High - Range.Low);
    if (spacing >= extent + (AlongX ? kLabelGap : 2)) return ticks;
  }
  return {};
}

double WidestText(const std::vector<TTick>& Ticks) {
  const QFontMetricsF metrics(PlotFont());
  double widest = 0;
  for (const TTick& t : Ticks) widest = std::max(widest, metrics.horizontalAdvance(t.Text));
  return widest;
}

TLayout LayOut(const QRectF& Area, const TPlotData& Plot, bool WithTable) {
  TLayout layout;
  const QFontMetricsF metrics(PlotFont()), titleMetrics(TitleFont());
  const double h = metrics.height();
  layout.Residuals = !Plot.Residuals.empty();
  const std::vector<const std::vector<TPoint>*> fitted{&Plot.Points,
                                                       &Plot.Curve,
                                                       &Plot.ExactCurve,
                                                       &Plot.OrthogonalCurve,
                                                       &Plot.Bands.PredictionLower,
                                                       &Plot.Bands.PredictionUpper};
  const TRange xData = RangeOf(fitted, false), yData = RangeOf(fitted, true);
  TRange residualData = RangeOf({&Plot.Residuals}, true);
  residualData.Include(0);

  // The least panels: a few ticks in the fit panel, the residual panel as tall as its name.
  const double fitLeast = 4 * h + 2 * kPanelPadding;
  const double residualLeast = std::max(metrics.horizontalAdvance(QStringLiteral("residual")) + 8,
                                        2 * h + 2 * kPanelPadding);

  // The left margin, widened once if the ticks the panels end up with need more.
  double yLabels = std::max(WidestText(FittingTicks(yData, 5, 1e9, false)),
                            WidestText(FittingTicks(residualData, 4, 1e9, false)));
  const double rightMargin =
      std::max(16.0, WidestText(FittingTicks(xData, 8, 1e9, true)) / 2 + kEdge);
  for (int pass = 0; pass < 2; ++pass) {
    const double left = Area.left() + kEdge + h + kEdge + yLabels + kTickGap + kTickLength;
    const double width = std::max(40.0, Area.right() - rightMargin - left);

    layout.Title = titleMetrics.elidedText(QString::fromStdString(Plot.Title), Qt::ElideMiddle,
                                           Area.width() - 2 * kEdge);
    layout.TitleBox = QRectF(Area.left() + kEdge, Area.top() + kEdge, Area.width() - 2 * kEdge,
                             titleMetrics.height());
    layout.Legend = LegendItems(Plot);
    const double fitTop =
        LayOutLegend(layout.Legend, left, left + width, layout.TitleBox.bottom() + 4) + 6;

    const double xTexts = kTickLength + kTickGap + h;
    const double xName = Plot.XLabel.empty() ? 0 : 4 + h;
    const double tables = WithTable ? kTableGap + TableHeight(Plot, width) : 0;
    const double below = xTexts + xName + kEdge + tables;
    const double gap = layout.Residuals ? kPanelGap : 0;
    layout.Needed =
        fitTop - Area.top() + fitLeast + gap + (layout.Residuals ? residualLeast : 0) + below;
    const double room = std::max(0.0, Area.bottom() - fitTop - below - gap);
    double residualHeight = 0, fitHeight = room;
    if (layout.Residuals) {
      residualHeight = std::max(residualLeast, room * 0.32);
      fitHeight = std::max(fitLeast, room - residualHeight);
    }
    const QRectF fitBox(left, fitTop, width, fitHeight);
    const QRectF residualBox(left, fitBox.bottom() + gap, width, residualHeight);
    const TRange x = xData.Padded(kPanelPadding, width);
    layout.Fit = TPanel{fitBox, x, yData.Padded(kPanelPadding, fitBox.height())};
    layout.Residual =
        TPanel{residualBox, x, residualData.Padded(kPanelPadding, residualBox.height())};
    layout.FitTicks = FittingTicks(layout.Fit.Y, 5, fitBox.height(), false);
    layout.ResidualTicks = layout.Residuals
                               ? FittingTicks(layout.Residual.Y, 4, residualBox.height(), false)
                               : std::vector<TTick>{};
    layout.XTicks = FittingTicks(x, 8, width, true);
    const double needed = std::max(WidestText(layout.FitTicks), WidestText(layout.ResidualTicks));
    if (needed <= yLabels) break;
    yLabels = needed;
  }

  // The tick labels beside and under the panels; the names of the axes.
  const auto placeY = [&](const TPanel& Panel, std::vector<TTick>& Ticks) {
    for (TTick& t : Ticks) {
      const QPointF at = Panel.Map(Panel.X.Low, t.Value);
      const double w = metrics.horizontalAdvance(t.Text);
      t.Box = QRectF(at.x() - kTickLength - kTickGap - w, at.y() - h / 2, w, h);
    }
  };
  placeY(layout.Fit, layout.FitTicks);
  placeY(layout.Residual, layout.ResidualTicks);
  const TPanel& lowest = layout.Residuals ? layout.Residual : layout.Fit;
  for (TTick& t : layout.XTicks) {
    const QPointF at = lowest.Map(t.Value, lowest.Y.Low);
    const double w = metrics.horizontalAdvance(t.Text);
    const double left = std::clamp(at.x() - w / 2, Area.left() + kEdge, Area.right() - kEdge - w);
    t.Box = QRectF(left, at.y() + kTickLength + kTickGap, w, h);
  }
  const auto turned = [&](const TPanel& Panel, const QString& Name, QString& Shown, QRectF& Box) {
    Shown = metrics.elidedText(Name, Qt::ElideRight, Panel.Box.height());
    const double length = metrics.horizontalAdvance(Shown);
    Box = QRectF(Area.left() + kEdge, Panel.Box.center().y() - length / 2, h, length);
  };
  turned(layout.Fit, QString::fromStdString(Plot.YLabel), layout.YLabel, layout.YLabelBox);
  if (layout.Residuals)
    turned(layout.Residual, QStringLiteral("residual"), layout.ResidualLabel,
           layout.ResidualLabelBox);
  const double xNameTop = lowest.Box.bottom() + kTickLength + kTickGap + h + 4;
  if (!Plot.XLabel.empty()) {
    layout.XLabel =
        metrics.elidedText(QString::fromStdString(Plot.XLabel), Qt::ElideRight, lowest.Box.width());
    const double w = metrics.horizontalAdvance(layout.XLabel);
    layout.XLabelBox = QRectF(lowest.Box.center().x() - w / 2, xNameTop, w, h);
  }
  const double tablesTop = xNameTop + (Plot.XLabel.empty() ? 0 : h) + kTableGap;
  layout.TableBox = QRectF(lowest.Box.left(), tablesTop, lowest.Box.width(),
                           std::max(0.0, Area.bottom() - tablesTop));
  return layout;
}

void DrawAxes(QPainter& P, const TPanel& Panel, const std::vector<TTick>& YTicks,
              const std::vector<TTick>& XTicks) {
  P.setPen(QPen(kGridColour, 1));
  for (const TTick& t : XTicks)
    P.drawLine(Panel.Map(t.Value, Panel.Y.Low), Panel.Map(t.Value, Panel.Y.High));
  for (const TTick& t : YTicks)
    P.drawLine(Panel.Map(Panel.X.Low, t.Value), Panel.Map(Panel.X.High, t.Value));
  P.setPen(QPen(kAxisColour, 1));
  P.setBrush(Qt::NoBrush);
  P.drawRect(Panel.Box);
  for (const TTick& t : YTicks) {
    const QPointF at = Panel.Map(Panel.X.Low, t.Value);
    P.drawLine(at, at - QPointF(kTickLength, 0));
    P.drawText(t.Box, Qt::AlignRight | Qt::AlignVCenter, t.Text);
  }
  for (const TTick& t : XTicks) {
    const QPointF at = Panel.Map(t.Value, Panel.Y.Low);
    P.drawLine(at, at + QPointF(0, kTickLength));
  }
}

void DrawTurned(QPainter& P, const QRectF& Box, const QString& Text) {
  P.save();
  P.translate(Box.center());
  P.rotate(-90);
  P.drawText(QRectF(-Box.height() / 2, -Box.width() / 2, Box.height(), Box.width()),
             Qt::AlignCenter, Text);
  P.restore();
}

void DrawLegend(QPainter& P, const std::vector<TLegendItem>& Items) {
  for (const TLegendItem& item : Items) {
    const double y = item.Box.center().y();
    P.setPen(item.Pen);
    if (item.Band) {
      P.setBrush(BandFill());
      P.drawRect(QRectF(item.Box.left() + 2, y - 5, 20, 10));
      P.setBrush(Qt::NoBrush);
    } else if (item.Marker) {
      P.setBrush(Fill(kPointColour));
      P.drawEllipse(QPointF(item.Box.left() + 12, y), kMarkerRadius, kMarkerRadius);
    } else {
      P.drawLine(QPointF(item.Box.left() + 2, y), QPointF(item.Box.left() + 22, y));
    }
    P.setPen(kAxisColour);
    P.drawText(item.Box.adjusted(kLegendSample, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               item.Text);
  }
}

// The least width a picture is drawn at whole, with room for its panels.
constexpr int kLeastWidth = 340;

}  // namespace

QSize PictureSize(const TPlotData& Plot) {
  constexpr int kWidth = 800;
  const TLayout layout = LayOut(QRectF(0, 0, kWidth, 560), Plot, /*WithTable=*/false);
  const double table = TableHeight(Plot, layout.Fit.Box.width());
  return {kWidth, 560 + static_cast<int>(std::ceil(table))};
}

QSize MinimumPictureSize() {
  // The most a picture's legend holds, in the words it uses.
  TPlotData most;
  most.Title = "title";
  most.Dense = true;
  most.NumPoints = 2'000'000'000;
  most.Points = most.Curve = most.ExactCurve = most.OrthogonalCurve = {{0, 0}, {1, 1}};
  most.Bands = {"99.9999%", most.Curve, most.Curve, most.Curve, most.Curve};
  most.Residuals = {{0, 0}};
  most.XLabel = "x";
  const TLayout layout = LayOut(QRectF(0, 0, kLeastWidth, 10'000), most, /*WithTable=*/false);
  return {kLeastWidth, static_cast<int>(std::ceil(layout.Needed))};
}

TPictureTexts PictureTexts(const QRectF& Area, const TPlotData& Plot, bool WithTable) {
  const TLayout layout = LayOut(Area, Plot, WithTable);
  TPictureTexts texts;
  texts.FitPanel = layout.Fit.Box;
  if (layout.Residuals) texts.ResidualPanel = layout.Residual.Box;
  texts.Boxes.push_back(layout.TitleBox);
  for (const TLegendItem& item : layout.Legend) texts.Legend.push_back(item.Box);
  for (const auto* ticks : {&layout.FitTicks, &layout.ResidualTicks})
    for (const TTick& t : *ticks) texts.YTicks.push_back(t.Box);
  for (const TTick& t : layout.XTicks) texts.XTicks.push_back(t.Box);
  texts.YNames = {layout.YLabelBox};
  if (layout.Residuals) texts.YNames.push_back(layout.ResidualLabelBox);
  if (!layout.XLabel.isEmpty()) texts.Boxes.push_back(layout.XLabelBox);
  for (const auto* boxes : {&texts.Legend, &texts.YTicks, &texts.XTicks, &texts.YNames})
    texts.Boxes.insert(texts.Boxes.end(), boxes->begin(), boxes->end());
  if (WithTable) {
    const double height = TableHeight(Plot, layout.TableBox.width());
    if (height > 0)
      texts.Boxes.push_back(
          QRectF(layout.TableBox.topLeft(), QSizeF(layout.TableBox.width(), height - kTableGap)));
  }
  return texts;
}

void PaintPlot(QPainter& P, const QRectF& Area, const TPlotData& Plot, bool WithTable) {
  P.save();
  P.setRenderHint(QPainter::Antialiasing, true);
  P.fillRect(Area, Qt::white);
  const TLayout layout = LayOut(Area, Plot, WithTable);

  P.setFont(TitleFont());
  P.setPen(kAxisColour);
  P.drawText(layout.TitleBox, Qt::AlignCenter, layout.Title);
  P.setFont(PlotFont());

  DrawAxes(P, layout.Fit, layout.FitTicks, layout.XTicks);
  DrawTurned(P, layout.YLabelBox, layout.YLabel);
  if (layout.Residuals) {
    DrawAxes(P, layout.Residual, layout.ResidualTicks, layout.XTicks);
    DrawTurned(P, layout.ResidualLabelBox, layout.ResidualLabel);
  }
  P.setPen(kAxisColour);
  for (const TTick& t : layout.XTicks) P.drawText(t.Box, Qt::AlignCenter, t.Text);
  if (!layout.XLabel.isEmpty()) P.drawText(layout.XLabelBox, Qt::AlignCenter, layout.XLabel);

  P.setClipRect(layout.Fit.Box);
  DrawBands(P, layout.Fit, Plot.Bands);
  DrawPoints(P, layout.Fit, Plot.Points, Plot.Dense);
  DrawCurves(P, layout.Fit, Plot);
  if (layout.Residuals) {
    P.setClipRect(layout.Residual.Box);
    DrawResiduals(P, layout.Residual, Plot);
  }
  P.setClipping(false);
  DrawLegend(P, layout.Legend);
  if (!Plot.Message.empty())
    DrawMessage(P, layout.Fit, QString::fromStdString(Plot.Message));
  else if (Plot.Pending)
    DrawMessage(P, layout.Fit, QStringLiteral("computing…"), kAxisColour);

  P.setPen(kAxisColour);
  if (WithTable) {
    double y = layout.TableBox.top();
    for (const TTable& table : Tables(Plot))
      y += DrawTable(
               P,
               QRectF(layout.TableBox.left(), y, layout.TableBox.width(), layout.TableBox.height()),
               table) +
           kTableGap;
  }
  P.restore();
}

namespace {

// The degree chart's colours: AIC and BIC against the left axis, adjusted R² the right.
const QColor kAicColour(31, 88, 166);
const QColor kBicColour(200, 55, 45);
const QColor kAdjustedColour(40, 140, 70);

struct TDegreeLayout {
  QRectF CaptionBox, LegendBox;
  TPanel Criteria;  // x: terms; y: AIC and BIC
  TRange Adjusted;  // the right axis: adjusted R²
  std::vector<TTick> XTicks, LeftTicks, RightTicks;
};

TDegreeLayout LayOutDegrees(const QRectF& Area, const TPlotDegrees& Degrees) {
  TDegreeLayout d;
  const QFontMetricsF metrics(PlotFont());
  const double h = metrics.height();
  d.CaptionBox = QRectF(Area.left() + kEdge, Area.top() + kEdge, Area.width() - 2 * kEdge, h + 4);
  d.LegendBox = QRectF(Area.left() + kEdge, d.CaptionBox.bottom() + 2, Area.width() - 2 * kEdge, h);
  bool anyCriterion = false, anyAdjusted = false;
  TRange criteria, adjusted, terms;
  for (std::size_t i = 0; i < Degrees.Terms.size(); ++i) {
    const double t = Degrees.Terms[i];
    if (i == 0) terms = {t, t};
    terms.Include(t);
    for (const auto* v : {&Degrees.Aic[i], &Degrees.Bic[i]})
      if (*v && Drawable(**v)) {
        const double y = static_cast<double>(**v);
        if (!anyCriterion) criteria = {y, y};
        criteria.Include(y);
        anyCriterion = true;
      }
    if (const auto& a = Degrees.AdjustedRSquared[i]; a && Drawable(*a)) {
      const double y = static_cast<double>(*a);
      if (!anyAdjusted) adjusted = {y, y};
      adjusted.Include(y);
      anyAdjusted = true;
    }
  }
  for (TRange* r : {&criteria, &adjusted, &terms})
    if (!(r->High > r->Low)) *r = {r->Low - 1, r->High + 1};
  const double top = d.LegendBox.bottom() + h;
  const double bottom = Area.bottom() - kEdge - 2 * h - kTickGap - kTickLength;
  const double height = std::max(1.0, bottom - top);
  d.LeftTicks = FittingTicks(criteria.Padded(kPanelPadding, height), 6, height, false);
  d.RightTicks = FittingTicks(adjusted.Padded(kPanelPadding, height), 6, height, false);
  const double left = Area.left() + kEdge + WidestText(d.LeftTicks) + kTickGap + kTickLength;
  const double right = Area.right() - kEdge - WidestText(d.RightTicks) - kTickGap - kTickLength;
  const double width = std::max(1.0, right - left);
  d.Criteria.Box = QRectF(left, top, width, height);
  d.Criteria.X = terms.Padded(3 * kPanelPadding, width);
  d.Criteria.Y = criteria.Padded(kPanelPadding, height);
  d.Adjusted = adjusted.Padded(kPanelPadding, height);
  for (double t = std::ceil(terms.Low); t <= terms.High; ++t)
    d.XTicks.push_back({t, TickText(t), {}});
  // Every term while their labels stand apart, else every other, and so on.
  const double room = width / std::max<std::size_t>(1, d.XTicks.size());
  const std::size_t every = static_cast<std::size_t>(
      std::ceil((metrics.horizontalAdvance(QStringLiteral("15")) + kLabelGap) / room));
  if (every > 1) {
    std::vector<TTick> kept;
    for (std::size_t i = 0; i < d.XTicks.size(); i += every) kept.push_back(d.XTicks[i]);
    d.XTicks = std::move(kept);
  }
  for (TTick& t : d.XTicks) {
    const QPointF at = d.Criteria.Map(t.Value, d.Criteria.Y.Low);
    const double w = metrics.horizontalAdvance(t.Text);
    t.Box = QRectF(at.x() - w / 2, at.y() + kTickLength + kTickGap, w, h);
  }
  for (TTick& t : d.LeftTicks) {
    const QPointF at = d.Criteria.Map(d.Criteria.X.Low, t.Value);
    const double w = metrics.horizontalAdvance(t.Text);
    t.Box = QRectF(at.x() - kTickLength - kTickGap - w, at.y() - h / 2, w, h);
  }
  for (TTick& t : d.RightTicks) {
    const double y = d.Criteria.Box.bottom() - (t.Value - d.Adjusted.Low) /
                                                   (d.Adjusted.High - d.Adjusted.Low) *
                                                   d.Criteria.Box.height();
    t.Box = QRectF(d.Criteria.Box.right() + kTickLength + kTickGap, y - h / 2,
                   metrics.horizontalAdvance(t.Text), h);
  }
  return d;
}

// A series as a line through its defined values with a marker at each.
void DrawSeries(QPainter& P, const std::vector<QPointF>& At, const QColor& Colour, bool Dashed) {
  P.setPen(QPen(Colour, 2, Dashed ? Qt::DashLine : Qt::SolidLine));
  P.setBrush(Qt::NoBrush);
  if (At.size() > 1) P.drawPolyline(At.data(), static_cast<int>(At.size()));
  P.setBrush(Colour);
  P.setPen(QPen(Colour, 1));
  for (const QPointF& at : At) P.drawEllipse(at, kMarkerRadius, kMarkerRadius);
}

}  // namespace

void PaintDegrees(QPainter& P, const QRectF& Area, const TPlotData& Plot) {
  P.save();
  P.setRenderHint(QPainter::Antialiasing, true);
  P.fillRect(Area, Qt::white);
  P.setFont(PlotFont());
  P.setPen(kAxisColour);
  const TPlotDegrees& degrees = Plot.Degrees;
  if (degrees.Empty()) {
    const QString text = degrees.Caption.empty() ? QStringLiteral("No degree table for this run")
                                                 : QString::fromStdString(degrees.Caption);
    P.drawText(Area.adjusted(kEdge, kEdge, -kEdge, -kEdge), Qt::AlignCenter | Qt::TextWordWrap,
               text);
    P.restore();
    return;
  }
  const TDegreeLayout d = LayOutDegrees(Area, degrees);
  const QFontMetricsF metrics(PlotFont());
  P.setFont(TitleFont());
  P.drawText(d.CaptionBox, Qt::AlignCenter,
             QFontMetricsF(TitleFont())
                 .elidedText(QString::fromStdString(degrees.Caption), Qt::ElideRight,
                             d.CaptionBox.width()));
  P.setFont(PlotFont());
  // The legend in one line, cut where too long.
  P.drawText(d.LegendBox, Qt::AlignCenter,
             metrics.elidedText(QStringLiteral("AIC (left, blue)  ·  BIC (left, red, dashed)  ·  "
                                               "adjusted R² (right, green)  ·  click: set Terms"),
                                Qt::ElideRight, d.LegendBox.width()));
  DrawAxes(P, d.Criteria, d.LeftTicks, d.XTicks);
  P.setPen(kAxisColour);
  for (const TTick& t : d.XTicks) P.drawText(t.Box, Qt::AlignCenter, t.Text);
  for (const TTick& t : d.RightTicks) {
    P.drawLine(QPointF(d.Criteria.Box.right(), t.Box.center().y()),
               QPointF(d.Criteria.Box.right() + kTickLength, t.Box.center().y()));
    P.drawText(t.Box, Qt::AlignLeft | Qt::AlignVCenter, t.Text);
  }
  P.setClipRect(d.Criteria.Box.adjusted(-kMarkerRadius - 1, -kMarkerRadius - 1, kMarkerRadius + 1,
                                        kMarkerRadius + 1));
  if (degrees.Chosen) {
    const QPointF top = d.Criteria.Map(*degrees.Chosen, d.Criteria.Y.High);
    const QPointF bottom = d.Criteria.Map(*degrees.Chosen, d.Criteria.Y.Low);
    P.fillRect(QRectF(top.x() - 8, top.y(), 16, bottom.y() - top.y()), QColor(255, 215, 0, 90));
  }
  std::vector<QPointF> aic, bic, adjusted;
  for (std::size_t i = 0; i < degrees.Terms.size(); ++i) {
    const double t = degrees.Terms[i];
    if (const auto& v = degrees.Aic[i]; v && Drawable(*v))
      aic.push_back(d.Criteria.Map(t, static_cast<double>(*v)));
    if (const auto& v = degrees.Bic[i]; v && Drawable(*v))
      bic.push_back(d.Criteria.Map(t, static_cast<double>(*v)));
    if (const auto& v = degrees.AdjustedRSquared[i]; v && Drawable(*v)) {
      const double y =
          (static_cast<double>(*v) - d.Adjusted.Low) / (d.Adjusted.High - d.Adjusted.Low);
      adjusted.push_back(
          {d.Criteria.Map(t, 0).x(), d.Criteria.Box.bottom() - y * d.Criteria.Box.height()});
    }
  }
  DrawSeries(P, adjusted, kAdjustedColour, false);
  DrawSeries(P, aic, kAicColour, false);
  DrawSeries(P, bic, kBicColour, true);
  P.restore();
}

std::optional<std::int32_t> DegreeAt(const QRectF& Area, const TPlotData& Plot, QPointF At) {
  const TPlotDegrees& degrees = Plot.Degrees;
  if (degrees.Empty()) return std::nullopt;
  const TDegreeLayout d = LayOutDegrees(Area, degrees);
  if (!d.Criteria.Box.adjusted(-kEdge, 0, kEdge, kTickLength + kTickGap + 20).contains(At))
    return std::nullopt;
  std::optional<std::int32_t> nearest;
  double best = 0;
  for (const std::int32_t t : degrees.Terms) {
    const double distance = std::fabs(d.Criteria.Map(t, 0).x() - At.x());
    if (!nearest || distance < best) nearest = t, best = distance;
  }
  return nearest;
}

QPointF DegreePoint(const QRectF& Area, const TPlotData& Plot, std::int32_t Terms) {
  const TDegreeLayout d = LayOutDegrees(Area, Plot.Degrees);
  return {d.Criteria.Map(Terms, 0).x(), d.Criteria.Box.center().y()};
}

QByteArray RenderPlot(const TPlotData& Plot, bool Svg, QString& Error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QSize size = PictureSize(Plot);
  if (Svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QString::fromStdString(Printable(Plot.Title)));
    QPainter painter(&generator);
    PaintPlot(painter, QRectF(QPointF(0, 0), size), Plot);
  } else {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
      Error = QStringLiteral("Out of memory");
      return {};
    }
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      PaintPlot(painter, QRectF(QPointF(0, 0), size), Plot);
    }
    if (!image.save(&buffer, "PNG")) Error = QStringLiteral("the PNG encoder failed");
  }
  return bytes;
}

}  // namespace quillon::plot
