#include "reader/fields.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quillon::reader {
namespace {

// The bytes that choose a line's separator, each a bit.
enum : unsigned char { kQuoteSeen = 1, kSemicolonSeen = 2, kTabSeen = 4, kCommaSeen = 8 };
constexpr std::array<unsigned char, 256> kSeparatorByte = [] {
  std::array<unsigned char, 256> t{};
  t['"'] = kQuoteSeen;
  t[';'] = kSemicolonSeen;
  t['\t'] = kTabSeen;
  t[','] = kCommaSeen;
  return t;
}();

}  // namespace

// The separator of a line: the first of ';', '\t', ',' it holds outside quotes, else ' '.
// Quotes tells whether the line holds a quote at all.
[[gnu::always_inline]] inline char TFieldSplitter::SeparatorOf(std::string_view Content,
                                                               bool& Quotes) const {
  unsigned seen = 0;  // one look at each byte for the four that matter
  for (const char c : Content) seen |= kSeparatorByte[static_cast<unsigned char>(c)];
  Quotes = (seen & kQuoteSeen) != 0;
  if (commaIsDecimal_) seen &= ~static_cast<unsigned>(kCommaSeen);
  if (!Quotes) {
    return (seen & kSemicolonSeen) != 0 ? ';'
           : (seen & kTabSeen) != 0     ? '\t'
           : (seen & kCommaSeen) != 0   ? ','
                                        : ' ';
  }
  bool quoted = false, tab = false, comma = false;
  for (const char c : Content) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ';') return ';';
    tab = tab || c == '\t';
    comma = comma || (c == ',' && !commaIsDecimal_);
  }
  return tab ? '\t' : comma ? ',' : ' ';
}

// A quoted field from Content[i] (its opening quote); i ends past the closing quote. False
// when the quote is not closed on the line.
bool TFieldSplitter::QuotedField(std::string_view Content, std::size_t& i, TField& Field) {
  const std::size_t open = i++;
  std::size_t from = i;
  std::string* unescaped = nullptr;
  for (;;) {
    const std::size_t q = Content.find('"', i);
    if (q == std::string_view::npos) return false;
    if (q + 1 < Content.size() && Content[q + 1] == '"') {  // "" stands for one quote
      if (unescaped == nullptr) {
        scratch_.emplace_back();
        unescaped = &scratch_.back();
      }
      unescaped->append(Content.substr(from, q + 1 - from));
      i = from = q + 2;
      continue;
    }
    i = q + 1;
    if (unescaped == nullptr) {
      Field = {Content.substr(open + 1, q - open - 1), true};
    } else {
      unescaped->append(Content.substr(from, q - from));
      Field = {*unescaped, true};
    }
    return true;
  }
}

// After a quoted field only spaces may come before the separator.
void TFieldSplitter::AfterQuote(std::string_view Content, std::size_t& i, char Separator) {
  while (i < Content.size() && (Content[i] == ' ' || Content[i] == '\t') && Content[i] != Separator)
    ++i;
  if (i < Content.size() && Content[i] != Separator && !(Separator == ' ' && Content[i] == '\t'))
    faults_.Fail(
        "expected a separator after the closing quote, found " + Quoted(Content.substr(i, 1)),
        Count, Content.substr(i));
}

TFieldSplitter::TResult TFieldSplitter::Split(std::string_view Content, bool TabEdges,
                                              std::size_t Keep) {
  Fields.clear();
  if (!scratch_.empty()) scratch_.clear();
  Count = TrailingEmpty = OpenColumn = 0;
  keep_ = Keep;
  if (!TabEdges) Content = Trim(Content);
  bool quotes = false;
  if (given_) {
    separator_ = *given_;
    quotes = std::memchr(Content.data(), '"', Content.size()) != nullptr;
    if (separator_ != '\t' && TabEdges) Content = Trim(Content);
  } else {
    separator_ = SeparatorOf(Content, quotes);
    if (TabEdges && separator_ != '\t') Content = Trim(Content);
  }
  TField quoted;
  if (separator_ == ' ') {  // runs of spaces and tabs
    std::size_t i = 0;
    while (i < Content.size()) {
      while (i < Content.size() && (Content[i] == ' ' || Content[i] == '\t')) ++i;
      if (i == Content.size()) break;
      if (Content[i] == '"') {
        if (!QuotedField(Content, i, quoted)) {
          OpenColumn = Count + 1;
          return kOpenQuote;
        }
        AddField(quoted.Text, true);
        AfterQuote(Content, i, ' ');
        continue;
      }
      const std::size_t from = i;
      while (i < Content.size() && Content[i] != ' ' && Content[i] != '\t') ++i;
      AddField(Content.substr(from, i - from), false);
    }
    return kComplete;
  }
  std::size_t i = 0;
  for (;;) {
    while (i < Content.size() && (Content[i] == ' ' || (Content[i] == '\t' && separator_ != '\t')))
      ++i;
    if (quotes && i < Content.size() && Content[i] == '"') {
      if (!QuotedField(Content, i, quoted)) {
        OpenColumn = Count + 1;
        return kOpenQuote;
      }
      AddField(quoted.Text, true);
      AfterQuote(Content, i, separator_);
    } else {
      const std::size_t at = Content.find(separator_, i);
      const std::size_t end = at == std::string_view::npos ? Content.size() : at;
      AddField(Trim(Content.substr(i, end - i)), false);
      i = end;
    }
    if (i >= Content.size()) break;
    ++i;                        // past the separator
    if (i == Content.size()) {  // a separator ends the line: an empty last field
      AddField(std::string_view(), false);
      break;
    }
  }
  return kComplete;
}

}  // namespace quillon::reader
