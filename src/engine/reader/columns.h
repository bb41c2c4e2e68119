// The columns of a data file: the header's names, a row-name or index column (one the
// header leaves unnamed with at least two names after it, or one the header lacks), and x
// and y (and the weights) chosen by header name or number, or the only two there are.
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

  // The header's fields, kept as the columns' printable names, on line Line; a tab line's
  // empty names at its end are none.
  void SetHeader(const std::vector<TField>& Fields, bool TabLine, std::size_t Line);
  // The header and the first data row, of Fields fields, fix the columns and the choice.
  // A missing choice of columns is raised unless Preview.
  void Fix(std::size_t Fields, bool Preview = false);

  bool Header() const { return header_; }
  bool Fixed() const { return fixed_; }
  bool RowNames() const { return rowNames_; }
  std::size_t Count() const { return columns_; }
  std::size_t HeaderFields() const { return headerFields_; }
  const std::vector<std::string>& Names() const { return headerNames_; }

  // What data column c is called in a message: x, y, w, its header name or "column N".
  std::string RoleOf(std::size_t Column) const;
  // The file's column of data column c, for messages.
  std::size_t FileColumn(std::size_t Column) const { return Column + 1 + (rowNames_ ? 1 : 0); }

  // The row name of a row, checked: a note, once, when it is a number that does not count
  // rows (an integer greater than the one before).
  void RowName(std::string_view Name);

 private:
  std::string ColumnList() const;
  [[noreturn]] void ChooseColumns() const;
  std::int32_t ColumnOf(const std::string& Choice) const;

  const TFaults& faults_;
  const TReadOptions& options_;
  TUserData& data_;
  bool header_ = false, fixed_ = false, rowNames_ = false, unnamedRowNames_ = false;
  std::vector<std::string> headerNames_;
  std::size_t headerFields_ = 0, headerLine_ = 0, columns_ = 0;
  // The row names so far: a note given, or texts seen (no numbers to check), the last one.
  bool rowNamesDone_ = false;
  bool anyRowName_ = false;
  long double lastRowName_ = 0;
};

}  // namespace quillon::reader
