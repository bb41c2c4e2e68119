// The test bench's string formatter: printf-style %d, %2d, %s and %w.pf over 32-bit
// integers, text and extended reals, with the fixed-point rules the report relies on.
//
// Fixed point (%w.pf, FormatFixed):
//  - the value is first taken to 18 significant decimal digits (round to nearest, ties to
//    even, exactly as the C library prints "%.17Le"), and those digits are then rounded to
//    p decimals half away from zero: 0.125 with two decimals is "0.13", -0.125 "-0.13";
//  - a value that shows as zero carries no minus sign: -0.000001 and -0 give "0.00000";
//  - the result is right-aligned in w characters; a wider one is written whole;
//  - no thousands separators; the decimal mark is the current C locale's
//    (localeconv()->decimal_point), a point in the "C" locale;
//  - magnitudes of 10^18 and more are written in scientific form with all 18 digits,
//    "1.23450000000000000e+20" (the fixed form would only append zeros to them); a value
//    below 10^18 whose digits round up to it stays fixed: "1000000000000000000.00";
//    infinities and NaNs as "inf", "-inf" and "nan".
// Integers (%d, %wd) are plain decimal digits with "-" before a negative number.
#pragma once

#include <quillon/Support.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quillon {

// One argument of Format. Only the three argument kinds of the conversions convert to it,
// so a double or a 64-bit count cannot slip in unnoticed.
class TFormatArg {
 public:
  enum class Kind : std::uint8_t { Int, Text, Real };

  TFormatArg(std::int32_t value) : kind_(Kind::Int), int_(value) {}
  TFormatArg(Extended value) : kind_(Kind::Real), real_(value) {}
  TFormatArg(std::string_view value) : kind_(Kind::Text), text_(value) {}
  TFormatArg(const char* value) : kind_(Kind::Text), text_(value) {}
  TFormatArg(const std::string& value) : kind_(Kind::Text), text_(value) {}
  template <class T>
  TFormatArg(T) = delete;

  Kind kind() const { return kind_; }
  std::int32_t AsInt() const { return int_; }
  Extended AsReal() const { return real_; }
  std::string_view AsText() const { return text_; }

 private:
  Kind kind_;
  std::int32_t int_ = 0;
  Extended real_ = 0;
  std::string_view text_;
};

// Formats Args by the conversions of Fmt: "%d" and "%wd" take an integer, "%s" a text,
// "%w.pf" a real (w and p optional, as in printf), "%%" writes "%". Every other character
// is copied. A malformed conversion, an argument of the wrong kind, a missing or a surplus
// argument is a programming error: std::invalid_argument naming the fault.
// Example: Format("%2d %7.2f", {3, 14.425L}) gives " 3   14.43".
std::string Format(std::string_view Fmt, std::initializer_list<TFormatArg> Args);

// A finite value taken to 18 significant decimal digits, rounded to nearest with ties to
// even: |Value| = D0.D1...D17 × 10^Exponent with D0 non-zero, or 18 zeros and exponent 0
// for a zero. Exact for every finite value; the same digits as the C library's "%.17Le".
struct TDecimal18 {
  bool Negative = false;
  char Digits[18] = {};
  int Exponent = 0;
};
TDecimal18 ToDecimal18(Extended Value);

// Appends Value with Decimals decimals, right-aligned in Width characters (see the rules
// above). Decimals from 0 to 60. The reals are taken by reference: their fields are read
// where they lie, not from a copy just stored.
void AppendFixed(std::string& Out, const Extended& Value, int Width, int Decimals);
// The same with the decimal mark given (the current locale's, taken once by a caller that
// writes many values).
void AppendFixed(std::string& Out, const Extended& Value, int Width, int Decimals,
                 std::string_view Mark);
std::string FormatFixed(Extended Value, int Width, int Decimals);

// Appends Value with 21 significant digits in scientific form, correctly rounded (ties to
// even): the very characters of std::to_chars(..., std::chars_format::scientific, 20), as
// the JSON document writes its reals ("-1.23450000000000000000e+02"), about 20 times
// faster for the magnitudes data have.
void AppendScientific21(std::string& Out, const Extended& Value);

// Appends Value in decimal, right-aligned in Width characters.
void AppendInt(std::string& Out, std::int32_t Value, int Width);

}  // namespace quillon
