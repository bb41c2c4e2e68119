#include "widgets/notice.h"

#include <QFontMetrics>
#include <QShortcut>

#include <algorithm>

namespace quillon::widgets {

namespace {

// Room between the frame and the text, and between the text and the buttons.
constexpr int kMarginX = 6, kMarginY = 3, kGap = 4;

}  // namespace

TNotice::TNotice(QWidget* Parent) : QFrame(Parent) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);  // the light ground of a hint
  Label.setForegroundRole(QPalette::ToolTipText);
  Label.setTextFormat(Qt::PlainText);
  Label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ActionButton.setFocusPolicy(Qt::TabFocus);
  ActionButton.hide();
  CloseButton.setText(QStringLiteral("×"));
  CloseButton.setToolTip(QStringLiteral("Dismiss (Esc)"));
  CloseButton.setAutoRaise(true);
  CloseButton.setFocusPolicy(Qt::TabFocus);
  hide();
  connect(&ActionButton, &QPushButton::clicked, this,
          [this] { Fire(OnAction, static_cast<TObject&>(*this)); });
  connect(&CloseButton, &QToolButton::clicked, this, [this] { Dismiss(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { Dismiss(); });
}

void TNotice::Show(const QString& Text) {
  const bool changed = Text != text_;
  text_ = Text;
  setToolTip(text_);
  ShowText();
  const bool shown = isHidden();
  show();
  if ((shown || changed) && OnChanged) OnChanged();
}

void TNotice::Dismiss() {
  if (isHidden()) return;
  hide();
  if (OnChanged) OnChanged();
  Fire(OnDismiss, static_cast<TObject&>(*this));
}

void TNotice::SetAction(const QString& Caption) {
  ActionButton.setText(Caption);
  ActionButton.setVisible(!Caption.isEmpty());
  ShowText();
}

void TNotice::SetOneLine(bool OneLine) {
  if (OneLine == oneLine_) return;
  oneLine_ = OneLine;
  ShowText();
}

int TNotice::TextWidth(int Width) const {
  int buttons = CloseButton.sizeHint().width() + kGap;
  if (!ActionButton.isHidden()) buttons += ActionButton.sizeHint().width() + kGap;
  return std::max(20, Width - 2 * frameWidth() - kMarginX - buttons - 2);
}

int TNotice::HeightFor(int Width) const {
  const int line = Label.fontMetrics().height();
  const int text = oneLine_ ? line : std::max(line, Label.heightForWidth(TextWidth(Width)));
  int buttons = CloseButton.sizeHint().height();
  if (!ActionButton.isHidden()) buttons = std::max(buttons, ActionButton.sizeHint().height());
  return std::max(text, buttons) + 2 * kMarginY + 2 * frameWidth();
}

void TNotice::ShowText() {
  Label.setWordWrap(!oneLine_);
  if (!oneLine_) {
    Label.setText(text_);
  } else {
    Label.setText(Label.fontMetrics().elidedText(text_, Qt::ElideRight, TextWidth(width())));
  }
  // Place the parts at the width the notice has.
  const int frame = frameWidth();
  const QRect inner = rect().adjusted(frame, frame, -frame, -frame);
  int right = inner.right() - 1;
  const QSize close = CloseButton.sizeHint();
  CloseButton.setGeometry(right - close.width() + 1, inner.top() + kMarginY, close.width(),
                          std::min(close.height(), inner.height() - 2 * kMarginY));
  right -= close.width() + kGap;
  if (!ActionButton.isHidden()) {
    const QSize action = ActionButton.sizeHint();
    ActionButton.setGeometry(right - action.width() + 1, inner.top() + kMarginY, action.width(),
                             std::min(action.height(), inner.height() - 2 * kMarginY));
    right -= action.width() + kGap;
  }
  Label.setGeometry(inner.left() + kMarginX, inner.top() + kMarginY,
                    std::max(0, right - inner.left() - kMarginX),
                    std::max(0, inner.height() - 2 * kMarginY));
}

void TNotice::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  ShowText();
}

void TNotice::showEvent(QShowEvent* Event) {
  QFrame::showEvent(Event);
  if (OnChanged) OnChanged();
}

void TNotice::hideEvent(QHideEvent* Event) {
  QFrame::hideEvent(Event);
  if (OnChanged) OnChanged();
}

}  // namespace quillon::widgets
