// The test bench's window on real widgets: start-up, the selectors, the error box, the
// layout, bad input and held keys.
#include "common/startup_report.h"
#include "gui_test_main.h"
#include "testing/gui_driver.h"
#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "engine/trust.h"
#include "report/report_lines.h"
#include "app/main_window.h"
#include "widgets/application.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

using quillon::FormMain;
using quillon::TFormMain;
using namespace quillon::widgets;

namespace {

// Data set 1, test 1, 3 terms.
const QStringList kStartupReport = [] {
  QStringList lines;
  for (const char* line : kStartUpReportLines) lines.append(QString::fromLatin1(line));
  return lines;
}();

const QString kSingular = QStringLiteral("Error in GaussJordan: matrix is singular.");

// What a run shows: the report box's lines and the error box's message, if any.
struct TOutcome {
  QStringList Lines;
  QString Error;
  bool operator==(const TOutcome&) const = default;
};

char* toString(const TOutcome& Outcome) {
  return QTest::toString(Outcome.Lines.join(u'\n') + QStringLiteral("\n[error] ") + Outcome.Error);
}

// The outcome of the same run without a window: the headless report.
TOutcome HeadlessOutcome(std::int32_t DataSetNo, std::int32_t TestNo, std::int32_t NumTerms) {
  quillon::TStringLines lines;
  TOutcome outcome;
  try {
    quillon::WriteFitReport(quillon::LoadDataSet(DataSetNo), TestNo, NumTerms, lines);
  } catch (const std::exception& e) {
    outcome.Error = ErrorBoxMessage(QString::fromUtf8(e.what()));
  }
  for (const std::string& line : lines.lines) outcome.Lines.append(QString::fromStdString(line));
  return outcome;
}

using quillon::gui_test::TErrorRecorder;

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFormMain> form;
  std::unique_ptr<TErrorRecorder> recorder;

  // The window's report and the last error the box showed since the last call.
  TOutcome Shown() {
    TOutcome outcome{form->MemoResults.Lines.Strings(),
                     recorder->messages.value(recorder->messages.size() - 1)};
    recorder->messages.clear();
    return outcome;
  }

  // The headless outcome for the window's current selection, as the spin edits count it.
  TOutcome ExpectedForSelection() {
    return HeadlessOutcome(form->seDataSet.Value(), form->seTestNo.Value(),
                           form->udNumTerms.Position());
  }

  // Types Text over the whole content of a spin edit; an empty text deletes it.
  static void Type(TSpinEdit& Spin, const QString& Text) {
    quillon::gui_test::TypeOver(Spin, Text);
  }

  // Leaves the focused control with the Tab key.
  static void Leave() { quillon::gui_test::LeaveWithTab(); }

  // Marks the report box, so that a run that should not happen shows.
  void MarkReport() {
    form->MemoResults.Lines.Clear();
    form->MemoResults.Lines.Add(QStringLiteral("untouched"));
  }

  void SetNumTerms(int NumTerms) {
    while (form->udNumTerms.Position() < NumTerms) form->udNumTerms.Click(TUpDownButton::Up);
    while (form->udNumTerms.Position() > NumTerms) form->udNumTerms.Click(TUpDownButton::Down);
  }

 private slots:
  void init() {
    recorder = std::make_unique<TErrorRecorder>();
    form = std::make_unique<TFormMain>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }
  void cleanup() {
    form.reset();
    recorder.reset();
  }

  // The four start-up steps through the real Application: the first paint of the report
  // box already shows the start-up report, never "Memo1"; Close ends the message loop.
  void startupShowsReportAtFirstPaintAndCloseEndsProgram() {
    form.reset();
    Application.Initialize();
    Application.CreateForm(FormMain);
    QCOMPARE(Application.MainForm(), FormMain);
    QCOMPARE(FormMain->MemoResults.Lines.Strings(), QStringList{"Memo1"});

    QStringList atFirstPaint;
    class TPaintSpy : public QObject {
     public:
      TPaintSpy(TFormMain& Form, QStringList& Seen) : form_(Form), seen_(Seen) {}

     protected:
      bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && seen_.isEmpty())
          seen_ = form_.MemoResults.Lines.Strings();
        return false;
      }

     private:
      TFormMain& form_;
      QStringList& seen_;
    } spy(*FormMain, atFirstPaint);
    FormMain->MemoResults.viewport()->installEventFilter(&spy);

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (!atFirstPaint.isEmpty()) QTest::mouseClick(&FormMain->btnClose, Qt::LeftButton);
    });
    closer.start(10);
    const int exitCode = Application.Run();
    closer.stop();

    QCOMPARE(exitCode, 0);
    QCOMPARE(atFirstPaint, kStartupReport);
    QVERIFY(!FormMain->isVisible());
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(QUILLON_FILE_VERSION));
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
    // Rounded: its corners show what is behind it.
    const QImage icon = QApplication::windowIcon().pixmap(QSize(32, 32)).toImage();
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
      QCOMPARE(icon.pixelColor(corner).alpha(), 0);
    QCOMPARE(icon.pixelColor(16, 16).alpha(), 255);
    Application.DestroyForms();
  }

  void showRunsStartupReport() { QCOMPARE(Shown(), (TOutcome{kStartupReport, {}})); }

  // Each change of a selector reruns the report; leaving a spin edit brings it into range
  // with one more run.
  // clang-format off
  void typedSelectionsAndLeaving_data() {
    QTest::addColumn<bool>("dataSetBox");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("reportWhileTyped");
    QTest::addColumn<QString>("textAfterLeaving");
    QTest::addColumn<int>("dataSetAfterLeaving");
    QTest::addColumn<int>("testAfterLeaving");
    QTest::newRow("data set 12 selects none, leaving sets 10")
        << true << "12" << QStringList{"Too few sample points (0)", "for requested terms   (3)"}
        << "10" << 10 << 1;
    QTest::newRow("data set beyond 32 bits runs set 2147483647, leaving sets 10")
        << true << "99999999999"
        << QStringList{"Too few sample points (0)", "for requested terms   (3)"} << "10" << 10 << 1;
    QTest::newRow("empty data set box counts as 1 and stays empty")
        << true << "" << kStartupReport << "" << 1 << 1;
    QTest::newRow("test 3 runs no fit, leaving sets 2")
        << false << "3" << HeadlessOutcome(1, 3, 3).Lines << "2" << 1 << 2;
  }
  // clang-format on
  void typedSelectionsAndLeaving() {
    QFETCH(bool, dataSetBox);
    QFETCH(QString, typed);
    QFETCH(QStringList, reportWhileTyped);
    QFETCH(QString, textAfterLeaving);
    QFETCH(int, dataSetAfterLeaving);
    QFETCH(int, testAfterLeaving);
    TSpinEdit& box = dataSetBox ? form->seDataSet : form->seTestNo;
    Type(box, typed);
    QCOMPARE(Shown(), (TOutcome{reportWhileTyped, {}}));
    if (typed == QStringLiteral("3"))
      QCOMPARE(reportWhileTyped.value(0), QStringLiteral("Data Set: Morvel Data, Fit Test# 3"));
    MarkReport();
    Leave();
    QCOMPARE(box.Text(), textAfterLeaving);
    QCOMPARE(Shown(), textAfterLeaving == typed
                          ? (TOutcome{{"untouched"}, {}})  // nothing rewritten, no run
                          : HeadlessOutcome(dataSetAfterLeaving, testAfterLeaving, 3));
  }

  void upDownRunsOnEveryStepAndNotAtItsEnds() {
    form->eNumTerms.setFocus(Qt::TabFocusReason);
    for (int terms = 4; terms <= 15; ++terms) {
      QTest::keyClick(&form->eNumTerms, Qt::Key_Up);
      QCOMPARE(form->eNumTerms.text(), QString::number(terms));
      QCOMPARE(Shown(), HeadlessOutcome(1, 1, terms));
    }
    MarkReport();
    QTest::keyClick(&form->eNumTerms, Qt::Key_Up);
    QTest::mouseClick(form->udNumTerms.childAt(7, 3), Qt::LeftButton);
    QCOMPARE(form->udNumTerms.Position(), 15);
    QCOMPARE(Shown(), (TOutcome{{"untouched"}, {}}));

    SetNumTerms(3);
    form->eNumTerms.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&form->eNumTerms, Qt::Key_Down);
    QCOMPARE(Shown(), HeadlessOutcome(1, 1, 2));
    MarkReport();
    QTest::keyClick(&form->eNumTerms, Qt::Key_Down);
    QTest::mouseClick(form->udNumTerms.childAt(7, 17), Qt::LeftButton);
    QCOMPARE(form->eNumTerms.text(), QStringLiteral("2"));
    QCOMPARE(Shown(), (TOutcome{{"untouched"}, {}}));
  }

  // Set 8 (every X = 2) with test 1 and 2 terms: the solver finds the system singular.
  void failedFitShowsErrorAndEmptiesReportThenNextChangeRuns() {
    SetNumTerms(2);
    Type(form->seDataSet, QStringLiteral("8"));
    QCOMPARE(recorder->captions, QStringList{Application.Title()});
    QCOMPARE(Shown(), (TOutcome{{}, kSingular}));
    QCOMPARE(form->seDataSet.Text(), QStringLiteral("8"));
    QVERIFY(form->isVisible());
    Type(form->seTestNo, QStringLiteral("2"));
    QCOMPARE(Shown(), HeadlessOutcome(8, 2, 2));
    QCOMPARE(Shown().Lines.value(0), QStringLiteral("Data Set: Identical X-values, Fit Test# 2"));
  }

  // The real message box, driven by a timer: error icon, one OK button, the application's
  // title as caption, the message with its full stop. Closing it leaves the selection as it
  // was and the report box empty.
  void failedFitShowsRealMessageBox() {
    Application.SetErrorBox({});
    SetNumTerms(2);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString caption, text;
    int boxes = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      ++boxes;
      icon = box->icon();
      buttons = box->standardButtons();
      caption = box->windowTitle();
      text = box->text();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    watcher.start(20);
    Type(form->seDataSet, QStringLiteral("8"));  // returns once the box is closed
    watcher.stop();
    QCOMPARE(boxes, 1);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(caption, Application.Title());
    QCOMPARE(text, kSingular);
    QCOMPARE(form->seDataSet.Text(), QStringLiteral("8"));
    QCOMPARE(form->MemoResults.Lines.Strings(), QStringList{});
    QCoreApplication::processEvents();  // whatever the closing box set off: no run
    QCOMPARE(form->MemoResults.Lines.Strings(), QStringList{});
    QCOMPARE(form->seDataSet.Text(), QStringLiteral("8"));
  }

  void windowCaptionAndGeometry() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Quillon v1.0"));
    QCOMPARE(form->frameGeometry(), QRect(243, 104, 385, 464));
  }

  // clang-format off
  void controlGeometry_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("MemoResults") << "MemoResults" << QRect(16, 16, 345, 377);
    QTest::newRow("btnClose") << "btnClose" << QRect(286, 404, 73, 20);
    QTest::newRow("udNumTerms") << "udNumTerms" << QRect(237, 404, 15, 21);
    QTest::newRow("eNumTerms") << "eNumTerms" << QRect(218, 404, 19, 21);
    QTest::newRow("seTestNo") << "seTestNo" << QRect(142, 403, 33, 22);
    QTest::newRow("seDataSet") << "seDataSet" << QRect(64, 403, 35, 22);
    QTest::newRow("lblDataSet") << "lblDataSet" << QRect(17, 408, 42, 13);
    QTest::newRow("lblTestNo") << "lblTestNo" << QRect(105, 408, 31, 13);
    QTest::newRow("lblNumTerms") << "lblNumTerms" << QRect(182, 408, 29, 13);
  }
  // clang-format on
  void controlGeometry() {
    QFETCH(QString, control);
    QFETCH(QRect, bounds);
    const std::map<QString, QWidget*> controls{
        {"MemoResults", &form->MemoResults}, {"btnClose", &form->btnClose},
        {"udNumTerms", &form->udNumTerms},   {"eNumTerms", &form->eNumTerms},
        {"seTestNo", &form->seTestNo},       {"seDataSet", &form->seDataSet},
        {"lblDataSet", &form->lblDataSet},   {"lblTestNo", &form->lblTestNo},
        {"lblNumTerms", &form->lblNumTerms}};
    QWidget* widget = controls.at(control);
    if (control.startsWith(u"lbl")) {
      // A label's width follows its text in the font at hand; the laid-out width is its least.
      QCOMPARE(widget->pos(), bounds.topLeft());
      QCOMPARE(widget->height(), bounds.height());
      QVERIFY(widget->width() >= bounds.width());
    } else {
      QCOMPARE(widget->geometry(), bounds);
    }
    // Made larger, the window gives the report box the room it gains; the row of controls
    // keeps to the bottom edge, Close to the bottom right corner.
    const QSize laidOut = form->size();
    form->resize(600, 600);
    const QPoint grown(form->width() - laidOut.width(), form->height() - laidOut.height());
    if (control == u"MemoResults")
      QCOMPARE(widget->geometry(), bounds.adjusted(0, 0, grown.x(), grown.y()));
    else if (control == u"btnClose")
      QCOMPARE(widget->geometry(), bounds.translated(grown));
    else
      QCOMPARE(widget->pos(), bounds.topLeft() + QPoint(0, grown.y()));
  }

  // Each caption ends before its box, with a gap, in the window's font.
  // clang-format off
  void captionsEndBeforeTheirBoxes_data() {
    QTest::addColumn<QString>("label");
    QTest::newRow("Data Set") << "lblDataSet";
    QTest::newRow("Test #") << "lblTestNo";
    QTest::newRow("Terms") << "lblNumTerms";
  }
  // clang-format on
  void captionsEndBeforeTheirBoxes() {
    QFETCH(QString, label);
    const std::map<QString, std::pair<const TLabel*, const QWidget*>> captions{
        {"lblDataSet", {&form->lblDataSet, &form->seDataSet}},
        {"lblTestNo", {&form->lblTestNo, &form->seTestNo}},
        {"lblNumTerms", {&form->lblNumTerms, &form->eNumTerms}}};
    const auto [caption, box] = captions.at(label);
    constexpr int kGap = 2;  // pixels at least between a caption's last letter and its box
    const int textRight = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
    QVERIFY2(
        textRight + kGap <= box->x(),
        qPrintable(
            QStringLiteral("caption ends at %1, box starts at %2").arg(textRight).arg(box->x())));
    QVERIFY(caption->geometry().right() < box->x());
  }

  // A box that the focus leaves shows its text from the first character, however narrow:
  // the caret is back at the start and the text is scrolled to it.
  // clang-format off
  void leftBoxShowsTextFromItsStart_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::newRow("test box, \"+2\"") << "seTestNo" << "+2" << "+2";
    QTest::newRow("test box, \"1-2\"") << "seTestNo" << "1-2" << "1-2";
    QTest::newRow("data-set box, \"007\"") << "seDataSet" << "007" << "007";
    QTest::newRow("data-set box, \"99999999999\"") << "seDataSet" << "99999999999" << "10";
    QTest::newRow("terms at 15") << "eNumTerms" << "" << "15";
  }
  // clang-format on
  void leftBoxShowsTextFromItsStart() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, left);
    QLineEdit* edit = nullptr;
    if (box == u"eNumTerms") {
      edit = &form->eNumTerms;
      edit->setFocus(Qt::TabFocusReason);
      for (int i = 0; i < 13; ++i) QTest::keyClick(edit, Qt::Key_Up);
    } else {
      TSpinEdit& spin = box == u"seDataSet" ? form->seDataSet : form->seTestNo;
      Type(spin, typed);
      edit = spin.findChild<QLineEdit*>();
    }
    QVERIFY(edit != nullptr);
    Leave();
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), left);
    form->repaint();  // the line edit scrolls its text when it paints
    QCOMPARE(edit->cursorPosition(), 0);
    // The caret's rectangle, at position 0: where the first character starts.
    const QRect first = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(first.center().x() >= edit->contentsRect().left(),
             qPrintable(QStringLiteral("first character at x %1").arg(first.center().x())));
    recorder->messages.clear();
  }

  void controlTextsAndSettings() {
    QCOMPARE(form->btnClose.text(), QStringLiteral("Close"));
    QCOMPARE(form->lblDataSet.text(), QStringLiteral("Data Set"));
    QCOMPARE(form->lblTestNo.text(), QStringLiteral("Test #"));
    QCOMPARE(form->lblNumTerms.text(), QStringLiteral("Terms"));
    QVERIFY(form->lblDataSet.alignment() & Qt::AlignVCenter);
    QVERIFY(form->eNumTerms.isReadOnly());
    QCOMPARE(form->eNumTerms.text(), QStringLiteral("3"));
    QCOMPARE(form->udNumTerms.Min(), 2);
    QCOMPARE(form->udNumTerms.Max(), 15);
    QCOMPARE(form->seDataSet.MinValue(), 1);
    QCOMPARE(form->seDataSet.MaxValue(), 10);
    QCOMPARE(form->seTestNo.MinValue(), 1);
    QCOMPARE(form->seTestNo.MaxValue(), 2);
    QCOMPARE(form->seDataSet.Text(), QStringLiteral("1"));
    QCOMPARE(form->seTestNo.Text(), QStringLiteral("1"));

    const TMemo& memo = form->MemoResults;
    QVERIFY(memo.isReadOnly());
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo.font().pixelSize(), 12);
    QVERIFY(QFontInfo(memo.font()).fixedPitch());
    QCOMPARE(form->font().pixelSize(), 11);
  }

  // Tab visits the report box, Close, the number of terms, the test and the data set, and
  // never the up-down arrows.
  void tabOrder() {
    form->MemoResults.setFocus(Qt::OtherFocusReason);
    const std::vector<QWidget*> expected{&form->btnClose, &form->eNumTerms, &form->seTestNo,
                                         &form->seDataSet, &form->MemoResults};
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      QVERIFY2(focus == next || next->isAncestorOf(focus), qPrintable(next->objectName()));
    }
    QCOMPARE(form->udNumTerms.focusPolicy(), Qt::NoFocus);
  }

  // The window opens with the focus on the data-set selector, so that the arrow keys
  // step it at once.
  void startupFocusIsOnTheDataSetSelector() {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus == &form->seDataSet || form->seDataSet.isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Up);
    QCOMPARE(form->seDataSet.Text(), QStringLiteral("2"));
    QCOMPARE(Shown(), HeadlessOutcome(2, 1, 3));
  }

  // The number of terms steps with Ctrl or Shift held, as the spin edits do.
  void termsStepWithCtrlOrShiftHeld() {
    form->eNumTerms.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&form->eNumTerms, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(form->eNumTerms.text(), QStringLiteral("4"));
    QCOMPARE(Shown(), HeadlessOutcome(1, 1, 4));
    QTest::keyClick(&form->eNumTerms, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(Shown(), HeadlessOutcome(1, 1, 5));
    QTest::keyClick(&form->eNumTerms, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Shown(), HeadlessOutcome(1, 1, 4));
  }

  // Every built-in set's header is one line of the laid-out box, the longest (set 10's, 49
  // letters) too: the box's font has letters whole pixels apart and its text is flush with
  // its frame.
  void everyHeaderIsOneLineAtTheLaidOutSize() {
    Type(form->seTestNo, QStringLiteral("2"));  // a header for set 8 too
    for (int set = 1; set <= 10; ++set) {
      Type(form->seDataSet, QString::number(set));
      const QTextBlock header = form->MemoResults.document()->firstBlock();
      QVERIFY2(header.text().startsWith(u"Data Set: "), qPrintable(header.text()));
      QVERIFY2(header.layout()->lineCount() == 1, qPrintable(header.text()));
    }
    QCOMPARE(form->MemoResults.document()->firstBlock().text().size(), 49);
  }

  // The box has no scroll bars; the caret reaches the lines below its bottom edge.
  void longReportIsReachedWithTheCaret() {
    Type(form->seDataSet, QStringLiteral("10"));
    QCOMPARE(Shown(), HeadlessOutcome(10, 1, 3));
    QCOMPARE(form->MemoResults.verticalScrollBar()->value(), 0);
    QCOMPARE(form->MemoResults.textCursor().position(), 0);  // the caret on the first line
    form->MemoResults.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&form->MemoResults, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(form->MemoResults.verticalScrollBar()->value() > 0);
    QTest::keyClicks(&form->MemoResults, QStringLiteral("typed"));
    QCOMPARE(Shown(), HeadlessOutcome(10, 1, 3));
  }

  void closeButtonClosesWindow() {
    QTest::mouseClick(&form->btnClose, Qt::LeftButton);
    QVERIFY(!form->isVisible());
  }

  // Whatever is typed, the window shows either the report of the selection as the spin
  // edits count it or the error box, and goes on; leaving brings an integer into range and
  // leaves any other text as it stands.
  void badInputGivesReportOrErrorBox_data() {
    QTest::addColumn<bool>("dataSetBox");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");  // what the box holds afterwards
    QTest::addColumn<QString>("left");  // what it holds after leaving
    struct TInput {
      const char* Typed;
      const char* Text;
      const char* DataSetLeft;  // in the 1-to-10 data-set box
      const char* TestLeft;     // in the 1-to-2 test box
    };
    const TInput inputs[] = {
        {"-", "-", "-", "-"},
        {"+", "+", "+", "+"},
        {"", "", "", ""},
        {"-0", "-0", "1", "1"},
        {"+3", "+3", "+3", "2"},
        {"-7", "-7", "1", "1"},
        {"0", "0", "1", "1"},
        {"25", "25", "10", "2"},
        {"2147483647", "2147483647", "10", "2"},
        {"-2147483648", "-2147483648", "1", "1"},
        {"2147483648", "2147483648", "10", "2"},  // beyond 32 bits: counts as 2147483647
        {"99999999999999999999", "99999999999999999999", "10", "2"},
        {"-99999999999999999999", "-99999999999999999999", "1", "1"},
        {"1-2", "1-2", "1-2", "1-2"},
        {"--", "--", "--", "--"},
        {"abc", "1", "1", "1"},  // letters are refused: the text stays
        {"8x", "8", "8", "2"},
    };
    for (const bool dataSetBox : {true, false})
      for (const TInput& input : inputs)
        QTest::addRow("%s box, \"%s\"", dataSetBox ? "data-set" : "test", input.Typed)
            << dataSetBox << QString::fromLatin1(input.Typed) << QString::fromLatin1(input.Text)
            << QString::fromLatin1(dataSetBox ? input.DataSetLeft : input.TestLeft);
  }
  void badInputGivesReportOrErrorBox() {
    QFETCH(bool, dataSetBox);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, left);
    TSpinEdit& box = dataSetBox ? form->seDataSet : form->seTestNo;
    SetNumTerms(2);
    Shown();
    Type(box, typed);
    QCOMPARE(box.Text(), text);
    const TOutcome typedOutcome = Shown();
    QCOMPARE(typedOutcome, ExpectedForSelection());
    Leave();
    QCOMPARE(box.Text(), left);
    if (left == text)  // left as it stands: no run
      QCOMPARE(Shown(), (TOutcome{typedOutcome.Lines, {}}));
    else
      QCOMPARE(Shown(), ExpectedForSelection());
    QVERIFY(form->isVisible());
  }

  // Holding an arrow key down on each selector: the window goes on handling events while
  // the key repeats, and the final report is that of the final selection. The key repeats
  // until the selector has reached its end and three times more there. The time from each
  // key event to the repainted window is measured by bench/gui.
  // clang-format off
  void heldArrowKeys_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("finalText");
    QTest::newRow("data set up") << "seDataSet" << int(Qt::Key_Up) << "10";
    QTest::newRow("data set down") << "seDataSet" << int(Qt::Key_Down) << "1";
    QTest::newRow("test up") << "seTestNo" << int(Qt::Key_Up) << "2";
    QTest::newRow("terms up") << "eNumTerms" << int(Qt::Key_Up) << "15";
    QTest::newRow("terms down") << "eNumTerms" << int(Qt::Key_Down) << "2";
  }
  // clang-format on
  void heldArrowKeys() {
    QFETCH(QString, selector);
    QFETCH(int, key);
    QFETCH(QString, finalText);
    QWidget* target = selector == u"seDataSet"  ? static_cast<QWidget*>(&form->seDataSet)
                      : selector == u"seTestNo" ? static_cast<QWidget*>(&form->seTestNo)
                                                : static_cast<QWidget*>(&form->eNumTerms);
    const auto text = [&] {
      return selector == u"eNumTerms"   ? form->eNumTerms.text()
             : selector == u"seDataSet" ? form->seDataSet.Text()
                                        : form->seTestNo.Text();
    };
    if (key == Qt::Key_Down) {  // start from the other end
      form->seDataSet.SetValue(10);
      SetNumTerms(15);
    }
    target->setFocus(Qt::TabFocusReason);

    int probeTicks = 0;
    QTimer probe;  // stands for any other event the window must go on handling
    QObject::connect(&probe, &QTimer::timeout, [&] { ++probeTicks; });
    probe.start(0);
    QTimer repeat;  // the keyboard's auto-repeat, about 30 a second
    bool first = true;
    int atEnd = 0;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), !first);
      first = false;
      QApplication::sendEvent(target, &press);
      form->repaint();
      if (text() == finalText && ++atEnd == 3) repeat.stop();
    });
    repeat.start(33);
    QTRY_VERIFY_WITH_TIMEOUT(!repeat.isActive(), 60'000);  // a hang guard only
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
    probe.stop();

    QVERIFY(probeTicks > 0);
    QCOMPARE(text(), finalText);
    recorder->messages.clear();  // passing data set 8 showed its error
    form->repaint();
    QCOMPARE(form->MemoResults.Lines.Strings(), ExpectedForSelection().Lines);
  }

  // A fit expected to keep few correct digits says so in a notice under the report box, in
  // the engine's words, naming the better method and where it is shown; the report's text
  // stays whole above it. The next run that keeps its digits takes the notice away; Tab
  // reaches it and Escape dismisses it.
  void trustNoticeNamesTheBetterMethod() {
    Type(form->seDataSet, QStringLiteral("10"));
    SetNumTerms(11);  // Filip with the normal equations: no digit to trust
    QCOMPARE(Shown(), HeadlessOutcome(10, 1, 11));
    const quillon::TFitReport report =
        quillon::MakeFitReport(quillon::FitDataOf(quillon::LoadDataSet(10)), 1, 11);
    QVERIFY(report.Trust.has_value());
#if QUILLON_WITH_PLOT
    const char* hint = "Show Plot, Ctrl+P";
#else
    const char* hint = "quillon-report --compare";
#endif
    const std::string warning = quillon::TrustWarning(*report.Trust, "PolyFit", hint);
    QVERIFY(!warning.empty());
    QVERIFY(form->pnlTrust.isVisible());
    QCOMPARE(form->pnlTrust.Text(), QString::fromStdString(warning));
    QVERIFY(!form->pnlTrust.geometry().intersects(form->MemoResults.geometry()));

    SetNumTerms(3);
    QVERIFY(!form->pnlTrust.isVisible());
    QCOMPARE(form->MemoResults.geometry(), QRect(16, 16, 345, 377));
    SetNumTerms(11);
    QVERIFY(form->pnlTrust.isVisible());
    form->MemoResults.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&form->MemoResults, Qt::Key_Tab);
    QVERIFY(form->pnlTrust.isAncestorOf(QApplication::focusWidget()));
#if QUILLON_WITH_PLOT
    QCOMPARE(QApplication::focusWidget(), &form->pnlTrust.ActionButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // Show Plot
    QVERIFY(form->PlotWindow.isVisible());
    form->PlotWindow.close();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->pnlTrust.ActionButton.setFocus(Qt::TabFocusReason);
#endif
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!form->pnlTrust.isVisible());
    QCOMPARE(Shown(), HeadlessOutcome(10, 1, 11));
  }

  // A seeded random walk of selector events: typing into both spin edits (digits, signs,
  // empty text, numbers beyond 32 bits), arrow keys, leaving the boxes, up-down clicks and
  // keys. After every event the report box must equal the headless report of the current
  // selection, or be empty with the same message recorded by the error box, and the window
  // must still be handling events.
  void soakRandomSelectorWalk() {
    constexpr int kEvents = 1000;
    constexpr unsigned kSeed = 20261215;
    std::mt19937 rng(kSeed);
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const kTexts[] = {"1",  "2", "3",  "5",           "8",   "9",
                                         "10", "0", "11", "12",          "-1",  "+2",
                                         "-",  "+", "",   "99999999999", "007", "-0"};
    const QWidget* targets[] = {&form->seDataSet, &form->seTestNo, &form->eNumTerms};
    int probeTicks = 0, errors = 0, expectedErrors = 0;
    QTimer probe;  // stands for any other event the window must go on handling
    QObject::connect(&probe, &QTimer::timeout, [&] { ++probeTicks; });
    probe.start(0);

    for (int event = 0; event < kEvents; ++event) {
      const int kind = pick(8);
      TSpinEdit& box = pick(2) == 0 ? form->seDataSet : form->seTestNo;
      const QString boxName =
          &box == &form->seDataSet ? QStringLiteral("seDataSet") : QStringLiteral("seTestNo");
      QString what;
      const qsizetype errorsBefore = recorder->messages.size();
      switch (kind) {
        case 0:
        case 1: {
          const QString text = QString::fromLatin1(kTexts[pick(std::size(kTexts))]);
          what = QStringLiteral("type \"%1\" into %2").arg(text, boxName);
          Type(box, text);
          break;
        }
        case 2: {
          const bool up = pick(2) == 0;
          what = QStringLiteral("%1 key in %2").arg(up ? "Up" : "Down", boxName);
          box.setFocus(Qt::TabFocusReason);
          QTest::keyClick(&box, up ? Qt::Key_Up : Qt::Key_Down);
          break;
        }
        case 3:
          what = QStringLiteral("leave %1").arg(boxName);
          box.setFocus(Qt::MouseFocusReason);
          Leave();
          break;
        case 4: {
          // Toward a random number of terms, so the walk keeps visiting both ends.
          const bool up = 2 + pick(14) > form->udNumTerms.Position();
          what = QStringLiteral("up-down %1 arrow").arg(up ? "up" : "down");
          form->udNumTerms.Click(up ? TUpDownButton::Up : TUpDownButton::Down);
          break;
        }
        case 5: {
          const bool up = 2 + pick(14) > form->udNumTerms.Position();
          what = QStringLiteral("%1 key in eNumTerms").arg(up ? "Up" : "Down");
          form->eNumTerms.setFocus(Qt::TabFocusReason);
          QTest::keyClick(&form->eNumTerms, up ? Qt::Key_Up : Qt::Key_Down);
          break;
        }
        case 6:
          // Now and then, the selection whose fit fails: set 8 (no spread in X), test 1.
          what = QStringLiteral("select data set 8, test 1, 2 terms");
          Type(form->seDataSet, QStringLiteral("8"));
          Type(form->seTestNo, QStringLiteral("1"));
          SetNumTerms(2);
          break;
        default:
          what = QStringLiteral("focus moves on");
          const_cast<QWidget*>(targets[pick(3)])->setFocus(Qt::TabFocusReason);
          break;
      }
      QCoreApplication::processEvents();

      const TOutcome expected = ExpectedForSelection();
      const QString context =
          QStringLiteral("event %1 (seed %2): %3; data set \"%4\", test \"%5\", terms %6")
              .arg(event)
              .arg(kSeed)
              .arg(what, form->seDataSet.Text(), form->seTestNo.Text())
              .arg(form->udNumTerms.Position());
      QVERIFY2(form->MemoResults.Lines.Strings() == expected.Lines, qPrintable(context));
      if (!expected.Error.isEmpty()) {
        QVERIFY2(!recorder->messages.isEmpty() && recorder->messages.last() == expected.Error,
                 qPrintable(context));
      }
      errors += static_cast<int>(recorder->messages.size() - errorsBefore);
      expectedErrors += expected.Error.isEmpty() ? 0 : 1;
      QVERIFY2(form->isVisible() && form->isEnabled(), qPrintable(context));
    }
    probe.stop();
    QVERIFY(probeTicks > 0);
    qInfo("soaked %d events (seed %u): %d error boxes recorded, %d events ended on a failing fit",
          kEvents, kSeed, errors, expectedErrors);
  }
};

QUILLON_GUI_TEST_MAIN(TestMainWindow)
#include "main_window_test.moc"
