// The window on the user's own data and with its plot window, on real widgets: a file
// opened through the menu's own path and by its shortcut, a file dropped on the window, a
// file given before the window shows, a file that cannot be read, a file of more columns
// than two and one with missing values, and the plot window following the runs until it
// is closed, with every method compared.
#include "app/column_dialog.h"
#include "app/main_window.h"
#include "gui_test_main.h"
#include "testing/gui_driver.h"
#include "headless_reports.h"
#include "engine/data_file.h"
#include "engine/data_sets.h"
#include "engine/degree_table.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "plot/plot_painter.h"
#include "report/report_lines.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using quillon::DegreeTable;
using quillon::FitDataOf;
using quillon::LoadDataSet;
using quillon::TDegreeTable;
using quillon::TFitData;
using quillon::TFormMain;
using quillon::TPlotBands;
using quillon::TPlotDegrees;
using quillon::TPlotWindow;
using quillon::gui_test::BuiltInReport;
using quillon::gui_test::FileReport;
using quillon::gui_test::TErrorRecorder;

namespace {

const QString kData = QStringLiteral(QUILLON_TEST_DATA);
const QString kGood = kData + QStringLiteral("/files/good.csv");
const QString kPontius = kData + QStringLiteral("/nist_pontius.csv");
const QString kTrees = kData + QStringLiteral("/r/trees.csv");  // Girth, Height, Volume

// The report quillon-report --input Path --columns X,Y --drop-missing gives (without
// --columns where Columns is empty).
QStringList ReadReport(const QString& Path, std::optional<quillon::TColumnChoice> Columns,
                       std::int32_t TestNo, std::int32_t NumTerms) {
  const quillon::TUserData data =
      quillon::ReadDataFile(Path.toStdString(), {.Columns = Columns, .DropMissing = true});
  QStringList shown;
  for (const std::string& line :
       quillon::ReportLines(quillon::MakeFitReport(quillon::FitDataOf(data), TestNo, NumTerms)))
    shown.append(QString::fromStdString(line));
  return shown;
}

// Drops Files on Target as a file manager does: a drag entering, then the drop.
bool Drop(QWidget& Target, const QStringList& Files) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& file : Files) urls.append(QUrl::fromLocalFile(file));
  mime.setUrls(urls);
  const QPoint at(40, 40);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Target, &drop);
  return drop.isAccepted();
}

}  // namespace

class TestOwnData : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TErrorRecorder> recorder;
  std::unique_ptr<TFormMain> form;
  QString chosen;  // what the file dialog "picks"
  // What the column question "picks" (nothing: cancel), and what it was asked.
  std::optional<quillon::TColumnChoice> columns;
  struct TAsked {
    QString FileName;
    std::vector<std::string> Columns;
  };
  std::vector<TAsked> asked;

  QStringList Shown() const { return form->MemoResults.Lines.Strings(); }

  void HookDialogs(TFormMain& Form) {
    Form.ChooseDataFile = [this] { return chosen; };
    Form.DataFile.ChooseColumns = [this](const QString& FileName,
                                         const std::vector<std::string>& Names) {
      asked.push_back({FileName, Names});
      return columns;
    };
  }

 private slots:
  void init() {
    recorder = std::make_unique<TErrorRecorder>();
    form = std::make_unique<TFormMain>();
    HookDialogs(*form);
    asked.clear();
    columns.reset();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }
  void cleanup() {
    form.reset();
    recorder.reset();
  }

  // The report box's context menu holds both commands after the usual ones; Ctrl+O opens
  // the file the dialog picks, the selectors refit it, and the data-set selector returns
  // to the built-in sets.
  void openThroughTheMenuAndShortcut() {
    const std::unique_ptr<QMenu> menu(form->MemoResults.CreateContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) texts.append(action->text());
    QVERIFY(texts.contains(QStringLiteral("Open Data File…")));
    QCOMPARE(form->actOpenDataFile.shortcut(), QKeySequence(QKeySequence::Open));
#if QUILLON_WITH_PLOT
    QVERIFY(texts.contains(QStringLiteral("Show Plot")));
    QCOMPARE(form->actShowPlot.shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
#else
    QVERIFY(!texts.contains(QStringLiteral("Show Plot")));  // built without the pictures
#endif

    chosen = kGood;
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(Shown(), FileReport(kGood, 1, 3));
    QCOMPARE(Shown().value(0), QStringLiteral("Data Set: good.csv, Fit Test# 1"));

    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    QCOMPARE(Shown(), FileReport(kGood, 1, 2));
    quillon::gui_test::TypeOver(form->seTestNo, QStringLiteral("2"));
    QCOMPARE(Shown(), FileReport(kGood, 2, 2));
    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("3"));
    QCOMPARE(Shown(), BuiltInReport(3, 2, 2));

    chosen.clear();  // the dialog cancelled: nothing changes
    form->actOpenDataFile.trigger();
    QCOMPARE(Shown(), BuiltInReport(3, 2, 2));
    QVERIFY(recorder->messages.isEmpty());
  }

  // A file that cannot be read shows its message and changes nothing.
  void unreadableFileChangesNothing() {
    chosen = kGood;
    form->actOpenDataFile.trigger();
    const QStringList before = Shown();
    chosen = kData + QStringLiteral("/files/not_a_number.csv");
    form->actOpenDataFile.trigger();
    // The box's full stop rule: '"' sorts before '.', so none is added.
    QCOMPARE(recorder->messages, QStringList{QStringLiteral(
                                     "not_a_number.csv, line 2, column 2: expected a number for y, "
                                     "found \"abc\"")});
    QCOMPARE(Shown(), before);
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    QCOMPARE(Shown(), FileReport(kGood, 1, 2));  // still the file that was open
  }

  void droppedFileIsOpened() {
    QVERIFY(Drop(*form, {kPontius}));
    QCOMPARE(Shown(), FileReport(kPontius, 1, 3));
    QVERIFY(!Drop(*form, {}));
  }

  // A dropped file that cannot be read shows its box once the drop is over: the program the
  // file came from is not held up by it. Nothing changes.
  void droppedFileErrorShowsAfterTheDrop() {
    const QStringList before = Shown();
    QVERIFY(Drop(*form, {kData + QStringLiteral("/files/not_a_number.csv")}));
    QVERIFY(recorder->messages.isEmpty());  // not while the drop lasts
    QTRY_COMPARE(recorder->messages,
                 QStringList{QStringLiteral("not_a_number.csv, line 2, column 2: expected a "
                                            "number for y, found \"abc\"")});
    QCOMPARE(Shown(), before);
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    QCOMPARE(Shown(), BuiltInReport(1, 1, 2));  // still the built-in set
  }

  // A drag of two files is refused as it enters (the window opens one data file at a
  // time): no drop, no box, nothing changes.
  void dragOfTwoFilesIsRefused() {
    const QStringList before = Shown();
    QVERIFY(!Drop(*form, {kGood, kPontius}));
    QCoreApplication::processEvents();
    QVERIFY(recorder->messages.isEmpty());
    QCOMPARE(Shown(), before);
  }

  // A report of too few points names no data: a notice names the file, until a run that
  // fits.
  void tooFewPointsNoticeNamesTheFile() {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("two-points.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x,y\n1,2\n3,5\n");
    file.close();
    chosen = file.fileName();
    form->actOpenDataFile.trigger();
    QCOMPARE(Shown(), (QStringList{"Too few sample points (2)", "for requested terms   (3)"}));
    QVERIFY(form->pnlTooFewPoints.isVisible());
    QCOMPARE(form->pnlTooFewPoints.Text(),
             QStringLiteral("two-points.csv has 2 points, too few for 3 terms."));
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    QCOMPARE(Shown().value(0), QStringLiteral("Data Set: two-points.csv, Fit Test# 1"));
    QVERIFY(!form->pnlTooFewPoints.isVisible());
    QVERIFY(recorder->messages.isEmpty());
  }

  // The program's argument is opened before the window shows: its first report is the
  // file's.
  void fileGivenBeforeTheWindowShows() {
    form = std::make_unique<TFormMain>();
    form->OpenDataFile(kPontius);
    QCOMPARE(Shown(), QStringList{QStringLiteral("Memo1")});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(Shown(), FileReport(kPontius, 1, 3));
  }

  // A file of more than two data columns asks which are x and y, wherever it is opened
  // from (a dropped file and the program's argument once the window can ask), and fits the
  // columns chosen. The choice holds while the file is open: refits and the same file
  // opened again use it without asking; once a built-in set was shown, it asks again.
  // clang-format off
  void fileOfThreeColumnsAsksWhichAreXAndY_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("through the menu") << QStringLiteral("menu");
    QTest::newRow("dropped") << QStringLiteral("drop");
    QTest::newRow("given before the window shows") << QStringLiteral("argument");
  }
  // clang-format on
  void fileOfThreeColumnsAsksWhichAreXAndY() {
    QFETCH(QString, how);
    const quillon::TColumnChoice girthVolume{"Girth", "Volume"};
    columns = quillon::TColumnChoice{"1", "3"};
    if (how == u"menu") {
      chosen = kTrees;
      form->actOpenDataFile.trigger();
    } else if (how == u"drop") {
      QVERIFY(Drop(*form, {kTrees}));
      QVERIFY(asked.empty());  // not while the drop lasts
    } else {
      form = std::make_unique<TFormMain>();
      HookDialogs(*form);
      form->OpenDataFile(kTrees);
      QVERIFY(asked.empty());  // not before the window shows
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    QTRY_COMPARE(Shown(), ReadReport(kTrees, girthVolume, 1, 3));
    QCOMPARE(asked.size(), std::size_t{1});
    QCOMPARE(asked[0].FileName, QStringLiteral("trees.csv"));
    QCOMPARE(asked[0].Columns, (std::vector<std::string>{"Girth", "Height", "Volume"}));
    QVERIFY(recorder->messages.isEmpty());

    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    QCOMPARE(Shown(), ReadReport(kTrees, girthVolume, 1, 2));
    chosen = kTrees;
    form->actOpenDataFile.trigger();
    QCOMPARE(asked.size(), std::size_t{1});
    QCOMPARE(Shown(), ReadReport(kTrees, girthVolume, 1, 2));

    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("2"));
    columns = quillon::TColumnChoice{"2", "3"};
    form->actOpenDataFile.trigger();
    QCOMPARE(asked.size(), std::size_t{2});
    QCOMPARE(Shown(), ReadReport(kTrees, quillon::TColumnChoice{"Height", "Volume"}, 1, 2));
    QVERIFY(recorder->messages.isEmpty());
  }

  // Cancelling the question changes nothing: the file that was open stays open.
  void cancelledColumnChoiceChangesNothing() {
    chosen = kGood;
    form->actOpenDataFile.trigger();
    const QStringList before = Shown();
    chosen = kTrees;
    form->actOpenDataFile.trigger();
    QCOMPARE(asked.size(), std::size_t{1});
    QCOMPARE(Shown(), before);
    QVERIFY(!form->pnlMissingValues.isVisible());
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    QCOMPARE(Shown(), FileReport(kGood, 1, 2));
    QVERIFY(recorder->messages.isEmpty());
  }

  // The column dialog itself, driven as a user drives it: the header's names, x on the
  // first and y on the second; y moved to the third with the keyboard and OK fits Girth
  // and Volume; Cancel changes nothing. A file without a header numbers its columns.
  void columnDialogAsksWithTheHeadersNames() {
    form = std::make_unique<TFormMain>();
    form->ChooseDataFile = [this] { return chosen; };
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    bool accept = true;
    QStringList seen;  // the names each question offered
    QTimer answer;     // the user, once the dialog is up
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = dynamic_cast<quillon::TColumnDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      answer.stop();
      for (int i = 0; i < dialog->cbX.count(); ++i) seen.append(dialog->cbX.itemText(i));
      seen.append(QString::number(dialog->cbX.currentIndex()) +
                  QString::number(dialog->cbY.currentIndex()));
      QTest::keyClick(&dialog->cbY, Qt::Key_Down);
      dialog->Buttons.button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    answer.start(10);
    form->OpenDataFile(kTrees);
    QCOMPARE(seen, (QStringList{"Girth", "Height", "Volume", "01"}));
    QCOMPARE(Shown(), ReadReport(kTrees, quillon::TColumnChoice{"Girth", "Volume"}, 1, 3));

    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("4"));
    accept = false;
    answer.start(10);
    form->OpenDataFile(kTrees);
    QCOMPARE(Shown(), BuiltInReport(4, 1, 3));
    QVERIFY(recorder->messages.isEmpty());

    const quillon::TColumnDialog unnamed(nullptr, QStringLiteral("data.txt"), {"", "", ""});
    QCOMPARE(unnamed.cbY.itemText(2), QStringLiteral("column 3"));
    QCOMPARE(unnamed.Choice().X, std::string("1"));
    QCOMPARE(unnamed.Choice().Y, std::string("2"));
  }

  // Rows with a missing value are left out, as R's na.omit does, and the notice line over
  // the report box says how many, without an error box. It goes when dismissed (a refit
  // leaves it be) and when the file is closed: by another file or a built-in set.
  // clang-format off
  void missingValuesAreLeftOutAndCounted_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("notice");
    QTest::newRow("empty fields and NA")
        << kData + QStringLiteral("/files/empty_field.csv")
        << QStringLiteral("empty_field.csv: left out 2 rows with a missing value");
    QTest::newRow("R's write.csv with an NA")
        << kData + QStringLiteral("/writers/r_write_csv_na.csv")
        << QStringLiteral("r_write_csv_na.csv: left out 1 row with a missing value");
  }
  // clang-format on
  void missingValuesAreLeftOutAndCounted() {
    QFETCH(QString, path);
    QFETCH(QString, notice);
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);  // 2 terms
    chosen = path;
    form->actOpenDataFile.trigger();
    QCOMPARE(Shown(), ReadReport(path, std::nullopt, 1, 2));
    QVERIFY(recorder->messages.isEmpty());
    QVERIFY(form->pnlMissingValues.isVisible());
    QCOMPARE(form->pnlMissingValues.Text(), notice);
    quillon::gui_test::TypeOver(form->seTestNo, QStringLiteral("2"));
    QCOMPARE(Shown(), ReadReport(path, std::nullopt, 2, 2));
    QVERIFY(form->pnlMissingValues.isVisible());
    QTest::mouseClick(&form->pnlMissingValues.CloseButton, Qt::LeftButton);
    QVERIFY(!form->pnlMissingValues.isVisible());

    form->actOpenDataFile.trigger();  // again: it says so again
    QVERIFY(form->pnlMissingValues.isVisible());
    chosen = kGood;
    form->actOpenDataFile.trigger();
    QVERIFY(!form->pnlMissingValues.isVisible());
    chosen = path;
    form->actOpenDataFile.trigger();
    QVERIFY(form->pnlMissingValues.isVisible());
    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("2"));
    QVERIFY(!form->pnlMissingValues.isVisible());
    QVERIFY(recorder->messages.isEmpty());
  }

  // The notice takes room of its own under the report box, which shrinks: the report's
  // last line shows whole after Ctrl+End. Tab reaches the notice's button after the box,
  // Escape dismisses it, and the box has its room back.
  void noticeNeverHidesTheLastLineAndGoesWithEscape() {
    chosen = kData + QStringLiteral("/writers/r_write_csv_na.csv");  // 5 points, 1 left out
    form->actOpenDataFile.trigger();
    const quillon::widgets::TNotice& notice = form->pnlMissingValues;
    QVERIFY(notice.isVisible());
    QVERIFY(form->rect().contains(notice.geometry()));
    QVERIFY(!notice.geometry().intersects(form->MemoResults.geometry()));
    QCOMPARE(form->MemoResults.geometry().bottom() + 1, notice.geometry().top());
    // The notices (a trust notice may show too) end where the box ended.
    const auto noticesEnd = [this] {
      int bottom = form->MemoResults.geometry().bottom();
      for (const QWidget* n :
           {&form->pnlMissingValues, &form->pnlTooFewPoints, &form->pnlTrust, &form->pnlReportPart})
        if (n->isVisible()) bottom = std::max(bottom, n->geometry().bottom());
      return bottom;
    };
    QCOMPARE(noticesEnd(), 16 + 377 - 1);

    form->MemoResults.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&form->MemoResults, Qt::Key_End, Qt::ControlModifier);
    const QRect caret = form->MemoResults.cursorRect();
    QVERIFY2(form->MemoResults.viewport()->rect().contains(caret),
             qPrintable(QStringLiteral("caret at %1,%2 in a box %3 high")
                            .arg(caret.x())
                            .arg(caret.y())
                            .arg(form->MemoResults.viewport()->height())));
    QCOMPARE(form->MemoResults.textCursor().block().text(), Shown().last());

    QTest::keyClick(&form->MemoResults, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &notice.CloseButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!notice.isVisible());
    QCOMPARE(noticesEnd(), 16 + 377 - 1);
    if (!form->pnlTrust.isVisible())
      QCOMPARE(form->MemoResults.geometry(), QRect(16, 16, 345, 377));
    QVERIFY(recorder->messages.isEmpty());
  }

  // The plot window follows every run, shows a failure's message in place of the curve,
  // and closing it changes nothing in the main window.
  void plotWindowFollowsTheRuns() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&form->PlotWindow));
    QCOMPARE(form->PlotWindow.Canvas.Plot().Title, std::string("Morvel Data, fit test 1, 3 terms"));
    QCOMPARE(form->PlotWindow.Canvas.Plot().Points.size(), std::size_t{9});
    QVERIFY(!form->PlotWindow.Canvas.Plot().Curve.empty());
    // With the plot window open, the run carries the exact reference: the table shows the
    // fit's correct digits, and the check box draws the exact curve beside the fitted one.
    QVERIFY(form->PlotWindow.Canvas.Plot().CorrectDigits.Text.rfind(
                "Correct digits: worst coefficient 1", 0) == 0);
    QVERIFY(form->PlotWindow.Canvas.Plot().ExactCurve.empty());
    form->PlotWindow.cbExactCurve.setChecked(true);
    QCOMPARE(form->PlotWindow.Canvas.Plot().ExactCurve.size(),
             form->PlotWindow.Canvas.Plot().Curve.size());
    QVERIFY(form->PlotWindow.x() >= form->frameGeometry().right() ||
            form->PlotWindow.x() >= form->frameGeometry().center().x());

    chosen = kPontius;
    form->actOpenDataFile.trigger();
    QCOMPARE(form->PlotWindow.Canvas.Plot().Title,
             std::string("nist_pontius.csv, fit test 1, 3 terms"));
    QCOMPARE(form->PlotWindow.Canvas.Plot().XLabel, std::string("load"));

    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("8"));  // a singular system
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    QCOMPARE(form->PlotWindow.Canvas.Plot().Message,
             std::string("Error in GaussJordan: matrix is singular"));
    QVERIFY(form->PlotWindow.Canvas.Plot().Curve.empty());

    const QStringList before = Shown();
    form->PlotWindow.close();
    QVERIFY(!form->PlotWindow.isVisible());
    QVERIFY(form->isVisible());
    QCOMPARE(Shown(), before);
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Up);
    QVERIFY(!form->PlotWindow.isVisible());  // a run does not bring it back
#endif
  }

  // The degree panel shows the engine's degree table of the run's data with its choice; a
  // click on a number of terms sets Terms (within its range) and runs the fit; the bands
  // check box shades the least-squares fit's bands at the curve's abscissas.
  void degreePanelSetsTermsAndBandsAreDrawn() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    TPlotWindow& window = form->PlotWindow;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const quillon::TFitDataSet set = LoadDataSet(1);
    const TFitData data = FitDataOf(set);
    const TDegreeTable table = DegreeTable(data.X, data.Y, {}, data.NumPoints, 15);
    const TPlotDegrees& degrees = window.pnlDegrees.Plot().Degrees;
    QCOMPARE(degrees.Terms.size(), table.Rows.size());
    QVERIFY(degrees.Chosen.has_value());
    QCOMPARE(degrees.Chosen, table.ChosenTerms);
    QCOMPARE(degrees.Caption, "Smallest BIC: " + std::to_string(*table.ChosenTerms) + " terms");
    for (std::size_t i = 0; i < table.Rows.size(); ++i) QCOMPARE(degrees.Bic[i], table.Rows[i].Bic);

    // Bands: left out until asked for, then as many samples as the curve, lower below upper,
    // the prediction band the wider.
    QVERIFY(window.Canvas.Plot().Bands.Empty());
    window.cbBands.setChecked(true);
    const TPlotBands& bands = window.Canvas.Plot().Bands;
    QCOMPARE(bands.Level, std::string("95%"));
    QCOMPARE(bands.ConfidenceLower.size(), window.Canvas.Plot().Curve.size());
    for (std::size_t i = 0; i < bands.ConfidenceLower.size(); ++i) {
      QVERIFY(bands.PredictionLower[i].Y < bands.ConfidenceLower[i].Y);
      QVERIFY(bands.ConfidenceLower[i].Y < bands.ConfidenceUpper[i].Y);
      QVERIFY(bands.ConfidenceUpper[i].Y < bands.PredictionUpper[i].Y);
    }
    window.cbBands.setChecked(false);
    QVERIFY(window.Canvas.Plot().Bands.Empty());

    window.tabPicture.setCurrentWidget(&window.pnlDegrees);
    QVERIFY(window.pnlDegrees.isVisible());
    const auto click = [&window](std::int32_t Terms) {
      const QPointF at = quillon::plot::DegreePoint(QRectF(window.pnlDegrees.rect()),
                                                    window.pnlDegrees.Plot(), Terms);
      QTest::mouseClick(&window.pnlDegrees, Qt::LeftButton, {}, at.toPoint());
    };
    click(5);
    QCOMPARE(form->udNumTerms.Position(), 5);
    QCOMPARE(form->eNumTerms.text(), QStringLiteral("5"));
    QTRY_COMPARE(window.Canvas.Plot().Title, std::string("Morvel Data, fit test 1, 5 terms"));
    QVERIFY(Shown().contains(QStringLiteral("Coefficients")));
    click(1);  // below the selector's range: its least, 2 terms
    QCOMPARE(form->udNumTerms.Position(), 2);
    QTRY_COMPARE(window.Canvas.Plot().Title, std::string("Morvel Data, fit test 1, 2 terms"));
    // A click beside the chart chooses nothing.
    QTest::mouseClick(&window.pnlDegrees, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(form->udNumTerms.Position(), 2);
    QVERIFY(recorder->messages.isEmpty());
#endif
  }

  // The plot window compares every method on the run, with the figures quillon-report
  // --compare gives (the time per fit aside, which differs from run to run), and draws the
  // orthogonal fit's curve while its check box asks for it. (Big data: background_test.)
  // clang-format off
  void plotWindowComparesEveryMethod_data() {
    QTest::addColumn<int>("dataSet");
    QTest::addColumn<int>("terms");
    QTest::newRow("Morvel") << 1 << 3;
    QTest::newRow("Filip: the normal equations keep no digit") << 10 << 11;
  }
  // clang-format on
  void plotWindowComparesEveryMethod() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    QFETCH(int, dataSet);
    QFETCH(int, terms);
    quillon::gui_test::TypeOver(form->seDataSet, QString::number(dataSet));
    while (form->udNumTerms.Position() < terms)
      form->udNumTerms.Click(quillon::widgets::TUpDownButton::Up);
    form->actShowPlot.trigger();
    QVERIFY(!form->Busy());  // small data: compared within the event
    QVERIFY(QTest::qWaitForWindowExposed(&form->PlotWindow));

    const quillon::TFitReport report =
        quillon::MakeFitReport(quillon::FitDataOf(quillon::LoadDataSet(dataSet)), 1, terms,
                               {.Exact = true, .Compare = true});
    const quillon::TPlotData expected =
        quillon::MakePlotData(report, quillon::TPlotCurves{.Exact = true, .Orthogonal = true});
    const quillon::TPlotWindow& plot = form->PlotWindow;
    QVERIFY(plot.pnlMethods.isVisible());
    QCOMPARE(plot.lblMethods.text(), QString::fromStdString(expected.MethodsCaption));
    QCOMPARE(plot.MethodsTable.rowCount(), 4);
    for (int c = 0; c < plot.MethodsTable.columnCount(); ++c)
      QCOMPARE(plot.MethodsTable.horizontalHeaderItem(c)->text(),
               QString::fromStdString(expected.Methods[0][static_cast<std::size_t>(c)]));
    for (int r = 0; r < 4; ++r) {
      const std::vector<std::string>& row = expected.Methods[static_cast<std::size_t>(r) + 1];
      for (int c = 0; c < 4; ++c)
        QCOMPARE(plot.MethodsTable.item(r, c)->text(),
                 QString::fromStdString(row[static_cast<std::size_t>(c)]));
      QVERIFY(plot.MethodsTable.item(r, 4)->text().endsWith(QStringLiteral(" s")));
    }

    QVERIFY(plot.Canvas.Plot().OrthogonalCurve.empty());
    form->PlotWindow.cbOrthogonalCurve.setChecked(true);
    const std::vector<quillon::TPoint>& curve = plot.Canvas.Plot().OrthogonalCurve;
    QCOMPARE(curve.size(), expected.OrthogonalCurve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
      QCOMPARE(curve[i].X, expected.OrthogonalCurve[i].X);
      QCOMPARE(curve[i].Y, expected.OrthogonalCurve[i].Y);
    }
    QVERIFY(plot.Canvas.Plot().ExactCurve.empty());  // each curve has its own box
    form->PlotWindow.cbOrthogonalCurve.setChecked(false);
    QVERIFY(plot.Canvas.Plot().OrthogonalCurve.empty());

    // A run with no fit has nothing to compare.
    quillon::gui_test::TypeOver(form->seTestNo, QStringLiteral("3"));
    QVERIFY(!plot.pnlMethods.isVisible());
    QVERIFY(recorder->messages.isEmpty());
#endif
  }

  // The plot window's table of the coefficients as R's summary lays it out: its headers,
  // the figures as the picture data formats them, each with its full value as its tooltip,
  // and the fit's statistics and correct digits in lines under the terms.
  void plotWindowTableAsRLaysItOut() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    form->actShowPlot.trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&form->PlotWindow));
    const quillon::TFitReport report = quillon::MakeFitReport(
        quillon::FitDataOf(quillon::LoadDataSet(1)), 1, 3, {.Exact = true, .Compare = true});
    const quillon::TPlotStatistics expected = quillon::MakePlotData(report).Statistics;
    const quillon::TFittedTable& table = form->PlotWindow.Table;
    QCOMPARE(table.columnCount(), 5);
    QStringList header;
    for (int c = 0; c < table.columnCount(); ++c)
      header.append(table.horizontalHeaderItem(c)->text());
    QCOMPARE(header, (QStringList{"Term", "Estimate", "Std. Error", "t value", "Pr(>|t|)"}));
    QCOMPARE(table.rowCount(), 3 + 3 + 1);  // the terms, the statistics, the correct digits
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) {
        const quillon::TPlotCell& cell =
            expected.Rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        QCOMPARE(table.item(r, c)->text(), QString::fromStdString(cell.Text));
        QCOMPARE(table.item(r, c)->toolTip(),
                 QString::fromStdString(cell.Full.empty() ? cell.Text : cell.Full));
      }
    QCOMPARE(table.item(1, 1)->text(), QStringLiteral("10.59005"));
    QCOMPARE(table.item(1, 1)->toolTip(), QStringLiteral("1.05900454545455e+01"));
    QCOMPARE(table.item(3, 0)->text(),
             QStringLiteral("Residual standard error: 1.02 on 6 degrees of freedom"));
    QCOMPARE(table.columnSpan(3, 0), 5);
    QVERIFY(table.item(6, 0)->text().startsWith(u"Correct digits: worst coefficient "));
    // Every column as wide as its widest text: no figure is cut.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c)
        QVERIFY(table.fontMetrics().horizontalAdvance(table.item(r, c)->text()) <
                table.columnWidth(c));
#endif
  }

  // Opening the plot window shows the run at hand without running it again: a failing
  // selection's error box is not shown again, on the first opening or any later one. The
  // picture still shows the data's points, with the message.
  void openingThePlotOnAFailingSelectionShowsNoSecondBox() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    form->udNumTerms.Click(quillon::widgets::TUpDownButton::Down);
    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("8"));  // every x is 2
    QCOMPARE(recorder->messages,
             QStringList{QStringLiteral("Error in GaussJordan: matrix is singular.")});
    for (int opening = 0; opening < 2; ++opening) {
      form->actShowPlot.trigger();
      QVERIFY(QTest::qWaitForWindowExposed(&form->PlotWindow));
      QCOMPARE(recorder->messages.size(), qsizetype{1});
      const quillon::TPlotData& plot = form->PlotWindow.Canvas.Plot();
      QCOMPARE(plot.Message, std::string("Error in GaussJordan: matrix is singular"));
      QCOMPARE(plot.Points.size(), std::size_t{4});
      QVERIFY(plot.Curve.empty());
      form->PlotWindow.close();
    }
    QCOMPARE(Shown(), QStringList{});
#endif
  }
};

QUILLON_GUI_TEST_MAIN(TestOwnData)
#include "own_data_test.moc"
