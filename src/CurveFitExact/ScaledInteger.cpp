#include "ScaledInteger.h"

#include <quillon/Checked.h>
#include <quillon/DecimalText.h>
#include <quillon/ExtendedLayout.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillon::exact_detail {

namespace {

// The integer of Digits decimal digits takes a little under 3.33 bits a digit, and GMP's
// text conversion about as much again for its work: a byte a digit bounds both.
void ReserveDecimalBits(std::int64_t Digits) { checked::ReserveWork(Digits, 1); }

}  // namespace

TDecimalStatus ParseDecimal(std::string_view Text, TScaled& Out, std::string& Digits) {
  const decimal::TDecimalScan s = decimal::ScanDecimal(Text);
  if (!s.Valid) return TDecimalStatus::NotDecimal;
  if (s.Zero()) {
    Out.Mantissa = 0;
    Out.Exponent = 0;
    return TDecimalStatus::Ok;
  }
  // The value is judged, not its text: a value near 1 written with 30,000 digits is in
  // range. Below: |value| < 10^-kMaxDecimalExponent. Above: a last significant digit of
  // weight beyond 10^kMaxDecimalExponent (every value of the extended range has one far
  // below).
  if (s.Lead < -kMaxDecimalExponent || s.Trail > kMaxDecimalExponent)
    return TDecimalStatus::ExponentOutOfRange;
  // The integer of the digits has Count digits, a little under 3.33 bits each: bounded
  // before GMP is asked for it.
  ReserveDecimalBits(s.Count);

  std::uint64_t m = 0;
  if (s.Count <= 19) {  // fits an unsigned 64-bit integer: no text conversion in GMP
    for (std::size_t i = s.First; i <= s.Last; ++i)
      if (Text[i] != '.') m = m * 10 + static_cast<std::uint64_t>(Text[i] - '0');
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    mpz_set_ui(Out.Mantissa.get_mpz_t(), static_cast<unsigned long>(m));
  } else {
    Digits.clear();
    Digits.reserve(static_cast<std::size_t>(s.Count));
    for (std::size_t i = s.First; i <= s.Last; ++i)
      if (Text[i] != '.') Digits.push_back(Text[i]);
    mpz_set_str(Out.Mantissa.get_mpz_t(), Digits.c_str(), 10);
  }
  if (s.Negative) mpz_neg(Out.Mantissa.get_mpz_t(), Out.Mantissa.get_mpz_t());
  Out.Exponent = static_cast<long>(s.Trail);
  return TDecimalStatus::Ok;
}

void SplitBinary(Extended Value, TScaled& Out) {
  // Read from the fields of the 80-bit layout (<quillon/ExtendedLayout.h>): Value is the
  // 64-bit significand times 2^(field - 16383 - 63), the field taken as 1 for zero and the
  // subnormals, whose integer bit is clear. Integer instructions alone: frexpl and ldexpl
  // took a fifth of the time of an exact fit of 10^6 points.
  const ExtendedFields fields = FieldsOf(Value);
  std::uint64_t m = fields.Significand;
  const int field = fields.BiasedExponent();
  if (m == 0 || (field != 0 && !fields.IntegerBit())) {
    // Zero; or an encoding no arithmetic makes (an integer bit clear in a normal's field),
    // taken as the x87 takes it.
    if (Value == 0) {
      Out.Mantissa = 0;
      Out.Exponent = 0;
      return;
    }
    int e = 0;
    const Extended f = std::frexp(std::fabs(Value), &e);
    m = static_cast<std::uint64_t>(std::ldexp(f, 64));
    const int zeros = __builtin_ctzll(m);
    mpz_set_ui(Out.Mantissa.get_mpz_t(), static_cast<unsigned long>(m >> zeros));
    if (Value < 0) mpz_neg(Out.Mantissa.get_mpz_t(), Out.Mantissa.get_mpz_t());
    Out.Exponent = static_cast<long>(e) - 64 + zeros;
    return;
  }
  long exponent = static_cast<long>(std::max(field, 1)) - kExponentBias - (kSignificandBits - 1);
  const int zeros = __builtin_ctzll(m);
  m >>= zeros;
  exponent += zeros;
  mpz_set_ui(Out.Mantissa.get_mpz_t(), static_cast<unsigned long>(m));
  if (fields.Negative()) mpz_neg(Out.Mantissa.get_mpz_t(), Out.Mantissa.get_mpz_t());
  Out.Exponent = exponent;
}

}  // namespace quillon::exact_detail
