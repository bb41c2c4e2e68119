/*
 * Implements the memo box, actions, buttons, edits and labels on top of Qt widgets. The memo's
 * text is filled through its Lines member: additions go straight into the document, or between
 * BeginUpdate and EndUpdate they are gathered into one pending string that is applied at the end.
 * Long texts load, and long selections copy, from zero-interval timers that work for at most 8 ms
 * per pass and report through OnLoadProgress, so the window keeps handling events meanwhile. The
 * other controls forward Qt signals to their On handlers, or keep labels and edits sized and
 * scrolled to fit their text.
 */
#include "widgets/controls.h"

#include <QFocusEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPlainTextDocumentLayout>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillon::widgets {

namespace {

// A document of more blocks than this is replaced rather than emptied: removing a million
// blocks takes a tenth of a second, dropping the document a few milliseconds.
constexpr int kReplacedBlocks = 4096;

// A text made as it loads goes in this many lines at a time.
constexpr int kLinesPerChunk = 1024;

// A selection of more characters than this is copied a slice at a time.
constexpr int kCopiedAtOnce = 1 << 20;

// How long the box loads chunks of a long text before it lets the window handle events.
constexpr qint64 kLoadSliceNanoseconds = 8'000'000;

// The count is newlines plus one, so an empty chunk is one empty line and "a\nb" is two.
int LinesIn(const QString& Chunk) { return static_cast<int>(Chunk.count(u'\n')) + 1; }

}  // namespace

// Outside a batch the text is emptied at once. Inside one, the clear is only recorded and the
// pending lines are dropped, so EndUpdate empties the document before appending what follows, and
// the caret goes back to the start.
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
  memo_.StopCopying();
  if (updates_ > 0) {
    // The separator goes before every line but the first. A batch on a memo that already has lines
    // therefore starts its pending text with '\n', which joins it onto the end of the existing
    // last line.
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
  memo_.StopCopying();
  const int caret = memo_.textCursor().position();
  QTextCursor end(memo_.document());
  end.movePosition(QTextCursor::End);
  end.insertText(Text);
  RestoreCaret(caret);
}

void TMemoLines::RestoreCaret(int Position) {
  QTextCursor caret = memo_.textCursor();
  if (caret.position() == Position) return;
  // characterCount includes the final paragraph separator, so the last valid position is one less:
  // for "ab" it is 3, and the caret may be at most 2.
  caret.setPosition(std::min(Position, memo_.document()->characterCount() - 1));
  memo_.setTextCursor(caret);
}

void TMemoLines::BeginUpdate() {
  // Only the outermost call records the caret and resets the batch; nested calls just raise the
  // count.
  if (updates_++ == 0) {
    memo_.StopLoading();
    caret_ = memo_.textCursor().position();
    cleared_ = false;
    pending_.clear();
  }
}

void TMemoLines::EndUpdate() {
  // An EndUpdate with no matching BeginUpdate does nothing, and inner calls only lower the count.
  // The outermost call applies the recorded clear first, then the pending text in one insertion,
  // then puts the caret back where the batch began.
  if (updates_ == 0 || --updates_ > 0) return;
  if (cleared_) memo_.ClearText();
  if (!pending_.isEmpty()) Append(pending_);
  cleared_ = false;
  pending_.clear();
  RestoreCaret(caret_);
}

QStringList TMemoLines::Strings() const {
  QStringList lines;
  // An empty document still holds one empty block, so without this check an empty memo would yield
  // one empty line.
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
  copier_.setInterval(0);
  connect(&copier_, &QTimer::timeout, this, [this] { CopySome(); });
}

void TMemo::ClearText() {
  StopCopying();
  // Up to the threshold, clear() is fast enough. Above it, a fresh document takes over and is
  // given the font, margin and undo setting that the box uses.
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
  fresh->setDocumentMargin(textMargin_);
  setDocument(fresh);
  if (ours) delete old;
}

void TMemo::LoadLines(QStringList Chunks, std::function<void()> Loaded) {
  // The chunks' lines, numbered: chunk c holds lines starts[c] to starts[c + 1] - 1.
  auto starts = std::make_shared<std::vector<std::int64_t>>(1, 0);
  for (const QString& chunk : Chunks) starts->push_back(starts->back() + LinesIn(chunk));
  const std::int64_t count = starts->back();
  auto chunks = std::make_shared<QStringList>(std::move(Chunks));
  LoadLines(
      count,
      [chunks, starts](std::int64_t First, int) {
        // The line count asked for is ignored and one whole chunk is returned; the loader advances
        // by that chunk's own lines, so First is always a chunk start. For chunks of 3 and 2
        // lines, starts is {0, 3, 5}, and First 3 finds 5 at index 2, giving chunk 1.
        const auto c =
            std::upper_bound(starts->begin(), starts->end(), First) - starts->begin() - 1;
        return (*chunks)[static_cast<qsizetype>(c)];
      },
      std::move(Loaded));
}

void TMemo::LoadLines(std::int64_t Count, TLineSource Source, std::function<void()> Loaded) {
  // Clearing also stops any earlier load. A count of zero or less leaves the memo empty, and
  // Loaded is never called.
  Lines.Clear();
  if (Count <= 0) return;
  source_ = std::move(Source);
  loadNext_ = 0;
  loadTotal_ = Count;
  loaded_ = std::move(Loaded);
  loader_.start();
}

double TMemo::LoadProgress() const {
  // While a copy runs, the progress is the copied share of the selection; when nothing is loading
  // it reads 1.
  if (Copying())
    return static_cast<double>(copyAt_ - copyFrom_) / static_cast<double>(copyTo_ - copyFrom_);
  return loadTotal_ > 0 ? static_cast<double>(loadNext_) / static_cast<double>(loadTotal_) : 1;
}

void TMemo::StopLoading() {
  source_ = nullptr;
  loadNext_ = loadTotal_ = 0;
  loaded_ = nullptr;
  loader_.stop();
}

void TMemo::LoadSome() {
  QElapsedTimer slice;
  slice.start();
  const int caret = textCursor().position();
  // Time is checked before each chunk, so every pass inserts at least one chunk. The caret is read
  // once before the loop and restored after it, so inserting at the end never drags it along.
  while (loadNext_ < loadTotal_ && slice.nsecsElapsed() < kLoadSliceNanoseconds) {
    const int count =
        static_cast<int>(std::min<std::int64_t>(kLinesPerChunk, loadTotal_ - loadNext_));
    const QString chunk = source_(loadNext_, count);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(Lines.count_ > 0 ? u'\n' + chunk : chunk);
    const int lines = LinesIn(chunk);
    Lines.count_ += lines;
    // The position advances by the lines actually received, which can differ from count when the
    // source hands back whole chunks.
    loadNext_ += lines;
  }
  Lines.RestoreCaret(caret);
  if (loadNext_ < loadTotal_) {
    Fire(OnLoadProgress);
    return;
  }
  // Loaded is moved out before StopLoading clears it. Progress fires after the stop, so handlers
  // read 1 before the completion handler runs.
  const std::function<void()> loaded = std::move(loaded_);
  StopLoading();
  Fire(OnLoadProgress);
  Fire(loaded);
}

namespace {

// The text of Document from From to To, the lines joined by '\n'; where Slice is given, as
// far as it lets the copy go (into Text, from At on), else all of it.
void CopyText(const QTextDocument& Document, int From, int To, int& At, QString& Text,
              const QElapsedTimer* Slice) {
  // Starting at At picks up the block where an earlier slice stopped. For "ab\ncd" with From 1 and
  // To 4, the first block gives "b" and a '\n' and the second gives "c", so the text is "b\nc".
  for (QTextBlock block = Document.findBlock(std::max(At, From)); block.isValid() && At < To;
       block = block.next()) {
    // Returning here leaves At at the start of the unfinished block, so the next call begins with
    // that block.
    if (Slice != nullptr && Slice->nsecsElapsed() >= kLoadSliceNanoseconds) return;
    const int start = block.position();
    const QString line = block.text();
    const int a = std::max(At, From) - start;
    const int b = std::min(static_cast<int>(line.size()), To - start);
    if (b > a) Text += QStringView(line).mid(a, b - a);
    // length counts the separator, so At - 1 is the line's end. A '\n' is added only when that end
    // lies inside the range and another line follows.
    At = start + block.length();  // past the line's end
    if (At - 1 < To && block.next().isValid()) Text += u'\n';
  }
  At = std::max(At, To);
}

// A long selection's text, made when a program asks for it.
class TLazySelection final : public QMimeData {
 public:
  // Only the document and the two positions are kept; the text is rebuilt from them each time the
  // data is retrieved.
  TLazySelection(const QTextDocument& Document, int From, int To)
      : document_(&Document), from_(From), to_(To) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& Type) const override { return Type == u"text/plain"; }

 protected:
  QVariant retrieveData(const QString& Type, QMetaType /*Kind*/) const override {
    if (Type != u"text/plain" || document_.isNull()) return {};
    QString text;
    int at = from_;
    CopyText(*document_, from_, to_, at, text, nullptr);
    return text;
  }

 private:
  QPointer<const QTextDocument> document_;
  int from_, to_;
};

}  // namespace

QMimeData* TMemo::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  const int from = cursor.selectionStart(), to = cursor.selectionEnd();
  // Above the limit, the selection is offered lazily, so copying or dragging it builds no large
  // string up front. Below it, Qt's paragraph and line separators are turned into '\n'.
  if (to - from > kCopiedAtOnce) return new TLazySelection(*document(), from, to);
  auto* data = new QMimeData;
  QString text = cursor.selectedText();
  text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  data->setText(text);
  return data;
}

void TMemo::CopySelection() {
  const QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) return;
  StopCopying();
  // Short selections use the editor's own copy. Long ones are gathered by CopySome a slice at a
  // time and reach the clipboard only when the whole text is complete.
  if (cursor.selectionEnd() - cursor.selectionStart() <= kCopiedAtOnce) {
    copy();
    return;
  }
  copyFrom_ = copyAt_ = cursor.selectionStart();
  copyTo_ = cursor.selectionEnd();
  copier_.start();
}

void TMemo::CopySome() {
  QElapsedTimer slice;
  slice.start();
  CopyText(*document(), copyFrom_, copyTo_, copyAt_, copied_, &slice);
  if (copyAt_ < copyTo_) {
    Fire(OnLoadProgress);
    return;
  }
  QApplication::clipboard()->setText(copied_);
  StopCopying();
  Fire(OnLoadProgress);
}

void TMemo::StopCopying() {
  copier_.stop();
  copied_ = QString();
  copyFrom_ = copyAt_ = copyTo_ = 0;
}

void TMemo::keyPressEvent(QKeyEvent* Event) {
  // The copy shortcut goes through CopySelection, so a long selection is copied in slices.
  if (Event == QKeySequence::Copy) {
    CopySelection();
    Event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
}

QMenu* TMemo::CreateContextMenu() {
  QMenu* menu = createStandardContextMenu();
  for (QAction* action : menu->actions())
    if (action->objectName() == u"edit-copy") {
      // Every connection of the standard Copy action is dropped before it is rewired, so choosing
      // it runs only the sliced copy.
      disconnect(action, &QAction::triggered, nullptr, nullptr);
      connect(action, &QAction::triggered, this, [this] { CopySelection(); });
    }
  if (!contextActions_.isEmpty()) {
    menu->addSeparator();
    menu->addActions(contextActions_);
  }
  return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent* Event) {
  // The menu is deleted when exec returns, so each request builds a fresh one.
  const std::unique_ptr<QMenu> menu(CreateContextMenu());
  menu->exec(Event->globalPos());
}

void TMemo::SetTextMargin(qreal Margin) {
  // The margin is kept so that ClearText can give a replacement document the same margin.
  textMargin_ = Margin;
  document()->setDocumentMargin(Margin);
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
  // A long text scrolls back to its start when the user moves to another control, but keeps its
  // position when focus goes only to another window or a popup.
  if (FocusMovesOn(*Event)) setCursorPosition(0);
}

TLabel::TLabel(QWidget* Parent) : QLabel(Parent) { setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }

void TLabel::SetBounds(int Left, int Top, int Width, int Height) {
  // The given width becomes a floor: FitText widens the label to fit its text but never makes it
  // narrower than this width, and it keeps the height.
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

// The minimum is wide enough for one letter on each side of the ellipsis, so layouts can shrink
// the label down to that.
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
  // Text wider than the contents is cut in the middle. The tooltip then carries the whole text,
  // and it is cleared once the text fits again.
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
  setToolTip(shown == text() ? QString() : text());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace quillon::widgets
