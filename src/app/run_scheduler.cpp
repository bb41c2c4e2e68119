#include "app/run_scheduler.h"

#include "app/run_rules.h"
#include "report/report_lines.h"
#include "widgets/application.h"

#include <string>
#include <utility>

namespace quillon {

namespace {

// The report box as the list of lines a report is written to. The box lays out the lines
// once, when the report is complete or has failed.
class TMemoReportLines final : public TLines {
 public:
  explicit TMemoReportLines(widgets::TMemo& Memo) : memo_(Memo), update_(Memo.Lines) {}
  void Clear() override { memo_.Lines.Clear(); }
  void Add(const std::string& Line) override { memo_.Lines.Add(QString::fromStdString(Line)); }

 private:
  widgets::TMemo& memo_;
  widgets::TMemoLines::TUpdate update_;
};

// A long report goes into the report box this many lines at a time.
constexpr int kLinesPerChunk = 1024;

// The report's lines, as far as the report got, joined into chunks for TMemo::LoadLines.
QStringList ReportChunks(const TFitReport& Report) {
  QStringList chunks;
  QString chunk;
  int lines = 0;
  for (const std::string& line : ReportLines(Report)) {
    if (lines > 0) chunk += u'\n';
    chunk += QString::fromStdString(line);
    if (++lines == kLinesPerChunk) {
      chunks.append(std::move(chunk));
      chunk = QString();
      lines = 0;
    }
  }
  if (lines > 0) chunks.append(std::move(chunk));
  return chunks;
}

}  // namespace

TPlotData PlotWindowPicture(const TFitReport& Report) {
  return MakePlotData(Report, TPlotCurves{.Exact = true, .Orthogonal = true});
}

TPlotData PendingPicture(const TRunAtHand& Run) {
  if (!Run.Data->Points) return MakePendingPlotData(Run.Data->Fit(), Run.TestNo, Run.NumTerms);
  TPlotData picture = *Run.Data->Points;
  picture.Title = PlotTitle(Run.Data->Fit().Name, Run.TestNo, Run.NumTerms);
  return picture;
}

TRunScheduler::TRunScheduler(QObject& Receiver, widgets::TMemo& Memo)
    : memo_(Memo), runner_(Receiver) {
  runner_.OnIdle = [this] { BusyChanged(); };
}

void TRunScheduler::BusyChanged() { widgets::Fire(OnBusyChanged); }

void TRunScheduler::Run(std::shared_ptr<const TRunData> Data, std::int32_t TestNo,
                        std::int32_t NumTerms) {
  // Whatever runs for an earlier selection is no longer wanted.
  runner_.Abandon();
  atHand_ = TRunAtHand{Data, TestNo, NumTerms, nullptr};
  widgets::Fire(OnRunStarts);
  if (memo_.Loading()) memo_.Lines.Clear();
  if (!RunsInline(Data->Fit().NumPoints)) {
    Start(std::move(Data), TestNo, NumTerms);
    BusyChanged();
    widgets::Fire(OnFitting, atHand_);
    return;
  }
  auto report = std::make_shared<const TFitReport>(MakeFitReport(Data->Fit(), TestNo, NumTerms));
  atHand_.Report = report;
  if (OnReport) OnReport(Data, report, std::nullopt);
  BusyChanged();
  TMemoReportLines lines(memo_);
  WriteFitReport(*report, lines);
}

void TRunScheduler::Start(std::shared_ptr<const TRunData> Data, std::int32_t TestNo,
                          std::int32_t NumTerms) {
  const bool picture = PictureWanted && PictureWanted();
  runningPoints_ = Data->Fit().NumPoints;
  // The job sees only what it is given; the window only in its result, on the GUI thread.
  runner_.Submit([this, Data, TestNo, NumTerms, picture, hooks = hooks_] {
    if (hooks) hooks->RunStarts(NumTerms);
    auto report = std::make_shared<const TFitReport>(MakeFitReport(Data->Fit(), TestNo, NumTerms));
    QStringList lines = ReportChunks(*report);
    std::optional<TPlotData> plot;
    if (picture) plot = PlotWindowPicture(*report);
    if (hooks) hooks->RunEnds();
    return widgets::TWorker::TResult([this, Data, report, lines, plot]() mutable {
      Show(Data, report, std::move(lines), std::move(plot));
    });
  });
}

void TRunScheduler::Show(std::shared_ptr<const TRunData> Data,
                         std::shared_ptr<const TFitReport> Report, QStringList Lines,
                         std::optional<TPlotData> Picture) {
  atHand_.Report = Report;
  if (OnReport) OnReport(Data, Report, std::move(Picture));
  // The error box of a run that fails opens once the report box holds what the report got
  // to (nothing for a failed fit), as it does for a run made within the event.
  const auto failed = [Report] {
    if (Report->Failed()) widgets::Application.HandleException(Report->Error);
  };
  if (Lines.isEmpty()) {
    memo_.Lines.Clear();
    BusyChanged();
    failed();
    return;
  }
  memo_.LoadLines(std::move(Lines), [this, failed] {
    BusyChanged();
    failed();
  });
  BusyChanged();
}

}  // namespace quillon
