// The plain controls of the toolkit layer: TMemo, TButton, TEdit and TLabel.
//
// Each control is created with its parent window, which owns it, and placed with SetBounds
// in pixels of the parent's client area; it keeps that place when the window is resized.
#pragma once

#include "widgets/events.h"

#include <QFocusEvent>
#include <QAction>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMimeData>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace quillon::widgets {

class TMemo;

// The lines of a memo: an ordered list of text lines that is cleared and appended to.
// Appending leaves the caret and the view where they are (after Clear, on the first line):
// a long text runs past the box's bottom edge.
// Between BeginUpdate and EndUpdate the changes are gathered and made at once, at EndUpdate
// (TMemoLines::TUpdate does both): filling a memo line by line is ten times slower. Strings
// tells the lines in the box, so it waits for EndUpdate.
class TMemoLines {
 public:
  explicit TMemoLines(TMemo& Memo) : memo_(Memo) {}
  TMemoLines(const TMemoLines&) = delete;
  TMemoLines& operator=(const TMemoLines&) = delete;

  void Clear();
  void Add(const QString& Line);
  int Count() const { return count_; }
  QStringList Strings() const;  // the lines, in order

  void BeginUpdate();
  void EndUpdate();

  // BeginUpdate for the life of the object.
  class TUpdate {
   public:
    explicit TUpdate(TMemoLines& Lines) : lines_(Lines) { lines_.BeginUpdate(); }
    ~TUpdate() { lines_.EndUpdate(); }
    TUpdate(const TUpdate&) = delete;
    TUpdate& operator=(const TUpdate&) = delete;

   private:
    TMemoLines& lines_;
  };

 private:
  friend class TMemo;
  void RestoreCaret(int Position);
  void Append(const QString& Text);  // at the end, as it stands, the caret left in place

  TMemo& memo_;
  int count_ = 0;
  int updates_ = 0;
  bool cleared_ = false;  // Clear while updating: the box is emptied at EndUpdate
  QString pending_;       // the lines added while updating, each after a line break
  int caret_ = 0;         // where the caret goes back to at EndUpdate
};

// A multi-line text box without scroll bars, whose long lines wrap. Read-only, the user
// can still move the caret, select and copy.
class TMemo : public QPlainTextEdit {
 public:
  explicit TMemo(QWidget* Parent);
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }
  void SetReadOnly(bool ReadOnly);
  // The room between the box's frame and its text, kept for every text the box is given.
  void SetTextMargin(qreal Margin);

  // Adds an action to the box's context menu, after the usual ones (Copy, Select All)
  // and a separator. The box does not own it.
  void AddContextAction(QAction* Action) { contextActions_.append(Action); }
  // The context menu as a right click opens it; the caller owns it.
  QMenu* CreateContextMenu();

  // Replaces the text by the lines of Chunks (each chunk one or more lines joined by '\n'),
  // a few chunks at a time from the event loop, so that a text of a million lines never
  // holds up the window; Loaded is called once the last chunk is in. Until then the box
  // shows the lines loaded so far, and any change through Lines (or another load) stops
  // the load, without Loaded.
  void LoadLines(QStringList Chunks, std::function<void()> Loaded);
  // The same for Count lines made as they go in: Source(First, N) gives lines First to
  // First + N - 1 joined by '\n'.
  using TLineSource = std::function<QString(std::int64_t First, int Count)>;
  void LoadLines(std::int64_t Count, TLineSource Source, std::function<void()> Loaded);
  bool Loading() const { return loadTotal_ > 0; }
  // How far a load (or a copy) has got, 0 to 1; raised after each slice it does.
  double LoadProgress() const;
  std::function<void()> OnLoadProgress;

  // Copies the selection (Ctrl+C, Ctrl+Insert and the menu's Copy): a long one a slice at a
  // time from the event loop, as a long text goes in, onto the clipboard once complete; any
  // change of the text meanwhile drops it. The clipboard's text is the selection's lines
  // joined by '\n'.
  void CopySelection();
  bool Copying() const { return copyTo_ > 0; }

  TMemoLines Lines{*this};

 protected:
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  // The selection as plain text, the lines joined by '\n': no formatted document of it is
  // built. That of a long selection (the X11 selection, say) is made only when a program
  // asks for it.
  QMimeData* createMimeDataFromSelection() const override;

 private:
  friend class TMemoLines;
  void ClearText();  // a long text by a new document: emptying one line by line is slow
  void StopLoading();
  void LoadSome();
  void StopCopying();
  void CopySome();

  QList<QAction*> contextActions_;
  qreal textMargin_ = 4;
  TLineSource source_;  // the lines still to load: loadNext_ to loadTotal_ - 1
  std::int64_t loadNext_ = 0, loadTotal_ = 0;
  std::function<void()> loaded_;
  QTimer loader_;
  // A long copy under way: the selection from copyFrom_ to copyTo_, copied up to copyAt_.
  int copyFrom_ = 0, copyAt_ = 0, copyTo_ = 0;
  QString copied_;
  QTimer copier_;
};
// A command of a window, in a menu and by its shortcut; OnExecute is raised when it is
// triggered.
class TAction : public QAction {
 public:
  TAction(const QString& Caption, QObject* Parent);

  TNotifyEvent OnExecute;
};

// A push button; OnClick is raised when it is clicked.
class TButton : public QPushButton {
 public:
  explicit TButton(QWidget* Parent);
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }

  TNotifyEvent OnClick;
};

// A single-line edit. When it loses the focus to another control, its text shows from the
// first character, however narrow the box: the caret goes back to the start.
class TEdit : public QLineEdit {
 public:
  explicit TEdit(QWidget* Parent) : QLineEdit(Parent) {}
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }

 protected:
  void focusOutEvent(QFocusEvent* Event) override;
};

// Whether a focus leaves for another control, rather than with its window (deactivated, as
// by a message box opening) or to a popup: only then does a box tidy its text.
bool FocusMovesOn(const QFocusEvent& Event);

// A label whose text is centred vertically. Its width follows its text (the laid-out width
// is a minimum), so that a wider fallback font never cuts the text off.
class TLabel : public QLabel {
 public:
  explicit TLabel(QWidget* Parent);
  void SetBounds(int Left, int Top, int Width, int Height);
  void SetCaption(const QString& Caption);

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  void FitText();
  int minWidth_ = 0;
};

// A label of one line whose text, where it is wider than the label, is shown cut in the
// middle with an ellipsis and whole as its tooltip: it never needs more room than a line's
// height and a few letters' width. text() is the whole text.
class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* Parent) : QLabel(Parent) {}
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

}  // namespace quillon::widgets
