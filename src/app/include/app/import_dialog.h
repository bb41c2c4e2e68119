// The import dialog: how a data file is read, with the reader's options as pandas names
// them (separator, decimal and thousands marks, encoding, comment prefix, missing-value
// markers, lines to skip, header or not), and a preview of its first rows as the reader
// splits them with those options. The window opens it when a file is refused and an option
// would read it (the options that fault names already set), and on request ("Import Data
// File…", Ctrl+I).
#pragma once

#include "engine/data_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QTableWidget>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The hints of a refusal in the dialog's words: "set Encoding to cp1252 (as Windows-1252
// or Latin-1 text)".
std::string DialogHints(const std::vector<TReadHint>& Hints);

// The fault of a data file refused for a reason one of the reader's options would mend: an
// EDataError with hints (not the choice of columns, which the column dialog asks for).
std::optional<TDataFault> MendableFault(const std::exception_ptr& Error);

class TImportDialog : public QDialog {
 public:
  // Path is the file; Options what it was read with; Fault why it was refused, if it was.
  // The first hint's options are set in the fields.
  TImportDialog(QWidget* Parent, const QString& Path, const TReadOptions& Options,
                const std::optional<TDataFault>& Fault);

  QLabel lblMessage{this};
  QLabel lblSeparator{this};
  QComboBox cbSeparator{this};
  QLabel lblDecimal{this};
  QComboBox cbDecimal{this};
  QLabel lblThousands{this};
  QComboBox cbThousands{this};
  QLabel lblEncoding{this};
  QComboBox cbEncoding{this};
  QLabel lblComment{this};
  QLineEdit edComment{this};
  QLabel lblNaValues{this};
  QLineEdit edNaValues{this};
  QLabel lblSkipRows{this};
  QSpinBox seSkipRows{this};
  QCheckBox chkNoHeader{this};
  QLabel lblPreview{this};
  QTableWidget tblPreview{this};
  QDialogButtonBox Buttons{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};

  // The options the fields give (the columns and the rest as they came).
  TReadOptions Options() const;
  // Reads the file's first rows with the fields' options into the preview.
  void UpdatePreview();

 private:
  void Set(const TReadOptions& Options);

  const QString path_;
  const TReadOptions base_;
};

}  // namespace quillon
