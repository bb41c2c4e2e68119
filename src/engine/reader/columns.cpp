#include "reader/columns.h"

#include <quillon/Messages.h>

#include <cstdlib>

namespace quillon::reader {

void TColumns::SetHeader(const std::vector<TField>& Fields) {
  header_ = true;
  for (const TField& field : Fields) headerNames_.push_back(Printable(field.Text));
}

void TColumns::Fix(std::size_t Fields) {
  if (header_ && !headerNames_.empty() && headerNames_.front().empty() &&
      headerNames_.size() >= 2) {
    rowNames_ = true;
    headerNames_.erase(headerNames_.begin());
  } else if (header_ && Fields == headerNames_.size() + 1) {
    rowNames_ = true;
  }
  columns_ = header_ ? headerNames_.size() : Fields - (rowNames_ ? 1 : 0);
  data_.Columns = header_ ? headerNames_ : std::vector<std::string>(columns_);
  if (options_.Weights) data_.WColumn = ColumnOf(*options_.Weights);
  if (options_.Columns) {
    data_.XColumn = ColumnOf(options_.Columns->X);
    data_.YColumn = ColumnOf(options_.Columns->Y);
  } else if (options_.Weights && columns_ == 3) {
    // x and y are the two columns that do not hold the weights, in the file's order.
    data_.XColumn = data_.WColumn == 0 ? 1 : 0;
    data_.YColumn = data_.WColumn == 2 ? 1 : 2;
  } else if (columns_ > 2) {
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
  for (std::size_t c = 0; c < columns_; ++c) {
    if (c > 0) list += ", ";
    list += std::to_string(c + 1);
    if (c < data_.Columns.size() && !data_.Columns[c].empty())
      list += " " + Quoted(data_.Columns[c]);
  }
  return list;
}

void TColumns::ChooseColumns() const {
  throw EColumnChoiceNeeded(faults_.Name() + ": " + std::to_string(columns_) + " data columns (" +
                                ColumnList() +
                                "); choose x and y with --columns X,Y (by name or number)",
                            data_.Columns);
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

}  // namespace quillon::reader
