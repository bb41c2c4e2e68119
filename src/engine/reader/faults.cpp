/*
 * Builds the reader's fault messages and checks the read options. TDataFault::Text puts the file,
 * line and column in front of What, and EDataError carries either a bare message or a whole fault
 * whose text becomes the exception's message. MessageWithHints and JoinHints word a fault's hints
 * through functions the caller passes in. TFaults stamps its file name and its current Line on
 * each fault it makes, and Fail and FailFile throw that fault. EncodingNamed and EncodingName map
 * between encoding names and TEncoding.
 */
#include "reader/faults.h"

#include <quillon/Messages.h>

#include <algorithm>
#include <cctype>

namespace quillon {

std::string TDataFault::Text() const {
  std::string where = File;
  if (Line > 0) where += ", line " + std::to_string(Line);
  if (Line > 0 && Column > 0) where += ", column " + std::to_string(Column);
  return where.empty() ? What : where + ": " + What;
}

// The base is initialized before fault_, so it reads Message before Message is moved into What.
// Because the fault has no file or position, its Text() is the message itself.
EDataError::EDataError(std::string Message)
    : EQuillonError(Message), fault_{.File = {},
                                     .Line = 0,
                                     .Column = 0,
                                     .What = std::move(Message),
                                     .Field = {},
                                     .Hints = {}} {}

EDataError::EDataError(TDataFault Fault) : EQuillonError(Fault.Text()), fault_(std::move(Fault)) {}

// Words is called only when there are hints and Words is set. When it returns empty words, the
// fault text is left as it is.
std::string MessageWithHints(const TDataFault& Fault, const THintWords& Words) {
  std::string text = Fault.Text();
  if (!Fault.Hints.empty() && Words)
    if (const std::string words = Words(Fault.Hints); !words.empty()) text += "; " + words;
  return text;
}

std::string JoinHints(const std::vector<TReadHint>& Hints, std::string_view Or,
                      std::string_view And,
                      const std::function<std::string(const TOptionValue&)>& Name) {
  // Hints are joined by Or, and the options of one hint by And. With Or " or " and And " and ",
  // the hints {A} and {B, C} give "A or B and C", and each hint's Reading follows in parentheses.
  std::string text;
  for (std::size_t h = 0; h < Hints.size(); ++h) {
    if (h > 0) text += Or;
    for (std::size_t o = 0; o < Hints[h].Options.size(); ++o) {
      if (o > 0) text += And;
      text += Name(Hints[h].Options[o]);
    }
    if (!Hints[h].Reading.empty()) text += " (" + Hints[h].Reading + ")";
  }
  return text;
}

namespace {

// A name as Python's codecs compare them: lower case, without '-', '_' and spaces.
std::string Folded(std::string_view Name) {
  // Both "UTF-8" and "utf_8" fold to "utf8".
  std::string folded;
  for (const char c : Name)
    if (c != '-' && c != '_' && c != ' ')
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace

// An unknown name gives nullopt, not a default encoding.
std::optional<TEncoding> EncodingNamed(std::string_view Name) {
  const std::string n = Folded(Name);
  if (n == "utf8" || n == "utf8sig" || n == "u8") return TEncoding::Utf8;
  if (n == "utf16" || n == "u16") return TEncoding::Utf16;
  if (n == "utf16le") return TEncoding::Utf16LE;
  if (n == "utf16be") return TEncoding::Utf16BE;
  if (n == "latin1" || n == "iso88591" || n == "l1" || n == "8859" || n == "latin")
    return TEncoding::Latin1;
  if (n == "cp1252" || n == "windows1252") return TEncoding::Cp1252;
  return std::nullopt;
}

std::string_view EncodingName(TEncoding Encoding) {
  switch (Encoding) {
    case TEncoding::Utf8: return "utf-8";
    case TEncoding::Utf16: return "utf-16";
    case TEncoding::Utf16LE: return "utf-16-le";
    case TEncoding::Utf16BE: return "utf-16-be";
    case TEncoding::Latin1: return "latin-1";
    case TEncoding::Cp1252: return "cp1252";
  }
  // Every case above returns, so this line is reached only by a value outside them.
  return "utf-8";
}

// Only the options that are given are checked, first alone and then in pairs. The first rule
// broken throws EReadOptionError, naming that option.
void CheckReadOptions(const TReadOptions& Options) {
  if (Options.Separator) {
    const char s = *Options.Separator;
    const auto c = static_cast<unsigned char>(s);
    // Below 0x20 only a tab passes, so a space is allowed. At 0x20 and above, 0x7F and higher
    // bytes, letters, digits, the quote, '.', '+' and '-' are refused.
    if (c < 0x20 ? s != '\t'
                 : (c >= 0x7F || std::isalnum(c) || s == '"' || s == '.' || s == '+' || s == '-'))
      throw EReadOptionError(TReadOption::Separator,
                             "a separator is one character: not a quote, a digit, a letter, "
                             "'.', '+' or '-'");
  }
  if (Options.Decimal && *Options.Decimal != '.' && *Options.Decimal != ',')
    throw EReadOptionError(TReadOption::Decimal, "the decimal mark is '.' or ','");
  if (Options.Thousands) {
    const char t = *Options.Thousands;
    if (t != ',' && t != '.' && t != '\'' && t != ' ' && t != '_')
      throw EReadOptionError(TReadOption::Thousands,
                             "the thousands mark is one of , . ' _ or a space");
    // Each pair of marks is checked only when both of them are given.
    if (Options.Decimal && *Options.Decimal == t)
      throw EReadOptionError(TReadOption::Thousands,
                             "the thousands mark and the decimal mark must differ");
    if (Options.Separator && *Options.Separator == t)
      throw EReadOptionError(TReadOption::Thousands,
                             "the thousands mark and the separator must differ");
  }
  if (Options.Decimal && Options.Separator && *Options.Decimal == *Options.Separator)
    throw EReadOptionError(TReadOption::Decimal, "the decimal mark and the separator must differ");
  if (Options.Comment) {
    const std::string& c = *Options.Comment;
    if (c.empty() || c.size() > 16 || c.find_first_of("\"\r\n") != std::string::npos ||
        (Options.Separator && c.find(*Options.Separator) != std::string::npos))
      throw EReadOptionError(TReadOption::Comment,
                             "a comment prefix is 1 to 16 characters, without a quote, a line "
                             "end or the separator");
    // A prefix that begins like a number or like padding is refused here.
    if (c.front() == ' ' || c.front() == '\t' ||
        std::isdigit(static_cast<unsigned char>(c.front())) || c.front() == '-' ||
        c.front() == '+' || c.front() == '.')
      throw EReadOptionError(TReadOption::Comment,
                             "a comment prefix cannot start with a space, a digit, a sign or "
                             "a point");
  }
  // Each missing-value marker is checked; an empty marker passes.
  for (const std::string& na : Options.NaValues)
    if (na.find_first_of("\r\n") != std::string::npos || na.size() > 64)
      throw EReadOptionError(TReadOption::NaValues,
                             "a missing-value marker is at most 64 characters on one line");
  if (Options.SkipRows < 0)
    throw EReadOptionError(TReadOption::SkipRows, "the lines to skip are 0 or more");
  if (Options.XOnly && Options.Weights)
    throw EReadOptionError(TReadOption::Weights, "x values alone take no weights");
}

namespace reader {

std::string Shown(std::string_view Text) {
  // Printable is applied to the first 40 bytes only. A 41-byte text shows those 40 bytes and then
  // "...".
  std::string shown = Printable(Text.substr(0, 40));
  if (Text.size() > 40) shown += "...";
  return shown;
}

std::string Quoted(std::string_view Text) { return "\"" + Shown(Text) + "\""; }

TReadHint Hint(TReadOption Option, std::string Value, std::string Reading) {
  return {{{Option, std::move(Value)}}, std::move(Reading)};
}

TDataFault TFaults::At(std::string What, std::size_t Column, std::string_view Field,
                       std::vector<TReadHint> Hints) const {
  // The default Field, a view with null data, leaves Field empty. Line is copied from the counter
  // as it stands at the call.
  return {.File = name_,
          .Line = static_cast<std::int64_t>(Line),
          .Column = static_cast<std::int64_t>(Column),
          .What = std::move(What),
          .Field = Field.data() == nullptr ? std::string() : Shown(Field),
          .Hints = std::move(Hints)};
}

TDataFault TFaults::OfFile(std::string What, std::vector<TReadHint> Hints) const {
  return {.File = name_,
          .Line = 0,
          .Column = 0,
          .What = std::move(What),
          .Field = {},
          .Hints = std::move(Hints)};
}

void TFaults::Fail(std::string What, std::size_t Column, std::string_view Field,
                   std::vector<TReadHint> Hints) const {
  // The fault is built by At, so a fault made with At and one thrown by Fail read the same.
  throw EDataError(At(std::move(What), Column, Field, std::move(Hints)));
}

void TFaults::FailFile(std::string What, std::vector<TReadHint> Hints) const {
  throw EDataError(OfFile(std::move(What), std::move(Hints)));
}

}  // namespace reader
}  // namespace quillon
