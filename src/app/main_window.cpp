#include "app/main_window.h"

#include "widgets/application.h"

#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QMetaObject>

#include <exception>
#include <initializer_list>
#include <utility>

namespace quillon {

TFormMain* FormMain = nullptr;

namespace {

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
// report's columns line up only in a fixed-pitch font. Its letters are whole pixels apart,
// 7 at 12 pixels, as the screen fonts of its size have always been: with the box's text
// flush with its frame, the longest header of a built-in set ("Data Set: NIST 10th-order
// polynomial, Fit Test# 1", 49 letters) is one line in the laid-out box's 343 pixels.
QFont ReportFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
  }
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

}  // namespace

TFormMain::TFormMain() {
  SetUpControls();
  SetUpProgressLine();
  SetUpNotices();
  SetUpImport();
  SetUpEvents();  // last, so that setting up the controls runs nothing
}

// The window and its controls as laid out, their tab order, and how they follow the
// window's size.
void TFormMain::SetUpControls() {
  setWindowTitle(QStringLiteral("Quillon v" QUILLON_PRODUCT_VERSION));
  SetBounds(243, 104, 385, 464);
  setFont(WindowFont());

  MemoResults.SetBounds(16, 16, 345, 377);
  MemoResults.setFont(ReportFont());
  MemoResults.SetTextMargin(0);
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
}

// The handlers, the commands with their shortcuts and the context menu, and what the
// data-file session, the runs and the plot window tell the window.
void TFormMain::SetUpEvents() {
  OnShow = [this](widgets::TObject& Sender) { FormShow(Sender); };
  btnClose.OnClick = [this](widgets::TObject& Sender) { btnCloseClick(Sender); };
  seDataSet.OnChange = [this](widgets::TObject& Sender) { seDataSetChange(Sender); };
  seTestNo.OnChange = [this](widgets::TObject& Sender) { seTestNoChange(Sender); };
  udNumTerms.OnClick = [this](widgets::TObject& Sender, widgets::TUpDownButton Button) {
    udNumTermsClick(Sender, Button);
  };
  OnDropFiles = [this](widgets::TObject& Sender, const QStringList& Files) {
    FormDropFiles(Sender, Files);
  };
  MaxDropFiles = 1;  // one data file at a time

  // The user's own data and the plot window: the report box's context menu and shortcuts
  // anywhere in the window.
  std::vector<widgets::TAction*> actions{&actOpenDataFile};
  actOpenDataFile.setShortcut(QKeySequence::Open);
  actOpenDataFile.OnExecute = [this](widgets::TObject& Sender) { actOpenDataFileExecute(Sender); };
  ChooseDataFile = [this] {
    return QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Data File"), QString(),
        QStringLiteral("Data files (*.csv *.tsv *.txt *.dat);;All files (*)"));
  };
  DataFile.OnOpened = [this](const TOpenDataFile& File) { FileOpened(File); };

  Runs.OnBusyChanged = [this] { UpdateBusy(); };
  MemoResults.OnLoadProgress = [this] { UpdateBusy(); };
  Runs.OnShown = [this] { ShowReportPart(); };
  actShowAllLines.setEnabled(false);
  actShowAllLines.OnExecute = [this](widgets::TObject& Sender) { actShowAllLinesExecute(Sender); };
  MemoResults.AddContextAction(&actShowAllLines);
  pnlReportPart.SetAction(QStringLiteral("Show All"));
  pnlReportPart.OnAction = [this](widgets::TObject& Sender) { actShowAllLinesExecute(Sender); };
  Runs.OnReport = [this](const std::shared_ptr<const TRunData>& Data,
                         const std::shared_ptr<const TFitReport>& Report,
                         std::optional<TPlotData> Picture) {
    RunShown(Data, Report, std::move(Picture));
  };
  DataFile.OnIdle = [this] { UpdateBusy(); };
#if QUILLON_WITH_PLOT
  actions.push_back(&actShowPlot);
  actShowPlot.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  actShowPlot.OnExecute = [this](widgets::TObject& Sender) { actShowPlotExecute(Sender); };
  Runs.OnRunStarts = [this] {
    ShowReportPart();
    plotRuns_.Abandon();
  };
  Runs.OnFitting = [this](const TRunAtHand& Run) { plotRuns_.ShowAtHand(Run); };
  pnlTrust.SetAction(QStringLiteral("Show Plot"));
  pnlTrust.OnAction = [this](widgets::TObject&) { actShowPlot.trigger(); };
  Runs.PictureWanted = [this] { return PlotWindow.isVisible(); };
  plotRuns_.OnIdle = [this] { UpdateBusy(); };
  // Closed, the plot window wants no more work: an exact comparison under way stops.
  PlotWindow.OnClose = [this] {
    plotRuns_.Abandon();
    UpdateBusy();
  };
  // A click on the degree panel sets Terms (within its range) and runs the fit, as a step of
  // the up-down does.
  PlotWindow.OnTermsChosen = [this](std::int32_t Terms) {
    const int before = udNumTerms.Position();
    udNumTerms.SetPosition(Terms);
    if (udNumTerms.Position() != before) RunFitTest(udNumTerms.Position());
  };
#endif
  for (QAction* action : actions) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    MemoResults.AddContextAction(action);
  }
}

void TFormMain::btnCloseClick(widgets::TObject& /*Sender*/) { Close(); }

void TFormMain::FormShow(widgets::TObject& /*Sender*/) { RunFitTest(udNumTerms.Position()); }

void TFormMain::seDataSetChange(widgets::TObject& /*Sender*/) {
  // The selector returns to the built-in sets, and a file still being read is no longer
  // wanted.
  DataFile.Close();
  pnlMissingValues.hide();
  RunFitTest(udNumTerms.Position());
}

void TFormMain::seTestNoChange(widgets::TObject& /*Sender*/) { RunFitTest(udNumTerms.Position()); }

void TFormMain::udNumTermsClick(widgets::TObject& /*Sender*/, widgets::TUpDownButton /*Button*/) {
  RunFitTest(udNumTerms.Position());
}

std::shared_ptr<const TRunData> TFormMain::CurrentData() const {
  auto data = std::make_shared<TRunData>();
  if (const TOpenDataFile* file = DataFile.File()) {
    data->File = file->Data;
    data->Digits = file->Digits;
    data->Points = file->Points;
  } else {
    data->DataSet = LoadDataSet(seDataSet.Value());
  }
  return data;
}

void TFormMain::RunFitTest(std::int32_t NumTerms) {
  Runs.Run(CurrentData(), seTestNo.Value(), NumTerms);
}

bool TFormMain::Busy() const {
  bool busy = DataFile.Busy() || Runs.Fitting() || Runs.Writing() || MemoResults.Copying();
#if QUILLON_WITH_PLOT
  busy = busy || plotRuns_.Busy();
#endif
  return busy;
}

void TFormMain::actShowAllLinesExecute(widgets::TObject& /*Sender*/) {
  Runs.Box().ShowAll([this] {
    ShowReportPart();
    UpdateBusy();
  });
  ShowReportPart();
  UpdateBusy();
}

void TFormMain::actOpenDataFileExecute(widgets::TObject& /*Sender*/) {
  if (const QString path = ChooseDataFile(); !path.isEmpty()) OpenDataFile(path);
}

void TFormMain::FormDropFiles(widgets::TObject& /*Sender*/, const QStringList& Files) {
  if (Files.size() > 1) {
    const auto error = std::make_exception_ptr(
        EDataError(QStringLiteral("%1 files were dropped; Quillon opens one data file at a time")
                       .arg(Files.size())
                       .toStdString()));
    // Once the drop is over: a box would hold up the program the files come from.
    QMetaObject::invokeMethod(
        this, [error] { widgets::Application.HandleException(error); }, Qt::QueuedConnection);
    return;
  }
  DataFile.Open(Files.front(), /*AfterEvent=*/true);
  UpdateBusy();
}

void TFormMain::OpenDataFile(const QString& Path) {
  DataFile.Open(Path, /*AfterEvent=*/false);
  UpdateBusy();
}

void TFormMain::FileOpened(const TOpenDataFile& File) {
  ShowFileNotices(File);
  if (isVisible()) RunFitTest(udNumTerms.Position());
}

// A run shown: the notices it calls for, and the plot window.
void TFormMain::RunShown(const std::shared_ptr<const TRunData>& Data,
                         const std::shared_ptr<const TFitReport>& Report,
                         std::optional<TPlotData> Picture) {
  ShowRunNotices(*Data, *Report);
#if QUILLON_WITH_PLOT
  plotRuns_.Show(Data, Report, std::move(Picture));
#else
  (void)Picture;
#endif
}

#if QUILLON_WITH_PLOT
void TFormMain::actShowPlotExecute(widgets::TObject& /*Sender*/) {
  const bool wasVisible = PlotWindow.isVisible();
  PlotWindow.Open(*this);
  // The run at hand, at once: with the exact comparison where its report is there, else its
  // points until it is; nothing is run again.
  if (!wasVisible) plotRuns_.ShowAtHand(Runs.AtHand());
  UpdateBusy();
}
#endif

}  // namespace quillon
