#include "app/plot_runs.h"

#include "app/run_rules.h"

#include <atomic>
#include <span>
#include <utility>

namespace quillon {

namespace {

// The digits the exact unit works with for the data of a run (run_rules.h).
int ExactDigits(const TRunData& Data) {
  if (Data.File) return Data.Digits;
  const auto n = static_cast<std::size_t>(Data.DataSet.NumPoints);
  return DecimalDigits(DecimalTexts(std::span(Data.DataSet.X).first(n)),
                       DecimalTexts(std::span(Data.DataSet.Y).first(n)));
}

// Whether the plot window still lacks what it shows beside a run's fit: the exact
// comparison and every method compared.
bool NeedsComparison(const TFitReport& Report) {
  return Report.HasFit() && (!Report.Exact || !Report.Comparison);
}

// The run with the exact comparison and every method compared, both from one exact
// solution, as quillon-report --exact --compare gives them (each method timed over
// kComparisonSeconds). Once Cancel is set, ECancelled passes.
std::shared_ptr<const TFitReport> Compared(const TRunData& Data, const TFitReport& Report,
                                           const std::atomic<bool>* Cancel) {
  const TFitData fit = Data.Fit();
  const TExactSolution solution = SolveExactly(fit, Report.NumTerms, Cancel);
  auto compared = std::make_shared<TFitReport>(Report);
  compared->Exact = CompareWithExact(solution, *compared);
  compared->Comparison = CompareMethods(fit, Report.NumTerms, solution, kComparisonSeconds);
  return compared;
}

}  // namespace

TPlotRuns::TPlotRuns(QObject& Receiver, TPlotWindow& Window) : window_(Window), plotter_(Receiver) {
  plotter_.OnIdle = [this] { widgets::Fire(OnIdle); };
}

void TPlotRuns::Abandon() {
  ++shown_;
  plotter_.Abandon();
}

void TPlotRuns::Show(const std::shared_ptr<const TRunData>& Data,
                     const std::shared_ptr<const TFitReport>& Report,
                     std::optional<TPlotData> Picture) {
  if (!window_.isVisible()) return;
  const std::int32_t points = Data->Fit().NumPoints;
  const bool compare = NeedsComparison(*Report);
  if (!compare && Picture) {
    window_.ShowRun(std::move(*Picture));
    return;
  }
  if (RunsInline(points) &&
      (!compare || ExactRunsInline(points, Report->NumTerms, ExactDigits(*Data)))) {
    window_.ShowRun(PlotWindowPicture(compare ? *Compared(*Data, *Report, nullptr) : *Report));
    return;
  }
  // What there is now; the comparisons, and the picture of big data, from the worker. A
  // newer run, or the plot window closed, cancels them.
  if (Picture)
    window_.ShowRun(std::move(*Picture), compare);
  else if (RunsInline(points))
    window_.ShowRun(PlotWindowPicture(*Report), compare);
  else
    window_.ShowRun(PendingPicture({Data, Report->TestNo, Report->NumTerms, nullptr}));
  plotter_.Submit([this, Data, Report, compare, shown = shown_, hooks = hooks_](
                      const std::atomic<bool>& Cancelled) -> widgets::TWorker::TResult {
    std::shared_ptr<const TFitReport> result = Report;
    if (compare) {
      if (hooks) hooks->ComparisonStarts(Cancelled);
      try {
        result = Compared(*Data, *Report, &Cancelled);
      } catch (const ECancelled&) {
        if (hooks) hooks->ComparisonCancelled();
        return [] {};  // no longer wanted: dropped unseen
      }
    }
    TPlotData picture = PlotWindowPicture(*result);
    return [this, shown, picture]() mutable {
      if (shown == shown_ && window_.isVisible()) window_.ShowRun(std::move(picture));
    };
  });
}

void TPlotRuns::ShowAtHand(const TRunAtHand& Run) {
  if (!window_.isVisible() || !Run.Data) return;
  if (Run.Report)
    Show(Run.Data, Run.Report, std::nullopt);
  else
    window_.ShowRun(PendingPicture(Run));
}

}  // namespace quillon
