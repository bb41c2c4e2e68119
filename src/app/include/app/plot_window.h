// The plot window: the picture of the current run (points, fitted curve, residuals; the
// degree panel on a tab beside it) above the table of coefficients and statistics and that of every
// method compared, beside the main window. It follows every run; a run that fails shows its points
// and its message in place of the curve. Closing it changes nothing else.
#pragma once

#include "report/plot_data.h"
#include "widgets/controls.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillon {

// The picture, drawn once for each plot and size and kept until either changes.
class TPlotCanvas : public QWidget {
 public:
  explicit TPlotCanvas(QWidget* Parent);
  void SetPlot(TPlotData Plot);
  const TPlotData& Plot() const { return plot_; }
  // A curve beside the fitted one (the exact or the orthogonal fit's), in the picture or out
  // of it, moved rather than copied.
  void SwapCurve(std::vector<TPoint> TPlotData::*Curve, std::vector<TPoint>& Other);
  // The bands, the same way.
  void SwapBands(TPlotBands& Other);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TPlotData plot_;
  QImage picture_;
};

// The degree panel: AIC, BIC and adjusted R² of the run's data against the number of terms,
// the chosen number (the smallest BIC) highlighted (plot::PaintDegrees). A click on a
// number's column raises OnChoose with it.
class TDegreePanel : public QWidget {
 public:
  explicit TDegreePanel(QWidget* Parent);
  void SetDegrees(TPlotDegrees Degrees);
  const TPlotData& Plot() const { return plot_; }  // its Degrees alone
  std::function<void(std::int32_t Terms)> OnChoose;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  TPlotData plot_;
};

// A read-only table whose columns are as wide as their texts, sharing out the room left over
// among the figures' columns (the first keeps its width); where the texts need more room
// than there is, the table scrolls. A row of fewer cells than columns spans its last cell
// over the rest, its text wrapped to the table's width.
class TFittedTable : public QTableWidget {
 public:
  explicit TFittedTable(QWidget* Parent);

  // A cell's text and its tooltip (the text itself where Tip is empty).
  struct TCell {
    QString Text, Tip;
  };
  // Replaces the header and the rows.
  void SetRows(const QStringList& Header, const std::vector<std::vector<TCell>>& Rows);
  // Lays the columns and the rows out again for the present width.
  void FitColumns();

 protected:
  void resizeEvent(QResizeEvent* Event) override;
};

class TPlotWindow : public QWidget {
 public:
  TPlotWindow();

  // The least size the window opens at, where the screen has room for it.
  static constexpr QSize kMinOpenSize{600, 450};

  // Shows the window and brings it to the front. The first time it opens at a readable
  // size (at least kMinOpenSize, with room for the tables) beside Owner, right of it where
  // the screen has room for kMinOpenSize there (narrower than it would be, if need be),
  // else left of it; where neither side has, flush with the screen's edge on the side where
  // it covers the least of Owner. Later at the size and place it was closed with. It is
  // always placed wholly on the screen, never smaller than its parts need whole. Its height
  // is shared among the picture and the tables by what each needs (the picture at least
  // half), at every size, until the user moves a handle between them.
  void Open(const QWidget& Owner);

  // Shows the picture of a run, with the exact and the orthogonal fit's curves where it has
  // them (each drawn while its check box asks for it), its table and the methods compared.
  // ExactPending says that the exact comparison, and with it that of the methods, is on its
  // way: the tables say so in their place. A pending picture (TPlotData::Pending) says the
  // same of the whole fit.
  void ShowRun(TPlotData Picture, bool ExactPending = false);

  QCheckBox cbExactCurve{QStringLiteral("Exact least-squares curve"), this};
  QCheckBox cbOrthogonalCurve{QStringLiteral("Orthogonal fit curve"), this};
  // The least-squares fit's bands at 95% (weighted where the data are): the confidence band
  // shaded, the prediction band's edges drawn.
  QCheckBox cbBands{QStringLiteral("95% bands"), this};
  QSplitter Splitter{Qt::Vertical, this};
  // The picture of the fit, and beside it on a tab of its own the degree panel.
  QTabWidget tabPicture{&Splitter};
  TPlotCanvas Canvas{&tabPicture};
  TDegreePanel pnlDegrees{&tabPicture};
  // The coefficients as R's summary lays them out, with the fit's statistics and its correct
  // digits in lines under them.
  TFittedTable Table{&Splitter};
  // Every method side by side: its caption over its table; hidden where the run has none.
  QWidget pnlMethods{&Splitter};
  widgets::TElidedLabel lblMethods{&pnlMethods};
  TFittedTable MethodsTable{&pnlMethods};

  // Raised when the window is closed, after it is hidden.
  std::function<void()> OnClose;
  // Raised with the number of terms a click on the degree panel chose.
  std::function<void(std::int32_t Terms)> OnTermsChosen;

 protected:
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void ShowMethods(const TPlotData& Picture, bool ExactPending);
  void ShareOutHeight();
  void ShowCurve(const QCheckBox& Box, std::vector<TPoint> TPlotData::*Curve,
                 std::vector<TPoint>& Kept);

  // The curves the check boxes leave out of the picture.
  std::vector<TPoint> exactCurve_, orthogonalCurve_;
  TPlotBands bands_;               // the bands, while cbBands leaves them out
  std::optional<QRect> closedAt_;  // the geometry it was closed with
  bool sharedOut_ = true;          // its height shared out by ShareOutHeight, not the user
};

}  // namespace quillon
