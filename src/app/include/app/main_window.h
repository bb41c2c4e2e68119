// The test bench's main window: the report box, the three selectors and Close.
//
// Every handler only forwards: showing the window and every change of a selector run
// RunFitTest with the up-down's number of terms; Close closes the window. The report itself
// is computed by MakeFitReport (engine/fit_report.h) and written by WriteFitReport
// (report/report_lines.h).
//
// Beyond these, reached without changing them: the user's own data file, opened from the
// report box's context menu ("Open Data File…", Ctrl+O), by dropping a file on the window
// or as the program's argument, with a choice of two columns where it has more and its
// rows with a missing value left out, and read as the import dialog says where the reader
// needs an option ("Import Data File…", Ctrl+I); the plot window ("Show Plot", Ctrl+P), which
// compares every method; a window that grows and shrinks with its report box; and big data handled
// on worker threads (run_rules.h says what is big), with a busy cursor and, after a second,
// a progress line over the report box's lower edge.
#pragma once

#include "app/run_rules.h"
#include "engine/data_file.h"
#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "widgets/controls.h"
#include "widgets/form.h"
#include "widgets/spin_edit.h"
#include "widgets/up_down.h"
#include "widgets/worker.h"

#include "report/plot_data.h"

#if QUILLON_WITH_PLOT
#include "app/plot_window.h"
#endif

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The data of one run, kept for as long as work on it may go on: a built-in set, copied,
// or a data file, shared.
struct TRunData {
  TFitDataSet DataSet;
  std::shared_ptr<const TUserData> File;
  int Digits = 1;  // DecimalDigits of the data, for the cost of the exact comparison
  TFitData Fit() const { return File ? FitDataOf(*File) : FitDataOf(DataSet); }
};

class TFormMain : public widgets::TForm {
 public:
  TFormMain();

  widgets::TMemo MemoResults{this};
  widgets::TButton btnClose{this};
  widgets::TEdit eNumTerms{this};
  widgets::TLabel lblDataSet{this};
  widgets::TLabel lblNumTerms{this};
  widgets::TLabel lblTestNo{this};
  widgets::TSpinEdit seDataSet{this};
  widgets::TSpinEdit seTestNo{this};
  widgets::TUpDown udNumTerms{this};

  void btnCloseClick(widgets::TObject& Sender);
  void FormShow(widgets::TObject& Sender);
  void seDataSetChange(widgets::TObject& Sender);
  void seTestNoChange(widgets::TObject& Sender);
  void udNumTermsClick(widgets::TObject& Sender, widgets::TUpDownButton Button);

  // Reads the data-set and fit-test numbers from the spin edits, loads the data set (or
  // takes the open data file's data) and writes its report with NumTerms terms into
  // MemoResults, and into the plot window where it is open. A fit's exception passes
  // through, leaving the report box empty. For big data the run goes to a worker thread
  // and its report (or error box) follows when it is done, unless a newer run replaced it.
  void RunFitTest(std::int32_t NumTerms);

  // The user's own data.
  widgets::TAction actOpenDataFile{QStringLiteral("Open Data File…"), this};
  void actOpenDataFileExecute(widgets::TObject& Sender);
  void FormDropFiles(widgets::TObject& Sender, const QStringList& Files);

  // Reads the file at Path and, once the window is shown, reports on its data until the
  // data-set selector changes. A file that cannot be read shows its message in the error
  // box and changes nothing. A big file is read on a worker thread; a change of the
  // data-set selector meanwhile drops it.
  //
  // A file of more than two data columns asks which two are x and y (ChooseColumns): once
  // the window is shown, and for a dropped file once the drop is over. Cancelled, nothing
  // changes. The choice holds while the file stays open: the selectors refit the data read
  // with it, and opening the same file again reads it with the same choice, without asking;
  // once another file or a built-in set has been shown, it asks again. Rows with a missing
  // value are left out, as R's na.omit does, and the notice line says how many.
  void OpenDataFile(const QString& Path);

  // The file the user picks to open, or an empty text; the file dialog by default.
  std::function<QString()> ChooseDataFile;

  // The two columns of the file named FileName that the user picks as x and y, each by its
  // number from 1, or nothing for cancel. Columns are the file's data columns' names
  // (empty where it has none). The column dialog (column_dialog.h) by default.
  std::function<std::optional<TColumnChoice>(const QString& FileName,
                                             const std::vector<std::string>& Columns)>
      ChooseColumns;

  // How a data file is read: the import dialog (import_dialog.h), on request for the open
  // file or one the file dialog picks ("Import Data File…", Ctrl+I), and when a file is
  // refused for a reason one of the reader's options would mend, with those options set.
  // Accepted, the file is read with the options chosen; cancelled, nothing changes.
  widgets::TAction actImportDataFile{QStringLiteral("Import Data File…"), this};
  // The options the user picks for the file at Path, or nothing for cancel; the import
  // dialog by default. Fault is why the file was refused, if it was.
  std::function<std::optional<TReadOptions>(const QString& Path, const TReadOptions& Options,
                                            const std::optional<TDataFault>& Fault)>
      ChooseReadOptions;

  // The line over the report box's lower edge that says how many rows of the open data
  // file were left out for a missing value, until the file is closed or the line is
  // dismissed with its button.
  QFrame pnlNotice{this};
  QLabel lblNotice{&pnlNotice};
  QToolButton btnNoticeClose{&pnlNotice};

#if QUILLON_WITH_PLOT
  // The plot window.
  widgets::TAction actShowPlot{QStringLiteral("Show Plot"), this};
  TPlotWindow PlotWindow;
  void actShowPlotExecute(widgets::TObject& Sender);
#endif

  // Whether work for the window is under way on its workers, or a long report is still
  // going into the report box.
  bool Busy() const;

  // The line that tells what work is under way, over the report box's lower edge; shown
  // once the work has lasted ProgressDelayMs.
  QFrame pnlProgress{this};
  QLabel lblProgress{&pnlProgress};
  QProgressBar pbProgress{&pnlProgress};
  int ProgressDelayMs = 1000;

  // The numbers of terms of the runs made on the worker thread so far, in order, each
  // recorded when its fit starts (a run replaced while it waited never starts).
  std::vector<std::int32_t> WorkerRuns() const;
  // While the lock returned is held, a run on the worker thread waits at its start (before
  // it is recorded); for showing what the window does with input that comes meanwhile.
  std::unique_lock<std::mutex> HoldWorkerRuns() const;

  // The exact comparisons for the plot window made on its worker so far: how many started,
  // and how many of them stopped, cancelled, because a newer run was asked for or the plot
  // window closed.
  struct TExactWork {
    int Started = 0;
    int Cancelled = 0;
  };
  TExactWork ExactWorkerLog() const;
  // While the lock returned is held, an exact comparison on that worker waits at its start
  // (once counted as started) until the lock is let go or the comparison is cancelled; for
  // showing that a comparison under way is cancelled however fast this machine solves.
  std::unique_lock<std::mutex> HoldExactComparisons() const;

 private:
  TRunData CurrentData() const;
  void StartRun(std::shared_ptr<const TRunData> Data, std::int32_t TestNo, std::int32_t NumTerms);
  void ShowRun(std::shared_ptr<const TRunData> Data, std::shared_ptr<const TFitReport> Report,
               QStringList Lines, std::optional<TPlotData> Picture);
  void Open(const QString& Path, bool ErrorsAfterEvent);
  void Read(const QString& Path, const TReadOptions& Options, bool AfterEvent);
  void AskColumns(const QString& Path, const TReadOptions& Options,
                  std::vector<std::string> Columns, bool AfterEvent);
  void FileRead(const QString& Path, const TReadOptions& Options,
                std::shared_ptr<const TUserData> File, int Digits);
  void CloseDataFile();
  // The import dialog's part of the window (main_window_import.cpp).
  void SetUpImport();
  void AskReadOptions(const QString& Path, const TReadOptions& Options,
                      std::optional<TDataFault> Fault, bool AfterEvent);
  void UpdateBusy();
#if QUILLON_WITH_PLOT
  void ShowInPlot(const std::shared_ptr<const TRunData>& Data,
                  const std::shared_ptr<const TFitReport>& Report,
                  std::optional<TPlotData> Picture);
#endif

  std::shared_ptr<const TUserData> dataFile_;
  int dataFileDigits_ = 1;
  QString dataFilePath_;          // the open file's, canonical
  TReadOptions dataFileOptions_;  // what it was read with: its columns
  // The run shown in the report box and the data it was made of: the plot window shows it.
  std::shared_ptr<const TFitReport> report_;
  std::shared_ptr<const TRunData> reportData_;
  std::uint64_t run_ = 0;           // the latest run asked for
  QString readingName_;             // of the file being read, for the progress line
  std::int32_t runningPoints_ = 0;  // of the run on the worker, for the progress line

  widgets::TWorker reader_{*this};   // data files
  widgets::TWorker runner_{*this};   // runs
  widgets::TWorker plotter_{*this};  // pictures and exact comparisons for the plot window
  QTimer progressDelay_;
  // The busy cursor, shown while the workers work; never left behind.
  class TBusyCursor {
   public:
    TBusyCursor() = default;
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
    ~TBusyCursor() { Show(false); }
    void Show(bool Busy);

   private:
    bool shown_ = false;
  } busyCursor_;

  struct TRunLog {
    std::mutex Mutex;
    std::vector<std::int32_t> NumTerms;
    TExactWork Exact;
    std::mutex ExactGate;  // held by HoldExactComparisons
  };
  std::shared_ptr<TRunLog> runLog_ = std::make_shared<TRunLog>();
};

// The one main window, created at start-up.
extern TFormMain* FormMain;

}  // namespace quillon
