#include "reader/decimal_value.h"

#include "reader/faults.h"
#include "reader/fields.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace quillon {
namespace {

// The C locale, for strtold_l: the decimal mark is always a point.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace reader {

TMarks MarksOf(const TReadOptions& Options) {
  TMarks marks;
  if (Options.Thousands) marks.Thousands = *Options.Thousands;
  if (Options.Decimal)
    marks.Decimal = *Options.Decimal;
  else if (marks.Thousands == '.')
    marks.Decimal = ',';
  else if (marks.Thousands == ',')
    marks.Decimal = '.';
  return marks;
}

bool GroupingShaped(std::string_view Field, char Mark) {
  std::size_t i = 0;
  if (i < Field.size() && (Field[i] == '-' || Field[i] == '+')) ++i;
  const std::size_t first = i;
  while (i < Field.size() && Digit(Field[i])) ++i;
  if (i == first || i - first > 3 || Field[first] == '0') return false;
  bool group = false;
  while (i < Field.size()) {
    if (Field[i] != Mark || i + 4 > Field.size() || !Digit(Field[i + 1]) || !Digit(Field[i + 2]) ||
        !Digit(Field[i + 3]))
      return false;
    i += 4;
    group = true;
  }
  return group;
}

// With marks given: the integer part's digits in groups of three between thousands marks
// (each mark between two groups, none after the decimal mark), then the decimal mark as a
// point.
std::string_view TNumberText::WithMarks(std::string_view Field, char Separator) {
  const char decimal = marks_.Decimal;
  const char thousands = marks_.Thousands;
  number_.clear();
  std::size_t i = 0;
  if (i < Field.size() && (Field[i] == '-' || Field[i] == '+')) number_ += Field[i++];
  // The integer part, grouped or not.
  std::size_t digits = 0, groupDigits = 0;
  bool grouped = false;
  for (; i < Field.size(); ++i) {
    const char c = Field[i];
    if (Digit(c)) {
      number_ += c;
      ++digits;
      ++groupDigits;
      continue;
    }
    if (thousands != 0 && c == thousands) {
      // Between groups: 1 to 3 digits before the first mark, 3 between marks, and a digit
      // after.
      if (digits == 0 || (grouped ? groupDigits != 3 : groupDigits > 3) || i + 1 >= Field.size() ||
          !Digit(Field[i + 1]))
        return Field;
      grouped = true;
      groupDigits = 0;
      continue;
    }
    break;
  }
  if (grouped && groupDigits != 3) return Field;
  // The decimal mark: the one given, else a point, or a lone comma in a line split at
  // semicolons.
  if (i < Field.size()) {
    const char c = Field[i];
    const bool mark =
        decimal != 0 ? c == decimal
                     : c == '.' || (c == ',' && Separator == ';' &&
                                    Field.find('.') == std::string_view::npos && thousands != ',');
    if (mark) {
      Comma = c == ',';
      number_ += '.';
      ++i;
    } else if (c == '.' || c == ',') {
      return Field;  // a mark that is not the decimal mark here
    }
  }
  // The fraction and the exponent, without any mark.
  for (; i < Field.size(); ++i) {
    const char c = Field[i];
    if (c == '.' || c == ',' || (thousands != 0 && c == thousands)) return Field;
    number_ += c;
  }
  return number_;
}

namespace {

// pandas' missing-value markers, and the others people write, which --na-values reads.
bool MissingMarker(std::string_view Field) {
  static constexpr std::array<std::string_view, 24> kMarkers = {
      "#N/A",    "#N/A N/A", "#NA", "-1.#IND", "-1.#QNAN", "-NaN", "-nan", "1.#IND",
      "1.#QNAN", "<NA>",     "N/A", "NULL",    "None",     "n/a",  "null", "-",
      "--",      "?",        ".",   "#VALUE!", "#DIV/0!",  "NAN",  "na",   "none"};
  for (const std::string_view m : kMarkers)
    if (Field == m) return true;
  return false;
}

// How digits grouped in Field would read: the thousands mark between groups of three and the
// decimal mark after them, when the field reads so; 0 marks when it does not.
TMarks GroupingOf(std::string_view Field) {
  for (const char t : {',', '.', '\'', ' ', '_'}) {
    if (Field.find(t) == std::string_view::npos) continue;
    for (const char d : {'.', ','}) {
      if (d == t) continue;
      TNumberText text({d, t});
      Extended ignored;
      const std::string_view number = text.Of(Field, 0);
      if (number.data() != Field.data() && ParseDecimal(number, ignored)) return {d, t};
    }
  }
  return {};
}

}  // namespace

std::string NumberFault(std::string_view Field, const std::string& What, bool Overflow,
                        char Separator, TMarks Marks, std::vector<TReadHint>& Hints) {
  if (Overflow) return Quoted(Field) + " is beyond the range of extended reals (about 1.19e4932)";
  std::string found = "found " + Quoted(Field);
  std::string lower(Field.substr(0, 64));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (MissingMarker(Field)) {
    Hints.push_back(Hint(TReadOption::NaValues, std::string(Field), "as missing values"));
    return "expected a number for " + What + ", " + found;
  }
  if (lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos)
    return "expected a finite number for " + What + ", " + found;
  if (Field.find("\xE2\x88\x92") != std::string_view::npos)
    return "expected a number for " + What + ", " + found +
           " (U+2212 MINUS SIGN where a number has \"-\")";
  // A separator the line was not split at, between numbers: "1|2".
  for (const char s : {'|', ':', '!', '/', '~', '^', '\\'}) {
    if (Field.find(s) == std::string_view::npos || s == Separator) continue;
    bool numbers = true;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = Field.find(s, from);
      const std::string_view part = Trim(Field.substr(from, at - from));
      Extended ignored;
      if (!part.empty() && !ParseDecimal(part, ignored)) numbers = false;
      if (at == std::string_view::npos) break;
      from = at + 1;
    }
    if (numbers) {
      Hints.push_back(Hint(TReadOption::Separator, std::string(1, s)));
      return "expected a number for " + What + ", " + found + " (numbers separated by \"" +
             std::string(1, s) + "\")";
    }
  }
  if (const TMarks g = GroupingOf(Field); g.Thousands != 0 && g.Thousands != Marks.Thousands) {
    TReadHint hint = Hint(TReadOption::Thousands, std::string(1, g.Thousands));
    TReadOptions implied;
    implied.Thousands = g.Thousands;
    if (MarksOf(implied).Decimal != g.Decimal)
      hint.Options.push_back({TReadOption::Decimal, std::string(1, g.Decimal)});
    Hints.push_back(std::move(hint));
    return "expected a number for " + What + ", " + found + " (digits grouped by \"" +
           std::string(1, g.Thousands) + "\")";
  }
  if (Field.find(',') != std::string_view::npos && Marks.Decimal != ',') {
    std::string comma = Field.find(',') == Field.rfind(',') ? std::string(Field) : std::string();
    Extended ignored;
    if (!comma.empty()) comma[comma.find(',')] = '.';
    if (!comma.empty() && ParseDecimal(comma, ignored)) {
      if (Marks.Decimal == '.')
        return "expected a number for " + What + ", " + found +
               " (a decimal comma, and the decimal mark is \".\")";
      if (Separator == ';')
        return "expected a number for " + What + ", " + found +
               " (a decimal comma with no point, and no digit grouping)";
      TReadHint hint = Hint(TReadOption::Decimal, ",");
      if (Separator == ',') hint.Options.push_back({TReadOption::Separator, ","});
      Hints.push_back(std::move(hint));
      return "expected a number for " + What + ", " + found +
             " (a decimal comma is read only in lines split at semicolons)";
    }
  }
  if (Field.find('.') != std::string_view::npos && Marks.Decimal == ',')
    return "expected a number for " + What + ", " + found +
           " (a decimal point, and the decimal mark is \",\")";
  return "expected a number for " + What + ", " + found;
}

}  // namespace reader

bool ParseDecimal(std::string_view Text, Extended& Value, bool* Overflow) {
  if (Overflow != nullptr) *Overflow = false;
  if (reader::ParseShortDecimal(Text, Value)) return true;
  const decimal::TDecimalScan s = decimal::ScanDecimal(Text);
  if (!s.Valid) return false;
  if (s.Zero()) {
    Value = s.Negative ? -Extended{0} : Extended{0};
    return true;
  }
  if (s.LeadingIsAll && s.LeadingExponent >= -27 && s.LeadingExponent <= 27) {
    Value = reader::ExactTimesPowerOfTen(s.Leading, s.LeadingExponent, s.Negative);
    return true;
  }
  // Far outside the range the value is known without converting it: at least 10^4933
  // overflows, below 10^-4951 (under half the smallest subnormal) is a zero of its sign.
  if (s.Lead >= 4933) {
    if (Overflow != nullptr) *Overflow = true;
    return false;
  }
  if (s.Lead < -4951) {
    Value = s.Negative ? -Extended{0} : Extended{0};
    return true;
  }
  const std::string text(Text);
  char* end = nullptr;
  const Extended v = strtold_l(text.c_str(), &end, CLocale());
  if (std::isinf(v)) {
    if (Overflow != nullptr) *Overflow = true;
    return false;
  }
  Value = v;  // an underflow to a subnormal or zero is the nearest extended real
  return true;
}

}  // namespace quillon
