#include "app/plot_window.h"

#include "plot/plot_painter.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace quillon {

TFittedTable::TFittedTable(QWidget* Parent) : QTableWidget(Parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setWordWrap(true);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

void TFittedTable::SetRows(const QStringList& Header, const std::vector<std::vector<TCell>>& Rows) {
  clearSpans();
  setRowCount(0);
  setColumnCount(static_cast<int>(Header.size()));
  setHorizontalHeaderLabels(Header);
  setRowCount(static_cast<int>(Rows.size()));
  for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
    const std::vector<TCell>& cells = Rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < static_cast<int>(cells.size()) && c < columnCount(); ++c) {
      const TCell& cell = cells[static_cast<std::size_t>(c)];
      auto* item = new QTableWidgetItem(cell.Text);
      item->setToolTip(cell.Tip.isEmpty() ? cell.Text : cell.Tip);
      const bool spans = c + 1 == static_cast<int>(cells.size()) && c + 1 < columnCount();
      item->setTextAlignment((c == 0 || spans ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
      setItem(r, c, item);
      if (spans) setSpan(r, c, 1, columnCount() - c);
    }
  }
  FitColumns();
}

void TFittedTable::FitColumns() {
  const int columns = columnCount();
  if (columns == 0) return;
  const QFontMetrics metrics(font());
  QFont bold = horizontalHeader()->font();
  bold.setBold(true);
  const QFontMetrics headerMetrics(bold);
  constexpr int kPadding = 14;  // a cell's margins and a gap to its neighbour
  std::vector<int> natural(static_cast<std::size_t>(columns), 0);
  for (int c = 0; c < columns; ++c) {
    const QTableWidgetItem* h = horizontalHeaderItem(c);
    if (h != nullptr)
      natural[static_cast<std::size_t>(c)] = headerMetrics.horizontalAdvance(h->text()) + kPadding;
  }
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columns; ++c) {
      if (columnSpan(r, c) > 1) break;  // a spanning cell wraps instead
      if (const QTableWidgetItem* i = item(r, c))
        natural[static_cast<std::size_t>(c)] = std::max(
            natural[static_cast<std::size_t>(c)], metrics.horizontalAdvance(i->text()) + kPadding);
    }
  int total = 0;
  for (const int w : natural) total += w;
  const int room = viewport()->width();
  const int extra = columns > 1 && total < room ? (room - total) / (columns - 1) : 0;
  for (int c = 0; c < columns; ++c)
    setColumnWidth(c, natural[static_cast<std::size_t>(c)] + (c > 0 ? extra : 0));
  // Rows one line high; a spanning row as high as its text wrapped to the cells it spans.
  for (int r = 0; r < rowCount(); ++r) {
    int height = metrics.height() + 8;
    for (int c = 0; c < columns; ++c) {
      const QTableWidgetItem* spanning = item(r, c);
      if (columnSpan(r, c) < 2 || spanning == nullptr) continue;
      int width = 0;
      for (int k = c; k < columns; ++k) width += columnWidth(k);
      const QRect room(0, 0, std::max(1, width - kPadding), 1 << 20);
      height = std::max(
          height, metrics.boundingRect(room, Qt::TextWordWrap, spanning->text()).height() + 8);
    }
    setRowHeight(r, height);
  }
}

void TFittedTable::resizeEvent(QResizeEvent* Event) {
  QTableWidget::resizeEvent(Event);
  FitColumns();
}

TPlotCanvas::TPlotCanvas(QWidget* Parent) : QWidget(Parent) {
  setMinimumSize(plot::MinimumPictureSize());  // everything in the picture whole
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPlotCanvas::SetPlot(TPlotData Plot) {
  plot_ = std::move(Plot);
  picture_ = QImage();
  update();
}

void TPlotCanvas::SwapCurve(std::vector<TPoint> TPlotData::*Curve, std::vector<TPoint>& Other) {
  (plot_.*Curve).swap(Other);
  picture_ = QImage();
  update();
}

void TPlotCanvas::SwapBands(TPlotBands& Other) {
  std::swap(plot_.Bands, Other);
  picture_ = QImage();
  update();
}

TDegreePanel::TDegreePanel(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
}

void TDegreePanel::SetDegrees(TPlotDegrees Degrees) {
  plot_.Degrees = std::move(Degrees);
  update();
}

void TDegreePanel::paintEvent(QPaintEvent* /*Event*/) {
  QPainter painter(this);
  plot::PaintDegrees(painter, QRectF(rect()), plot_);
}

void TDegreePanel::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  if (const std::optional<std::int32_t> terms =
          plot::DegreeAt(QRectF(rect()), plot_, Event->position()))
    if (OnChoose) OnChoose(*terms);
}

void TPlotCanvas::paintEvent(QPaintEvent* /*Event*/) {
  const qreal scale = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * scale).toSize();
  if (picture_.size() != pixels) {
    picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(scale);
    QPainter painter(&picture_);
    plot::PaintPlot(painter, QRectF(QPointF(0, 0), QSizeF(size())), plot_, /*WithTable=*/false);
  }
  QPainter(this).drawImage(QPointF(0, 0), picture_);
}

namespace {

constexpr int kGap = 8;             // between the main window and the plot window
constexpr int kCanvasHeight = 480;  // of the picture, when the window first opens

// The height a table needs for its header and Rows rows of one line (TFittedTable's).
int TableHeight(const QTableWidget& Table, int Rows) {
  const int row = Table.fontMetrics().height() + 8;
  return Table.horizontalHeader()->sizeHint().height() + Rows * row + 2 * Table.frameWidth() + 2;
}

// The same for the methods compared, under their caption.
int MethodsHeight(const QWidget& Panel, const QLabel& Caption, const QTableWidget& Table,
                  int Rows) {
  const QMargins margins = Panel.layout()->contentsMargins();
  return margins.top() + margins.bottom() + Panel.layout()->spacing() +
         Caption.sizeHint().height() + TableHeight(Table, Rows);
}

// Where a window of Desired frame size goes beside Owner's frame on a screen's free Area:
// right of it, else left of it, made narrower down to Least where the room on that side is
// short; where neither side has room for Least, flush with the screen's edge on the side
// where it covers less of Owner, at the width that covers the least (Least or the room on
// that side, whichever is wider). Top-aligned with Owner, wholly on Area.
QRect Beside(const QRect& Owner, QSize Desired, QSize Least, const QRect& Area) {
  Desired = Desired.boundedTo(Area.size());
  Least = Least.boundedTo(Desired);
  const int top = std::clamp(Owner.top(), Area.top(), Area.bottom() + 1 - Desired.height());
  const int rightRoom = Area.right() - Owner.right() - kGap;
  const int leftRoom = Owner.left() - kGap - Area.left();
  if (rightRoom >= Least.width())
    return {Owner.right() + 1 + kGap, top, std::min(Desired.width(), rightRoom), Desired.height()};
  if (leftRoom >= Least.width()) {
    const int width = std::min(Desired.width(), leftRoom);
    return {Owner.left() - kGap - width, top, width, Desired.height()};
  }
  const int rightWidth = std::max(Least.width(), rightRoom);
  const int leftWidth = std::max(Least.width(), leftRoom);
  const QRect right(Area.right() + 1 - rightWidth, top, rightWidth, Desired.height());
  const QRect left(Area.left(), top, leftWidth, Desired.height());
  const auto covered = [&Owner](const QRect& Frame) {
    const QRect both = Frame.intersected(Owner);
    return static_cast<long long>(both.width()) * both.height();
  };
  return covered(right) <= covered(left) ? right : left;
}

// Frame moved, and made smaller if need be, to lie wholly within Area.
QRect OnScreen(QRect Frame, const QRect& Area) {
  Frame.setSize(Frame.size().boundedTo(Area.size()));
  Frame.moveLeft(std::clamp(Frame.left(), Area.left(), Area.right() + 1 - Frame.width()));
  Frame.moveTop(std::clamp(Frame.top(), Area.top(), Area.bottom() + 1 - Frame.height()));
  return Frame;
}

QMargins FrameMargins(const QWidget& Window) {
  const QRect frame = Window.frameGeometry(), client = Window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

}  // namespace

TPlotWindow::TPlotWindow() {
  setWindowTitle(QStringLiteral("Quillon plot"));
  // The least size is its parts' (the layout's): the picture whole, and the tables a header
  // and a row or two high, the rest reached by scrolling.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(2);
  auto* options = new QHBoxLayout;
  options->setContentsMargins(8, 0, 8, 0);
  options->addWidget(&cbExactCurve);
  options->addWidget(&cbOrthogonalCurve);
  options->addWidget(&cbBands);
  options->addStretch(1);
  layout->addLayout(options);
  layout->addWidget(&Splitter, 1);
  tabPicture.setDocumentMode(true);
  tabPicture.addTab(&Canvas, QStringLiteral("Fit"));
  tabPicture.addTab(&pnlDegrees, QStringLiteral("Degrees"));
  tabPicture.setTabToolTip(1, QStringLiteral("AIC, BIC and adjusted R² against the number of "
                                             "terms; click a number of terms to fit it"));
  Splitter.addWidget(&tabPicture);
  Splitter.addWidget(&Table);
  Splitter.addWidget(&pnlMethods);
  Splitter.setChildrenCollapsible(false);
  Splitter.setStretchFactor(0, 1);

  Table.setMinimumHeight(TableHeight(Table, 1));
  MethodsTable.setMinimumHeight(TableHeight(MethodsTable, 1));
  auto* methods = new QVBoxLayout(&pnlMethods);
  methods->setContentsMargins(0, 2, 0, 0);
  methods->setSpacing(2);
  lblMethods.setContentsMargins(8, 0, 8, 0);
  methods->addWidget(&lblMethods);
  methods->addWidget(&MethodsTable, 1);
  pnlMethods.hide();

  // The heights are shared out by what each part needs until the user moves a handle.
  connect(&Splitter, &QSplitter::splitterMoved, this, [this] { sharedOut_ = false; });
  connect(&cbExactCurve, &QCheckBox::toggled, this,
          [this] { ShowCurve(cbExactCurve, &TPlotData::ExactCurve, exactCurve_); });
  connect(&cbOrthogonalCurve, &QCheckBox::toggled, this,
          [this] { ShowCurve(cbOrthogonalCurve, &TPlotData::OrthogonalCurve, orthogonalCurve_); });
  connect(&cbBands, &QCheckBox::toggled, this, [this] {
    // The picture holds the bands while the check box is checked, this window otherwise.
    if (cbBands.isChecked() == bands_.Empty()) return;
    Canvas.SwapBands(bands_);
  });
  pnlDegrees.OnChoose = [this](std::int32_t Terms) {
    if (OnTermsChosen) OnTermsChosen(Terms);
  };
}

void TPlotWindow::Open(const QWidget& Owner) {
  if (!isVisible()) {
    QScreen* screen = QGuiApplication::screenAt(Owner.frameGeometry().center());
    if (screen == nullptr) screen = Owner.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    // This window's frame is not known before it is first shown: the owner's stands in.
    const QMargins margins = isWindow() && closedAt_ ? FrameMargins(*this) : FrameMargins(Owner);
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    QRect frame;
    if (closedAt_) {
      frame = QRect(closedAt_->topLeft() - QPoint(margins.left(), margins.top()),
                    closedAt_->size() + frameExtra);
    } else {
      // The picture at its natural width and a readable height, the tables whole.
      const int statistics = TableHeight(Table, std::max(Table.rowCount(), 8));
      const int methods = MethodsHeight(pnlMethods, lblMethods, MethodsTable, 4);
      const QSize client(
          std::max(kMinOpenSize.width(), plot::PictureSize(TPlotData()).width()),
          std::max(kMinOpenSize.height(), kCanvasHeight + statistics + methods + least.height() -
                                              Splitter.minimumSizeHint().height()));
      frame = Beside(Owner.frameGeometry(), client + frameExtra,
                     kMinOpenSize.expandedTo(least) + frameExtra, area);
    }
    if (!area.isEmpty()) frame = OnScreen(frame, area);
    resize(std::max(least.width(), frame.width() - frameExtra.width()),
           std::max(least.height(), frame.height() - frameExtra.height()));
    move(frame.topLeft());
  }
  show();
  raise();
  activateWindow();
  if (sharedOut_) ShareOutHeight();
}

void TPlotWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (sharedOut_ && isVisible()) ShareOutHeight();
}

// The splitter's height among the picture and the tables: the picture at least its least
// and half of it; the tables as much of their wanted heights as the rest gives, each at
// least its least; the picture whatever is left.
void TPlotWindow::ShareOutHeight() {
  layout()->activate();
  const QSignalBlocker quiet(Splitter);  // not the user's move
  const int handles = Splitter.handleWidth() * (Splitter.count() - 1);
  const int total = std::max(0, Splitter.height() - handles);
  const int pictureLeast = tabPicture.minimumSizeHint().height();
  const int canvasLeast = std::max(pictureLeast, total / 2);
  const int statisticsWanted = TableHeight(Table, std::max(Table.rowCount(), 8));
  const int methodsWanted = MethodsHeight(pnlMethods, lblMethods, MethodsTable, 4);
  const int statisticsLeast = Table.minimumHeight();
  const int methodsLeast = pnlMethods.minimumSizeHint().height();
  int rest = std::max(0, total - canvasLeast);
  const int statistics =
      std::clamp(rest * statisticsWanted / std::max(1, statisticsWanted + methodsWanted),
                 statisticsLeast, std::max(statisticsLeast, statisticsWanted));
  rest = std::max(0, rest - statistics);
  const int methods = std::clamp(rest, methodsLeast, std::max(methodsLeast, methodsWanted));
  Splitter.setSizes({std::max(pictureLeast, total - statistics - methods), statistics, methods});
}

void TPlotWindow::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (Event->spontaneous()) return;  // minimised, say
  closedAt_ = geometry();
  if (OnClose) OnClose();
}

void TPlotWindow::ShowRun(TPlotData Picture, bool ExactPending) {
  setWindowTitle(QStringLiteral("Quillon plot: %1").arg(QString::fromStdString(Picture.Title)));

  const TPlotStatistics& statistics = Picture.Statistics;
  const auto cell = [](const TPlotCell& Cell) {
    return TFittedTable::TCell{QString::fromStdString(Cell.Text),
                               QString::fromStdString(Cell.Full)};
  };
  QStringList header;
  for (const std::string& text : statistics.Header) header.append(QString::fromStdString(text));
  std::vector<std::vector<TFittedTable::TCell>> rows;
  if (!statistics.Note.empty()) rows.push_back({{QString::fromStdString(statistics.Note), {}}});
  for (const std::vector<TPlotCell>& row : statistics.Rows) {
    std::vector<TFittedTable::TCell> cells;
    for (const TPlotCell& c : row) cells.push_back(cell(c));
    rows.push_back(std::move(cells));
  }
  for (const TPlotCell& line : statistics.Lines) rows.push_back({cell(line)});
  if (Picture.Pending)
    rows.push_back({{QStringLiteral("computing…"), {}}});
  else if (ExactPending)
    rows.push_back({{QStringLiteral("Correct digits: computing…"), {}}});
  else if (!Picture.CorrectDigits.Text.empty())
    rows.push_back({cell(Picture.CorrectDigits)});
  Table.SetRows(header, rows);
  ShowMethods(Picture, ExactPending || Picture.Pending);
  exactCurve_.clear();
  orthogonalCurve_.clear();
  if (!cbExactCurve.isChecked()) exactCurve_.swap(Picture.ExactCurve);
  if (!cbOrthogonalCurve.isChecked()) orthogonalCurve_.swap(Picture.OrthogonalCurve);
  bands_ = TPlotBands();
  if (!cbBands.isChecked()) std::swap(bands_, Picture.Bands);
  pnlDegrees.SetDegrees(Picture.Degrees);
  Canvas.SetPlot(std::move(Picture));
  if (sharedOut_ && isVisible()) ShareOutHeight();  // the tables' rows are known now
}

void TPlotWindow::ShowMethods(const TPlotData& Picture, bool ExactPending) {
  if (Picture.Methods.empty() && !ExactPending) {
    pnlMethods.hide();
    return;
  }
  pnlMethods.show();
  if (ExactPending) {
    lblMethods.setText(QStringLiteral("Methods compared: computing…"));
    MethodsTable.SetRows({}, {});
    return;
  }
  lblMethods.setText(QString::fromStdString(Picture.MethodsCaption));
  QStringList header;
  for (const std::string& text : Picture.Methods.front())
    header.append(QString::fromStdString(text));
  std::vector<std::vector<TFittedTable::TCell>> rows;
  for (std::size_t r = 1; r < Picture.Methods.size(); ++r) {
    std::vector<TFittedTable::TCell> cells;
    for (const std::string& text : Picture.Methods[r])
      cells.push_back({QString::fromStdString(text), {}});
    rows.push_back(std::move(cells));
  }
  MethodsTable.SetRows(header, rows);
}

void TPlotWindow::ShowCurve(const QCheckBox& Box, std::vector<TPoint> TPlotData::*Curve,
                            std::vector<TPoint>& Kept) {
  // The picture holds the curve while the check box is checked, this window otherwise.
  if (Box.isChecked() == Kept.empty()) return;
  Canvas.SwapCurve(Curve, Kept);
}

}  // namespace quillon
