#include "widgets/controls.h"

#include <QFocusEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace quillon::widgets {

namespace {

// A document of more blocks than this is replaced rather than emptied: removing a million
// blocks takes a tenth of a second, dropping the document a few milliseconds.
constexpr int kReplacedBlocks = 4096;

// How long the box loads chunks of a long text before it lets the window handle events.
constexpr qint64 kLoadSliceNanoseconds = 8'000'000;

int LinesIn(const QString& Chunk) { return static_cast<int>(Chunk.count(u'\n')) + 1; }

}  // namespace

void TMemoLines::Clear() {
  memo_.StopLoading();
  if (updates_ > 0) {
    cleared_ = true;
    pending_.clear();
    caret_ = 0;
  } else {
    memo_.ClearText();
  }
  count_ = 0;
}

void TMemoLines::Add(const QString& Line) {
  memo_.StopLoading();
  if (updates_ > 0) {
    if (count_ > 0) pending_ += u'\n';
    pending_ += Line;
  } else {
    Append(count_ > 0 ? u'\n' + Line : Line);
  }
  ++count_;
}

// A '\n' in Text starts a new line. A cursor of its own inserts at the end; a caret standing
// there would move along with the text, so it is put back.
void TMemoLines::Append(const QString& Text) {
  const int caret = memo_.textCursor().position();
  QTextCursor end(memo_.document());
  end.movePosition(QTextCursor::End);
  end.insertText(Text);
  RestoreCaret(caret);
}

void TMemoLines::RestoreCaret(int Position) {
  QTextCursor caret = memo_.textCursor();
  if (caret.position() == Position) return;
  caret.setPosition(std::min(Position, memo_.document()->characterCount() - 1));
  memo_.setTextCursor(caret);
}

void TMemoLines::BeginUpdate() {
  if (updates_++ == 0) {
    memo_.StopLoading();
    caret_ = memo_.textCursor().position();
    cleared_ = false;
    pending_.clear();
  }
}

void TMemoLines::EndUpdate() {
  if (updates_ == 0 || --updates_ > 0) return;
  if (cleared_) memo_.ClearText();
  if (!pending_.isEmpty()) Append(pending_);
  cleared_ = false;
  pending_.clear();
  RestoreCaret(caret_);
}

QStringList TMemoLines::Strings() const {
  QStringList lines;
  if (count_ == 0) return lines;
  for (QTextBlock block = memo_.document()->begin(); block.isValid(); block = block.next())
    lines.append(block.text());
  return lines;
}

TMemo::TMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  setUndoRedoEnabled(false);  // the program's changes would pile up in the undo stack
  loader_.setInterval(0);
  connect(&loader_, &QTimer::timeout, this, [this] { LoadSome(); });
}

void TMemo::ClearText() {
  if (document()->blockCount() <= kReplacedBlocks) {
    clear();
    return;
  }
  QTextDocument* old = document();
  const bool ours = old->parent() == this;  // the box drops its own first document itself
  auto* fresh = new QTextDocument(this);
  fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
  fresh->setDefaultFont(font());
  fresh->setUndoRedoEnabled(false);
  setDocument(fresh);
  if (ours) delete old;
}

void TMemo::LoadLines(QStringList Chunks, std::function<void()> Loaded) {
  Lines.Clear();
  chunks_ = std::move(Chunks);
  loaded_ = std::move(Loaded);
  if (!chunks_.isEmpty()) loader_.start();
}

void TMemo::StopLoading() {
  chunks_.clear();
  loaded_ = nullptr;
  loader_.stop();
}

void TMemo::LoadSome() {
  QElapsedTimer slice;
  slice.start();
  const int caret = textCursor().position();
  while (!chunks_.isEmpty() && slice.nsecsElapsed() < kLoadSliceNanoseconds) {
    const QString chunk = chunks_.takeFirst();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(Lines.count_ > 0 ? u'\n' + chunk : chunk);
    Lines.count_ += LinesIn(chunk);
  }
  Lines.RestoreCaret(caret);
  if (!chunks_.isEmpty()) return;
  loader_.stop();
  const std::function<void()> loaded = std::move(loaded_);
  loaded_ = nullptr;
  Fire(loaded);
}

QMenu* TMemo::CreateContextMenu() {
  QMenu* menu = createStandardContextMenu();
  if (!contextActions_.isEmpty()) {
    menu->addSeparator();
    menu->addActions(contextActions_);
  }
  return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent* Event) {
  const std::unique_ptr<QMenu> menu(CreateContextMenu());
  menu->exec(Event->globalPos());
}

void TMemo::SetReadOnly(bool ReadOnly) {
  setReadOnly(ReadOnly);
  // Read-only, the caret still moves with the keyboard, so that the user can reach the
  // lines below the box's bottom edge.
  if (ReadOnly) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

TAction::TAction(const QString& Caption, QObject* Parent) : QAction(Caption, Parent) {
  connect(this, &QAction::triggered, this,
          [this] { Fire(OnExecute, static_cast<TObject&>(*this)); });
}

TButton::TButton(QWidget* Parent) : QPushButton(Parent) {
  connect(this, &QPushButton::clicked, this,
          [this] { Fire(OnClick, static_cast<TObject&>(*this)); });
}

bool FocusMovesOn(const QFocusEvent& Event) {
  return Event.reason() != Qt::ActiveWindowFocusReason && Event.reason() != Qt::PopupFocusReason;
}

void TEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  if (FocusMovesOn(*Event)) setCursorPosition(0);
}

TLabel::TLabel(QWidget* Parent) : QLabel(Parent) { setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }

void TLabel::SetBounds(int Left, int Top, int Width, int Height) {
  minWidth_ = Width;
  setGeometry(Left, Top, Width, Height);
  FitText();
}

void TLabel::SetCaption(const QString& Caption) {
  setText(Caption);
  FitText();
}

void TLabel::changeEvent(QEvent* Event) {
  QLabel::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) FitText();
}

void TLabel::FitText() {
  const int textWidth = fontMetrics().horizontalAdvance(text()) + 2 * margin();
  resize(std::max(minWidth_, textWidth), height());
}

QSize TElidedLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")) + m.left() + m.right(),
          fontMetrics().height() + m.top() + m.bottom()};
}

QSize TElidedLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right(),
          fontMetrics().height() + m.top() + m.bottom()};
}

void TElidedLabel::paintEvent(QPaintEvent* /*Event*/) {
  QPainter painter(this);
  const QRect room = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
  setToolTip(shown == text() ? QString() : text());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace quillon::widgets
