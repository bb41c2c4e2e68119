// Linked into both start-up programs: ends the process as soon as the first window has
// been painted and flushed to the screen, so that the process's run time measures start-up
// to first paint. Installed when the application object is constructed; the program's
// own code is unchanged.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class TFirstPaintExit : public QObject {
 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (!painted_ && Event->type() == QEvent::Paint && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->isWindow()) {
      painted_ = true;
      // The window's paint and its children's are followed by the flush in the same
      // update; a zero timer runs after it.
      QTimer::singleShot(0, [] {
        std::fflush(nullptr);
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  bool painted_ = false;
};

void InstallFirstPaintExit() {
  static TFirstPaintExit filter;
  QCoreApplication::instance()->installEventFilter(&filter);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintExit)
