#include "app/data_file_session.h"

#include "app/column_dialog.h"
#include "app/import_dialog.h"
#include "app/run_rules.h"
#include "engine/fit_data.h"
#include "widgets/application.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <utility>

namespace quillon {

namespace {

// A data file as read, with what the window keeps of it: its digits and its points
// picture (Path and Options are filled in when it is opened).
TOpenDataFile Kept(std::shared_ptr<const TUserData> Data) {
  TOpenDataFile file;
  file.Digits = DecimalDigits(Data->XText, Data->YText);
  file.Points = std::make_shared<const TPlotData>(MakePendingPlotData(FitDataOf(*Data), 0, 0));
  file.Data = std::move(Data);
  return file;
}

// The canonical path of a file, to tell whether two paths name the same file.
QString CanonicalPath(const QString& Path) {
  const QFileInfo info(Path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

TDataFileSession::TDataFileSession(QWidget& Window) : window_(Window), reader_(Window) {
  ChooseColumns = [this](const QString& FileName,
                         const std::vector<std::string>& Columns) -> std::optional<TColumnChoice> {
    TColumnDialog dialog(&window_, FileName, Columns);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
  };
  ChooseReadOptions = [this](
                          const QString& Path, const TReadOptions& Options,
                          const std::optional<TDataFault>& Fault) -> std::optional<TReadOptions> {
    TImportDialog dialog(&window_, Path, Options, Fault);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Options();
  };
  reader_.OnIdle = [this] { widgets::Fire(OnIdle); };
}

void TDataFileSession::Open(const QString& Path, bool AfterEvent) {
  reader_.Abandon();  // a newer file replaces one still being read
  TReadOptions options{.Columns = std::nullopt, .DropMissing = true};
  // The file that is open, opened again: read with the columns and options chosen for it.
  if (file_ && CanonicalPath(Path) == file_->Path) options = file_->Options;
  Read(Path, options, AfterEvent);
}

void TDataFileSession::Import(const QString& Path, const TReadOptions& Options) {
  AskReadOptions(Path, Options, std::nullopt, false);
}

void TDataFileSession::Close() {
  file_.reset();
  reader_.Abandon();
}

void TDataFileSession::Read(const QString& Path, const TReadOptions& Options, bool AfterEvent) {
  if (const QFileInfo info(Path); info.isFile() && !ReadsInline(info.size())) {
    readingName_ = info.fileName();
    reader_.Submit([this, Path, Options]() -> widgets::TWorker::TResult {
      try {
        TOpenDataFile file =
            Kept(std::make_shared<const TUserData>(ReadDataFile(Path.toStdString(), Options)));
        return
            [this, Path, Options, file = std::move(file)] { Opened(Path, Options, file, false); };
      } catch (const EColumnChoiceNeeded& e) {
        return [this, Path, Options, columns = ColumnNames(e)] {
          AskColumns(Path, Options, columns, false);
        };
      } catch (...) {
        return [this, Path, Options, error = std::current_exception()] {
          Refused(Path, Options, error, false);
        };
      }
    });
    return;
  }
  std::shared_ptr<const TUserData> data;
  try {
    data = std::make_shared<const TUserData>(ReadDataFile(Path.toStdString(), Options));
  } catch (const EColumnChoiceNeeded& e) {
    AskColumns(Path, Options, ColumnNames(e), AfterEvent || !window_.isVisible());
    return;
  } catch (...) {
    Refused(Path, Options, std::current_exception(), AfterEvent);
    return;
  }
  Opened(Path, Options, Kept(std::move(data)), AfterEvent);
}

void TDataFileSession::AskColumns(const QString& Path, const TReadOptions& Options,
                                  std::vector<std::string> Columns, bool AfterEvent) {
  if (AfterEvent) {
    // Not while files are being dropped, nor before the window has appeared.
    QMetaObject::invokeMethod(
        &window_,
        [this, Path, Options, Columns = std::move(Columns)] {
          AskColumns(Path, Options, Columns, false);
        },
        Qt::QueuedConnection);
    return;
  }
  const std::optional<TColumnChoice> choice = ChooseColumns(QFileInfo(Path).fileName(), Columns);
  if (!choice) return;            // cancelled: nothing changes
  TReadOptions chosen = Options;  // as imported, with the columns chosen
  chosen.Columns = choice;
  Read(Path, chosen, false);
}

void TDataFileSession::AskReadOptions(const QString& Path, const TReadOptions& Options,
                                      std::optional<TDataFault> Fault, bool AfterEvent) {
  if (AfterEvent) {
    // Not while files are being dropped, nor before the window has appeared.
    QMetaObject::invokeMethod(
        &window_, [this, Path, Options, Fault] { AskReadOptions(Path, Options, Fault, false); },
        Qt::QueuedConnection);
    return;
  }
  const std::optional<TReadOptions> chosen = ChooseReadOptions(Path, Options, Fault);
  if (!chosen) return;  // cancelled: nothing changes
  Read(Path, *chosen, false);
}

void TDataFileSession::Opened(const QString& Path, const TReadOptions& Options, TOpenDataFile File,
                              bool AfterEvent) {
  File.Path = CanonicalPath(Path);
  File.Options = Options;
  file_ = std::move(File);
  try {
    if (OnOpened) OnOpened(*file_);
  } catch (...) {
    ShowError(std::current_exception(), AfterEvent);  // the first run's, say
  }
}

void TDataFileSession::Refused(const QString& Path, const TReadOptions& Options,
                               std::exception_ptr Error, bool AfterEvent) {
  // One an option mends: the import dialog, with those options set; any other: the box.
  if (std::optional<TDataFault> fault = MendableFault(Error))
    return AskReadOptions(Path, Options, std::move(fault), AfterEvent || !window_.isVisible());
  ShowError(std::move(Error), AfterEvent);
}

void TDataFileSession::ShowError(std::exception_ptr Error, bool AfterEvent) {
  if (!AfterEvent) {
    widgets::Application.HandleException(Error);
    return;
  }
  QMetaObject::invokeMethod(
      &window_, [Error] { widgets::Application.HandleException(Error); }, Qt::QueuedConnection);
}

}  // namespace quillon
