// The main window's run scheduling: each run of the fit test, made within the event or on a
// worker thread (run_rules.h says which), and its report written into the report box.
//
// A run made within the event is over before the next event is handled: the report box
// holds its report, and a failed fit's exception passes to the caller, leaving the box as
// far as the report got (empty for a failed fit). A run on the worker leaves the selectors
// and the window free meanwhile; its report follows when it is done, unless a newer run has
// replaced it, and a failed one's error box opens once the report box holds what the report
// got to. A long report goes into the box a slice at a time, and a very long one as its head
// and tail (report_box.h).
#pragma once

#include "app/report_box.h"
#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "report/plot_data.h"
#include "widgets/controls.h"
#include "widgets/worker.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {

// The data of one run, kept for as long as work on it may go on: a built-in set, copied,
// or a data file, shared.
struct TRunData {
  TFitDataSet DataSet;
  std::shared_ptr<const TUserData> File;
  int Digits = 1;  // DecimalDigits of the data, for the cost of the exact comparison
  // The data's points as a picture shows them (MakePendingPlotData), made once with a data
  // file; empty for a built-in set, whose few points are drawn at once.
  std::shared_ptr<const TPlotData> Points;
  TFitData Fit() const { return File ? FitDataOf(*File) : FitDataOf(DataSet); }
};

// The run the selectors ask for: its data and selections at once, its report once made.
struct TRunAtHand {
  std::shared_ptr<const TRunData> Data;
  std::int32_t TestNo = 0, NumTerms = 0;
  std::shared_ptr<const TFitReport> Report;  // null while the run is under way
};

// The picture of a run while its fit is under way: its data's points under its title.
TPlotData PendingPicture(const TRunAtHand& Run);

// The picture the plot window shows of a report: the curves beside the fitted one are all
// drawn, and its check boxes keep those they leave out.
TPlotData PlotWindowPicture(const TFitReport& Report);

class TRunScheduler {
 public:
  // Receiver takes the worker's results on the GUI thread; Memo is the report box.
  TRunScheduler(QObject& Receiver, widgets::TMemo& Memo);

  // Runs the fit test TestNo with NumTerms terms on Data; whatever ran for an earlier run is
  // no longer wanted. A failed fit made within the event raises its error.
  void Run(std::shared_ptr<const TRunData> Data, std::int32_t TestNo, std::int32_t NumTerms);

  // The run the selectors asked for last, with its report once it is there.
  const TRunAtHand& AtHand() const { return atHand_; }

  // What the report box holds of the run shown (report_box.h).
  TReportBox& Box() { return box_; }

  // Whether a run is under way on the worker, or a long report is still going into the box.
  bool Fitting() const { return runner_.Busy(); }
  bool Writing() const { return memo_.Loading(); }
  // The points of the run on the worker.
  std::int32_t FittingPoints() const { return runningPoints_; }

  // Raised when a run starts, before anything else: work for the earlier one is unwanted.
  std::function<void()> OnRunStarts;
  // Raised when a run goes to the worker: its report is to come.
  std::function<void(const TRunAtHand& Run)> OnFitting;
  // Raised when a run's report is there, before it goes into the report box, with the
  // picture made on the worker where PictureWanted asked for one when the run started.
  std::function<void(const std::shared_ptr<const TRunData>& Data,
                     const std::shared_ptr<const TFitReport>& Report,
                     std::optional<TPlotData> Picture)>
      OnReport;
  std::function<bool()> PictureWanted;
  // Raised whenever Fitting or Writing may have changed.
  std::function<void()> OnBusyChanged;
  // Raised once a run's report is in the report box, as far as the box shows it.
  std::function<void()> OnShown;

 private:
  friend class TFormMainTestPeer;
  // What a run on the worker tells the window's tests as it starts and ends; none in the
  // program. Called on the worker thread.
  struct TWorkerHooks {
    std::function<void(std::int32_t NumTerms)> RunStarts;
    std::function<void()> RunEnds;
  };

  void Start(std::shared_ptr<const TRunData> Data, std::int32_t TestNo, std::int32_t NumTerms);
  void Show(std::shared_ptr<const TRunData> Data, std::shared_ptr<const TFitReport> Report,
            TReportBox::TText Text, std::optional<TPlotData> Picture);
  void BusyChanged();

  widgets::TMemo& memo_;
  TReportBox box_{memo_};
  TRunAtHand atHand_;
  std::int32_t runningPoints_ = 0;
  widgets::TWorker runner_;
  std::shared_ptr<const TWorkerHooks> hooks_;
};

}  // namespace quillon
