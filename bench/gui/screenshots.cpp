// The window's screenshots in the README and docs/guide/window.md, taken on a running X
// server with a window manager (bench/gui/screenshots.sh runs it under Xvfb with openbox):
//   quillon_screenshots window OUT.png              the main window at start-up
//   quillon_screenshots plot OUT.png DATA_FILE      the main and plot windows on a data
//                                                   file, 4 terms, the exact and the
//                                                   orthogonal fit's curves shown
//   quillon_screenshots bands OUT.png DATA_FILE     the plot window alone on a data file,
//                                                   4 terms, its 95% bands shown
//   quillon_screenshots degrees OUT.png DATA_FILE   the same, its degree panel shown
#include "app/main_window.h"
#include "widgets/application.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <string>

using quillon::FormMain;
using quillon::widgets::Application;

namespace {

void WaitUntilIdle() {
  while (FormMain->Busy()) QTest::qWait(100);
  QTest::qWait(500);  // the window manager's frames painted
}

// Windows, frames included, as the screen shows them, on a light ground.
QImage Picture(const std::initializer_list<QWidget*> Windows) {
  QRect all;
  for (QWidget* window : Windows) all = all.united(window->frameGeometry());
  QImage picture(all.size(), QImage::Format_RGB32);
  picture.fill(QColor(236, 236, 236));
  QPainter painter(&picture);
  for (QWidget* window : Windows) {
    const QRect frame = window->frameGeometry();
    painter.drawPixmap(frame.topLeft() - all.topLeft(),
                       QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(),
                                                                    frame.width(), frame.height()));
  }
  return picture;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string what = argc > 2 ? argv[1] : "";
  const bool plotWindow = what == "plot" || what == "bands" || what == "degrees";
  if (!(what == "window" && argc == 3) && !(plotWindow && argc == 4)) {
    std::fprintf(stderr,
                 "usage: quillon_screenshots window OUT.png | plot|bands|degrees OUT.png "
                 "DATA_FILE\n");
    return 2;
  }
  quillon::widgets::TToolkit toolkit(argc, argv);
  Application.Initialize();
  Application.CreateForm(FormMain);
  FormMain->show();
  QTest::qWait(1000);
  if (what == "window") return Picture({FormMain}).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
#if QUILLON_WITH_PLOT
  FormMain->OpenDataFile(QString::fromLocal8Bit(argv[3]));
  WaitUntilIdle();
  FormMain->udNumTerms.Click(quillon::widgets::TUpDownButton::Up);
  WaitUntilIdle();
  FormMain->actShowPlot.trigger();
  WaitUntilIdle();
  if (what != "plot") {
    FormMain->PlotWindow.cbBands.setChecked(true);
    if (what == "degrees")
      FormMain->PlotWindow.tabPicture.setCurrentWidget(&FormMain->PlotWindow.pnlDegrees);
    WaitUntilIdle();
    return Picture({&FormMain->PlotWindow}).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
  }
  FormMain->PlotWindow.cbExactCurve.setChecked(true);
  FormMain->PlotWindow.cbOrthogonalCurve.setChecked(true);
  WaitUntilIdle();
  return Picture({FormMain, &FormMain->PlotWindow}).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
#else
  std::fprintf(stderr, "quillon_screenshots: built without the plot window\n");
  return 1;
#endif
}
