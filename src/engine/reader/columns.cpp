#include "reader/columns.h"

#include <quillon/Messages.h>

#include <cmath>
#include <cstdlib>

namespace quillon::reader {
namespace {

// Long lists are cut: the first names, then how many more.
constexpr std::size_t kListedColumns = 20;

}  // namespace

void TColumns::SetHeader(const std::vector<TField>& Fields, bool TabLine, std::size_t Line) {
  header_ = true;
  headerLine_ = Line;
  std::size_t n = Fields.size();
  if (TabLine)
    while (n > 1 && Fields[n - 1].Text.empty()) --n;
  headerNames_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) headerNames_.push_back(Printable(Fields[i].Text));
  headerFields_ = n;
}

void TColumns::Fix(std::size_t Fields, bool Preview) {
  if (header_ && headerNames_.size() >= 3 && headerNames_.front().empty() &&
      Fields == headerNames_.size()) {
    rowNames_ = unnamedRowNames_ = true;  // R's write.csv, pandas' to_csv: an unnamed first column
    headerNames_.erase(headerNames_.begin());
  } else if (header_ && Fields == headerNames_.size() + 1) {
    rowNames_ = true;  // R's write.table: the header has no name for the row names
  }
  columns_ = header_ ? headerNames_.size() : Fields - (rowNames_ ? 1 : 0);
  if (header_ && Fields < columns_ + (rowNames_ ? 1 : 0) && !Preview) {
    // A header longer than its rows: a comment marker taken for a name, or names for
    // columns the rows do not have.
    const std::string& first = headerNames_.front();
    std::vector<TReadHint> hints;
    if (!first.empty() &&
        first.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") ==
            std::string::npos &&
        first.size() <= 3)
      hints.push_back(Hint(TReadOption::Comment, first, "the header line as a comment"));
    faults_.Fail("the header (line " + std::to_string(headerLine_) + ") names " +
                     std::to_string(columns_) + " columns (" + ColumnList() +
                     "), and this row has " + std::to_string(Fields) +
                     (Fields == 1 ? " field" : " fields"),
                 0, {}, std::move(hints));
  }
  data_.NumColumns = columns_;
  data_.Columns = header_ ? headerNames_ : std::vector<std::string>();
  if (options_.Weights) data_.WColumn = ColumnOf(*options_.Weights);
  if (options_.XOnly) {
    data_.XColumn = options_.Columns ? ColumnOf(options_.Columns->X) : 0;
    data_.YColumn = -1;
  } else if (options_.Columns) {
    data_.XColumn = ColumnOf(options_.Columns->X);
    data_.YColumn = ColumnOf(options_.Columns->Y);
  } else if (options_.Weights && columns_ == 3) {
    // x and y are the two columns that do not hold the weights, in the file's order.
    data_.XColumn = data_.WColumn == 0 ? 1 : 0;
    data_.YColumn = data_.WColumn == 2 ? 1 : 2;
  } else if (columns_ > 2 && !Preview) {
    ChooseColumns();
  }
  if (data_.WColumn >= 0 && (data_.WColumn == data_.XColumn || data_.WColumn == data_.YColumn))
    faults_.FailFile("the weights' column " + std::to_string(data_.WColumn + 1) + " is also " +
                     (data_.WColumn == data_.XColumn ? "x" : "y"));
  if (header_) {
    const auto name = [&](std::int32_t c) {
      return static_cast<std::size_t>(c) < data_.Columns.size()
                 ? data_.Columns[static_cast<std::size_t>(c)]
                 : std::string();
    };
    data_.XName = name(data_.XColumn);
    data_.YName = name(data_.YColumn);
    if (data_.WColumn >= 0) data_.WName = name(data_.WColumn);
  }
  fixed_ = true;
}

std::string TColumns::ColumnList() const {
  std::string list;
  const std::size_t listed = columns_ > kListedColumns + 1 ? kListedColumns : columns_;
  for (std::size_t c = 0; c < listed; ++c) {
    if (c > 0) list += ", ";
    list += std::to_string(c + 1);
    if (header_ && c < headerNames_.size() && !headerNames_[c].empty())
      list += " " + Quoted(headerNames_[c]);
  }
  if (listed < columns_) list += " and " + std::to_string(columns_ - listed) + " more";
  return list;
}

void TColumns::ChooseColumns() const {
  throw EColumnChoiceNeeded(
      faults_.OfFile(std::to_string(columns_) + " data columns (" + ColumnList() + ")",
                     {Hint(TReadOption::Columns)}),
      columns_, data_.Columns);
}

std::int32_t TColumns::ColumnOf(const std::string& Choice) const {
  const bool number = !Choice.empty() && Choice.size() < 10 &&
                      Choice.find_first_not_of("0123456789") == std::string::npos;
  if (number) {
    const long c = std::strtol(Choice.c_str(), nullptr, 10);
    if (c >= 1 && static_cast<std::size_t>(c) <= columns_) return static_cast<std::int32_t>(c - 1);
  }
  for (std::size_t c = 0; c < data_.Columns.size(); ++c)
    if (data_.Columns[c] == Choice) return static_cast<std::int32_t>(c);
  faults_.FailFile("no column " + (number ? Choice : Quoted(Choice)) + "; the data columns are " +
                   ColumnList());
}

std::string TColumns::RoleOf(std::size_t Column) const {
  if (static_cast<std::int32_t>(Column) == data_.XColumn) return "x";
  if (static_cast<std::int32_t>(Column) == data_.YColumn) return "y";
  if (static_cast<std::int32_t>(Column) == data_.WColumn) return "w";
  return Column < data_.Columns.size() && !data_.Columns[Column].empty()
             ? Quoted(data_.Columns[Column])
             : "column " + std::to_string(Column + 1);
}

void TColumns::RowName(std::string_view Name) {
  if (rowNamesDone_) return;
  Extended value = 0;
  const std::string_view text = Trim(Name);
  if (!ParseDecimal(text, value)) {
    if (!text.empty()) rowNamesDone_ = true;  // names, not numbers: nothing to check
    return;
  }
  const bool counts = value == std::floor(value) && (!anyRowName_ || value > lastRowName_);
  anyRowName_ = true;
  lastRowName_ = value;
  if (counts) return;
  rowNamesDone_ = true;
  const std::string how =
      unnamedRowNames_ ? "the header leaves it unnamed" : "the header has no name for it";
  data_.Notes.push_back(faults_.At(
      "column 1 is skipped as row names (" + how +
          "), but it holds numbers that do not count "
          "rows: " +
          Quoted(Name) + "; if the header is one name short, the columns are shifted",
      1, Name,
      {{{{TReadOption::SkipRows, std::to_string(headerLine_)}, {TReadOption::NoHeader, {}}},
        "every column as data, chosen by number"}}));
}

}  // namespace quillon::reader
