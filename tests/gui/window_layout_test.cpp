// The windows' sizes and places on real widgets, run at scale 1 on a 1920 x 1080 and a
// 1280 x 1024 screen and at QT_SCALE_FACTOR=2 on a 1280 x 1024 screen (640 x 512 for the
// window): the main window laid out as placed at its own size, wholly on the screen,
// growing with its report box and never smaller than its controls; the plot window opening
// readable beside it where the screen has room, else where it covers the least of it, and
// coming back where it was left; no control of either cut by its parent's edges at the
// sizes they open at and the least they allow.
#include "app/main_window.h"
#include "gui_test_main.h"
#include "testing/gui_driver.h"
#if QUILLON_WITH_PLOT
#include "plot/plot_painter.h"
#endif

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

using quillon::TFormMain;
using quillon::gui_test::TErrorRecorder;

namespace {

QRect FreeArea(const QWidget& Window) {
  return QGuiApplication::primaryScreen()->availableGeometry().intersected(
      Window.screen()->availableGeometry());
}

// The shown widgets within Window that reach past their parent's edges, by class and name.
// What a scroll area's viewport holds is scrolled there, not cut.
QStringList CutWidgets(const QWidget& Window) {
  QStringList cut;
  for (const QWidget* child : Window.findChildren<QWidget*>()) {
    if (!child->isVisible() || child->isWindow()) continue;
    const QWidget* parent = child->parentWidget();
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        area != nullptr && area->viewport() == parent)
      continue;
    if (!parent->rect().contains(child->geometry()))
      cut.append(
          QStringLiteral("%1 %2 at %3,%4 %5x%6 in %7x%8")
              .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName())
              .arg(child->x())
              .arg(child->y())
              .arg(child->width())
              .arg(child->height())
              .arg(parent->width())
              .arg(parent->height()));
  }
  return cut;
}

// The area a frame covers of another.
[[maybe_unused]] long long Covered(const QRect& Frame, const QRect& Other) {
  const QRect both = Frame.intersected(Other);
  return static_cast<long long>(both.width()) * both.height();
}

}  // namespace

class TestWindowLayout : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TErrorRecorder> recorder;
  std::unique_ptr<TFormMain> form;

  // The controls of the row below the report box, left to right, and Close.
  std::vector<QWidget*> Row() const {
    return {&form->lblDataSet,  &form->seDataSet, &form->lblTestNo,  &form->seTestNo,
            &form->lblNumTerms, &form->eNumTerms, &form->udNumTerms, &form->btnClose};
  }

  // Every control lies within the client area, the row's controls side by side below the
  // report box without overlapping it or each other.
  void VerifyEveryControlShows() {
    const QRect client = form->rect();
    QVERIFY2(client.contains(form->MemoResults.geometry()), "report box cut off");
    QWidget* previous = nullptr;
    for (QWidget* control : Row()) {
      QVERIFY2(client.contains(control->geometry()),
               qPrintable(control->metaObject()->className()));
      QVERIFY(control->geometry().top() > form->MemoResults.geometry().bottom());
      if (previous != nullptr) QVERIFY(previous->geometry().right() < control->geometry().left());
      previous = control;
    }
  }

 private slots:
  void init() {
    recorder = std::make_unique<TErrorRecorder>();
    form = std::make_unique<TFormMain>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() {
    form.reset();
    recorder.reset();
  }

  // Where the screen has room, the window stands at its laid-out place and size with every
  // control where placed; where it has not (scale 2 on a 1024-pixel-high screen), it is
  // moved, and made smaller if need be, to lie wholly on it, every control still showing.
  void mainWindowLiesWhollyOnTheScreen() {
    const QRect area = FreeArea(*form);
    const QRect laidOut(243, 104, 385, 464);
    QVERIFY2(area.contains(form->frameGeometry()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 on a free area of %5x%6")
                            .arg(form->frameGeometry().x())
                            .arg(form->frameGeometry().y())
                            .arg(form->frameGeometry().width())
                            .arg(form->frameGeometry().height())
                            .arg(area.width())
                            .arg(area.height())));
    if (area.contains(laidOut)) {
      QCOMPARE(form->frameGeometry(), laidOut);
      QCOMPARE(form->MemoResults.geometry(), QRect(16, 16, 345, 377));
      QCOMPARE(form->btnClose.geometry(), QRect(286, 404, 73, 20));
    } else {
      QCOMPARE(form->frameGeometry().size().boundedTo(area.size()), form->frameGeometry().size());
    }
    VerifyEveryControlShows();
  }

  // Larger, the window gives all the room it gains to the report box; the row keeps to the
  // bottom edge and Close to the bottom right corner.
  void reportBoxTakesTheRoomTheWindowGains() {
    const QSize before = form->size();
    const QRect memo = form->MemoResults.geometry(), close = form->btnClose.geometry(),
                spin = form->seTestNo.geometry();
    form->resize(before + QSize(40, 30));
    QCOMPARE(form->MemoResults.geometry(), memo.adjusted(0, 0, 40, 30));
    QCOMPARE(form->btnClose.geometry(), close.translated(40, 30));
    QCOMPARE(form->seTestNo.geometry(), spin.translated(0, 30));
    VerifyEveryControlShows();
    form->resize(before);
    QCOMPARE(form->MemoResults.geometry(), memo);
  }

  // Made as small as it goes, every control still shows and the report box keeps a few
  // lines.
  void leastSizeKeepsEveryControl() {
    form->resize(1, 1);
    QCOMPARE(form->size(), form->minimumSize());
    QVERIFY(form->minimumWidth() > 0 && form->minimumHeight() > 0);
    QVERIFY(form->MemoResults.height() >= 100);
    VerifyEveryControlShows();
  }

  // The plot window opens readable: at least 600 x 450 where the screen has room, with
  // its picture and several table rows, wholly on the screen; beside the main window where
  // a side has room for 600 pixels (at 1280 pixels across: right of it, in the 644 left
  // there), else flush with the screen's edge where it covers the least of the main window.
  // Closed and opened again, it comes back where it was left.
  void plotWindowOpensReadableBesideTheMainWindow() {
#if !QUILLON_WITH_PLOT
    QSKIP("built without the plot window (QUILLON_BUILD_PLOT=OFF)");
#else
    quillon::TPlotWindow& plot = form->PlotWindow;
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    const QRect area = FreeArea(plot);
    const QSize frameExtra = plot.frameGeometry().size() - plot.size();
    const QSize least = quillon::TPlotWindow::kMinOpenSize.boundedTo(area.size() - frameExtra);
    QVERIFY2(plot.width() >= least.width() && plot.height() >= least.height(),
             qPrintable(QStringLiteral("%1x%2").arg(plot.width()).arg(plot.height())));
    QVERIFY(area.contains(plot.frameGeometry()));
    const QRect owner = form->frameGeometry(), frame = plot.frameGeometry();
    const int rightRoom = area.right() - owner.right() - 8,
              leftRoom = owner.left() - 8 - area.left();
    const int needed = quillon::TPlotWindow::kMinOpenSize.width() + frameExtra.width();
    if (rightRoom >= needed) {
      QCOMPARE(frame.left(), owner.right() + 1 + 8);
      QVERIFY(!frame.intersects(owner));
    } else if (leftRoom >= needed) {
      QCOMPARE(frame.right(), owner.left() - 1 - 8);
    } else {  // flush with an edge, covering no more than the other edge would
      const QRect left(area.left(), frame.top(), frame.width(), frame.height());
      const QRect right(area.right() + 1 - frame.width(), frame.top(), frame.width(),
                        frame.height());
      QVERIFY(frame == left || frame == right);
      QCOMPARE(Covered(frame, owner), std::min(Covered(left, owner), Covered(right, owner)));
    }
    QVERIFY(plot.Canvas.height() >= plot.Canvas.minimumHeight());
    QVERIFY(plot.Table.isVisible());
    QCOMPARE(plot.Table.rowCount(), 3 + 3 + 1);  // the terms, the statistics, the digits

    // Smaller, then moved by less than it shrank: still wholly on the screen.
    const QRect moved(plot.geometry().topLeft() + QPoint(10, 5), plot.size() - QSize(30, 20));
    plot.setGeometry(moved);
    plot.close();
    QVERIFY(!plot.isVisible());
    form->actShowPlot.trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QCOMPARE(plot.geometry(), moved);
#endif
  }

  // Nothing cut at the sizes the windows open at and the least they allow: the main window
  // with both notices and the progress line showing, the plot window with both tables. The
  // picture's own texts are the painter test's.
  void noControlIsCutAtTheSizesTheWindowsTake() {
    quillon::gui_test::TypeOver(form->seDataSet, QStringLiteral("10"));
    while (form->udNumTerms.Position() < 11)
      form->udNumTerms.Click(quillon::widgets::TUpDownButton::Up);
    QVERIFY(form->pnlTrust.isVisible());
    form->pnlMissingValues.Show(QStringLiteral("data.csv: left out 2 rows with a missing value"));
    for (const bool least : {false, true}) {
      if (least) form->resize(1, 1);
      QVERIFY2(CutWidgets(*form).isEmpty(), qPrintable(CutWidgets(*form).join(u'\n')));
      QVERIFY(form->MemoResults.height() > 0);
      QVERIFY(!form->pnlTrust.geometry().intersects(form->MemoResults.geometry()));
    }
#if QUILLON_WITH_PLOT
    quillon::TPlotWindow& plot = form->PlotWindow;
    form->actShowPlot.trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QVERIFY(plot.pnlMethods.isVisible());
    for (const bool least : {false, true}) {
      if (least) plot.resize(1, 1);
      QVERIFY2(CutWidgets(plot).isEmpty(), qPrintable(CutWidgets(plot).join(u'\n')));
      QVERIFY(plot.Canvas.width() >= quillon::plot::MinimumPictureSize().width());
      QVERIFY(plot.Canvas.height() >= quillon::plot::MinimumPictureSize().height());
      QVERIFY(plot.Table.height() >= plot.Table.minimumHeight());
    }
    QVERIFY(FreeArea(plot).size().expandedTo(plot.frameGeometry().size()) ==
            FreeArea(plot).size());  // even its least fits on the screen
#endif
  }
};

QUILLON_GUI_TEST_MAIN(TestWindowLayout)
#include "window_layout_test.moc"
