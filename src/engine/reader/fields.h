// A line as fields. Its separator is the one given, else the first of ';', '\t', ',' it
// holds outside quotes (',' not where the comma is the decimal mark), else runs of spaces
// and tabs. Spaces around a field are ignored. A field in double quotes may hold
// separators and line breaks, and "" stands for one quote (RFC 4180); the quotes are not
// part of the field.
#pragma once

#include "reader/faults.h"

#include <cstddef>
#include <deque>
#include <limits>
#include <optional>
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

// Spaces alone at both ends cut off: the edges of a tab line keep their tabs.
inline std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

class TFieldSplitter {
 public:
  TFieldSplitter(const TFaults& Faults, std::optional<char> Separator, bool CommaIsDecimal)
      : faults_(Faults), given_(Separator), commaIsDecimal_(CommaIsDecimal) {}

  enum TResult { kComplete, kOpenQuote };

  // Splits a line, spaces cut off its ends, into fields: the first Keep + 1 of them into
  // Fields, all of them counted in Count. With TabEdges, a tab at an end of a tab line is
  // a separator (an empty field there); without, tabs at the ends are cut off too. A
  // quoted field still open at the line's end gives kOpenQuote (and OpenColumn): the line
  // goes on in the next. The fields view the line, or storage of the splitter's own for
  // fields with "" unescaped: valid until the next line.
  TResult Split(std::string_view Content, bool TabEdges,
                std::size_t Keep = std::numeric_limits<std::size_t>::max() - 1);

  // The separator of the last line split: the one given, or ';', '\t', ',' or ' ' (runs of
  // spaces and tabs).
  char Separator() const { return separator_; }

  std::vector<TField> Fields;
  std::size_t Count = 0;          // the fields of the line, kept or not
  std::size_t TrailingEmpty = 0;  // unquoted empty fields at its end
  std::size_t OpenColumn = 0;     // the column of the field whose quote is open

 private:
  char SeparatorOf(std::string_view Content, bool& Quotes) const;
  bool QuotedField(std::string_view Content, std::size_t& i, TField& Field);
  void AfterQuote(std::string_view Content, std::size_t& i, char Separator);
  [[gnu::always_inline]] void AddField(std::string_view Text, bool Quoted) {
    ++Count;
    TrailingEmpty = Text.empty() && !Quoted ? TrailingEmpty + 1 : 0;
    if (Fields.size() > keep_) return;
    // The field is written into the vector member by member: a copy of a whole field from
    // the stack would wait for the narrower stores that made it.
    TField& added = Fields.emplace_back();
    added.Text = Text;
    added.Quoted = Quoted;
  }

  const TFaults& faults_;
  const std::optional<char> given_;
  const bool commaIsDecimal_;
  std::size_t keep_ = 0;
  // Fields with "" unescaped, which Fields view: a deque, so that a later one never moves an
  // earlier one (a short string lives inside its element).
  std::deque<std::string> scratch_;
  char separator_ = ' ';
};

}  // namespace quillon::reader
