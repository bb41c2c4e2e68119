/*
 * Builds the import dialog's fields from fixed choice tables and seeds them from the options a
 * file was read with, plus the first hint of a refusal. On every field change it reads the file's
 * first 20 lines again into the preview. Set writes options into the fields, and Options reads
 * them back over the options the dialog was built with. UpdatePreview passes Options through
 * CheckReadOptions and PreviewDataFile, and enables OK only when no fault comes back.
 * MendableFault and DialogHints let callers decide whether a refusal suits this dialog and word
 * its hints in the dialog's field names.
 */
#include "app/import_dialog.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {
namespace {

// Each field's choices: what is shown, and the option's text ("" for detect or none).
struct TChoice {
  const char* Shown;
  const char* Value;
};
// Each Value is at most one character, because CharOf keeps only the first. "Spaces and tabs"
// carries " " and Tab carries "\t".
constexpr TChoice kSeparators[] = {{"Detect", ""},           {";", ";"}, {",", ","}, {"Tab", "\t"},
                                   {"Spaces and tabs", " "}, {"|", "|"}, {":", ":"}};
constexpr TChoice kDecimals[] = {{"Detect", ""}, {".", "."}, {",", ","}};
constexpr TChoice kThousands[] = {{"None", ""}, {",", ","},     {".", "."},
                                  {"'", "'"},   {"Space", " "}, {"_", "_"}};
constexpr TChoice kEncodings[] = {{"Detect", ""},
                                  {"UTF-8", "utf-8"},
                                  {"UTF-16", "utf-16"},
                                  {"UTF-16 LE", "utf-16-le"},
                                  {"UTF-16 BE", "utf-16-be"},
                                  {"Latin-1", "latin-1"},
                                  {"Windows-1252", "cp1252"}};

template <std::size_t N>
void Fill(QComboBox& Box, const TChoice (&Choices)[N]) {
  // Value is stored as the item's data, which Select finds with findData and CharOf and Options
  // read back. Shown is only the label.
  for (const TChoice& c : Choices)
    Box.addItem(QString::fromUtf8(c.Shown), QString::fromUtf8(c.Value));
}

// The combo box entry whose option text is Value; the first (detect or none) for "".
void Select(QComboBox& Box, const std::string& Value) {
  const int at = Box.findData(QString::fromStdString(Value));
  // findData gives -1 for a value the table lacks, for example a separator '#'. The box then falls
  // back to entry 0 (Detect or None), so Options no longer carries that value.
  Box.setCurrentIndex(at < 0 ? 0 : at);
}

std::optional<char> CharOf(const QComboBox& Box) {
  const std::string value = Box.currentData().toString().toStdString();
  if (value.empty()) return std::nullopt;
  // An empty value (Detect or None) becomes nullopt; otherwise only the first character counts.
  return value[0];
}

// The field that sets an option, as the dialog names it.
std::string FieldOf(const TOptionValue& Option) {
  // Maps an option's text back to its combo label, for example "\t" to "Tab". Text the table lacks
  // is returned as it stands.
  const auto shown = [&](const TChoice* Choices, std::size_t N) {
    for (std::size_t i = 0; i < N; ++i)
      if (Option.Value == Choices[i].Value) return std::string(Choices[i].Shown);
    return Option.Value;
  };
  switch (Option.Option) {
    case TReadOption::Columns: return "choose x and y";
    case TReadOption::Weights: return "choose the weights";
    case TReadOption::DropMissing: return "leave out rows with a missing value";
    case TReadOption::Separator:
      return "set Separator to " + shown(kSeparators, std::size(kSeparators));
    case TReadOption::Decimal: return "set Decimal mark to " + Option.Value;
    case TReadOption::Thousands:
      return "set Thousands mark to " + shown(kThousands, std::size(kThousands));
    case TReadOption::Comment: return "set Comment to " + Option.Value;
    case TReadOption::NaValues: return "add " + Option.Value + " to Missing values";
    case TReadOption::Encoding:
      return "set Encoding to " + shown(kEncodings, std::size(kEncodings));
    case TReadOption::SkipRows: return "set Skip lines to " + Option.Value;
    case TReadOption::NoHeader: return "tick No header";
  }
  // Reached only when Option holds a value outside the listed enumerators; it gives empty text.
  return {};
}

}  // namespace

// Rethrows the error to test its type. The catch clauses are tried in order, so a column-choice
// refusal yields nothing here and is left to the column dialog. An EDataError without hints, and
// any other exception, also yield nothing.
std::optional<TDataFault> MendableFault(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const EColumnChoiceNeeded&) {
    return std::nullopt;
  } catch (const EDataError& e) {
    if (!e.Fault().Hints.empty()) return e.Fault();
  } catch (...) {
  }
  return std::nullopt;
}

std::string DialogHints(const std::vector<TReadHint>& Hints) {
  // Each option is worded by FieldOf, so a Separator option "\t" reads "set Separator to Tab".
  return JoinHints(Hints, ", or ", " and ", FieldOf);
}

// base_ keeps the incoming Options, so Options() returns the settings the dialog has no field for,
// such as the columns, unchanged.
TImportDialog::TImportDialog(QWidget* Parent, const QString& Path, const TReadOptions& Options,
                             const std::optional<TDataFault>& Fault)
    : QDialog(Parent), path_(Path), base_(Options) {
  setWindowTitle(QStringLiteral("Import %1").arg(QFileInfo(Path).fileName()));
  setMinimumSize(560, 420);
  lblMessage.setWordWrap(true);
  // Plain text, so a fault message holding '<' or '&' shows as written.
  lblMessage.setTextFormat(Qt::PlainText);
  Fill(cbSeparator, kSeparators);
  Fill(cbDecimal, kDecimals);
  Fill(cbThousands, kThousands);
  Fill(cbEncoding, kEncodings);
  // The same upper bound that Set clamps SkipRows to.
  seSkipRows.setRange(0, 1000000);
  edComment.setPlaceholderText(QStringLiteral("# at a line's start"));
  edNaValues.setPlaceholderText(QStringLiteral("NA, NaN, nan and empty fields, and…"));
  chkNoHeader.setText(QStringLiteral("&No header: the first line is a row"));
  const std::pair<QLabel*, const char*> labels[] = {
      {&lblSeparator, "&Separator:"},      {&lblDecimal, "&Decimal mark:"},
      {&lblThousands, "&Thousands mark:"}, {&lblEncoding, "&Encoding:"},
      {&lblComment, "&Comment:"},          {&lblNaValues, "&Missing values:"},
      {&lblSkipRows, "S&kip lines:"},      {&lblPreview, "Preview:"}};
  for (const auto& [label, text] : labels) label->setText(QString::fromUtf8(text));
  lblSeparator.setBuddy(&cbSeparator);
  lblDecimal.setBuddy(&cbDecimal);
  lblThousands.setBuddy(&cbThousands);
  lblEncoding.setBuddy(&cbEncoding);
  lblComment.setBuddy(&edComment);
  lblNaValues.setBuddy(&edNaValues);
  lblSkipRows.setBuddy(&seSkipRows);
  tblPreview.setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblPreview.setWordWrap(false);
  tblPreview.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&lblMessage);
  auto* fields = new QHBoxLayout;
  auto* left = new QFormLayout;
  left->addRow(&lblSeparator, &cbSeparator);
  left->addRow(&lblDecimal, &cbDecimal);
  left->addRow(&lblThousands, &cbThousands);
  left->addRow(&lblEncoding, &cbEncoding);
  auto* right = new QFormLayout;
  right->addRow(&lblComment, &edComment);
  right->addRow(&lblNaValues, &edNaValues);
  right->addRow(&lblSkipRows, &seSkipRows);
  right->addRow(&chkNoHeader);
  fields->addLayout(left);
  fields->addLayout(right);
  layout->addLayout(fields);
  layout->addWidget(&lblPreview);
  layout->addWidget(&tblPreview, 1);
  layout->addWidget(&Buttons);
  connect(&Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(&Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The options it was read with, and those the refusal's first hint names.
  TReadOptions start = Options;
  // Only the first hint's options are applied to the fields; every hint still appears in the
  // message.
  if (Fault && !Fault->Hints.empty()) {
    for (const TOptionValue& o : Fault->Hints.front().Options) {
      // One-character options take the value's first character, and an empty value means Detect or
      // None.
      const auto one = o.Value.empty() ? std::optional<char>() : std::optional<char>(o.Value[0]);
      switch (o.Option) {
        case TReadOption::Separator: start.Separator = one; break;
        case TReadOption::Decimal: start.Decimal = one; break;
        case TReadOption::Thousands: start.Thousands = one; break;
        case TReadOption::Comment: start.Comment = o.Value; break;
        // Appended to the markers the file was read with rather than replacing them.
        case TReadOption::NaValues: start.NaValues.push_back(o.Value); break;
        case TReadOption::Encoding: start.Encoding = EncodingNamed(o.Value); break;
        case TReadOption::SkipRows: start.SkipRows = std::stoll(o.Value); break;
        case TReadOption::NoHeader: start.NoHeader = true; break;
        default: break;
      }
    }
  }
  // Runs before the change signals are connected, so filling the fields starts no preview. The
  // call to UpdatePreview below makes the one first preview.
  Set(start);
  // The first hint is already set in the fields, hence "(done below)".
  if (Fault)
    lblMessage.setText(QString::fromStdString(
        Fault->Hints.empty() ? Fault->Text()
                             : Fault->Text() + "; " + DialogHints(Fault->Hints) + " (done below)"));

  for (QComboBox* box : {&cbSeparator, &cbDecimal, &cbThousands, &cbEncoding})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  for (QLineEdit* edit : {&edComment, &edNaValues})
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(&seSkipRows, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
  connect(&chkNoHeader, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
  UpdatePreview();
  cbSeparator.setFocus(Qt::OtherFocusReason);
}

void TImportDialog::Set(const TReadOptions& Options) {
  // Select needs a one-character string; nullopt gives "", which selects entry 0.
  Select(cbSeparator, Options.Separator ? std::string(1, *Options.Separator) : std::string());
  Select(cbDecimal, Options.Decimal ? std::string(1, *Options.Decimal) : std::string());
  Select(cbThousands, Options.Thousands ? std::string(1, *Options.Thousands) : std::string());
  // The encoding's name must equal a table value such as "cp1252" to be found; otherwise Detect is
  // selected.
  Select(cbEncoding,
         Options.Encoding ? std::string(EncodingName(*Options.Encoding)) : std::string());
  edComment.setText(QString::fromStdString(Options.Comment.value_or(std::string())));
  QStringList na;
  for (const std::string& v : Options.NaValues) na.append(QString::fromStdString(v));
  edNaValues.setText(na.join(QStringLiteral(", ")));
  // Clamped to the spin box's range before the cast to int; for example 5000000 shows as 1000000.
  seSkipRows.setValue(static_cast<int>(std::min<std::int64_t>(Options.SkipRows, 1000000)));
  chkNoHeader.setChecked(Options.NoHeader);
}

TReadOptions TImportDialog::Options() const {
  // Starts from base_, so the settings without a field keep their incoming values.
  TReadOptions o = base_;
  o.Separator = CharOf(cbSeparator);
  o.Decimal = CharOf(cbDecimal);
  o.Thousands = CharOf(cbThousands);
  const std::string encoding = cbEncoding.currentData().toString().toStdString();
  o.Encoding = encoding.empty() ? std::nullopt : EncodingNamed(encoding);
  const QString comment = edComment.text();
  // An empty field gives nullopt, so an empty comment prefix cannot be set here.
  o.Comment = comment.isEmpty() ? std::nullopt : std::optional(comment.toStdString());
  o.NaValues.clear();
  // Splits on commas, trims and drops blanks, so " NA, ,-99 " gives {"NA", "-99"}. Set joins with
  // ", ", so the list survives a round trip, but a marker holding a comma cannot be entered.
  for (const QString& v : edNaValues.text().split(u',', Qt::SkipEmptyParts))
    if (const QString t = v.trimmed(); !t.isEmpty()) o.NaValues.push_back(t.toStdString());
  o.SkipRows = seSkipRows.value();
  o.NoHeader = chkNoHeader.isChecked();
  return o;
}

void TImportDialog::UpdatePreview() {
  const TReadOptions options = Options();
  TDataPreview preview;
  // An EReadOptionError from either call becomes a fault with only its text and no hints. The
  // preview then shows that text and OK stays disabled.
  try {
    CheckReadOptions(options);
    // At most 20 lines are read for the preview.
    preview = PreviewDataFile(path_.toStdString(), options, 20);
  } catch (const EReadOptionError& e) {
    preview.Fault =
        TDataFault{.File = {}, .Line = 0, .Column = 0, .What = e.what(), .Field = {}, .Hints = {}};
  }
  const bool ok = !preview.Fault.has_value();
  Buttons.button(QDialogButtonBox::Ok)->setEnabled(ok);
  std::size_t columns = 0;
  // The table is as wide as the line with the most fields; shorter lines leave their extra cells
  // empty.
  for (const TPreviewLine& line : preview.Lines) columns = std::max(columns, line.Fields.size());
  tblPreview.clear();
  tblPreview.setRowCount(static_cast<int>(preview.Lines.size()));
  // One extra column holds the line number.
  tblPreview.setColumnCount(static_cast<int>(columns) + 1);
  QStringList header{QStringLiteral("line")};
  for (std::size_t c = 0; c < columns; ++c) header.append(QString::number(c + 1));
  tblPreview.setHorizontalHeaderLabels(header);
  // Indexed by line.Role. The empty entry at index 4 adds no word after the line number.
  static const char* const kRoles[] = {"skipped", "comment", "header", "units", "", "missing"};
  for (int r = 0; r < tblPreview.rowCount(); ++r) {
    const TPreviewLine& line = preview.Lines[static_cast<std::size_t>(r)];
    QString first = QString::number(line.Line);
    if (*kRoles[line.Role] != '\0')
      first += QStringLiteral(" ") + QString::fromUtf8(kRoles[line.Role]);
    tblPreview.setItem(r, 0, new QTableWidgetItem(first));
    for (std::size_t c = 0; c < line.Fields.size(); ++c)
      tblPreview.setItem(r, static_cast<int>(c) + 1,
                         new QTableWidgetItem(QString::fromStdString(line.Fields[c])));
  }
  if (!ok) {
    const TDataFault& f = *preview.Fault;
    lblPreview.setText(QString::fromStdString(
        "Preview: " + f.Text() + (f.Hints.empty() ? std::string() : "; " + DialogHints(f.Hints))));
  } else {
    lblPreview.setText(
        QStringLiteral("Preview: %1 data columns%2, x is column %3, y column %4")
            .arg(preview.NumColumns)
            .arg(preview.RowNames ? QStringLiteral(" after the row names") : QString())
            .arg(preview.XColumn + 1)
            .arg(preview.YColumn + 1));
  }
  lblPreview.setWordWrap(true);
}

}  // namespace quillon
