// A field as a decimal value: the extended real nearest to it, in one pass for the short
// decimals nearly every file holds (ParseDecimal in engine/data_file.h takes the rest); in a
// line split at semicolons a comma is the decimal mark; what a missing value is; and what a
// field that is no number is told.
#pragma once

#include "engine/data_file.h"

#include <quillon/DecimalText.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::reader {

// 10^k for k = 0..27: each an exact extended real (5^27 < 2^64).
inline constexpr std::array<Extended, 28> kExactPowersOfTen = [] {
  std::array<Extended, 28> powers{};
  Extended p = 1;
  for (Extended& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// |Value| = Digits × 10^Exponent for Digits < 2^64 and |Exponent| <= 27: both factors are
// exact extended reals, so one correctly rounded operation gives the nearest extended real.
inline Extended ExactTimesPowerOfTen(std::uint64_t Digits, std::int64_t Exponent, bool Negative) {
  const Extended m = static_cast<Extended>(Digits);
  const Extended v = Exponent >= 0 ? m * kExactPowersOfTen[static_cast<std::size_t>(Exponent)]
                                   : m / kExactPowersOfTen[static_cast<std::size_t>(-Exponent)];
  return Negative ? -v : v;
}

// Most data: a few significant digits and a small exponent, read in one pass. False for
// every other text, which ParseDecimal reads the long way.
inline bool ParseShortDecimal(std::string_view Text, Extended& Value) {
  decimal::TShortDecimal d;
  if (!decimal::ScanShortDecimal(Text, d)) return false;
  if (d.Digits == 0) {
    Value = d.Negative ? -Extended{0} : Extended{0};
    return true;
  }
  if (d.Exponent < -27 || d.Exponent > 27) return false;
  Value = ExactTimesPowerOfTen(d.Digits, d.Exponent, d.Negative);
  return true;
}

// NA, NaN, nan and an empty field.
inline bool IsMissing(std::string_view Field) {
  return Field.empty() || Field == "NA" || Field == "NaN" || Field == "nan";
}

// The marks numbers are written with: the decimal mark given (0: a point, and a lone comma
// in a line split at semicolons) and the thousands mark given (0: none).
struct TMarks {
  char Decimal = 0;
  char Thousands = 0;
};

// The marks the options give: the thousands mark '.' makes the comma the decimal mark, and
// ',' the point, unless the decimal mark is given.
TMarks MarksOf(const TReadOptions& Options);

// Whether Field could be one number with its digits grouped by Mark: a sign or none, 1 to 3
// digits (the first not 0), then Mark and three digits, once or more, and nothing else.
bool GroupingShaped(std::string_view Field, char Mark);

// A field as the grammar of decimals reads it: the decimal mark made a point and the
// thousands marks between groups of three taken out; a field with a mark out of place stays
// as it is (and fails the grammar).
class TNumberText {
 public:
  explicit TNumberText(TMarks Marks) : marks_(Marks) {}

  [[gnu::always_inline]] std::string_view Of(std::string_view Field, char Separator) {
    Comma = false;
    if (marks_.Decimal == 0 && marks_.Thousands == 0) {
      if (Separator != ';') return Field;
      const std::size_t comma = Field.find(',');
      if (comma == std::string_view::npos || Field.find(',', comma + 1) != std::string_view::npos ||
          Field.find('.') != std::string_view::npos)
        return Field;
      number_.assign(Field);
      number_[comma] = '.';
      Comma = true;
      return number_;
    }
    return WithMarks(Field, Separator);
  }

  // The last field had a decimal comma.
  bool Comma = false;

 private:
  std::string_view WithMarks(std::string_view Field, char Separator);

  const TMarks marks_;
  std::string number_;
};

// What a field that is no number earns, for the value What (x, y, w or a column's name):
// beyond the range, not finite, or no number, with what its marks or characters may mean
// and the options that would read it (Hints).
std::string NumberFault(std::string_view Field, const std::string& What, bool Overflow,
                        char Separator, TMarks Marks, std::vector<TReadHint>& Hints);

}  // namespace quillon::reader
