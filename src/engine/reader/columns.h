// The columns of a data file: a first line none of whose fields is a number is a header
// naming them; a row-name or index column is one the header leaves unnamed or one it
// lacks, and is skipped; x and y (and the weights) are chosen by header name or number, or
// are the only two there are.
#pragma once

#include "engine/data_file.h"
#include "reader/faults.h"
#include "reader/fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::reader {

class TColumns {
 public:
  TColumns(const TFaults& Faults, const TReadOptions& Options, TUserData& Data)
      : faults_(Faults), options_(Options), data_(Data) {}

  // The header's fields, kept as the columns' printable names.
  void SetHeader(const std::vector<TField>& Fields);
  // The header and the first data row, of Fields fields, fix the columns and the choice.
  void Fix(std::size_t Fields);

  bool Header() const { return header_; }
  bool Fixed() const { return fixed_; }
  bool RowNames() const { return rowNames_; }
  std::size_t Count() const { return columns_; }

  // What data column c is called in a message: x, y, w, its header name or "column N".
  std::string RoleOf(std::size_t Column) const;
  // The file's column of data column c, for messages.
  std::size_t FileColumn(std::size_t Column) const { return Column + 1 + (rowNames_ ? 1 : 0); }

 private:
  std::string ColumnList() const;
  [[noreturn]] void ChooseColumns() const;
  std::int32_t ColumnOf(const std::string& Choice) const;

  const TFaults& faults_;
  const TReadOptions& options_;
  TUserData& data_;
  bool header_ = false, fixed_ = false, rowNames_ = false;
  std::vector<std::string> headerNames_;
  std::size_t columns_ = 0;
};

}  // namespace quillon::reader
