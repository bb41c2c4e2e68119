// A line as fields. Its separator is the first of ';', '\t', ',' it holds outside quotes,
// else runs of spaces. Spaces around a field are ignored. A field in double quotes may hold
// separators, and "" stands for one quote (RFC 4180); the quotes are not part of the field.
#pragma once

#include "reader/faults.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::reader {

// A field of a line: its text without quotes, and whether it was quoted.
struct TField {
  std::string_view Text;
  bool Quoted = false;
};

// Spaces and tabs at both ends cut off.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

class TFieldSplitter {
 public:
  explicit TFieldSplitter(const TFaults& Faults) : faults_(Faults) {}

  // Splits a line, its ends trimmed, into Fields. The fields view the line, or storage of
  // the splitter's own for fields with "" unescaped: valid until the next line.
  void Split(std::string_view Content);

  // The separator of the last line split: ';', '\t', ',' or ' ' (runs of spaces).
  char Separator() const { return separator_; }

  std::vector<TField> Fields;

 private:
  TField QuotedField(std::string_view Content, std::size_t& i);
  void AfterQuote(std::string_view Content, std::size_t& i, char Separator);
  void AddField(const TField& Field);
  std::size_t FieldColumn() const { return Fields.size() + 1; }

  const TFaults& faults_;
  // Fields with "" unescaped, which Fields view: a deque, so that a later one never moves an
  // earlier one (a short string lives inside its element).
  std::deque<std::string> scratch_;
  char separator_ = ' ';
};

}  // namespace quillon::reader
