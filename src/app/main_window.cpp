#include "app/main_window.h"

#include "app/column_dialog.h"
#include "app/import_dialog.h"
#include "report/report_lines.h"
#include "widgets/application.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <thread>
#include <utility>

namespace quillon {

TFormMain* FormMain = nullptr;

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

// Sizes in pixels, for 96 pixels per inch (8 and 9 points).
//
// "MS Sans Serif" where it is installed, else Liberation Sans (Debian: fonts-liberation):
// at 11 pixels its captions are within a pixel of the laid-out widths ("Data Set" 43 for
// 42, "Test #" 29 for 31, "Terms" 30 for 29) and leave a gap before each box. The usual
// default sans, DejaVu Sans, is a tenth wider: "Data Set" would run into its box.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

// "Courier New", or the system's fixed-pitch font where no font stands in for it: the
// report's columns line up only in a fixed-pitch font.
QFont ReportFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
  }
  return font;
}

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

// The picture the plot window shows: the curves beside the fitted one are all drawn, and its
// check boxes keep those they leave out.
TPlotData PlotWindowPicture(const TFitReport& Report) {
  return MakePlotData(Report, TPlotCurves{.Exact = true, .Orthogonal = true});
}

#if QUILLON_WITH_PLOT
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

// Waits while Gate is held (TFormMain::HoldExactComparisons), unless Cancelled is set.
void WaitAtGate(std::mutex& Gate, const std::atomic<bool>& Cancelled) {
  while (!Cancelled) {
    if (Gate.try_lock()) {
      Gate.unlock();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

#endif

// The canonical path of a file, to tell whether two paths name the same file.
QString CanonicalPath(const QString& Path) {
  const QFileInfo info(Path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Shows an error in the error box once the event at hand is over: while files are being
// dropped, a box would hold up the program they come from until it is dismissed.
void ShowErrorAfterEvent(QObject& Context, std::exception_ptr Error) {
  QMetaObject::invokeMethod(
      &Context, [Error] { widgets::Application.HandleException(Error); }, Qt::QueuedConnection);
}

}  // namespace

void TFormMain::TBusyCursor::Show(bool Busy) {
  if (Busy == shown_) return;
  shown_ = Busy;
  if (Busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}

TFormMain::TFormMain() {
  setWindowTitle(QStringLiteral("Quillon v" QUILLON_PRODUCT_VERSION));
  SetBounds(243, 104, 385, 464);
  setFont(WindowFont());

  MemoResults.SetBounds(16, 16, 345, 377);
  MemoResults.setFont(ReportFont());
  MemoResults.SetReadOnly(true);
  MemoResults.Lines.Add(QStringLiteral("Memo1"));

  btnClose.SetBounds(286, 404, 73, 20);
  btnClose.setText(QStringLiteral("Close"));

  eNumTerms.SetBounds(218, 404, 19, 21);
  eNumTerms.setReadOnly(true);

  udNumTerms.SetBounds(237, 404, 15, 21);
  udNumTerms.SetRange(2, 15);
  udNumTerms.SetAssociate(eNumTerms);
  udNumTerms.SetPosition(3);

  seTestNo.SetBounds(142, 403, 33, 22);
  seTestNo.SetRange(1, 2);
  seTestNo.SetValue(1);

  seDataSet.SetBounds(64, 403, 35, 22);
  seDataSet.SetRange(1, 10);
  seDataSet.SetValue(1);

  lblDataSet.SetBounds(17, 408, 42, 13);
  lblDataSet.SetCaption(QStringLiteral("Data Set"));
  lblTestNo.SetBounds(105, 408, 31, 13);
  lblTestNo.SetCaption(QStringLiteral("Test #"));
  lblNumTerms.SetBounds(182, 408, 29, 13);
  lblNumTerms.SetCaption(QStringLiteral("Terms"));

  // Tab order: the report box, Close, the number of terms, the test, the data set. The
  // up-down arrows are no tab stop.
  setTabOrder(&MemoResults, &btnClose);
  setTabOrder(&btnClose, &eNumTerms);
  setTabOrder(&eNumTerms, &seTestNo);
  setTabOrder(&seTestNo, &seDataSet);
  // The window opens with the focus on the first selector, ready for the arrow keys.
  seDataSet.setFocus(Qt::OtherFocusReason);

  // At the laid-out size the controls stand where they are placed above. A larger window
  // gives the report box all the room it gains; the row of controls keeps to the bottom
  // edge, Close to the bottom right corner. The least size keeps the row whole and the
  // report box a few lines high.
  SetAnchors(MemoResults, {.Left = true, .Top = true, .Right = true, .Bottom = true});
  SetAnchors(btnClose, {.Left = false, .Top = false, .Right = true, .Bottom = true});
  for (QWidget* control : std::initializer_list<QWidget*>{
           &lblDataSet, &seDataSet, &lblTestNo, &seTestNo, &lblNumTerms, &eNumTerms, &udNumTerms})
    SetAnchors(*control, {.Left = true, .Top = false, .Right = false, .Bottom = true});
  SetMinSize(385 - 26, 464 - 257);  // Close 8 pixels right of the arrows; the box 120 high

  // The progress line, over the report box's lower edge while work goes on for long.
  pnlProgress.setGeometry(17, 367, 343, 25);
  pnlProgress.setFrameShape(QFrame::StyledPanel);
  pnlProgress.setAutoFillBackground(true);
  pnlProgress.hide();
  auto* progressLayout = new QHBoxLayout(&pnlProgress);
  progressLayout->setContentsMargins(6, 2, 4, 2);
  progressLayout->addWidget(&lblProgress, 1);
  progressLayout->addWidget(&pbProgress);
  pbProgress.setRange(0, 0);  // how far cannot be told: the bar shows that work goes on
  pbProgress.setTextVisible(false);
  pbProgress.setFixedWidth(90);
  SetAnchors(pnlProgress, {.Left = true, .Top = false, .Right = true, .Bottom = true});
  progressDelay_.setSingleShot(true);
  connect(&progressDelay_, &QTimer::timeout, this, [this] {
    if (!Busy()) return;
    pnlProgress.show();
    pnlProgress.raise();
  });
  for (widgets::TWorker* worker : {&reader_, &runner_, &plotter_})
    worker->OnIdle = [this] { UpdateBusy(); };

  // The notice line, where the progress line goes, beneath it while both show.
  pnlNotice.setGeometry(17, 367, 343, 25);
  pnlNotice.setFrameShape(QFrame::StyledPanel);
  pnlNotice.setAutoFillBackground(true);
  pnlNotice.hide();
  auto* noticeLayout = new QHBoxLayout(&pnlNotice);
  noticeLayout->setContentsMargins(6, 2, 2, 2);
  noticeLayout->addWidget(&lblNotice, 1);
  noticeLayout->addWidget(&btnNoticeClose);
  btnNoticeClose.setText(QStringLiteral("×"));
  btnNoticeClose.setToolTip(QStringLiteral("Dismiss"));
  btnNoticeClose.setAutoRaise(true);
  btnNoticeClose.setFocusPolicy(Qt::NoFocus);
  SetAnchors(pnlNotice, {.Left = true, .Top = false, .Right = true, .Bottom = true});
  pnlProgress.raise();
  connect(&btnNoticeClose, &QToolButton::clicked, &pnlNotice, &QWidget::hide);

  // Events last, so that setting up the controls runs nothing.
  OnShow = [this](widgets::TObject& Sender) { FormShow(Sender); };
  btnClose.OnClick = [this](widgets::TObject& Sender) { btnCloseClick(Sender); };
  seDataSet.OnChange = [this](widgets::TObject& Sender) { seDataSetChange(Sender); };
  seTestNo.OnChange = [this](widgets::TObject& Sender) { seTestNoChange(Sender); };
  udNumTerms.OnClick = [this](widgets::TObject& Sender, widgets::TUpDownButton Button) {
    udNumTermsClick(Sender, Button);
  };

  // The user's own data and the plot window: the report box's context menu and shortcuts
  // anywhere in the window, and files dropped on it.
  actOpenDataFile.setShortcut(QKeySequence::Open);
#if QUILLON_WITH_PLOT
  actShowPlot.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  for (QAction* action :
       {static_cast<QAction*>(&actOpenDataFile), static_cast<QAction*>(&actShowPlot)}) {
#else
  for (QAction* action : {static_cast<QAction*>(&actOpenDataFile)}) {
#endif
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    MemoResults.AddContextAction(action);
  }
  SetUpImport();
  ChooseDataFile = [this] {
    return QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Data File"), QString(),
        QStringLiteral("Data files (*.csv *.tsv *.txt *.dat);;All files (*)"));
  };
  ChooseColumns = [this](const QString& FileName,
                         const std::vector<std::string>& Columns) -> std::optional<TColumnChoice> {
    TColumnDialog dialog(this, FileName, Columns);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
  };
  actOpenDataFile.OnExecute = [this](widgets::TObject& Sender) { actOpenDataFileExecute(Sender); };
#if QUILLON_WITH_PLOT
  actShowPlot.OnExecute = [this](widgets::TObject& Sender) { actShowPlotExecute(Sender); };
  // Closed, the plot window wants no more work: an exact comparison under way stops.
  PlotWindow.OnClose = [this] {
    plotter_.Abandon();
    UpdateBusy();
  };
#endif
  OnDropFiles = [this](widgets::TObject& Sender, const QStringList& Files) {
    FormDropFiles(Sender, Files);
  };
}

void TFormMain::btnCloseClick(widgets::TObject& /*Sender*/) { Close(); }

void TFormMain::FormShow(widgets::TObject& /*Sender*/) { RunFitTest(udNumTerms.Position()); }

void TFormMain::seDataSetChange(widgets::TObject& /*Sender*/) {
  CloseDataFile();    // the selector returns to the built-in sets
  reader_.Abandon();  // and a file still being read is no longer wanted
  RunFitTest(udNumTerms.Position());
}

void TFormMain::seTestNoChange(widgets::TObject& /*Sender*/) { RunFitTest(udNumTerms.Position()); }

void TFormMain::udNumTermsClick(widgets::TObject& /*Sender*/, widgets::TUpDownButton /*Button*/) {
  RunFitTest(udNumTerms.Position());
}

TRunData TFormMain::CurrentData() const {
  TRunData data;
  if (dataFile_) {
    data.File = dataFile_;
    data.Digits = dataFileDigits_;
  } else {
    data.DataSet = LoadDataSet(seDataSet.Value());
  }
  return data;
}

void TFormMain::RunFitTest(std::int32_t NumTerms) {
  auto data = std::make_shared<const TRunData>(CurrentData());
  const std::int32_t testNo = seTestNo.Value();
  // Whatever runs for an earlier selection is no longer wanted.
  ++run_;
  runner_.Abandon();
  plotter_.Abandon();
  if (MemoResults.Loading()) MemoResults.Lines.Clear();
  if (!RunsInline(data->Fit().NumPoints)) {
    StartRun(std::move(data), testNo, NumTerms);
    UpdateBusy();
    return;
  }
  auto report = std::make_shared<const TFitReport>(MakeFitReport(data->Fit(), testNo, NumTerms));
  report_ = report;
  reportData_ = data;
#if QUILLON_WITH_PLOT
  ShowInPlot(data, report, std::nullopt);
#endif
  UpdateBusy();
  TMemoReportLines lines(MemoResults);
  WriteFitReport(*report, lines);
}

void TFormMain::StartRun(std::shared_ptr<const TRunData> Data, std::int32_t TestNo,
                         std::int32_t NumTerms) {
#if QUILLON_WITH_PLOT
  const bool picture = PlotWindow.isVisible();
#else
  const bool picture = false;
#endif
  runningPoints_ = Data->Fit().NumPoints;
  // The job sees only what it is given; the window only in its result, on the GUI thread.
  runner_.Submit([this, Data, TestNo, NumTerms, picture, log = runLog_] {
    {
      const std::lock_guard lock(log->Mutex);
      log->NumTerms.push_back(NumTerms);
    }
    auto report = std::make_shared<const TFitReport>(MakeFitReport(Data->Fit(), TestNo, NumTerms));
    QStringList lines = ReportChunks(*report);
    std::optional<TPlotData> plot;
    if (picture) plot = PlotWindowPicture(*report);
    return widgets::TWorker::TResult([this, Data, report, lines, plot]() mutable {
      ShowRun(Data, report, std::move(lines), std::move(plot));
    });
  });
}

void TFormMain::ShowRun(std::shared_ptr<const TRunData> Data,
                        std::shared_ptr<const TFitReport> Report, QStringList Lines,
                        std::optional<TPlotData> Picture) {
  report_ = Report;
  reportData_ = Data;
#if QUILLON_WITH_PLOT
  ShowInPlot(Data, Report, std::move(Picture));
#else
  (void)Picture;
#endif
  // The error box of a run that fails opens once the report box holds what the report got
  // to (nothing for a failed fit), as it does for a run made within the event.
  const auto failed = [Report] {
    if (Report->Failed()) widgets::Application.HandleException(Report->Error);
  };
  if (Lines.isEmpty()) {
    MemoResults.Lines.Clear();
    UpdateBusy();
    failed();
    return;
  }
  MemoResults.LoadLines(std::move(Lines), [this, failed] {
    UpdateBusy();
    failed();
  });
  UpdateBusy();
}

std::vector<std::int32_t> TFormMain::WorkerRuns() const {
  const std::lock_guard lock(runLog_->Mutex);
  return runLog_->NumTerms;
}

std::unique_lock<std::mutex> TFormMain::HoldWorkerRuns() const {
  return std::unique_lock(runLog_->Mutex);
}

TFormMain::TExactWork TFormMain::ExactWorkerLog() const {
  const std::lock_guard lock(runLog_->Mutex);
  return runLog_->Exact;
}

std::unique_lock<std::mutex> TFormMain::HoldExactComparisons() const {
  return std::unique_lock(runLog_->ExactGate);
}

bool TFormMain::Busy() const {
  return reader_.Busy() || runner_.Busy() || plotter_.Busy() || MemoResults.Loading();
}

void TFormMain::UpdateBusy() {
  const bool busy = Busy();
  busyCursor_.Show(busy);
  if (!busy) {
    progressDelay_.stop();
    pnlProgress.hide();
    return;
  }
  if (reader_.Busy())
    lblProgress.setText(QStringLiteral("Reading %1…").arg(readingName_));
  else if (runner_.Busy())
    lblProgress.setText(
        QStringLiteral("Fitting %1 points…").arg(QLocale().toString(runningPoints_)));
  else if (MemoResults.Loading())
    lblProgress.setText(QStringLiteral("Writing the report…"));
  else
    lblProgress.setText(QStringLiteral("Comparing with the exact solution…"));
  if (!pnlProgress.isVisible() && !progressDelay_.isActive()) progressDelay_.start(ProgressDelayMs);
}

void TFormMain::actOpenDataFileExecute(widgets::TObject& /*Sender*/) {
  if (const QString path = ChooseDataFile(); !path.isEmpty()) OpenDataFile(path);
}

void TFormMain::FormDropFiles(widgets::TObject& /*Sender*/, const QStringList& Files) {
  if (Files.size() > 1) {
    ShowErrorAfterEvent(*this, std::make_exception_ptr(EDataError(
                                   QStringLiteral("%1 files were dropped; Quillon opens one data "
                                                  "file at a time")
                                       .arg(Files.size())
                                       .toStdString())));
    return;
  }
  Open(Files.front(), /*ErrorsAfterEvent=*/true);
}

void TFormMain::OpenDataFile(const QString& Path) { Open(Path, /*ErrorsAfterEvent=*/false); }

void TFormMain::Open(const QString& Path, bool ErrorsAfterEvent) {
  reader_.Abandon();  // a newer file replaces one still being read
  TReadOptions options{.Columns = std::nullopt, .DropMissing = true};
  // The file that is open, opened again: read with the columns and options chosen for it.
  if (dataFile_ && CanonicalPath(Path) == dataFilePath_) options = dataFileOptions_;
  Read(Path, options, ErrorsAfterEvent);
}

void TFormMain::Read(const QString& Path, const TReadOptions& Options, bool AfterEvent) {
  if (const QFileInfo info(Path); info.isFile() && !ReadsInline(info.size())) {
    readingName_ = info.fileName();
    reader_.Submit([this, Path, Options]() -> widgets::TWorker::TResult {
      try {
        auto file = std::make_shared<const TUserData>(ReadDataFile(Path.toStdString(), Options));
        const int digits = DecimalDigits(file->XText, file->YText);
        return [this, Path, Options, file, digits] { FileRead(Path, Options, file, digits); };
      } catch (const EColumnChoiceNeeded& e) {
        return [this, Path, Options, columns = ColumnNames(e)] {
          AskColumns(Path, Options, columns, false);
        };
      } catch (const EDataError&) {  // one an option mends: the import dialog
        if (auto fault = MendableFault(std::current_exception()))
          return [this, Path, Options, fault] { AskReadOptions(Path, Options, fault, false); };
        throw;
      }  // any other error: the error box
    });
    UpdateBusy();
    return;
  }
  try {
    auto file = std::make_shared<const TUserData>(ReadDataFile(Path.toStdString(), Options));
    FileRead(Path, Options, file, DecimalDigits(file->XText, file->YText));
  } catch (const EColumnChoiceNeeded& e) {
    AskColumns(Path, Options, ColumnNames(e), AfterEvent || !isVisible());
  } catch (...) {
    if (auto fault = MendableFault(std::current_exception()))  // the import dialog
      return AskReadOptions(Path, Options, fault, AfterEvent || !isVisible());
    if (AfterEvent)
      ShowErrorAfterEvent(*this, std::current_exception());
    else
      widgets::Application.HandleException(std::current_exception());
  }
}

void TFormMain::AskColumns(const QString& Path, const TReadOptions& Options,
                           std::vector<std::string> Columns, bool AfterEvent) {
  if (AfterEvent) {
    // Not while files are being dropped, nor before the window has appeared.
    QMetaObject::invokeMethod(
        this,
        [this, Path, Options, Columns = std::move(Columns)] {
          AskColumns(Path, Options, Columns, false);
        },
        Qt::QueuedConnection);
    return;
  }
  const std::optional<TColumnChoice> choice = ChooseColumns(QFileInfo(Path).fileName(), Columns);
  if (!choice) return;            // cancelled: nothing changes
  TReadOptions chosen = Options;  // as imported, with the columns chosen
  chosen.Columns = choice;
  Read(Path, chosen, false);
}

void TFormMain::FileRead(const QString& Path, const TReadOptions& Options,
                         std::shared_ptr<const TUserData> File, int Digits) {
  dataFile_ = std::move(File);
  dataFileDigits_ = Digits;
  dataFilePath_ = CanonicalPath(Path);
  dataFileOptions_ = Options;
  if (dataFile_->DroppedRows > 0) {
    const auto rows = static_cast<qlonglong>(dataFile_->DroppedRows);
    lblNotice.setText(QStringLiteral("%1: left out %2 %3 with a missing value")
                          .arg(QString::fromStdString(dataFile_->Name))
                          .arg(QLocale().toString(rows))
                          .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
    lblNotice.setToolTip(lblNotice.text());
    pnlNotice.show();
  } else {
    pnlNotice.hide();
  }
  if (isVisible()) RunFitTest(udNumTerms.Position());
}

void TFormMain::CloseDataFile() {
  dataFile_.reset();
  dataFilePath_.clear();
  dataFileOptions_ = {};
  pnlNotice.hide();
}

#if QUILLON_WITH_PLOT
void TFormMain::actShowPlotExecute(widgets::TObject& /*Sender*/) {
  const bool wasVisible = PlotWindow.isVisible();
  PlotWindow.Open(*this);
  // The run shown, now with the exact comparison; nothing is run again.
  if (!wasVisible && report_) ShowInPlot(reportData_, report_, std::nullopt);
}

void TFormMain::ShowInPlot(const std::shared_ptr<const TRunData>& Data,
                           const std::shared_ptr<const TFitReport>& Report,
                           std::optional<TPlotData> Picture) {
  if (!PlotWindow.isVisible()) return;
  const std::int32_t points = Data->Fit().NumPoints;
  const bool compare = NeedsComparison(*Report);
  if (!compare && Picture) {
    PlotWindow.ShowRun(std::move(*Picture));
    return;
  }
  if (RunsInline(points) &&
      (!compare || ExactRunsInline(points, Report->NumTerms, ExactDigits(*Data)))) {
    PlotWindow.ShowRun(PlotWindowPicture(compare ? *Compared(*Data, *Report, nullptr) : *Report));
    return;
  }
  // What there is now; the comparisons, and the picture of big data, from the worker. A
  // newer run, or the plot window closed, cancels them.
  if (Picture)
    PlotWindow.ShowRun(std::move(*Picture), compare);
  else if (RunsInline(points))
    PlotWindow.ShowRun(PlotWindowPicture(*Report), compare);
  plotter_.Submit([this, Data, Report, compare, run = run_,
                   log = runLog_](const std::atomic<bool>& Cancelled) -> widgets::TWorker::TResult {
    std::shared_ptr<const TFitReport> shown = Report;
    if (compare) {
      const auto count = [&log](int TExactWork::*Counter) {
        const std::lock_guard lock(log->Mutex);
        ++(log->Exact.*Counter);
      };
      count(&TExactWork::Started);
      WaitAtGate(log->ExactGate, Cancelled);
      try {
        shown = Compared(*Data, *Report, &Cancelled);
      } catch (const ECancelled&) {
        count(&TExactWork::Cancelled);
        return [] {};  // no longer wanted: dropped unseen
      }
    }
    TPlotData picture = PlotWindowPicture(*shown);
    return [this, run, picture]() mutable {
      if (run == run_ && PlotWindow.isVisible()) PlotWindow.ShowRun(std::move(picture));
    };
  });
  UpdateBusy();
}
#endif

}  // namespace quillon
