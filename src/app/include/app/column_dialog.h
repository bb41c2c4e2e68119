// The question a data file of more than two data columns asks when the window opens it:
// which two are x and y. The columns are listed by their header names ("column 3" where a
// column has none), each cut after kLongestName characters; x starts on the first, y on the
// second. A file of more than kListedColumns columns (a huge line, say) has its first
// kListedColumns listed, and the question says so: no list the window holds is longer.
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

inline constexpr std::size_t kListedColumns = 1000;
inline constexpr qsizetype kLongestName = 80;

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
