#include "widgets/form.h"

#include "widgets/application.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QMargins>
#include <QShowEvent>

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
}

void TForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (OnDropFiles && !LocalFiles(Event->mimeData()).isEmpty()) Event->acceptProposedAction();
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
  move(Left, Top);  // a window's position is that of its frame
  resize(Width, Height);
  FitToFrame();
}

void TForm::FitToFrame() {
  if (frameFitted_ || bounds_.isNull()) return;
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
  if (margins.isNull()) return;  // no frame (yet)
  frameFitted_ = true;
  resize(bounds_.width() - margins.left() - margins.right(),
         bounds_.height() - margins.top() - margins.bottom());
  move(bounds_.topLeft());
}

void TForm::Close() { close(); }

bool TForm::event(QEvent* Event) {
  const bool handled = QWidget::event(Event);
  switch (Event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
      if (isVisible()) FitToFrame();
      break;
    default:
      break;
  }
  return handled;
}

void TForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Spontaneous show events come from the window system (a restore from the task bar).
  if (!Event->spontaneous()) Fire(OnShow, static_cast<TObject&>(*this));
}

void TForm::closeEvent(QCloseEvent* Event) {
  QWidget::closeEvent(Event);
  if (Event->isAccepted() && Application.MainForm() == this) Application.Terminate();
}

}  // namespace quillon::widgets
