#include "widgets/application.h"

#include <quillon/Messages.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quillon::widgets {

TApplication Application;

QString ErrorBoxMessage(const QString& Message) {
  return QString::fromStdString(BoxMessage(Message.toStdString()));
}

QString TitleFromFileName(const QString& FileName) {
  const QString name = FileName.section(u'.', 0, 0);
  return name.left(1).toUpper() + name.mid(1).toLower();
}

namespace {

// A modal box takes the mouse: a button held down when it opens never sees its release, and
// one that repeats while held (an up-down's arrow) would go on clicking behind the box,
// each click a new run. Releasing it stops the repeat; the release that comes later finds
// it up and does nothing.
void ReleaseHeldButtons() {
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button != nullptr && button->isDown()) button->setDown(false);
  }
}

// The window the box is centred on: the active one, else the program's main form, else
// any form that is showing. Just after a file dialog has closed, or while files are being
// dropped from another program, no window of the program is active yet.
QWidget* BoxOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (TForm* main = Application.MainForm(); main != nullptr && main->isVisible()) return main;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && dynamic_cast<TForm*>(window) != nullptr) return window;
  return nullptr;
}

void ShowMessageBox(const QString& Caption, const QString& Message) {
  QMessageBox box(QMessageBox::Critical, Caption, Message, QMessageBox::Ok, BoxOwner());
  box.exec();
}

}  // namespace

void HandleEventException(std::exception_ptr Error) noexcept {
  Application.HandleException(std::move(Error));
}

void TApplication::Initialize() {
  // Read as the PNG image it is: probing an unnamed format would load every image plugin.
  if (const QImage icon(QStringLiteral(":/MAINICON"), "PNG"); !icon.isNull())
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  QFile version(QStringLiteral(":/VERSIONINFO"));
  if (version.open(QIODevice::ReadOnly))
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version.readAll()).trimmed());
}

int TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->show();
  return QApplication::exec();
}

void TApplication::Terminate() { QCoreApplication::exit(0); }

QString TApplication::Title() const {
  return TitleFromFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

namespace {

// The longest message the error box lays out: a longer one (a line of a huge file quoted,
// say) is cut there, so that laying it out never holds up the window.
constexpr qsizetype kLongestBoxMessage = 2000;

QString BoundedMessage(std::string Message) {
  if (static_cast<qsizetype>(Message.size()) > 4 * kLongestBoxMessage)
    Message.resize(4 * kLongestBoxMessage);  // a UTF-8 sequence cut here decodes as U+FFFD
  QString text = ErrorBoxMessage(QString::fromStdString(Message));
  if (text.size() > kLongestBoxMessage) text = text.left(kLongestBoxMessage) + u'…';
  return text;
}

}  // namespace

void TApplication::HandleException(std::exception_ptr Error) noexcept {
  try {
    const QString message = BoundedMessage(quillon::MessageOf(Error));
    ReleaseHeldButtons();
    if (errorBox_)
      errorBox_(Title(), message);
    else
      ShowMessageBox(Title(), message);
  } catch (...) {
    // The box itself failed (out of memory, say): nothing is left to tell the user with.
  }
}

TApplication::TErrorBox TApplication::SetErrorBox(TErrorBox Box) {
  std::swap(errorBox_, Box);
  return Box;
}

void TApplication::DestroyForms() {
  mainForm_ = nullptr;
  forms_.clear();
}

QString NoDisplayMessage() {
  const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
  if (display.isEmpty() && wayland.isEmpty())
    return QStringLiteral("cannot open a window: no display is set (DISPLAY is empty)");
  return QStringLiteral("cannot open a window: the display %1 cannot be reached")
      .arg(QString::fromLocal8Bit(display.isEmpty() ? wayland : display));
}

namespace detail {
namespace {

const char* programName = "";

// While Qt's application object starts: the platform's complaints are not for the user,
// and its fatal error (no window system) ends the program with one line instead of an
// abort.
void StartUpMessages(QtMsgType Type, const QMessageLogContext&, const QString&) {
  if (Type != QtFatalMsg) return;
  std::fprintf(stderr, "%s: %s\n", programName, qPrintable(NoDisplayMessage()));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

TToolkitCommandLine::TToolkitCommandLine(int argc, char** argv) {
  const bool named = argc >= 1 && argv != nullptr && argv[0] != nullptr;
  argv_[0] = named ? argv[0] : noName_;
  const char* slash = std::strrchr(argv_[0], '/');
  programName = slash != nullptr ? slash + 1 : argv_[0];
  qInstallMessageHandler(StartUpMessages);
}

void TToolkitCommandLine::Started() { qInstallMessageHandler(nullptr); }

}  // namespace detail

TToolkit::TToolkit(int argc, char** argv)
    : TToolkitCommandLine(argc, argv), QApplication(argc_, argv_.data()) {
  Started();
}

TToolkit::~TToolkit() { Application.DestroyForms(); }

bool TToolkit::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    Application.HandleException(std::current_exception());
    return false;
  }
}

}  // namespace quillon::widgets
