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

// A field as the grammar of decimals reads it: in a line split at semicolons a lone comma
// (no point) is the decimal mark, and becomes a point.
class TNumberText {
 public:
  std::string_view Of(std::string_view Field, char Separator) {
    if (Separator != ';') return Field;
    const std::size_t comma = Field.find(',');
    if (comma == std::string_view::npos || Field.find(',', comma + 1) != std::string_view::npos ||
        Field.find('.') != std::string_view::npos)
      return Field;
    number_.assign(Field);
    number_[comma] = '.';
    return number_;
  }

 private:
  std::string number_;
};

// What a field that is no number earns, for the value What (x, y, w or a column's name):
// beyond the range, not finite, or no number, with what a comma in it may mean.
std::string NumberFault(std::string_view Field, const std::string& What, bool Overflow,
                        char Separator);

}  // namespace quillon::reader
