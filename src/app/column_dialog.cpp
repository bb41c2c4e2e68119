#include "app/column_dialog.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace quillon {

std::vector<std::string> ColumnNames(const EColumnChoiceNeeded& Error) {
  return Error.Columns.empty() ? std::vector<std::string>(Error.Count) : Error.Columns;
}

TColumnDialog::TColumnDialog(QWidget* Parent, const QString& FileName,
                             const std::vector<std::string>& Columns)
    : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Choose Columns"));
  setMinimumWidth(320);
  lblQuestion.setText(QStringLiteral("%1 has %2 data columns. Which are x and y?")
                          .arg(FileName)
                          .arg(Columns.size()));
  lblQuestion.setWordWrap(true);
  lblX.setText(QStringLiteral("&x:"));
  lblX.setBuddy(&cbX);
  lblY.setText(QStringLiteral("&y:"));
  lblY.setBuddy(&cbY);
  for (std::size_t c = 0; c < Columns.size(); ++c) {
    const QString name = Columns[c].empty() ? QStringLiteral("column %1").arg(c + 1)
                                            : QString::fromStdString(Columns[c]);
    cbX.addItem(name);
    cbY.addItem(name);
  }
  cbX.setCurrentIndex(0);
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
  return {std::to_string(cbX.currentIndex() + 1), std::to_string(cbY.currentIndex() + 1)};
}

}  // namespace quillon
