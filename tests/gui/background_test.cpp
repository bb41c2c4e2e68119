// Big data on real widgets: files and runs beyond the sizes made within the event
// (app/run_rules.h) go to worker threads. The window shows at once and keeps handling
// input, the selectors show their new values at once, a busy cursor and a progress line
// show, and the report box ends with the report of the latest selection only, or with one
// error box per failing run.
#include "app/column_dialog.h"
#include "app/main_window.h"
#include "gui_test_main.h"
#include "testing/gui_driver.h"
#include "testing/main_window_peer.h"
#include "headless_reports.h"
#include "common/startup_report.h"
#include "engine/data_file.h"
#include "engine/fit_report.h"
#include "report/report_lines.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QLocale>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using quillon::TFormMain;
using quillon::TFormMainTestPeer;
using quillon::gui_test::BuiltInReport;
using quillon::gui_test::FileReport;
using quillon::gui_test::TErrorRecorder;
using quillon::widgets::TUpDownButton;

namespace {

// Points beyond what runs within the event, few enough for the sanitizer build, and more
// than the report box shows whole.
constexpr int kBigPoints = 30'000;
static_assert(kBigPoints > quillon::kInlinePoints);
static_assert(kBigPoints > quillon::kWholePoints);

// What the report box shows of a long report of Points points whose lines are Whole: its
// head, a line that says how many points it leaves out, and its tail.
QStringList HeadAndTail(const QStringList& Whole, int Points) {
  const auto shown = static_cast<int>(quillon::kShownPoints);
  QStringList lines = Whole.mid(0, 2 + shown);
  lines.append(QStringLiteral("… %1 more points: Show All Lines …")
                   .arg(QLocale().toString(Points - 2 * shown)));
  lines.append(Whole.mid(2 + Points - shown));
  return lines;
}

// How long the tests wait for the workers, generous for the sanitizer build.
constexpr int kWorkMs = 120'000;

// Writes a data file of Count points: y a parabola in x with some scatter, or, with
// SameX, every x 2 (a singular system for test 1).
QString WriteDataFile(const QString& Path, int Count, bool SameX) {
  QFile file(Path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray text = "x,y\n";
  std::uint32_t noise = 12345;
  for (int i = 0; i < Count; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double x = SameX ? 2.0 : -1.0 + 2.0 * i / (Count - 1);
    const double y = 1 + 2 * x - 3 * x * x + (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
    text += QByteArray::number(x, 'f', 6) + ',' + QByteArray::number(y, 'f', 6) + '\n';
  }
  file.write(text);
  return Path;
}

}  // namespace

class TestBackground : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder;
  QString big, singular;
  std::unique_ptr<TErrorRecorder> recorder;
  std::unique_ptr<TFormMain> form;
  std::unique_ptr<TFormMainTestPeer> peer;

  QStringList Shown() const { return form->MemoResults.Lines.Strings(); }

  // Opens a big file in the shown window and waits for its report.
  void OpenAndWait(const QString& Path) {
    form->OpenDataFile(Path);
    QVERIFY(form->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder.isValid());
    big = WriteDataFile(folder.filePath(QStringLiteral("big.csv")), kBigPoints, false);
    singular = WriteDataFile(folder.filePath(QStringLiteral("same-x.csv")), kBigPoints, true);
    QVERIFY(!big.isEmpty() && !singular.isEmpty());
  }
  void init() {
    recorder = std::make_unique<TErrorRecorder>();
    form = std::make_unique<TFormMain>();
    peer = std::make_unique<TFormMainTestPeer>(*form);
  }
  void cleanup() {
    peer.reset();
    form.reset();
    recorder.reset();
  }

  // The program's argument is a big file: the window shows at once, with the start-up
  // report, a busy cursor and, after the delay, the progress line; the file's report
  // follows, and the cursor and the line go.
  void bigFileIsReadBehindTheShownWindow() {
    peer->SetProgressDelay(0);
    form->OpenDataFile(big);
    QVERIFY(form->Busy());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QStringList startup;
    for (const char* line : kStartUpReportLines) startup.append(QString::fromLatin1(line));
    QCOMPARE(Shown(), startup);
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QTRY_VERIFY(form->pnlProgress.isVisible());
    QVERIFY(form->lblProgress.text().endsWith(u'…'));
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    QCOMPARE(Shown(), HeadAndTail(FileReport(big, 1, 3), kBigPoints));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!form->pnlProgress.isVisible());
    QVERIFY(recorder->messages.isEmpty());
  }

  // A big file of three columns, with rows of missing values, read on the worker: the
  // window asks which columns are x and y once it has the names, reads the file again with
  // them, and says how many rows it left out; the report is that of those columns.
  void bigFileOfThreeColumnsAsksAndLeavesOutMissingValues() {
    QFile file(folder.filePath(QStringLiteral("three-columns.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = "time,noise,signal\n";
    for (int i = 0; i < kBigPoints; ++i) {
      const QByteArray x = QByteArray::number(i * 0.001, 'f', 3);
      text += x + ',' + QByteArray::number(i % 7) + ',' +
              (i % 1000 == 999 ? QByteArray("NA") : QByteArray::number(2 + i * 0.003, 'f', 3)) +
              '\n';
    }
    file.write(text);
    file.close();
    QVERIFY(file.size() > quillon::kInlineFileBytes);
    std::vector<std::vector<std::string>> asked;
    form->DataFile.ChooseColumns = [&asked](const QString&,
                                            const std::vector<std::string>& Columns) {
      asked.push_back(Columns);
      return std::optional<quillon::TColumnChoice>(quillon::TColumnChoice{"1", "3"});
    };
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(file.fileName());
    QCOMPARE(asked, (std::vector<std::vector<std::string>>{{"time", "noise", "signal"}}));
    const quillon::TUserData data = quillon::ReadDataFile(
        file.fileName().toStdString(),
        {.Columns = quillon::TColumnChoice{"time", "signal"}, .DropMissing = true});
    QCOMPARE(data.DroppedRows, std::int64_t{kBigPoints / 1000});
    QStringList expected;
    for (const std::string& line :
         quillon::ReportLines(quillon::MakeFitReport(quillon::FitDataOf(data), 1, 3)))
      expected.append(QString::fromStdString(line));
    QCOMPARE(Shown(), HeadAndTail(expected, data.NumPoints()));
    QCOMPARE(form->pnlMissingValues.Text(),
             QStringLiteral("three-columns.csv: left out 30 rows with a missing value"));
    QVERIFY(form->pnlMissingValues.isVisible());
    QVERIFY(recorder->messages.isEmpty());
  }

  // A long report: the box shows its head and tail, a notice says so and offers the rest;
  // Show All loads every line a slice at a time, the progress line telling how far; a copy
  // of the whole box is its plain text. The next run shows head and tail again.
  void longReportShowsHeadAndTailAndTheRestOnRequest() {
    peer->SetProgressDelay(0);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(big);
    const QStringList whole = FileReport(big, 1, 3);
    QCOMPARE(Shown(), HeadAndTail(whole, kBigPoints));
    QVERIFY(form->pnlReportPart.isVisible());
    QCOMPARE(form->pnlReportPart.Text(),
             QStringLiteral("The report box shows the first and last 1,000 of 30,000 points."));
    QVERIFY(form->actShowAllLines.isEnabled());

    QTest::mouseClick(&form->pnlReportPart.ActionButton, Qt::LeftButton);
    QVERIFY(form->Busy());
    QVERIFY(!form->pnlReportPart.isVisible());
    int countable = 0;  // progress lines seen with how far the load has got
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      countable += form->pnlProgress.isVisible() && form->pbProgress.maximum() == 100;
    });
    probe.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    probe.stop();
    QVERIFY(countable > 0);
    QCOMPARE(form->lblProgress.text(), QStringLiteral("Writing the report…"));
    QCOMPARE(Shown(), whole);
    QVERIFY(!form->actShowAllLines.isEnabled());

    // Ctrl+A, Ctrl+C: a copy this long goes a slice at a time, the window free meanwhile.
    form->MemoResults.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&form->MemoResults, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&form->MemoResults, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(form->MemoResults.Copying());
    QVERIFY(form->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    QCOMPARE(QApplication::clipboard()->text(), whole.join(u'\n'));

    form->udNumTerms.Click(TUpDownButton::Up);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    QCOMPARE(Shown(), HeadAndTail(FileReport(big, 1, 4), kBigPoints));
    QVERIFY(form->pnlReportPart.isVisible());
    QVERIFY(recorder->messages.isEmpty());
  }

  // A file of one huge line (half a million fields): the window lays out no huge line and
  // holds no huge list. Read on the worker, it asks which columns are x and y among the
  // first 1,000 only, and says so; cancelled, nothing changes.
  void hugeLineIsNeverLaidOut() {
    QFile file(folder.filePath(QStringLiteral("one-line.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray line;
    for (int i = 0; i < 500'000; ++i) line += "1,";
    line += "1\n";
    file.write(line);
    file.close();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QStringList before = Shown();
    int listed = -1;
    QString question;
    QTimer answer;  // the user, once the dialog is up
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = dynamic_cast<quillon::TColumnDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      answer.stop();
      listed = dialog->cbX.count();
      question = dialog->lblQuestion.text();
      dialog->Buttons.button(QDialogButtonBox::Cancel)->click();
    });
    answer.start(10);
    OpenAndWait(file.fileName());
    QTRY_VERIFY_WITH_TIMEOUT(listed >= 0, kWorkMs);
    QCOMPARE(listed, 1000);
    QCOMPARE(question, QStringLiteral("one-line.csv has 500,001 data columns. Which are x and y? "
                                      "The first 1,000 are listed."));
    QCOMPARE(Shown(), before);
    QVERIFY(recorder->messages.isEmpty());
  }

  // A step of the terms on big data: the handler returns at once with the new value shown,
  // other events are handled while the fit runs, and the report follows.
  void longFitDoesNotHoldUpInput() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(big);
    form->eNumTerms.setFocus(Qt::TabFocusReason);
    int handledWhileBusy = 0;
    QTimer probe;  // any other event the window must go on handling
    QObject::connect(&probe, &QTimer::timeout, [&] { handledWhileBusy += form->Busy(); });
    {
      // The run is held at its start, as a fit slower than this machine's would be.
      const auto held = peer->HoldWorkerRuns();
      QTest::keyClick(&form->eNumTerms, Qt::Key_Up);
      QCOMPARE(form->eNumTerms.text(), QStringLiteral("4"));
      QVERIFY(form->Busy());
      probe.start(0);
      QTRY_VERIFY(handledWhileBusy >= 3);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    probe.stop();
    QCOMPARE(Shown(), HeadAndTail(FileReport(big, 1, 4), kBigPoints));
    QVERIFY(recorder->messages.isEmpty());
  }

  // An arrow key held on the terms over big data: every key event is handled at once, no
  // run waits behind another, and the window ends with one fit of the last value. The runs
  // are held at their start while the keys come, so that the first is still under way
  // however fast this machine fits: only it and the last value's run may start.
  void heldArrowEndsWithOneFitOfTheLastValue() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(big);
    const std::size_t runsBefore = peer->WorkerRuns().size();
    form->eNumTerms.setFocus(Qt::TabFocusReason);
    constexpr int kKeyEvents = 10;  // 3 to 13 terms
    int sent = 0;
    {
      const auto held = peer->HoldWorkerRuns();
      QTimer repeat;  // the keyboard's auto-repeat, about 30 a second
      QObject::connect(&repeat, &QTimer::timeout, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), sent > 0);
        QApplication::sendEvent(&form->eNumTerms, &press);
        QCOMPARE(form->eNumTerms.text(), QString::number(3 + ++sent));
        QVERIFY(form->Busy());
        if (sent == kKeyEvents) repeat.stop();
      });
      repeat.start(33);
      QTRY_VERIFY(!repeat.isActive());
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
      QApplication::sendEvent(&form->eNumTerms, &release);
    }
    QCOMPARE(sent, kKeyEvents);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);

    const std::vector<std::int32_t> all = peer->WorkerRuns();
    const std::vector<std::int32_t> runs(all.begin() + static_cast<std::ptrdiff_t>(runsBefore),
                                         all.end());
    QCOMPARE(runs, (std::vector<std::int32_t>{4, 3 + kKeyEvents}));
    QCOMPARE(Shown(), HeadAndTail(FileReport(big, 1, 3 + kKeyEvents), kBigPoints));
    QVERIFY(recorder->messages.isEmpty());
  }

  // A failing run of big data shows its error box once, when its result comes, with the
  // report box empty; so does the next failing run.
  void failingRunOfBigDataShowsItsBoxOnce() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(singular);
    QCOMPARE(recorder->messages,
             QStringList{QStringLiteral("Error in GaussJordan2: matrix is singular.")});
    QCOMPARE(recorder->captions, QStringList{quillon::widgets::Application.Title()});
    QCOMPARE(Shown(), QStringList{});
    form->udNumTerms.Click(TUpDownButton::Down);
    QVERIFY(recorder->messages.size() == 1);  // not before the run is over
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    QCOMPARE(recorder->messages,
             (QStringList{QStringLiteral("Error in GaussJordan2: matrix is singular."),
                          QStringLiteral("Error in GaussJordan: matrix is singular.")}));
    QCOMPARE(Shown(), QStringList{});
  }

  // A selection made while a run of big data is under way wins: a built-in set shows at
  // once, and the earlier run's result, when it comes, is dropped.
  void newerSelectionWinsOverARunUnderWay() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(big);
    form->udNumTerms.Click(TUpDownButton::Up);
    QVERIFY(form->Busy());
    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("3"));
    QCOMPARE(Shown(), BuiltInReport(3, 1, 4));
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    // The earlier run ends on the worker, its result made and dropped there.
    QTRY_COMPARE_WITH_TIMEOUT(peer->WorkerRunsEnded(), static_cast<int>(peer->WorkerRuns().size()),
                              kWorkMs);
    QCoreApplication::processEvents();
    QCOMPARE(Shown(), BuiltInReport(3, 1, 4));
    QVERIFY(recorder->messages.isEmpty());
  }

  // With the plot window open, an exact comparison of long decimals is made on a worker,
  // and every method compared with it: the plot shows the fit at once, its tables say the
  // digits are being computed, and they follow.
  void exactComparisonOfLongDecimalsRunsBehind() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    QFile file(folder.filePath(QStringLiteral("long-decimals.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray digits;
    for (int i = 0; i < 400; ++i) digits += static_cast<char>('0' + (i * 7 + 3) % 10);
    for (int i = 1; i <= 30; ++i)
      file.write(QByteArray::number(i) + ',' + QByteArray::number(i * i % 17) + '.' + digits +
                 '\n');
    file.close();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->OpenDataFile(file.fileName());
    for (int i = 0; i < 3; ++i) form->udNumTerms.Click(TUpDownButton::Up);  // 6 terms
    const QStringList report = Shown();
    QCOMPARE(report.value(0), QStringLiteral("Data Set: long-decimals.csv, Fit Test# 1"));

    form->actShowPlot.trigger();
    const auto correctDigits = [this] {
      const quillon::TFittedTable& table = form->PlotWindow.Table;
      for (int r = 0; r < table.rowCount(); ++r)
        if (table.item(r, 0)->text().startsWith(u"Correct digits: "))
          return table.item(r, 0)->text();
      return QString();
    };
    QCOMPARE(correctDigits(), QStringLiteral("Correct digits: computing…"));
    QCOMPARE(form->PlotWindow.lblMethods.text(), QStringLiteral("Methods compared: computing…"));
    QVERIFY(!form->PlotWindow.Canvas.Plot().Curve.empty());
    QVERIFY(form->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    QVERIFY(correctDigits().startsWith(u"Correct digits: worst coefficient "));
    QVERIFY(form->PlotWindow.lblMethods.text().startsWith(u"Methods compared (correct digits"));
    QCOMPARE(form->PlotWindow.MethodsTable.rowCount(), 4);
    QCOMPARE(form->PlotWindow.MethodsTable.item(3, 0)->text(), QStringLiteral("exact"));
    QCOMPARE(form->PlotWindow.MethodsTable.item(3, 1)->text(), QStringLiteral("19.0"));
    QCOMPARE(Shown(), report);
    QVERIFY(recorder->messages.isEmpty());
#endif
  }

  // The plot window shows the run at hand the moment it opens: during a run of big data,
  // the data's points under the run's title (its file, fit test and terms) with
  // "computing…" in place of the curve and the tables; a step while it is open, the newer
  // run's title at once; the fit, its statistics and the comparisons as they come. Never an
  // earlier run: opened again after a built-in set was chosen, that set's run.
  void plotOpenedDuringABigRunShowsTheRunAtHand() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(big);
    const quillon::TPlotWindow& window = form->PlotWindow;
    const quillon::TPlotData& plot = window.Canvas.Plot();
    {
      const auto held = peer->HoldWorkerRuns();  // as a fit slower than this machine's
      form->udNumTerms.Click(TUpDownButton::Up);
      QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
      QVERIFY(QTest::qWaitForWindowExposed(&form->PlotWindow));
      QCOMPARE(plot.Title, std::string("big.csv, fit test 1, 4 terms"));
      QCOMPARE(window.windowTitle(), QStringLiteral("Quillon plot: big.csv, fit test 1, 4 terms"));
      QVERIFY(plot.Pending);
      QCOMPARE(plot.NumPoints, std::size_t{kBigPoints});
      QVERIFY(!plot.Points.empty());
      QVERIFY(plot.Curve.empty());
      QCOMPARE(window.Table.item(0, 0)->text(), QStringLiteral("computing…"));
      QCOMPARE(window.lblMethods.text(), QStringLiteral("Methods compared: computing…"));
      form->udNumTerms.Click(TUpDownButton::Up);
      QCOMPARE(plot.Title, std::string("big.csv, fit test 1, 5 terms"));
      QVERIFY(plot.Pending);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), kWorkMs);
    QCOMPARE(plot.Title, std::string("big.csv, fit test 1, 5 terms"));
    QVERIFY(!plot.Pending);
    QVERIFY(!plot.Curve.empty());
    QCOMPARE(plot.Statistics.Rows.size(), std::size_t{5});
    QVERIFY(plot.CorrectDigits.Text.rfind("Correct digits: worst coefficient ", 0) == 0);

    form->PlotWindow.close();
    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("3"));
    form->actShowPlot.trigger();
    QCOMPARE(plot.Title, std::string("3rd-order Test, fit test 1, 5 terms"));
    QVERIFY(!plot.Pending);
    QVERIFY(recorder->messages.isEmpty());
#endif
  }

  // A long exact comparison for the plot window (10,000-digit decimals, 15 terms) is
  // cancelled by a newer run: its worker stops it and is free for the newer one's, which
  // the plot window closing cancels in turn. The report box follows the runs throughout.
  // The comparisons are held at their start until they are cancelled, so that each is
  // still under way when it is superseded however fast this machine solves; the exact
  // unit's tests show a fit stopping mid-way once its flag is set.
  void supersededExactComparisonIsCancelled() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    QFile file(folder.filePath(QStringLiteral("ten-thousand-digits.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray digits;
    for (int i = 0; i < 10'000; ++i) digits += static_cast<char>('0' + (i * 7 + 3) % 10);
    for (int i = 0; i < 20; ++i)  // x from -0.95 to 0.95, so that 15 terms fit well
      file.write(QByteArray::number((i - 9.5) / 10, 'f', 2) + digits + ',' +
                 QByteArray::number(i * i % 17) + '.' + digits + '\n');
    file.close();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    OpenAndWait(file.fileName());
    while (form->udNumTerms.Position() < 15) form->udNumTerms.Click(TUpDownButton::Up);

    // Hang guards only: a comparison that missed its cancel flag would wait for ever,
    // counted as started and never as cancelled.
    constexpr int kStopMs = 60'000;
    {
      const auto held = peer->HoldExactComparisons();
      form->actShowPlot.trigger();
      QVERIFY(QTest::qWaitForWindowExposed(&form->PlotWindow));
      QTRY_COMPARE(peer->ExactWork().Started, 1);
      form->udNumTerms.Click(TUpDownButton::Down);
      QCOMPARE(Shown(), FileReport(file.fileName(), 1, 14));
      QTRY_COMPARE_WITH_TIMEOUT(peer->ExactWork().Cancelled, 1, kStopMs);
      QTRY_COMPARE(peer->ExactWork().Started, 2);  // the newer run's, on the same worker
      QVERIFY(form->Busy());
      form->PlotWindow.close();
      QTRY_COMPARE_WITH_TIMEOUT(peer->ExactWork().Cancelled, 2, kStopMs);
      QTRY_VERIFY(!form->Busy());
    }
    QCOMPARE(peer->ExactWork().Started, 2);
    QCOMPARE(Shown(), FileReport(file.fileName(), 1, 14));
    QVERIFY(recorder->messages.isEmpty());
#endif
  }
};

QUILLON_GUI_TEST_MAIN(TestBackground)
#include "background_test.moc"
