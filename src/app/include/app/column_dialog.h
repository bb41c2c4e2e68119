// The question a data file of more than two data columns asks when the window opens it:
// which two are x and y. The columns are listed by their header names ("column 3" where a
// column has none); x starts on the first, y on the second.
#pragma once

#include "engine/data_file.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QString>

#include <string>
#include <vector>

namespace quillon {

// The names of a refused file's data columns for the dialog: "" for each where the file has
// no header.
std::vector<std::string> ColumnNames(const EColumnChoiceNeeded& Error);

class TColumnDialog : public QDialog {
 public:
  // Columns are the data columns' names, as EColumnChoiceNeeded lists them.
  TColumnDialog(QWidget* Parent, const QString& FileName, const std::vector<std::string>& Columns);

  QLabel lblQuestion{this};
  QLabel lblX{this};
  QComboBox cbX{this};
  QLabel lblY{this};
  QComboBox cbY{this};
  QDialogButtonBox Buttons{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};

  // The columns chosen, each by its number from 1: a file's names need not differ.
  TColumnChoice Choice() const;
};

}  // namespace quillon
