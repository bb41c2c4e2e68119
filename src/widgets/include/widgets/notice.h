// TNotice: a line of information under a window's text, on a light ground: its text, an
// optional command button and a button that dismisses it.
//
// A notice never covers anything: its window makes room for it (HeightFor says how much
// it needs). Its buttons are reached with Tab; Escape dismisses it while the focus is in
// it, as its dismiss button does. A long text wraps; where the room is short, the window
// may ask for one line (SetOneLine), the text then cut with an ellipsis and shown whole as
// its tooltip.
#pragma once

#include "widgets/events.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include <functional>

namespace quillon::widgets {

class TNotice : public QFrame {
 public:
  explicit TNotice(QWidget* Parent);

  // Shows the notice with Text; its tooltip is the whole text.
  void Show(const QString& Text);
  // Hides it, as its dismiss button and Escape do; OnDismiss is raised for those two only.
  void Dismiss();
  QString Text() const { return text_; }

  // A command beside the text: Caption on a button that raises OnAction. Empty: none.
  void SetAction(const QString& Caption);

  // The height the notice needs at Width: its text wrapped, or one line.
  int HeightFor(int Width) const;
  void SetOneLine(bool OneLine);

  QLabel Label{this};
  QPushButton ActionButton{this};
  QToolButton CloseButton{this};

  TNotifyEvent OnAction;
  TNotifyEvent OnDismiss;
  // Raised when the notice is shown or hidden, or its text changes: its window arranges
  // its room again.
  std::function<void()> OnChanged;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void ShowText();
  int TextWidth(int Width) const;  // of the label, in a notice Width wide

  QString text_;
  bool oneLine_ = false;
};

}  // namespace quillon::widgets
