#include "app/run_scheduler.h"

#include "app/run_rules.h"
#include "report/report_lines.h"
#include "widgets/application.h"

#include <utility>

namespace quillon {

namespace {}  // namespace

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
  box_.Forget();  // the report shown: one report at a time is held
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
  const auto shown = [this] { widgets::Fire(OnShown); };
  try {
    box_.Write(report);
  } catch (...) {
    shown();
    throw;
  }
  shown();
}

void TRunScheduler::Start(std::shared_ptr<const TRunData> Data, std::int32_t TestNo,
                          std::int32_t NumTerms) {
  const bool picture = PictureWanted && PictureWanted();
  runningPoints_ = Data->Fit().NumPoints;
  // The job sees only what it is given; the window only in its result, on the GUI thread.
  runner_.Submit([this, Data, TestNo, NumTerms, picture, hooks = hooks_] {
    if (hooks) hooks->RunStarts(NumTerms);
    auto report = std::make_shared<const TFitReport>(MakeFitReport(Data->Fit(), TestNo, NumTerms));
    TReportBox::TText text = TReportBox::TextOf(*report);
    std::optional<TPlotData> plot;
    if (picture) plot = PlotWindowPicture(*report);
    if (hooks) hooks->RunEnds();
    return widgets::TWorker::TResult([this, Data, report, text, plot]() mutable {
      Show(Data, report, std::move(text), std::move(plot));
    });
  });
}

void TRunScheduler::Show(std::shared_ptr<const TRunData> Data,
                         std::shared_ptr<const TFitReport> Report, TReportBox::TText Text,
                         std::optional<TPlotData> Picture) {
  atHand_.Report = Report;
  if (OnReport) OnReport(Data, Report, std::move(Picture));
  // The error box of a run that fails opens once the report box holds what the report got
  // to (nothing for a failed fit), as it does for a run made within the event.
  box_.Show(Report, std::move(Text), [this, Report] {
    BusyChanged();
    widgets::Fire(OnShown);
    if (Report->Failed()) widgets::Application.HandleException(Report->Error);
  });
  BusyChanged();
}

}  // namespace quillon
