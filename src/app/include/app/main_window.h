// The test bench's main window: the report box, the three selectors and Close.
//
// Every handler only forwards: showing the window and every change of a selector run
// RunFitTest with the up-down's number of terms; Close closes the window. The report itself
// is computed by MakeFitReport (engine/fit_report.h) and written by WriteFitReport
// (report/report_lines.h).
//
// Beyond these, reached without changing them: the user's own data file, opened from the
// report box's context menu ("Open Data File…", Ctrl+O), by dropping a file on the window
// or as the program's argument (the data-file session, data_file_session.h), and read as the
// import dialog says where the reader needs an option ("Import Data File…", Ctrl+I); the plot
// window ("Show Plot", Ctrl+P), which compares every method (plot_runs.h); a window that
// grows and shrinks with its report box; and big data handled on worker threads
// (run_scheduler.h; run_rules.h says what is big), with a busy cursor and, after a second,
// a progress line over the report box's lower edge.
//
// main_window.cpp sets the window up and forwards its events; main_window_notices.cpp
// tells what goes on under the report box; the runs and the data file have files of their
// own.
#pragma once

#include "app/data_file_session.h"
#include "app/run_rules.h"
#include "app/run_scheduler.h"
#include "widgets/controls.h"
#include "widgets/form.h"
#include "widgets/notice.h"
#include "widgets/spin_edit.h"
#include "widgets/up_down.h"

#if QUILLON_WITH_PLOT
#include "app/plot_runs.h"
#include "app/plot_window.h"
#endif

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon {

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
  // data-set selector changes (data_file_session.h). A file that cannot be read shows its
  // message in the error box and changes nothing; a big file is read on a worker thread,
  // and a change of the data-set selector meanwhile drops it. Rows with a missing value are
  // left out, and the notice line says how many. A drag of more than one file is refused.
  void OpenDataFile(const QString& Path);

  // The file the user picks to open, or an empty text; the file dialog by default.
  std::function<QString()> ChooseDataFile;

  // The notices under the report box, which makes room for them (Arrange): how many rows
  // of the open data file were left out for a missing value, until the file is closed;
  // that the fit shown is expected to keep few correct digits, with the better method
  // (the engine's TrustWarning), until the next run; and that the box shows a part of a
  // long report. Each is reached with Tab and dismissed with Escape or its button.
  widgets::TNotice pnlMissingValues{this};
  // Which data file a report of too few points is about, until the next run.
  widgets::TNotice pnlTooFewPoints{this};
  widgets::TNotice pnlTrust{this};
  // That the report box holds the head and the tail of a long report (report_box.h), with
  // Show All, until the next run.
  widgets::TNotice pnlReportPart{this};

  // How a data file is read: the import dialog (import_dialog.h), for the open file as it
  // was read or for one the file dialog picks. The session also opens it when a file is
  // refused for a reason one of the reader's options would mend (data_file_session.h).
  widgets::TAction actImportDataFile{QStringLiteral("Import Data File…"), this};

  // The whole of a long report in the report box (its context menu), a slice at a time.
  widgets::TAction actShowAllLines{QStringLiteral("Show All Lines"), this};
  void actShowAllLinesExecute(widgets::TObject& Sender);

#if QUILLON_WITH_PLOT
  // The plot window.
  widgets::TAction actShowPlot{QStringLiteral("Show Plot"), this};
  TPlotWindow PlotWindow;
  void actShowPlotExecute(widgets::TObject& Sender);
#endif

  // Whether work for the window is under way on its workers, or a long report is still
  // going into the report box.
  bool Busy() const;

  // The line that tells what work is under way, under the notices; shown once the work has
  // lasted a second.
  QFrame pnlProgress{this};
  QLabel lblProgress{&pnlProgress};
  QProgressBar pbProgress{&pnlProgress};

  // The data-file session and the runs.
  TDataFileSession DataFile{*this};
  TRunScheduler Runs{*this, MemoResults};

 protected:
  void Arrange() override;

 private:
  // The window's tests reach its workers and the progress line's delay through it
  // (testing/main_window_peer.h).
  friend class TFormMainTestPeer;

  void SetUpControls();
  void SetUpProgressLine();
  void SetUpNotices();
  std::vector<widgets::TNotice*> Notices();  // top to bottom
  void SetUpEvents();
  void SetUpImport();  // main_window_import.cpp
  std::shared_ptr<const TRunData> CurrentData() const;
  void FileOpened(const TOpenDataFile& File);
  void ShowFileNotices(const TOpenDataFile& File);
  void ShowRunNotices(const TRunData& Data, const TFitReport& Report);
  void RunShown(const std::shared_ptr<const TRunData>& Data,
                const std::shared_ptr<const TFitReport>& Report, std::optional<TPlotData> Picture);
  void UpdateBusy();
  void ShowReportPart();

#if QUILLON_WITH_PLOT
  TPlotRuns plotRuns_{*this, PlotWindow};
#endif
  int progressDelayMs_ = 1000;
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
};

// The one main window, created at start-up.
extern TFormMain* FormMain;

}  // namespace quillon
