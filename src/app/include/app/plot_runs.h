// The plot window's side of the main window's runs: the picture of the run shown, with the
// exact comparison, every method compared, the degree table and the bands, each made within the
// event where it is small (run_rules.h) and on a worker thread of its own otherwise. A newer run,
// or the plot window closed, cancels the work under way.
#pragma once

#include "app/plot_window.h"
#include "app/run_scheduler.h"
#include "engine/fit_report.h"
#include "widgets/worker.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <atomic>
#include <functional>
#include <optional>

namespace quillon {

// The degree panel's table: up to as many terms as the window's Terms selector goes to; the
// bands' level.
inline constexpr std::int32_t kPlotDegrees = 15;
inline constexpr Extended kPlotLevel = 0.95L;

class TPlotRuns {
 public:
  // Receiver takes the worker's results on the GUI thread.
  TPlotRuns(QObject& Receiver, TPlotWindow& Window);

  // A newer run: whatever is under way for the plot window is no longer wanted.
  void Abandon();

  // Shows a run in the plot window, where it is open, with Picture where the run's worker
  // made it; the exact comparison and every method compared follow where they are missing.
  // A picture still to be made on the worker is "computing…" in the meantime, over the
  // run's points under its title.
  void Show(const std::shared_ptr<const TRunData>& Data,
            const std::shared_ptr<const TFitReport>& Report, std::optional<TPlotData> Picture);
  // Shows the run at hand, where the plot window is open: its picture once its report is
  // there, else its points, title and "computing…" until it is.
  void ShowAtHand(const TRunAtHand& Run);

  // Whether work for the plot window is under way.
  bool Busy() const { return plotter_.Busy(); }

  // Raised each time the worker becomes idle.
  std::function<void()> OnIdle;

 private:
  friend class TFormMainTestPeer;
  // What an exact comparison on the worker tells the window's tests as it starts and when
  // it stops cancelled; none in the program. Called on the worker thread.
  struct TWorkerHooks {
    std::function<void(const std::atomic<bool>& Cancelled)> ComparisonStarts;
    std::function<void()> ComparisonCancelled;
  };

  TPlotWindow& window_;
  std::uint64_t shown_ = 0;  // runs shown so far: a result for an earlier one is dropped
  widgets::TWorker plotter_;
  std::shared_ptr<const TWorkerHooks> hooks_;
};

}  // namespace quillon
