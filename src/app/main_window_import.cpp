// The main window's import dialog: the action that opens it for the open file, as it was
// read, or for a file the file dialog picks. The data-file session asks the same dialog when
// a file is refused for a reason one of the reader's options would mend.
#include "app/import_dialog.h"
#include "app/main_window.h"

#include <QKeySequence>

namespace quillon {

void TFormMain::SetUpImport() {
  actImportDataFile.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  actImportDataFile.setShortcutContext(Qt::WindowShortcut);
  addAction(&actImportDataFile);
  MemoResults.AddContextAction(&actImportDataFile);
  actImportDataFile.OnExecute = [this](widgets::TObject&) {
    if (const TOpenDataFile* file = DataFile.File()) {
      DataFile.Import(file->Path, file->Options);
      return;
    }
    if (const QString path = ChooseDataFile(); !path.isEmpty())
      DataFile.Import(path, TReadOptions{.Columns = std::nullopt, .DropMissing = true});
  };
}

}  // namespace quillon
