// TForm: a top-level window of the toolkit layer.
#pragma once

#include "widgets/events.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillon::widgets {

// Receives the window and the local files dropped on it, in the order dragged.
using TDropFilesEvent = std::function<void(TObject& Sender, const QStringList& Files)>;

// A top-level window in the button-face colour. OnShow is raised when the program shows
// the window, not when the user restores it from the task bar. Closing the application's
// main form, by Close, its close box or its system menu, ends the message loop. Files
// dragged from a file manager may be dropped on a form that has an OnDropFiles handler.
class TForm : public QWidget {
 public:
  TForm();

  // Places the window with its frame at Left, Top and gives it an outer size of Width x
  // Height. Where the platform draws a frame, the client area is what remains inside it;
  // the frame's size is known only once the window is on the screen, so the client area is
  // fitted then (once: a size the user chooses later is kept).
  void SetBounds(int Left, int Top, int Width, int Height);

  // Closes the window; for the main form this ends the program's message loop.
  void Close();

  TNotifyEvent OnShow;
  TDropFilesEvent OnDropFiles;

 protected:
  bool event(QEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FitToFrame();

  QRect bounds_;           // outer bounds as laid out
  bool frameFitted_ = false;
};

}  // namespace quillon::widgets
