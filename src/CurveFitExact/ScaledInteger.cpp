#include "ScaledInteger.h"

#include <cmath>
#include <cstdint>

namespace quillon::exact_detail {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Written exponents are read up to this magnitude; anything larger is out of range anyway,
// and stopping there keeps the arithmetic on the exponent inside a long.
constexpr long kExponentCap = 1000000000;

}  // namespace

TDecimalStatus ParseDecimal(std::string_view Text, TScaled& Out, std::string& Digits) {
  std::size_t i = 0;
  const std::size_t n = Text.size();
  bool negative = false;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';

  // Mantissa: the significant digits go to Digits, leading zeros skipped; the count of
  // digits after the point shifts the exponent.
  Digits.clear();
  bool point = false, anyDigit = false;
  long fractionDigits = 0;
  for (; i < n; ++i) {
    const char c = Text[i];
    if (c == '.') {
      if (point) return TDecimalStatus::NotDecimal;
      point = true;
    } else if (IsDigit(c)) {
      anyDigit = true;
      if (point) ++fractionDigits;
      if (c != '0' || !Digits.empty()) Digits.push_back(c);
    } else {
      break;
    }
  }
  if (!anyDigit) return TDecimalStatus::NotDecimal;

  long written = 0;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) negativeExponent = Text[i++] == '-';
    if (i == n) return TDecimalStatus::NotDecimal;
    for (; i < n; ++i) {
      if (!IsDigit(Text[i])) return TDecimalStatus::NotDecimal;
      if (written < kExponentCap) written = written * 10 + (Text[i] - '0');
    }
    if (negativeExponent) written = -written;
  }
  if (i != n) return TDecimalStatus::NotDecimal;

  // Trailing zeros go to the exponent, so that every value has one representation.
  std::size_t kept = Digits.size();
  while (kept > 0 && Digits[kept - 1] == '0') --kept;
  if (kept == 0) {
    Out.Mantissa = 0;
    Out.Exponent = 0;
    return TDecimalStatus::Ok;
  }
  const long trailing = static_cast<long>(Digits.size() - kept);
  if (fractionDigits > kExponentCap) return TDecimalStatus::ExponentOutOfRange;
  const long exponent = written - fractionDigits + trailing;
  if (exponent > kMaxDecimalExponent || exponent < -kMaxDecimalExponent)
    return TDecimalStatus::ExponentOutOfRange;

  Digits.resize(kept);
  if (kept <= 19) {  // fits an unsigned 64-bit integer: no text conversion in GMP
    std::uint64_t m = 0;
    for (const char c : Digits) m = m * 10 + static_cast<std::uint64_t>(c - '0');
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    mpz_set_ui(Out.Mantissa.get_mpz_t(), static_cast<unsigned long>(m));
  } else {
    mpz_set_str(Out.Mantissa.get_mpz_t(), Digits.c_str(), 10);
  }
  if (negative) mpz_neg(Out.Mantissa.get_mpz_t(), Out.Mantissa.get_mpz_t());
  Out.Exponent = exponent;
  return TDecimalStatus::Ok;
}

void SplitBinary(Extended Value, TScaled& Out) {
  if (Value == 0) {
    Out.Mantissa = 0;
    Out.Exponent = 0;
    return;
  }
  // Value = f·2^e with 0.5 <= |f| < 1; f·2^64 is the 64-bit significand, exactly.
  int e = 0;
  const Extended f = std::frexp(std::fabs(Value), &e);
  std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(f, 64));
  long exponent = static_cast<long>(e) - 64;
  const int zeros = __builtin_ctzll(m);
  m >>= zeros;
  exponent += zeros;
  mpz_set_ui(Out.Mantissa.get_mpz_t(), static_cast<unsigned long>(m));
  if (Value < 0) mpz_neg(Out.Mantissa.get_mpz_t(), Out.Mantissa.get_mpz_t());
  Out.Exponent = exponent;
}

}  // namespace quillon::exact_detail
