// The toolkit layer on real widgets: the spin edit, the up-down, the handler boundary and
// the default exception handler, the title rule.
#include "gui_test_main.h"
#include "testing/gui_driver.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/form.h"
#include "widgets/spin_edit.h"
#include "widgets/up_down.h"
#include "widgets/worker.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quillon::widgets;

namespace {

using quillon::gui_test::TErrorRecorder;

// A window with a 1-to-10 spin edit, an edit bound to a 2-to-15 up-down and a button to
// move the focus to. Every OnChange records the spin edit's text at that moment.
class TSpinForm : public TForm {
 public:
  TSpinForm() {
    SetBounds(100, 100, 200, 80);
    spin.SetBounds(10, 10, 40, 22);
    spin.SetRange(1, 10);
    spin.SetValue(1);
    edit.SetBounds(60, 10, 20, 21);
    edit.setReadOnly(true);
    upDown.SetBounds(80, 10, 15, 21);
    upDown.SetRange(2, 15);
    upDown.SetAssociate(edit);
    upDown.SetPosition(3);
    other.SetBounds(110, 10, 60, 22);
    spin.OnChange = [this](TObject& Sender) {
      QCOMPARE(&Sender, static_cast<TObject*>(&spin));
      changes.append(spin.Text());
    };
    upDown.OnClick = [this](TObject&, TUpDownButton Button) { clicks.push_back(Button); };
  }

  TSpinEdit spin{this};
  TEdit edit{this};
  TUpDown upDown{this};
  TButton other{this};
  QStringList changes;
  std::vector<TUpDownButton> clicks;
};

}  // namespace

class TestWidgets : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TSpinForm> form;

  // Types Text over the whole content of the spin edit (empty text: deletes it).
  void Type(const QString& Text) {
    form->spin.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&form->spin, Qt::Key_A, Qt::ControlModifier);
    if (Text.isEmpty())
      QTest::keyClick(&form->spin, Qt::Key_Backspace);
    else
      QTest::keyClicks(&form->spin, Text);
  }

  // The rectangle of a spin edit's up or down arrow.
  static QRect ArrowRect(const TSpinEdit& Spin, bool Up) {
    QStyleOptionSpinBox option;
    option.initFrom(&Spin);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return Spin.style()->subControlRect(QStyle::CC_SpinBox, &option,
                                        Up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, &Spin);
  }

  // Leaves the spin edit with the Tab key.
  void Leave() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!form->spin.hasFocus());
  }

 private slots:
  void init() {
    form = std::make_unique<TSpinForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->changes.clear();
  }
  void cleanup() { form.reset(); }

  // clang-format off
  void errorBoxMessageAppendsFullStopAfterLastCharacterSortingAfterDot_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Error in GaussJordan: matrix is singular"
                            << "Error in GaussJordan: matrix is singular.";
    QTest::newRow("digit") << "Too few points (4)" << "Too few points (4)";
    QTest::newRow("digit last") << "Range 15" << "Range 15.";
    QTest::newRow("full stop already") << "Done." << "Done.";
    QTest::newRow("exclamation sorts before dot") << "Stop!" << "Stop!";
    QTest::newRow("hyphen sorts before dot") << "x-" << "x-";
    QTest::newRow("question mark sorts after dot") << "Why?" << "Why?.";
    QTest::newRow("slash sorts after dot") << "a/" << "a/.";
    QTest::newRow("empty") << "" << "";
  }
  // clang-format on
  void errorBoxMessageAppendsFullStopAfterLastCharacterSortingAfterDot() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxMessage(message), shown);
  }

  // clang-format off
  void titleIsFileNameUpToFirstDotCapitalised_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper case with extension") << "QUILLON.EXE" << "Quillon";
    QTest::newRow("lower case gets a capital") << "quillon" << "Quillon";
    QTest::newRow("up to the first dot") << "Fit.Bench.bin" << "Fit";
    QTest::newRow("mixed case and signs") << "Quillon-GUI_Test" << "Quillon-gui_test";
    QTest::newRow("leading dot") << ".quillon" << "";
  }
  // clang-format on
  void titleIsFileNameUpToFirstDotCapitalised() {
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QCOMPARE(TitleFromFileName(fileName), title);
  }

  void applicationTitleComesFromTheExecutable() {
    QCOMPARE(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
             QStringLiteral("gui_widgets_test"));
    QCOMPARE(Application.Title(), QStringLiteral("Gui_widgets_test"));
  }

  // clang-format off
  void parseIntegerReadsSignAndDigitsSaturatedTo32Bits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isInteger");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "12" << true << 12;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("negative zero") << "-0" << true << 0;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("one above the largest saturates") << "2147483648" << true << 2147483647;
    QTest::newRow("one below the smallest saturates")
        << "-2147483649" << true << int(-2147483647 - 1);
    QTest::newRow("eleven digits saturate") << "99999999999" << true << 2147483647;
    QTest::newRow("twenty digits saturate") << "99999999999999999999" << true << 2147483647;
    QTest::newRow("twenty negative digits saturate")
        << "-99999999999999999999" << true << int(-2147483647 - 1);
    QTest::newRow("leading zeros beyond 32 bits") << "000000000000000000042" << true << 42;
    QTest::newRow("letter after many digits") << "99999999999999999999a" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("minus alone") << "-" << false << 0;
    QTest::newRow("plus alone") << "+" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    QTest::newRow("sign inside") << "1-2" << false << 0;
    QTest::newRow("letter") << "12a" << false << 0;
  }
  // clang-format on
  void parseIntegerReadsSignAndDigitsSaturatedTo32Bits() {
    QFETCH(QString, text);
    QFETCH(bool, isInteger);
    QFETCH(int, value);
    const std::optional<std::int32_t> parsed = ParseInteger(text);
    QCOMPARE(parsed.has_value(), isInteger);
    if (isInteger) QCOMPARE(*parsed, value);
  }

  // Typing: any integer reaches the program, every text change is an OnChange; leaving
  // brings an integer into range, and leaves a text without one as it stands.
  // clang-format off
  void spinEditTypingAndLeaving_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("afterLeaving");
    QTest::addColumn<int>("valueAfterLeaving");
    QTest::newRow("12 above the range") << "12" << QStringList{"1", "12"} << 12 << "10" << 10;
    QTest::newRow("0 below the range") << "0" << QStringList{"0"} << 0 << "1" << 1;
    QTest::newRow("negative") << "-5" << QStringList{"-", "-5"} << -5 << "1" << 1;
    QTest::newRow("in range") << "7" << QStringList{"7"} << 7 << "7" << 7;
    QTest::newRow("empty counts as the minimum") << "" << QStringList{""} << 1 << "" << 1;
    QTest::newRow("sign alone") << "+" << QStringList{"+"} << 1 << "+" << 1;
    QTest::newRow("beyond 32 bits counts as the largest, leaving sets the maximum")
        << "99999999999" << QStringList{"9", "99", "999", "9999", "99999", "999999", "9999999",
                                        "99999999", "999999999", "9999999999", "99999999999"}
        << 2147483647 << "10" << 10;
    QTest::newRow("below 32 bits counts as the smallest, leaving sets the minimum")
        << "-2147483649" << QStringList{"-", "-2", "-21", "-214", "-2147", "-21474", "-214748",
                                        "-2147483", "-21474836", "-214748364", "-2147483649"}
        << int(-2147483647 - 1) << "1" << 1;
    QTest::newRow("letters are refused") << "a1b" << QStringList{"1"} << 1 << "1" << 1;
  }
  // clang-format on
  void spinEditTypingAndLeaving() {
    QFETCH(QString, typed);
    QFETCH(QStringList, changes);
    QFETCH(int, value);
    QFETCH(QString, afterLeaving);
    QFETCH(int, valueAfterLeaving);
    form->spin.SetValue(5);  // a text that the typing replaces
    form->changes.clear();
    Type(typed);
    QCOMPARE(form->changes, changes);
    QCOMPARE(form->spin.Value(), value);
    const QString beforeLeaving = form->spin.Text();
    Leave();
    QCOMPARE(form->spin.Text(), afterLeaving);
    QCOMPARE(form->spin.Value(), valueAfterLeaving);
    // Leaving raises one more change only when it rewrote the text.
    QCOMPARE(form->changes.mid(changes.size()),
             beforeLeaving == afterLeaving ? QStringList{} : QStringList{afterLeaving});
  }

  // Enter does not bring the value into range either; only leaving the box does.
  void spinEditEnterKeepsText() {
    Type(QStringLiteral("12"));
    QTest::keyClick(&form->spin, Qt::Key_Return);
    QCOMPARE(form->spin.Text(), QStringLiteral("12"));
  }

  // A window that loses the activation (a message box opening over it) keeps the text.
  void spinEditKeepsOutOfRangeTextWhenWindowIsDeactivated() {
    Type(QStringLiteral("25"));
    TForm other;
    other.SetBounds(400, 100, 100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(form->spin.Text(), QStringLiteral("25"));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(form->spin.Text(), QStringLiteral("25"));
    QCOMPARE(form->changes, (QStringList{"2", "25"}));
  }

  // Up and Down step by 1 within the range; a step that would not change the text is no
  // change at all.
  // clang-format off
  void spinEditKeysStepWithinRange_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::newRow("up from 1") << "1" << int(Qt::Key_Up) << "2";
    QTest::newRow("down from 2") << "2" << int(Qt::Key_Down) << "1";
    QTest::newRow("up at the maximum") << "10" << int(Qt::Key_Up) << "10";
    QTest::newRow("down at the minimum") << "1" << int(Qt::Key_Down) << "1";
    QTest::newRow("up from above the range") << "25" << int(Qt::Key_Up) << "10";
    QTest::newRow("down from above the range") << "25" << int(Qt::Key_Down) << "10";
    QTest::newRow("down from below the range") << "-3" << int(Qt::Key_Down) << "1";
    QTest::newRow("up from empty") << "" << int(Qt::Key_Up) << "2";
    QTest::newRow("down from empty") << "" << int(Qt::Key_Down) << "1";
    QTest::newRow("page up is no step") << "3" << int(Qt::Key_PageUp) << "3";
  }
  // clang-format on
  void spinEditKeysStepWithinRange() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, after);
    form->spin.SetText(start);
    form->changes.clear();
    form->spin.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&form->spin, Qt::Key(key));
    QCOMPARE(form->spin.Text(), after);
    QCOMPARE(form->changes, after == start ? QStringList{} : QStringList{after});
  }

  void spinEditArrowButtonsStep() {
    const QRect up = ArrowRect(form->spin, true);
    const QRect down = ArrowRect(form->spin, false);
    QTest::mouseClick(&form->spin, Qt::LeftButton, {}, up.center());
    QTest::mouseClick(&form->spin, Qt::LeftButton, {}, up.center());
    QCOMPARE(form->spin.Text(), QStringLiteral("3"));
    QTest::mouseClick(&form->spin, Qt::LeftButton, {}, down.center());
    QCOMPARE(form->changes, (QStringList{"2", "3", "2"}));
  }

  // The arrows, the Up and Down keys and the wheel step by 1 whatever modifier key is held
  // (QAbstractSpinBox's own rule steps by 10 with Ctrl).
  // clang-format off
  void spinEditStepsByOneWhateverModifier_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Up") << "up key" << ctrl << "6";
    QTest::newRow("Ctrl+Down") << "down key" << ctrl << "4";
    QTest::newRow("Ctrl+Shift+Up")
        << "up key" << int(Qt::ControlModifier | Qt::ShiftModifier) << "6";
    QTest::newRow("Ctrl+wheel up") << "wheel up" << ctrl << "6";
    QTest::newRow("Ctrl+wheel down") << "wheel down" << ctrl << "4";
    QTest::newRow("wheel up") << "wheel up" << int(Qt::NoModifier) << "6";
    QTest::newRow("Ctrl+click on the up arrow") << "up arrow" << ctrl << "6";
    QTest::newRow("Ctrl+click on the down arrow") << "down arrow" << ctrl << "4";
  }
  // clang-format on
  void spinEditStepsByOneWhateverModifier() {
    QFETCH(QString, input);
    QFETCH(int, modifiers);
    QFETCH(QString, after);
    TSpinEdit& spin = form->spin;
    spin.SetValue(5);
    spin.setFocus(Qt::OtherFocusReason);
    form->changes.clear();
    const auto held = Qt::KeyboardModifiers(modifiers);
    if (input.endsWith(u" key")) {
      QTest::keyClick(&spin, input.startsWith(u"up") ? Qt::Key_Up : Qt::Key_Down, held);
    } else if (input.startsWith(u"wheel")) {
      const QPointF at = QRectF(spin.rect()).center();
      QWheelEvent wheel(at, spin.mapToGlobal(at), QPoint(),
                        QPoint(0, input.endsWith(u"up") ? 120 : -120), Qt::NoButton, held,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&spin, &wheel);
    } else {
      QTest::mouseClick(&spin, Qt::LeftButton, held,
                        ArrowRect(spin, input.startsWith(u"up")).center());
    }
    QCOMPARE(spin.Text(), after);
    QCOMPARE(form->changes, QStringList{after});
  }

  void upDownStepsWithinRangeAndClicksOnlyOnChange() {
    TUpDown& upDown = form->upDown;
    QCOMPARE(form->edit.text(), QStringLiteral("3"));
    QCOMPARE(upDown.focusPolicy(), Qt::NoFocus);
    form->edit.setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 20; ++i) QTest::keyClick(&form->edit, Qt::Key_Up);
    QCOMPARE(upDown.Position(), 15);
    QCOMPARE(form->edit.text(), QStringLiteral("15"));
    QCOMPARE(form->clicks.size(), std::size_t{12});
    upDown.Click(TUpDownButton::Up);
    QCOMPARE(form->clicks.size(), std::size_t{12});
    for (int i = 0; i < 20; ++i) upDown.Click(TUpDownButton::Down);
    QCOMPARE(upDown.Position(), 2);
    QCOMPARE(form->edit.text(), QStringLiteral("2"));
    QCOMPARE(form->clicks.size(), std::size_t{25});
    QCOMPARE(form->clicks.back(), TUpDownButton::Down);
  }

  void upDownArrowsAreClickable() {
    // The upper half steps up, the lower half down.
    QWidget* up = form->upDown.childAt(7, 3);
    QWidget* down = form->upDown.childAt(7, 17);
    QVERIFY(up != nullptr && down != nullptr && up != down);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(form->upDown.Position(), 4);
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(form->upDown.Position(), 2);
    QCOMPARE(form->clicks,
             (std::vector{TUpDownButton::Up, TUpDownButton::Down, TUpDownButton::Down}));
  }

  // Like a spin edit's, the up-down's keys step by 1 with Ctrl or Shift held; with Alt
  // they are left to the window.
  // clang-format off
  void upDownKeysStepWithCtrlOrShift_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("steps");
    QTest::newRow("Ctrl") << int(Qt::ControlModifier) << 1;
    QTest::newRow("Shift") << int(Qt::ShiftModifier) << 1;
    QTest::newRow("Ctrl+Shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
    QTest::newRow("keypad") << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Alt") << int(Qt::AltModifier) << 0;
  }
  // clang-format on
  void upDownKeysStepWithCtrlOrShift() {
    QFETCH(int, modifiers);
    QFETCH(int, steps);
    form->edit.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&form->edit, Qt::Key_Up, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form->upDown.Position(), 3 + steps);
    QTest::keyClick(&form->edit, Qt::Key_Down, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form->upDown.Position(), 3);
    QCOMPARE(form->clicks.size(), std::size_t(2 * steps));
  }

  // Shift+F10 opens the context menu of the control with the focus, as the menu key does:
  // for a spin edit, the spin edit's own menu (not its inner edit's).
  void shiftF10OpensTheFocusedControlsContextMenu() {
    form->spin.setFocus(Qt::OtherFocusReason);
    bool menu = false;
    QStringList items;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        menu = qobject_cast<QMenu*>(popup) != nullptr;
        for (const QAction* action : popup->actions()) items.append(action->text());
        popup->close();
      }
    });
    closer.start(20);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(menu);
    closer.stop();
    QVERIFY2(items.contains(QStringLiteral("&Step up")), qPrintable(items.join(u'|')));
  }

  // With no window active (a file dialog just closed, files dropped from another program),
  // the error box is centred on the program's form rather than the screen.
  void errorBoxBelongsToTheFormWhenNoWindowIsActive() {
    const auto previous = Application.SetErrorBox({});
    QApplication::setActiveWindow(nullptr);
    QVERIFY(QApplication::activeWindow() == nullptr);
    QPointer<QWidget> owner;
    bool seen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      seen = true;
      owner = box->parentWidget();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    watcher.start(20);
    Application.HandleException(
        std::make_exception_ptr(std::runtime_error("data.csv: cannot read: it is a folder")));
    watcher.stop();
    Application.SetErrorBox(previous);
    QVERIFY(seen);
    QCOMPARE(owner.data(), static_cast<QWidget*>(form.get()));
  }

  // A worker's queue holds one job: while a job runs, a newer job replaces the one that
  // waited, and only the newest job's result is handled, on the GUI thread, with OnIdle
  // once all is done. The window handles events meanwhile.
  void workerRunsOnlyTheNewestJob() {
    QObject receiver;
    TWorker worker(receiver);
    int idle = 0;
    worker.OnIdle = [&idle] { ++idle; };
    std::atomic<bool> started = false, release = false;
    std::atomic<int> finished = 0;
    std::vector<int> ran;  // written on the worker's thread, read once it is idle
    QStringList handled;
    const auto job = [&](int Number, bool Wait) {
      return [&, Number, Wait] {
        started = true;
        started.notify_all();
        if (Wait) release.wait(false);
        ran.push_back(Number);
        ++finished;
        return TWorker::TResult([&handled, Number] { handled.append(QString::number(Number)); });
      };
    };
    const auto let_go = [&release] {
      release = true;
      release.notify_all();
    };
    worker.Submit(job(1, true));
    started.wait(false);
    worker.Submit(job(2, false));  // waits behind 1
    worker.Submit(job(3, false));  // replaces 2
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&ticks] { ++ticks; });
    probe.start(0);
    QTRY_VERIFY(ticks > 5);  // events go on while job 1 runs
    QVERIFY(handled.isEmpty());
    let_go();
    QTRY_VERIFY(!worker.Busy());
    QCOMPARE(ran, (std::vector<int>{1, 3}));
    QCOMPARE(handled, QStringList{"3"});  // job 1's result came after 3 was asked for
    QCOMPARE(idle, 1);

    // Abandoned, a waiting job never runs and a running one's result is dropped.
    started = release = false;
    worker.Submit(job(4, true));
    started.wait(false);
    worker.Submit(job(5, false));
    worker.Abandon();
    QVERIFY(!worker.Busy());
    let_go();
    QTRY_COMPARE(finished.load(), 3);  // 1, 3 and 4
    QCoreApplication::processEvents();
    QCOMPARE(handled, QStringList{"3"});
    QCOMPARE(ran, (std::vector<int>{1, 3, 4}));
  }

  // A job that reads its cancel flag stops once it is no longer wanted: a newer job
  // submitted, the worker abandoned or destroyed. Its result, or the exception it stops
  // with, is dropped; the newer job runs with a flag of its own.
  // clang-format off
  void workerCancelsAJobNoLongerWanted_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a newer job") << QStringLiteral("submit");
    QTest::newRow("abandoned") << QStringLiteral("abandon");
    QTest::newRow("the worker destroyed") << QStringLiteral("destroy");
  }
  // clang-format on
  void workerCancelsAJobNoLongerWanted() {
    QFETCH(QString, how);
    TErrorRecorder recorder;
    QObject receiver;
    auto worker = std::make_unique<TWorker>(receiver);
    // Shared with the jobs, which may outlive the worker.
    struct TSeen {
      std::atomic<bool> Started = false, Stopped = false, NewerCancelled = false;
    };
    const auto seen = std::make_shared<TSeen>();
    QStringList handled;
    worker->Submit([seen](const std::atomic<bool>& Cancelled) -> TWorker::TResult {
      seen->Started = true;
      seen->Started.notify_all();
      Cancelled.wait(false);  // a computation that stops once its flag is set
      seen->Stopped = true;
      throw std::runtime_error("cancelled");
    });
    seen->Started.wait(false);
    if (how == u"submit") {
      worker->Submit([seen, &handled](const std::atomic<bool>& Cancelled) {
        seen->NewerCancelled = Cancelled.load();
        return TWorker::TResult([&handled] { handled.append(QStringLiteral("newer")); });
      });
    } else if (how == u"abandon") {
      worker->Abandon();
    } else {
      worker.reset();
    }
    // A hang guard only: the job stops once the flag it waits on is set.
    QTRY_VERIFY_WITH_TIMEOUT(seen->Stopped, 30'000);
    if (worker) QTRY_VERIFY(!worker->Busy());
    QCoreApplication::processEvents();
    QCOMPARE(handled, how == u"submit" ? QStringList{QStringLiteral("newer")} : QStringList{});
    QVERIFY(!seen->NewerCancelled);
    QVERIFY(recorder.messages.isEmpty());
  }

  // An exception that escapes a job reaches the error box where its result is handled.
  void workerJobExceptionShowsErrorBox() {
    TErrorRecorder recorder;
    QObject receiver;
    TWorker worker(receiver);
    worker.Submit([]() -> TWorker::TResult {
      throw std::runtime_error("data.csv, line 7, column 2: expected a number for y");
    });
    QTRY_VERIFY(!worker.Busy());
    QCOMPARE(recorder.messages,
             QStringList{"data.csv, line 7, column 2: expected a number for y."});
  }

  // Holding an arrow whose handler fails: the real error box opens once, over the step that
  // failed; while it is open and after it is dismissed the value stays where that step put
  // it, and the arrow no longer repeats (a release while the box is open never reaches it).
  // Once the box is gone, every timer the held control keeps is made to fire at once, as
  // the hold would let it repeat: none steps the value or opens another box.
  // clang-format off
  void heldArrowStopsAtAFailingHandlersBox_data() {
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("atBox");
    QTest::newRow("up-down's down arrow") << "up-down down" << "7";
    QTest::newRow("up-down's up arrow") << "up-down up" << "9";
    QTest::newRow("spin edit's up arrow") << "spin edit up" << "6";
  }
  // clang-format on
  void heldArrowStopsAtAFailingHandlersBox() {
    QFETCH(QString, arrow);
    QFETCH(QString, atBox);
    const bool upDown = arrow.startsWith(u"up-down");
    form->upDown.SetPosition(8);
    form->spin.SetValue(5);
    const auto value = [&] { return upDown ? form->edit.text() : form->spin.Text(); };
    form->upDown.OnClick = [](TObject&, TUpDownButton) {
      throw std::runtime_error("Floating point overflow");
    };
    form->spin.OnChange = [](TObject&) { throw std::runtime_error("Floating point overflow"); };

    QAbstractButton* held = nullptr;
    if (upDown) {
      held =
          qobject_cast<QAbstractButton*>(form->upDown.childAt(7, arrow.endsWith(u"up") ? 3 : 17));
      QVERIFY(held != nullptr);
    }
    // The held control's timers, each made to fire at once, as holding it would let them:
    // its repeats, if it still had any.
    QObject* const control = held != nullptr ? static_cast<QObject*>(held) : &form->spin;
    int boxes = 0, dismissed = 0;
    const auto fireRepeats = [control, &boxes] {
      for (int round = 0; round < 3 && boxes < 2; ++round)  // a second box is fault enough
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(control)) {
          QTimerEvent event(timer.timerId);
          QCoreApplication::sendEvent(control, &event);
        }
    };

    // Each box, once open, sees the repeats fire, then is dismissed.
    QStringList valuesWhileOpen;
    QPointer<QMessageBox> current;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || box == current) return;
      ++boxes;
      current = box;
      valuesWhileOpen.append(value());
      fireRepeats();
      valuesWhileOpen.append(value());
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      ++dismissed;
    });
    watcher.start(20);

    // Held: the press itself opens the box (the step it makes fails).
    if (upDown)
      QTest::mousePress(held, Qt::LeftButton);
    else
      QTest::mousePress(&form->spin, Qt::LeftButton, {}, ArrowRect(form->spin, true).center());
    QTRY_COMPARE(dismissed, 1);
    fireRepeats();  // and after it
    QCOMPARE(boxes, 1);
    QCOMPARE(valuesWhileOpen, QStringList(2, atBox));
    QCOMPARE(value(), atBox);
    if (held != nullptr) QVERIFY(!held->isDown());

    // The release comes after the box is gone: it neither steps nor restarts anything.
    if (upDown)
      QTest::mouseRelease(held, Qt::LeftButton);
    else
      QTest::mouseRelease(&form->spin, Qt::LeftButton, {}, ArrowRect(form->spin, true).center());
    fireRepeats();
    watcher.stop();
    QCOMPARE(boxes, 1);
    QCOMPARE(value(), atBox);
  }

  // A message of a million characters (a huge line quoted, say) is cut after 2,000 with an
  // ellipsis: the box never lays out a huge line.
  void errorBoxCutsAHugeMessage() {
    TErrorRecorder recorder;
    Application.HandleException(std::make_exception_ptr(
        std::runtime_error("data.csv, line 1: " + std::string(1'000'000, 'x'))));
    QCOMPARE(recorder.messages.size(), qsizetype{1});
    QCOMPARE(recorder.messages[0].size(), qsizetype{2001});
    QVERIFY(recorder.messages[0].startsWith(u"data.csv, line 1: xxx"));
    QVERIFY(recorder.messages[0].endsWith(u"x…"));
  }

  // An exception from a handler reaches the error box captioned with the title; the
  // control and the window go on working.
  void handlerExceptionShowsErrorBoxAndWindowGoesOn() {
    TErrorRecorder recorder;
    int calls = 0;
    form->other.OnClick = [&calls](TObject&) {
      if (++calls == 1) throw std::runtime_error("Error in GaussJordan: matrix is singular");
    };
    QTest::mouseClick(&form->other, Qt::LeftButton);
    QCOMPARE(recorder.messages.size(), qsizetype{1});
    QCOMPARE(recorder.captions[0], Application.Title());
    QCOMPARE(recorder.messages[0], QStringLiteral("Error in GaussJordan: matrix is singular."));
    QTest::mouseClick(&form->other, Qt::LeftButton);
    QCOMPARE(calls, 2);
    QCOMPARE(recorder.messages.size(), qsizetype{1});
    QVERIFY(form->isVisible());
  }

  void exceptionOfNoStandardKindShowsGenericMessage() {
    TErrorRecorder recorder;
    form->spin.OnChange = [](TObject&) { throw 42; };
    form->spin.SetValue(4);
    QCOMPARE(recorder.messages.size(), qsizetype{1});
    QCOMPARE(recorder.messages[0], QStringLiteral("Unknown exception."));
    QCOMPARE(form->spin.Text(), QStringLiteral("4"));
  }

  // The backstop: an exception that escapes an event filter stops in the toolkit's notify.
  void notifyStopsExceptionThatNoHandlerBoundaryCaught() {
    TErrorRecorder recorder;
    class TThrowingFilter : public QObject {
     protected:
      bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::User)
          throw std::runtime_error("Invalid floating point operation");
        return false;
      }
    } filter;
    QObject target;
    target.installEventFilter(&filter);
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&target, &event), false);
    QCOMPARE(recorder.messages.size(), qsizetype{1});
    QCOMPARE(recorder.messages[0], QStringLiteral("Invalid floating point operation."));
  }

  // A long text goes into a memo a slice at a time, the window handling events between
  // the slices; it ends with every line and the caret at the start. A change through Lines
  // stops it.
  void memoLoadsLongTextInSlices() {
    TMemo memo(form.get());
    memo.SetBounds(0, 0, 100, 40);
    memo.show();
    memo.Lines.Add(QStringLiteral("Memo1"));
    QStringList lines, chunks;
    for (int c = 0; c < 200; ++c) {
      QStringList chunk;
      for (int i = 0; i < 1000; ++i) chunk.append(QString::number(c * 1000 + i));
      lines.append(chunk);
      chunks.append(chunk.join(u'\n'));
    }
    chunks.append(QString());  // an empty last line
    lines.append(QString());
    int loaded = 0, ticksWhileLoading = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ticksWhileLoading += memo.Loading(); });
    probe.start(0);
    memo.LoadLines(chunks, [&loaded] { ++loaded; });
    QVERIFY(memo.Loading());
    QTRY_VERIFY_WITH_TIMEOUT(!memo.Loading(), 60000);
    probe.stop();
    QVERIFY(ticksWhileLoading > 0);
    QCOMPARE(loaded, 1);
    QCOMPARE(memo.Lines.Count(), lines.size());
    QCOMPARE(memo.Lines.Strings(), lines);
    QCOMPARE(memo.textCursor().position(), 0);

    memo.LoadLines(chunks, [&loaded] { ++loaded; });
    memo.Lines.Clear();
    memo.Lines.Add(QStringLiteral("next"));
    QCoreApplication::processEvents();
    QVERIFY(!memo.Loading());
    QCOMPARE(loaded, 1);
    QCOMPARE(memo.Lines.Strings(), QStringList{"next"});
  }

  void memoLinesClearAndAddWithoutMovingTheView() {
    TMemo memo(form.get());
    memo.SetBounds(0, 0, 100, 40);
    memo.SetReadOnly(true);
    memo.show();
    memo.Lines.Add(QStringLiteral("Memo1"));
    QCOMPARE(memo.Lines.Strings(), QStringList{"Memo1"});
    memo.Lines.Clear();
    QCOMPARE(memo.Lines.Strings(), QStringList{});
    QCOMPARE(memo.toPlainText(), QString());
    QStringList lines{"", "first"};
    for (int i = 0; i < 50; ++i) lines.append(QString::number(i));
    for (const QString& line : lines) memo.Lines.Add(line);
    QCOMPARE(memo.Lines.Strings(), lines);
    QCOMPARE(memo.Lines.Count(), lines.size());
    QCOMPARE(memo.verticalScrollBar()->value(), 0);
    QCOMPARE(memo.textCursor().position(), 0);
    QVERIFY(memo.isReadOnly());
    QVERIFY(memo.textInteractionFlags() & Qt::TextSelectableByKeyboard);

    // An update that ends with an exception keeps the lines added before it.
    try {
      TMemoLines::TUpdate update(memo.Lines);
      memo.Lines.Clear();
      memo.Lines.Add(QStringLiteral("header"));
      memo.Lines.Add(QString());
      throw std::runtime_error("Floating point overflow");
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(memo.Lines.Strings(), (QStringList{"header", ""}));
    QCOMPARE(memo.textCursor().position(), 0);
    QCOMPARE(memo.toPlainText(), QStringLiteral("header\n"));
    memo.Lines.Add(QStringLiteral("next"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("header\n\nnext"));
  }
};

QUILLON_GUI_TEST_MAIN(TestWidgets)
#include "widgets_test.moc"
