/*
 * Builds a modal dialog that asks which of a data file's columns are x and y, offering at most
 * kListedColumns of them in two combo boxes. ColumnNames turns an EColumnChoiceNeeded error into
 * the list of names the dialog takes, and Choice returns the two picked columns as one-based
 * numbers in text.
 */
#include "app/column_dialog.h"

#include <QFormLayout>
#include <QLocale>
#include <QStringList>
#include <QVBoxLayout>

namespace quillon {

std::vector<std::string> ColumnNames(const EColumnChoiceNeeded& Error) {
  // When the error carries no names, Count empty names are made, and the dialog labels each of
  // them by its number.
  return Error.Columns.empty() ? std::vector<std::string>(Error.Count) : Error.Columns;
}

TColumnDialog::TColumnDialog(QWidget* Parent, const QString& FileName,
                             const std::vector<std::string>& Columns)
    : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Choose Columns"));
  setMinimumWidth(320);
  const QLocale locale;
  QString question = QStringLiteral("%1 has %2 data columns. Which are x and y?")
                         .arg(FileName, locale.toString(static_cast<qulonglong>(Columns.size())));
  if (Columns.size() > kListedColumns)
    question += QStringLiteral(" The first %1 are listed.")
                    .arg(locale.toString(static_cast<qulonglong>(kListedColumns)));
  lblQuestion.setText(question);
  lblQuestion.setWordWrap(true);
  lblX.setText(QStringLiteral("&x:"));
  lblX.setBuddy(&cbX);
  lblY.setText(QStringLiteral("&y:"));
  lblY.setBuddy(&cbY);
  QStringList names;
  for (std::size_t c = 0; c < Columns.size() && c < kListedColumns; ++c) {
    const std::string& name = Columns[c];
    if (name.empty()) {
      names.append(QStringLiteral("column %1").arg(c + 1));
      continue;
    }
    // A name is shown in at most kLongestName characters, cut with an ellipsis.
    QString shown = QString::fromStdString(name.substr(0, 4 * kLongestName));
    if (name.size() > 4 * kLongestName || shown.size() > kLongestName)
      shown = shown.left(kLongestName) + u'…';
    names.append(shown);
  }
  cbX.addItems(names);
  cbY.addItems(names);
  for (QComboBox* box : {&cbX, &cbY}) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(24);
  }
  cbX.setCurrentIndex(0);
  // y starts on the second column, or on the first when there is only one.
  cbY.setCurrentIndex(Columns.size() > 1 ? 1 : 0);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&lblQuestion);
  auto* form = new QFormLayout;
  form->addRow(&lblX, &cbX);
  form->addRow(&lblY, &cbY);
  layout->addLayout(form);
  layout->addWidget(&Buttons);
  connect(&Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(&Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  cbX.setFocus(Qt::OtherFocusReason);
}

TColumnChoice TColumnDialog::Choice() const {
  // Combo indices become one-based column numbers, so the third entry gives "3".
  return {std::to_string(cbX.currentIndex() + 1), std::to_string(cbY.currentIndex() + 1)};
}

}  // namespace quillon
