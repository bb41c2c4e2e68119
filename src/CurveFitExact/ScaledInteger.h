// Input values as integers times a power of their base, for the exact fit's running sums.
#pragma once

#include <quillon/Support.h>

#include <gmpxx.h>

#include <string>
#include <string_view>

namespace quillon::exact_detail {

// The value Mantissa·Base^Exponent. Mantissa has no factor of Base (so the exponent is
// the smallest that holds the value), and zero is 0·Base^0.
struct TScaled {
  mpz_class Mantissa;
  long Exponent = 0;
};

// The decimal exponents accepted, once trailing zeros are dropped. The exact decimal
// expansion of every extended real lies inside: the smallest subnormal is 5^16445·10^-16445.
inline constexpr long kMaxDecimalExponent = 20000;

enum class TDecimalStatus { Ok, NotDecimal, ExponentOutOfRange };

// Reads a decimal text into Out (base 10): optional sign, digits with at most one '.', at
// least one digit, optionally e/E, an optional sign and digits. Digits is scratch space,
// kept by the caller so that a pass over many texts does not allocate for each.
TDecimalStatus ParseDecimal(std::string_view Text, TScaled& Out, std::string& Digits);

// Splits a finite extended real into Out (base 2). The caller has checked it is finite.
void SplitBinary(Extended Value, TScaled& Out);

}  // namespace quillon::exact_detail
