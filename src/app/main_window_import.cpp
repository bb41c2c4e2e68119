// The main window's import dialog: the action that opens it, and the question it asks when a
// file is refused for a reason one of the reader's options would mend.
#include "app/import_dialog.h"
#include "app/main_window.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QMetaObject>

namespace quillon {

void TFormMain::SetUpImport() {
  actImportDataFile.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  actImportDataFile.setShortcutContext(Qt::WindowShortcut);
  addAction(&actImportDataFile);
  MemoResults.AddContextAction(&actImportDataFile);
  ChooseReadOptions = [this](
                          const QString& Path, const TReadOptions& Options,
                          const std::optional<TDataFault>& Fault) -> std::optional<TReadOptions> {
    TImportDialog dialog(this, Path, Options, Fault);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Options();
  };
  // The open file with the options it was read with, else a file the file dialog picks.
  actImportDataFile.OnExecute = [this](widgets::TObject&) {
    if (dataFile_) {
      AskReadOptions(dataFilePath_, dataFileOptions_, std::nullopt, false);
      return;
    }
    if (const QString path = ChooseDataFile(); !path.isEmpty())
      AskReadOptions(path, TReadOptions{.Columns = std::nullopt, .DropMissing = true}, std::nullopt,
                     false);
  };
}

void TFormMain::AskReadOptions(const QString& Path, const TReadOptions& Options,
                               std::optional<TDataFault> Fault, bool AfterEvent) {
  if (AfterEvent) {
    // Not while files are being dropped, nor before the window has appeared.
    QMetaObject::invokeMethod(
        this, [this, Path, Options, Fault] { AskReadOptions(Path, Options, Fault, false); },
        Qt::QueuedConnection);
    return;
  }
  const std::optional<TReadOptions> chosen = ChooseReadOptions(Path, Options, Fault);
  if (!chosen) return;  // cancelled: nothing changes
  Read(Path, *chosen, false);
}

}  // namespace quillon
