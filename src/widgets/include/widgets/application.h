// The application object of the toolkit layer: start-up, the forms, the message loop, the
// application title and the default exception handler.
//
// A program starts in four steps:
//   TToolkit Toolkit(argc, argv);      // the toolkit initialises itself (Qt's options unread)
//   Application.Initialize();
//   Application.CreateForm(FormMain);  // the first form created is the main form
//   return Application.Run();          // shows the main form, runs the message loop
#pragma once

#include "widgets/events.h"
#include "widgets/form.h"

#include <QApplication>
#include <QString>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::widgets {

// "Message" as the error box shows it: with a full stop appended when its last character
// sorts after "." ("matrix is singular" gets one, "Done." and "Stop!" do not, "Why?" does).
QString ErrorBoxMessage(const QString& Message);

// The application title for an executable's file name: the name up to its first dot, its
// first letter in upper case and every later one in lower case, whatever case the file
// system keeps the name in ("QUILLON.EXE" and "quillon" both give "Quillon").
QString TitleFromFileName(const QString& FileName);

class TApplication {
 public:
  // Shows Message in a modal box captioned Caption; returns when the user has dismissed it.
  using TErrorBox = std::function<void(const QString& Caption, const QString& Message)>;

  // Takes the program's icon from its resource ":/MAINICON" (a PNG image) and its version
  // from ":/VERSIONINFO" (QCoreApplication::applicationVersion), where the program has them.
  void Initialize();

  // Creates a form of class T, owned by the application until the toolkit finalises, and
  // sets Reference to it. The first form created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    auto form = std::make_unique<T>();
    Reference = form.get();
    if (mainForm_ == nullptr) mainForm_ = form.get();
    forms_.push_back(std::move(form));
  }

  // Shows the main form and runs the message loop until the main form closes; returns the
  // program's exit code.
  int Run();

  // Ends the message loop.
  void Terminate();

  TForm* MainForm() const { return mainForm_; }

  // The executable's file name under TitleFromFileName; captions the error box.
  QString Title() const;

  // The default exception handler: shows the exception's message in the error box
  // (ErrorBoxMessage) captioned with Title(), cut after 2,000 characters with an ellipsis.
  // Any button held down is released first, so that a held arrow stops repeating at the
  // box. Never throws.
  void HandleException(std::exception_ptr Error) noexcept;

  // Replaces the error box, for instance by one that records instead of blocking; an empty
  // box restores the modal message box. Returns the box it replaces.
  TErrorBox SetErrorBox(TErrorBox Box);

  // Destroys every form; the toolkit does this when it finalises.
  void DestroyForms();

 private:
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  TErrorBox errorBox_;
};

// The one application object.
extern TApplication Application;

namespace detail {

// The command line Qt's application object is given: the program's name alone. Held in a
// base that comes before the application object, which refers to it for its whole life.
// While the application object starts, a window system that cannot be reached ends the
// program with one line on standard error and exit status 1, not with Qt's abort.
class TToolkitCommandLine {
 protected:
  TToolkitCommandLine(int argc, char** argv);
  void Started();  // the application object is up: Qt's messages go their usual way again

  int argc_ = 1;
  std::array<char*, 2> argv_{};  // the name and the terminating null pointer

 private:
  char noName_[1] = {'\0'};  // the name where the program was started without one
};

}  // namespace detail

// The line the program ends with when no window system can be reached, without the
// program's name: "cannot open a window: no display is set (DISPLAY is empty)".
QString NoDisplayMessage();

// The toolkit itself: Qt's application object. Its notify is the backstop for an
// exception that a handler boundary did not stop; finalising it destroys the forms.
//
// The program takes no command line of Qt's: Qt sees only the program's name (argv[0]),
// so that options such as -qwindowtitle, -reverse or -style change nothing. The program
// reads its own arguments from argc and argv, which are left untouched.
class TToolkit : private detail::TToolkitCommandLine, public QApplication {
 public:
  TToolkit(int argc, char** argv);
  ~TToolkit() override;
  TToolkit(const TToolkit&) = delete;
  TToolkit& operator=(const TToolkit&) = delete;

  bool notify(QObject* Receiver, QEvent* Event) override;
};

}  // namespace quillon::widgets
