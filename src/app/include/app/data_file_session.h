// The main window's data-file session: the user's own data file, from the moment it is
// asked for until the data-set selector returns to the built-in sets.
//
// A file is read within the event or, beyond kInlineFileBytes (run_rules.h), on a worker
// thread. A file of more than two data columns asks which two are x and y (ChooseColumns):
// cancelled, nothing changes; chosen, the file is read again with them, and the choice holds
// while the file stays open (the same file opened again is read with it, without asking). A
// file refused for a reason one of the reader's options would mend asks for the options
// (ChooseReadOptions, the import dialog), those the refusal names already set: cancelled,
// nothing changes; chosen, the file is read with them, and they hold as the columns do.
// Rows with a missing value are left out, as R's na.omit does. Every opening ends in Opened
// (the file is the open one now, and OnOpened is raised) or in Refused (its message goes to
// the error box and nothing changes); those two are the places to hook into.
#pragma once

#include "engine/data_file.h"
#include "report/plot_data.h"
#include "widgets/worker.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// A data file as the window keeps it open.
struct TOpenDataFile {
  std::shared_ptr<const TUserData> Data;
  int Digits = 1;  // DecimalDigits of its data, for the cost of the exact comparison
  // Its points as a picture shows them (MakePendingPlotData), made as it is read: the plot
  // window shows them at once while a run of big data is under way.
  std::shared_ptr<const TPlotData> Points;
  QString Path;          // canonical, to tell the same file opened again
  TReadOptions Options;  // what it was read with: its columns
};

class TDataFileSession {
 public:
  // Window owns the dialogs and the error boxes, and receives the reader's results.
  explicit TDataFileSession(QWidget& Window);

  // Opens the file at Path. AfterEvent: the error box, and the question of the columns, wait
  // until the event at hand is over (while files are dropped, a box would hold up the
  // program they come from).
  void Open(const QString& Path, bool AfterEvent);
  // Asks how the file at Path is to be read (ChooseReadOptions, from Options), then reads it
  // with the options chosen; cancelled, nothing changes.
  void Import(const QString& Path, const TReadOptions& Options);
  // Forgets the open file, and drops a file still being read.
  void Close();

  // The open file; null when there is none.
  const TOpenDataFile* File() const { return file_ ? &*file_ : nullptr; }

  // Whether a file is being read on the worker, and its name.
  bool Busy() const { return reader_.Busy(); }
  const QString& ReadingName() const { return readingName_; }

  // The two columns of the file named FileName that the user picks as x and y, each by its
  // number from 1, or nothing for cancel. Columns are the file's data columns' names
  // (empty where it has none). The column dialog (column_dialog.h) by default.
  std::function<std::optional<TColumnChoice>(const QString& FileName,
                                             const std::vector<std::string>& Columns)>
      ChooseColumns;

  // The options the user picks for the file at Path, or nothing for cancel; the import
  // dialog (import_dialog.h) by default. Fault is why the file was refused, if it was.
  std::function<std::optional<TReadOptions>(const QString& Path, const TReadOptions& Options,
                                            const std::optional<TDataFault>& Fault)>
      ChooseReadOptions;

  // Raised when a file has been read: it is the open file now. What it raises goes to the
  // error box as an opening's errors do.
  std::function<void(const TOpenDataFile& File)> OnOpened;
  // Raised each time the reader becomes idle.
  std::function<void()> OnIdle;

 private:
  void Read(const QString& Path, const TReadOptions& Options, bool AfterEvent);
  void AskColumns(const QString& Path, const TReadOptions& Options,
                  std::vector<std::string> Columns, bool AfterEvent);
  void AskReadOptions(const QString& Path, const TReadOptions& Options,
                      std::optional<TDataFault> Fault, bool AfterEvent);
  void Opened(const QString& Path, const TReadOptions& Options, TOpenDataFile File,
              bool AfterEvent);
  void Refused(const QString& Path, const TReadOptions& Options, std::exception_ptr Error,
               bool AfterEvent);
  // Shows Error in the error box, once the event at hand is over where AfterEvent says so.
  void ShowError(std::exception_ptr Error, bool AfterEvent);

  QWidget& window_;
  std::optional<TOpenDataFile> file_;
  QString readingName_;
  widgets::TWorker reader_;
};

}  // namespace quillon
