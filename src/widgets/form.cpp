/*
 * Implements the program's top-level window. Requested bounds and minimum size count the window
 * frame, whose size is known only after the window system has framed the shown window; FitToFrame,
 * tried on resize, move and activation, converts them to client sizes once. Anchored controls keep
 * their offsets from the chosen edges, being moved or stretched by how far the client area has
 * grown from the size they were laid out for. The form also takes dropped local files, opens the
 * focused control's context menu on Shift+F10, and ends the program when the main form closes.
 */
#include "widgets/form.h"

#include "widgets/application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>

namespace quillon::widgets {

namespace {

// The local files among what is dragged; remote addresses and text are not files.
QStringList LocalFiles(const QMimeData* Data) {
  QStringList files;
  if (Data == nullptr || !Data->hasUrls()) return files;
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

}  // namespace

TForm::TForm() {
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setAcceptDrops(true);
  auto* contextMenuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(contextMenuKey, &QShortcut::activated, this, [this] { PopUpContextMenu(); });
}

void TForm::PopUpContextMenu() {
  QWidget* target = QApplication::focusWidget();
  // When focus is nowhere, or in another window, no menu opens.
  if (target == nullptr || target->window() != this) return;
  // A control that lends its focus to a part of it (a spin box to its edit) has the menu.
  while (target->parentWidget() != nullptr && target->parentWidget()->focusProxy() == target)
    target = target->parentWidget();
  // At the caret where the control has one, else at its middle.
  const QRect caret = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // If there is no caret rectangle, or its centre falls outside the control, the menu opens at the
  // control's middle; the event is sent synchronously.
  const QPoint at = caret.isValid() && target->rect().contains(caret.center())
                        ? caret.center()
                        : target->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
}

void TForm::dragEnterEvent(QDragEnterEvent* Event) {
  const qsizetype files = LocalFiles(Event->mimeData()).size();
  // A MaxDropFiles of zero or less sets no limit. A drag is also refused when there is no handler
  // or no local file.
  if (OnDropFiles && files > 0 && (MaxDropFiles <= 0 || files <= MaxDropFiles))
    Event->acceptProposedAction();
}

void TForm::dropEvent(QDropEvent* Event) {
  const QStringList files = LocalFiles(Event->mimeData());
  if (!OnDropFiles || files.isEmpty()) return;
  Event->acceptProposedAction();
  Fire(OnDropFiles, static_cast<TObject&>(*this), files);
}

void TForm::SetBounds(int Left, int Top, int Width, int Height) {
  bounds_ = QRect(Left, Top, Width, Height);
  frameFitted_ = false;
  // Until the frame is known, the whole size goes to the client and counts as the size the
  // anchored controls were placed for. FitToFrame then shrinks it: an 800×600 frame with left,
  // top, right and bottom margins of 1, 30, 1 and 1 gives a 798×569 client.
  laidOutClient_ = bounds_.size();
  move(Left, Top);  // a window's position is that of its frame
  resize(Width, Height);
  FitToFrame();
}

void TForm::SetMinSize(int Width, int Height) {
  minSize_ = QSize(Width, Height);
  ApplyMinSize();
}

void TForm::SetAnchors(QWidget& Control, TAnchors Anchors) {
  const auto same = [&Control](const TAnchored& a) { return a.Control == &Control; };
  // Anchoring a control again replaces its entry, and its current geometry becomes the base for
  // the anchor offsets.
  anchored_.erase(std::remove_if(anchored_.begin(), anchored_.end(), same), anchored_.end());
  anchored_.push_back({&Control, Control.geometry(), Anchors});
}

QMargins TForm::FrameMargins() const {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

void TForm::FitToFrame() {
  // frameFitted_ makes this run once per SetBounds, so later events do not shrink the client
  // again.
  if (frameFitted_ || bounds_.isNull()) return;
  const QMargins margins = FrameMargins();
  if (margins.isNull()) return;  // no frame (yet)
  frameFitted_ = true;
  laidOutClient_ = QSize(bounds_.width() - margins.left() - margins.right(),
                         bounds_.height() - margins.top() - margins.bottom());
  ApplyMinSize();
  resize(laidOutClient_);
  move(bounds_.topLeft());
  KeepOnScreen();
}

void TForm::ApplyMinSize() {
  if (minSize_.isEmpty()) return;
  const QMargins margins = FrameMargins();
  // Before the frame is known the margins are zero, so the whole frame size applies until
  // FitToFrame applies it again.
  setMinimumSize(std::max(0, minSize_.width() - margins.left() - margins.right()),
                 std::max(0, minSize_.height() - margins.top() - margins.bottom()));
}

void TForm::KeepOnScreen() {
  QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
  if (screen == nullptr) screen = this->screen();
  if (screen == nullptr) return;
  const QRect free = screen->availableGeometry();
  const QMargins margins = FrameMargins();
  QRect frame = frameGeometry();
  // A frame larger than the free area is shrunk to fit, but never below the minimum size.
  if (frame.width() > free.width() || frame.height() > free.height()) {
    resize(std::max(minimumWidth(),
                    std::min(frame.width(), free.width()) - margins.left() - margins.right()),
           std::max(minimumHeight(),
                    std::min(frame.height(), free.height()) - margins.top() - margins.bottom()));
    frame = frameGeometry();
  }
  // The upper bound is where the frame's right or bottom edge meets the area's. The max keeps an
  // oversized frame at the left or top. With free x from 0 to 1919, an 800-wide frame at 1500
  // moves to 1120.
  const QPoint at(std::clamp(frame.left(), free.left(),
                             std::max(free.left(), free.right() + 1 - frame.width())),
                  std::clamp(frame.top(), free.top(),
                             std::max(free.top(), free.bottom() + 1 - frame.height())));
  if (at != frame.topLeft()) move(at);
}

QRect TForm::Anchored(const QRect& Bounds, TAnchors Anchors, QSize Size) const {
  // At a width of 998 against a laid-out 798, grownX is 200: a right-anchored control at 700 moves
  // to 900, and one anchored left and right grows 200 wider.
  const int grownX = width() - laidOutClient_.width(), grownY = height() - laidOutClient_.height();
  QRect r(Bounds.topLeft(), Size);
  if (Anchors.Left && Anchors.Right)
    r.setWidth(std::max(0, Bounds.width() + grownX));
  else if (Anchors.Right)
    r.moveLeft(Bounds.left() + grownX);
  if (Anchors.Top && Anchors.Bottom)
    r.setHeight(std::max(0, Bounds.height() + grownY));
  else if (Anchors.Bottom)
    r.moveTop(Bounds.top() + grownY);
  return r;
}

QRect TForm::AnchoredGeometry(const QWidget& Control) const {
  for (const TAnchored& a : anchored_)
    if (a.Control == &Control)
      return laidOutClient_.isEmpty() ? a.Bounds : Anchored(a.Bounds, a.Anchors, Control.size());
  return Control.geometry();
}

void TForm::ApplyAnchors() {
  if (laidOutClient_.isEmpty()) return;
  for (const TAnchored& a : anchored_) {
    if (!a.Control) continue;
    const QRect r = Anchored(a.Bounds, a.Anchors, a.Control->size());
    // Setting geometry only where it changed spares the control needless resize events.
    if (r != a.Control->geometry()) a.Control->setGeometry(r);
  }
  Arrange();
}

void TForm::Close() { close(); }

bool TForm::event(QEvent* Event) {
  const bool handled = QWidget::event(Event);
  switch (Event->type()) {
    // Any of these events may be the first to reveal the frame, so each one tries the fit while
    // the window is visible.
    case QEvent::Resize: ApplyAnchors(); [[fallthrough]];
    case QEvent::Move:
    case QEvent::WindowActivate:
      if (isVisible()) FitToFrame();
      break;
    default: break;
  }
  return handled;
}

void TForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Spontaneous show events come from the window system (a restore from the task bar).
  if (Event->spontaneous()) return;
  KeepOnScreen();
  Fire(OnShow, static_cast<TObject&>(*this));
}

void TForm::closeEvent(QCloseEvent* Event) {
  QWidget::closeEvent(Event);
  // Only an accepted close of the main form ends the program; closing any other form leaves it
  // running.
  if (Event->isAccepted() && Application.MainForm() == this) Application.Terminate();
}

}  // namespace quillon::widgets
