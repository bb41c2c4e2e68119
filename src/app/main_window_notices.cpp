// What the main window tells under its report box besides the report: the notices and the
// progress line, and the room they take from the box (Arrange).
#include "app/main_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLocale>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

void TFormMain::TBusyCursor::Show(bool Busy) {
  if (Busy == shown_) return;
  shown_ = Busy;
  if (Busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}

// The progress line, under the report box while work goes on for long.
void TFormMain::SetUpProgressLine() {
  pnlProgress.setFrameShape(QFrame::StyledPanel);
  pnlProgress.setAutoFillBackground(true);
  pnlProgress.hide();
  auto* layout = new QHBoxLayout(&pnlProgress);
  layout->setContentsMargins(6, 2, 4, 2);
  layout->addWidget(&lblProgress, 1);
  layout->addWidget(&pbProgress);
  pbProgress.setRange(0, 0);  // until how far can be told: the bar shows that work goes on
  pbProgress.setTextVisible(false);
  pbProgress.setFixedWidth(90);
  progressDelay_.setSingleShot(true);
  connect(&progressDelay_, &QTimer::timeout, this, [this] {
    if (!Busy()) return;
    pnlProgress.show();
    Arrange();
  });
}

// The notices, under the report box, in the tab order after it.
void TFormMain::SetUpNotices() {
  QWidget* previous = &MemoResults;
  for (widgets::TNotice* notice : Notices()) {
    notice->OnChanged = [this] { Arrange(); };
    for (QWidget* button : {static_cast<QWidget*>(&notice->ActionButton),
                            static_cast<QWidget*>(&notice->CloseButton)}) {
      setTabOrder(previous, button);
      previous = button;
    }
  }
  setTabOrder(previous, &btnClose);
}

std::vector<widgets::TNotice*> TFormMain::Notices() {
  return {&pnlMissingValues, &pnlTooFewPoints, &pnlTrust, &pnlReportPart};
}

// The report box where its anchors put it, less the room of the notices and the progress
// line shown under it: they never cover its text. Where the notices' wrapped texts would
// leave it fewer than kLeastReportLines lines, each notice takes one line.
void TFormMain::Arrange() {
  constexpr int kLeastReportLines = 3;
  const QRect box = AnchoredGeometry(MemoResults);
  std::vector<std::pair<QWidget*, int>> lines;  // under the box, top to bottom, and heights
  const auto heights = [&](bool OneLine) {
    lines.clear();
    int total = 0;
    for (widgets::TNotice* notice : Notices()) {
      if (notice->isHidden()) continue;
      notice->SetOneLine(OneLine);
      lines.emplace_back(notice, notice->HeightFor(box.width()));
      total += lines.back().second;
    }
    if (!pnlProgress.isHidden()) {
      lines.emplace_back(&pnlProgress, pnlProgress.sizeHint().height());
      total += lines.back().second;
    }
    return total;
  };
  const int least = kLeastReportLines * MemoResults.fontMetrics().lineSpacing() +
                    2 * MemoResults.frameWidth() + 8;
  int total = heights(false);
  if (box.height() - total < least) total = heights(true);
  int top = box.top() + std::max(0, box.height() - total);
  MemoResults.setGeometry(box.left(), box.top(), box.width(), top - box.top());
  for (const auto& [line, height] : lines) {
    line->setGeometry(box.left(), top, box.width(), height);
    line->raise();
    top += height;
  }
}

void TFormMain::UpdateBusy() {
  const bool busy = Busy();
  busyCursor_.Show(busy);
  if (!busy) {
    progressDelay_.stop();
    if (!pnlProgress.isHidden()) {
      pnlProgress.hide();
      Arrange();
    }
    return;
  }
  if (DataFile.Busy())
    lblProgress.setText(QStringLiteral("Reading %1…").arg(DataFile.ReadingName()));
  else if (Runs.Fitting())
    lblProgress.setText(
        QStringLiteral("Fitting %1 points…").arg(QLocale().toString(Runs.FittingPoints())));
  else if (Runs.Writing())
    lblProgress.setText(QStringLiteral("Writing the report…"));
  else if (MemoResults.Copying())
    lblProgress.setText(QStringLiteral("Copying…"));
  else
    lblProgress.setText(QStringLiteral("Comparing with the exact solution…"));
  // How far, where it can be told: the lines of a report going into the box, or a copy.
  const bool countable =
      !DataFile.Busy() && !Runs.Fitting() && (Runs.Writing() || MemoResults.Copying());
  pbProgress.setRange(0, countable ? 100 : 0);
  pbProgress.setTextVisible(countable);
  if (countable) pbProgress.setValue(static_cast<int>(MemoResults.LoadProgress() * 100));
  if (!pnlProgress.isVisible() && !progressDelay_.isActive())
    progressDelay_.start(progressDelayMs_);
}

// The notice of a long report's head and tail, while Show All has the rest to show.
void TFormMain::ShowReportPart() {
  TReportBox& box = Runs.Box();
  actShowAllLines.setEnabled(box.CanShowAll());
  if (!box.CanShowAll()) {
    pnlReportPart.hide();
    return;
  }
  const QLocale locale;
  pnlReportPart.Show(
      QStringLiteral("The report box shows the first and last %1 of %2 points.")
          .arg(locale.toString(static_cast<qlonglong>(kShownPoints)),
               locale.toString(static_cast<qlonglong>(box.LeftOut() + 2 * kShownPoints))));
}

// That rows of the open file were left out for a missing value.
void TFormMain::ShowFileNotices(const TOpenDataFile& File) {
  if (File.Data->DroppedRows == 0) {
    pnlMissingValues.hide();
    return;
  }
  const auto rows = static_cast<qlonglong>(File.Data->DroppedRows);
  pnlMissingValues.Show(QStringLiteral("%1: left out %2 %3 with a missing value")
                            .arg(QString::fromStdString(File.Data->Name))
                            .arg(QLocale().toString(rows))
                            .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
}

// The fit's trust in the engine's words, with the plot window as the place where the better
// method is shown (the window adds no rule of its own); and which file a report of too few
// points is about.
void TFormMain::ShowRunNotices(const TRunData& Data, const TFitReport& Report) {
#if QUILLON_WITH_PLOT
  constexpr std::string_view kBetterMethodHint = "Show Plot, Ctrl+P";
#else
  constexpr std::string_view kBetterMethodHint = "quillon-report --compare";
#endif
  const std::string warning =
      Report.Trust
          ? TrustWarning(*Report.Trust, Report.TestNo == 1 ? "PolyFit" : "PolynomialCurveFit",
                         kBetterMethodHint)
          : std::string();
  if (warning.empty())
    pnlTrust.hide();
  else
    pnlTrust.Show(QString::fromStdString(warning));
  // The two lines of too few points name no data: the notice names the file.
  if (Report.TooFewPoints && Data.File)
    pnlTooFewPoints.Show(
        QStringLiteral("%1 has %2 %3, too few for %4 terms.")
            .arg(QString::fromStdString(Data.File->Name))
            .arg(QLocale().toString(Report.NumPoints))
            .arg(Report.NumPoints == 1 ? QStringLiteral("point") : QStringLiteral("points"))
            .arg(Report.NumTerms));
  else
    pnlTooFewPoints.hide();
}

}  // namespace quillon
