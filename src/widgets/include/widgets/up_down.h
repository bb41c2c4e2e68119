// TUpDown: a pair of arrow buttons that steps a position shown in an associated edit.
#pragma once

#include "widgets/controls.h"
#include "widgets/events.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace quillon::widgets {

enum class TUpDownButton { Up, Down };

// Receives the up-down and the arrow that moved its position.
using TUpDownClickEvent = std::function<void(TObject& Sender, TUpDownButton Button)>;

// Two arrow buttons, one above the other, that move Position by 1 within Min to Max and stop
// at the ends (no wrap-around). Bound to an edit with SetAssociate, they show the position
// in it, and the Up and Down keys (with Ctrl or Shift too) step it while the edit has the
// focus. OnClick is raised only when an arrow or key has actually changed the position.
// The up-down itself never takes the focus.
class TUpDown : public QWidget {
 public:
  explicit TUpDown(QWidget* Parent);
  void SetBounds(int Left, int Top, int Width, int Height);

  void SetRange(int Min, int Max);
  int Min() const { return min_; }
  int Max() const { return max_; }

  int Position() const { return position_; }
  void SetPosition(int NewPosition);  // brought into range; raises no OnClick

  void SetAssociate(TEdit& Edit);

  // What the arrow Button does: one step, and OnClick if the position changed.
  void Click(TUpDownButton Button);

  TUpDownClickEvent OnClick;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void ShowPosition();

  QToolButton up_{this};
  QToolButton down_{this};
  QPointer<TEdit> associate_;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

}  // namespace quillon::widgets
