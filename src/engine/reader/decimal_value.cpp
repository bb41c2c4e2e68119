#include "reader/decimal_value.h"

#include "reader/faults.h"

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

}  // namespace

namespace reader {

std::string NumberFault(std::string_view Field, const std::string& What, bool Overflow,
                        char Separator) {
  if (Overflow) return Quoted(Field) + " is beyond the range of extended reals (about 1.19e4932)";
  std::string found = "found " + Quoted(Field);
  std::string lower(Field.substr(0, 64));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos)
    return "expected a finite number for " + What + ", " + found;
  if (Field.find(',') != std::string_view::npos)
    found += Separator == ';' ? " (a decimal comma with no point, and no digit grouping)"
                              : " (a decimal comma is read only in lines split at semicolons)";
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
