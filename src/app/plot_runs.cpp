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

// Whether it still lacks the degree panel's table and the bands, which every run with its
// points listed has (weighted where the data are).
bool NeedsDegrees(const TFitReport& Report) {
  return !Report.TooFewPoints && !Report.Failed() && !Report.Degrees && Report.DegreesError.empty();
}

bool NeedsMore(const TFitReport& Report) { return NeedsComparison(Report) || NeedsDegrees(Report); }

// The run with what the plot window adds: the exact comparison and every method compared,
// both from one exact solution, as quillon-report --exact --compare gives them (each method
// timed over kComparisonSeconds), and the degree table of up to kPlotDegrees terms with the
// bands at kPlotLevel, as --degrees --level give them. Once Cancel is set, ECancelled passes.
std::shared_ptr<const TFitReport> Completed(const TRunData& Data, const TFitReport& Report,
                                            const std::atomic<bool>* Cancel) {
  const TFitData fit = Data.Fit();
  auto completed = std::make_shared<TFitReport>(Report);
  if (NeedsComparison(Report)) {
    const TExactSolution solution = SolveExactly(fit, Report.NumTerms, Cancel);
    completed->Exact = CompareWithExact(solution, *completed);
    completed->Comparison = CompareMethods(fit, Report.NumTerms, solution, kComparisonSeconds);
  }
  if (NeedsDegrees(Report)) AddDegreesAndIntervals(*completed, fit, kPlotDegrees, kPlotLevel);
  return completed;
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
  const bool more = NeedsMore(*Report), compare = NeedsComparison(*Report);
  if (!more && Picture) {
    window_.ShowRun(std::move(*Picture));
    return;
  }
  if (RunsInline(points) && (!NeedsComparison(*Report) ||
                             ExactRunsInline(points, Report->NumTerms, ExactDigits(*Data)))) {
    window_.ShowRun(PlotWindowPicture(more ? *Completed(*Data, *Report, nullptr) : *Report));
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
  plotter_.Submit([this, Data, Report, more, compare, shown = shown_, hooks = hooks_](
                      const std::atomic<bool>& Cancelled) -> widgets::TWorker::TResult {
    std::shared_ptr<const TFitReport> result = Report;
    if (more) {
      if (hooks && compare) hooks->ComparisonStarts(Cancelled);
      try {
        result = Completed(*Data, *Report, &Cancelled);
      } catch (const ECancelled&) {
        if (hooks && compare) hooks->ComparisonCancelled();
        return [] {};  // no longer wanted: dropped unseen
      }
      if (Cancelled) return [] {};  // a newer run: the table and bands are not wanted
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
