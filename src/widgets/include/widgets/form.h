// TForm: a top-level window of the toolkit layer.
#pragma once

#include "widgets/events.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace quillon::widgets {

// Receives the window and the local files dropped on it, in the order dragged.
using TDropFilesEvent = std::function<void(TObject& Sender, const QStringList& Files)>;

// The edges of its window a control keeps its distances to when the window is resized.
struct TAnchors {
  bool Left = true, Top = true, Right = false, Bottom = false;
};

// A top-level window in the button-face colour. OnShow is raised when the program shows
// the window, not when the user restores it from the task bar. Closing the application's
// main form, by Close, its close box or its system menu, ends the message loop. Files
// dragged from a file manager may be dropped on a form that has an OnDropFiles handler.
// Shift+F10 opens the context menu of the control with the focus, as the menu key does.
class TForm : public QWidget {
 public:
  TForm();

  // Places the window with its frame at Left, Top and gives it an outer size of Width x
  // Height. Where the platform draws a frame, the client area is what remains inside it;
  // the frame's size is known only once the window is on the screen, so the client area is
  // fitted then (once: a size the user chooses later is kept). When it is first shown, a
  // window that would reach beyond the screen's free area is moved, and if need be made
  // smaller (down to its least size), so that it lies wholly on it.
  void SetBounds(int Left, int Top, int Width, int Height);

  // The least outer size the user can make the window.
  void SetMinSize(int Width, int Height);

  // Keeps Control at the distances it has now from the window's edges named in Anchors,
  // which are those of the laid-out size (SetBounds), whatever size the window is given:
  // anchored to the left and the right edge it grows and shrinks with the window's width,
  // to the right edge alone it moves with it; the same for top and bottom. A control that
  // is not anchored keeps its place.
  void SetAnchors(QWidget& Control, TAnchors Anchors);

  // Where Control stands by its anchors at the window's present size (SetAnchors), whether
  // or not something moved it since.
  QRect AnchoredGeometry(const QWidget& Control) const;

  // Places every anchored control where its anchors put it, then calls Arrange.
  void ApplyAnchors();

  // Closes the window; for the main form this ends the program's message loop.
  void Close();

  TNotifyEvent OnShow;
  TDropFilesEvent OnDropFiles;
  // The most files a drop may bring; a drag of more is refused as it enters (the pointer
  // says so). 0: any number.
  int MaxDropFiles = 0;

 protected:
  // Called each time the anchored controls have been placed (a resize, ApplyAnchors): a
  // form that shares out part of a control's room among others does it here.
  virtual void Arrange() {}

  bool event(QEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  struct TAnchored {
    QPointer<QWidget> Control;
    QRect Bounds;  // at the laid-out size
    TAnchors Anchors;
  };

  void FitToFrame();
  QMargins FrameMargins() const;
  void ApplyMinSize();
  void KeepOnScreen();
  QRect Anchored(const QRect& Bounds, TAnchors Anchors, QSize Size) const;
  void PopUpContextMenu();

  QRect bounds_;  // outer bounds as laid out
  bool frameFitted_ = false;
  QSize laidOutClient_;  // the client area at the laid-out outer size
  QSize minSize_;        // outer
  std::vector<TAnchored> anchored_;
};

}  // namespace quillon::widgets
