// How the reader names its faults: the file, the line being read, the column, and the field
// as it stands, cut to a length a message can show.
#pragma once

#include "engine/data_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon::reader {

// A field or a name in a message: in double quotes, printable, cut after 40 bytes ("...").
std::string Quoted(std::string_view Text);

class TFaults {
 public:
  explicit TFaults(std::string Name) : name_(std::move(Name)) {}

  const std::string& Name() const { return name_; }

  // The line being read, counted from 1 by the text stream.
  std::size_t Line = 0;

  // "NAME, line L[, column C]: What"
  [[noreturn]] void Fail(const std::string& What, std::size_t Column = 0) const;
  // "NAME: What", a fault of the whole file.
  [[noreturn]] void FailFile(const std::string& What) const;

 private:
  const std::string name_;
};

}  // namespace quillon::reader
