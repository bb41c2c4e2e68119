// TSpinEdit: an integer box with arrow buttons, whose text is what the program reads.
#pragma once

#include "widgets/events.h"

#include <QAbstractSpinBox>
#include <QProxyStyle>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace quillon::widgets {

// The integer that Text holds: an optional sign and decimal digits ("12", "-0", "+7",
// "007"); nothing for any other text ("", "-", "+", "1-2", "12a"). A number beyond the
// 32-bit signed range is still an integer, saturated to that range: "99999999999" and
// "2147483648" give 2147483647, "-99999999999" gives -2147483648.
std::optional<std::int32_t> ParseInteger(QStringView Text);

// The application's style, except that no modifier key makes a spin box's step bigger:
// QAbstractSpinBox steps by 10 while the style's step modifier (Ctrl) is held.
class TSingleStepStyle : public QProxyStyle {
 public:
  TSingleStepStyle();
  int styleHint(StyleHint Hint, const QStyleOption* Option = nullptr,
                const QWidget* Widget = nullptr,
                QStyleHintReturn* ReturnData = nullptr) const override;
};

namespace detail {
// A spin edit's style, held in a base that comes before the widget: made before it and
// destroyed after it.
struct TSpinEditStyle {
  TSingleStepStyle SingleStepStyle;
};
}  // namespace detail

// Unlike QSpinBox, the value is the text: any typed integer reaches the program, in range
// or not, and only leaving the box brings it into range.
//  - Value() is the text read as an integer (ParseInteger: a number beyond 32 bits counts
//    as 2147483647 or -2147483648); a text that holds none counts as MinValue.
//  - The keyboard gives only digits and signs; letters are refused.
//  - Every change of the text, typed or stepped, raises OnChange.
//  - The arrow buttons, the Up and Down keys and each notch of the wheel step the value by
//    1, whatever modifier key is held, and hold it within MinValue to MaxValue, rewriting
//    the text.
//  - When the box loses the focus to another control (not when its window is deactivated,
//    as by a message box opening), a value outside the range is brought into it by
//    rewriting the text; a text that holds no integer is left unchanged. Either way the
//    text then shows from its first character.
class TSpinEdit : private detail::TSpinEditStyle, public QAbstractSpinBox {
 public:
  explicit TSpinEdit(QWidget* Parent);
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }

  void SetRange(std::int32_t MinValue, std::int32_t MaxValue);
  std::int32_t MinValue() const { return minValue_; }
  std::int32_t MaxValue() const { return maxValue_; }

  std::int32_t Value() const;
  void SetValue(std::int32_t NewValue);  // the text becomes NewValue brought into range

  QString Text() const;
  void SetText(const QString& NewText);

  TNotifyEvent OnChange;

  void stepBy(int Steps) override;
  QValidator::State validate(QString& Input, int& Pos) const override;
  void fixup(QString& Input) const override;

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  std::int32_t Clamp(std::int64_t Value) const;

  std::int32_t minValue_ = 0;
  std::int32_t maxValue_ = 100;
};

}  // namespace quillon::widgets
