// How the reader names its faults: the file, the line being read, the column, the field as
// it stands (printable, cut to a length a message can show), what was expected there, and
// the options that would read the file, as data for each front end to word.
#pragma once

#include "engine/data_file.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::reader {

// A field or a name in a message: in double quotes, printable, cut after 40 bytes ("...").
std::string Quoted(std::string_view Text);
// The same without the quotes, for TDataFault::Field.
std::string Shown(std::string_view Text);

// A hint of one option.
TReadHint Hint(TReadOption Option, std::string Value = {}, std::string Reading = {});

class TFaults {
 public:
  explicit TFaults(std::string Name) : name_(std::move(Name)) {}

  const std::string& Name() const { return name_; }

  // The line being read, counted from 1 by the text stream; the first line of a record
  // that holds quoted line breaks while it is read.
  std::size_t Line = 0;

  // A fault at Column of the line (0: the whole line) in Field.
  TDataFault At(std::string What, std::size_t Column = 0, std::string_view Field = {},
                std::vector<TReadHint> Hints = {}) const;
  // A fault of the whole file.
  TDataFault OfFile(std::string What, std::vector<TReadHint> Hints = {}) const;

  // "NAME, line L[, column C]: What"
  [[noreturn]] void Fail(std::string What, std::size_t Column = 0, std::string_view Field = {},
                         std::vector<TReadHint> Hints = {}) const;
  // "NAME: What", a fault of the whole file.
  [[noreturn]] void FailFile(std::string What, std::vector<TReadHint> Hints = {}) const;

 private:
  const std::string name_;
};

}  // namespace quillon::reader
