#include "report/format.h"

#include <quillon/ExtendedLayout.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace quillon {
namespace {

constexpr int kSignificantDigits = 18;
constexpr int kMaxDecimals = 60;
constexpr int kMaxWidth = 999;

void Pad(std::string& Out, std::size_t Length, int Width) {
  if (Width > 0 && Length < static_cast<std::size_t>(Width))
    Out.append(static_cast<std::size_t>(Width) - Length, ' ');
}

void AppendPadded(std::string& Out, std::string_view Text, int Width) {
  Pad(Out, Text.size(), Width);
  Out.append(Text);
}

// The 18 digits as the C library prints them ("%.17Le" prints the exact binary value
// correctly rounded): used for magnitudes outside the fast path.
TDecimal18 LibraryDecimal18(Extended Value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", kSignificantDigits - 1, Value);
  TDecimal18 d;
  d.Negative = text[0] == '-';
  // Digits, skipping the locale's decimal mark, up to the exponent.
  const char* p = text;
  int n = 0;
  for (; *p != 'e' && *p != '\0'; ++p)
    if (*p >= '0' && *p <= '9' && n < kSignificantDigits) d.Digits[n++] = *p;
  if (*p == 'e') d.Exponent = std::atoi(p + 1);
  return d;
}

__extension__ typedef unsigned __int128 U128;

constexpr std::uint64_t kTen17 = 100000000000000000ULL;
constexpr std::uint64_t kTen18 = 1000000000000000000ULL;

constexpr std::array<U128, 39> kPowersOfTen = [] {
  std::array<U128, 39> powers{};
  U128 p = 1;
  for (auto& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// A non-negative real split at its binary point: the integer part, the first bit of the
// fraction (a half) and whether any later bit is set. Rounding to nearest with ties to
// even needs no more.
template <class Integer>
struct TSplit {
  Integer Floor;
  bool Half, Sticky;

  // Without a branch: whether a value rounds up is as good as random.
  Integer Rounded() const {
    return Floor + (static_cast<Integer>(Half) & (static_cast<Integer>(Sticky) | (Floor & 1)));
  }
};

// m × 10^k / 2^s, split, for m < 2^64 with its top bit set, 0 <= k <= 38 and
// 2 <= s <= 190, where the result is below 10^22 (the callers' 18 or 21 digits, one more
// where their exponent estimate is one short) and fits Integer (64 or 128 bits). Where
// s < 65 the power is first taken times 2^(65-s) and s becomes 65: the power then stays
// below 2^72 (10^k·2^(65-s) is about 4·10^22/value). So the binary point always lies
// inside the high part of the product P = m × 10^k < 2^192 = H·2^64 + L, with
// H = m·(10^k >> 64) + (m·(10^k mod 2^64) >> 64): straight-line 128-bit arithmetic, no
// branch on the magnitude.
template <class Integer>
TSplit<Integer> Scaled(std::uint64_t m, int k, int s) {
  const int lift = s < 65 ? 65 - s : 0;
  const U128 power = kPowersOfTen[static_cast<std::size_t>(k)] << lift;
  const int t = s + lift - 64;  // 1 .. 126: the binary point inside H
  const U128 low = static_cast<U128>(m) * static_cast<std::uint64_t>(power);
  const U128 high = static_cast<U128>(m) * static_cast<std::uint64_t>(power >> 64) + (low >> 64);
  const U128 half = U128{1} << (t - 1);
  return {static_cast<Integer>(high >> t), (high & half) != 0,
          ((high & (half - 1)) | static_cast<std::uint64_t>(low)) != 0};
}

// The pairs "00" to "99", for writing two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the Count lowest decimal digits of Value, zeros in front, to End[-Count..-1].
void WriteDigits(char* End, std::uint64_t Value, int Count) {
  for (; Count >= 2; Count -= 2) {
    End -= 2;
    std::memcpy(End, &kDigitPairs[static_cast<std::size_t>(2 * (Value % 100))], 2);
    Value /= 100;
  }
  if (Count == 1) End[-1] = static_cast<char>('0' + Value % 10);
}

// Writes the 8 decimal digits of Value < 10^8, zeros in front, to At[0..7]: two halves of
// four digits, each two pairs, worked out side by side.
void Write8Digits(char* At, std::uint32_t Value) {
  const std::uint32_t high = Value / 10000, low = Value % 10000;
  std::memcpy(At, &kDigitPairs[2 * (high / 100)], 2);
  std::memcpy(At + 2, &kDigitPairs[2 * (high % 100)], 2);
  std::memcpy(At + 4, &kDigitPairs[2 * (low / 100)], 2);
  std::memcpy(At + 6, &kDigitPairs[2 * (low % 100)], 2);
}

// Writes the 18 decimal digits of Value < 10^18, zeros in front, to At[0..17].
void Write18Digits(char* At, std::uint64_t Value) {
  constexpr std::uint64_t kTen8 = 100000000, kTen16 = kTen8 * kTen8;
  const std::uint64_t top = Value / kTen16, middle = Value % kTen16;
  std::memcpy(At, &kDigitPairs[static_cast<std::size_t>(2 * top)], 2);
  Write8Digits(At + 2, static_cast<std::uint32_t>(middle / kTen8));
  Write8Digits(At + 10, static_cast<std::uint32_t>(middle % kTen8));
}

// The number of decimal digits of Value, at least 1.
int DigitCount(std::uint64_t Value) {
  int count = 1;
  while (count < 20 &&
         Value >= static_cast<std::uint64_t>(kPowersOfTen[static_cast<std::size_t>(count)]))
    ++count;
  return count;
}

// Value / 10^k for 0 <= k <= 19, each a division by a constant, which the compiler makes a
// multiplication: a division by a power looked up at run time costs several times more.
// (One case a power, five to a line.)
// clang-format off
std::uint64_t DivPow10(std::uint64_t Value, int k) {
  switch (k) {
#define QUILLON_CASE(K) \
  case K:               \
    return Value / static_cast<std::uint64_t>(kPowersOfTen[K]);
    QUILLON_CASE(0) QUILLON_CASE(1) QUILLON_CASE(2) QUILLON_CASE(3) QUILLON_CASE(4)
    QUILLON_CASE(5) QUILLON_CASE(6) QUILLON_CASE(7) QUILLON_CASE(8) QUILLON_CASE(9)
    QUILLON_CASE(10) QUILLON_CASE(11) QUILLON_CASE(12) QUILLON_CASE(13) QUILLON_CASE(14)
    QUILLON_CASE(15) QUILLON_CASE(16) QUILLON_CASE(17) QUILLON_CASE(18) QUILLON_CASE(19)
#undef QUILLON_CASE
    default:
      return Value / static_cast<std::uint64_t>(kPowersOfTen[static_cast<std::size_t>(k)]);
  }
}
// clang-format on

// |Value| to 18 significant digits, rounded to nearest with ties to even, as an integer:
// |Value| ≈ Digits × 10^(Exponent-17) with 10^17 <= Digits < 10^18. For normal values with
// 10^-21 < |Value| < 2^59 (below 10^18), where Value·10^k (k <= 38) fits 192 bits and the
// power of ten 128 bits; false for every other value.
bool Integer18(const ExtendedFields& Fields, std::uint64_t& Digits, int& Exponent) {
  // |Value| = m / 2^s, from the fields of the 80-bit layout (<quillon/ExtendedLayout.h>).
  const int biased = Fields.BiasedExponent();
  const int s = kExponentBias + (kSignificandBits - 1) - biased;
  if (biased == 0 || !Fields.IntegerBit() || s < 5 || s > 190) return false;
  const int e2 = 63 - s;              // 2^e2 <= |Value| < 2^(e2+1)
  int exponent = (e2 * 78913) >> 18;  // floor(e2·log10 2): the exponent or one less
  if (17 - exponent > 38) return false;
  TSplit<std::uint64_t> scaled = Scaled<std::uint64_t>(Fields.Significand, 17 - exponent, s);
  if (scaled.Floor >= kTen18) {  // 19 digits: the exponent was one more
    ++exponent;
    scaled = Scaled<std::uint64_t>(Fields.Significand, 17 - exponent, s);
  }
  std::uint64_t q = scaled.Rounded();
  if (q == kTen18) {  // rounded up to the next power of ten
    q = kTen17;
    ++exponent;
  }
  Digits = q;
  Exponent = exponent;
  return true;
}

// The fixed form from the 18-digit integer, for Decimals <= 19 - ... (see AppendFixed):
// N = the digits rounded half away from zero to Decimals decimals, as an integer of units
// of 10^-Decimals; false where N might not fit 64 bits.
bool FixedUnits(std::uint64_t Digits, int Exponent, int Decimals, std::uint64_t& Units) {
  // Digit k of the 18 has weight 10^(Exponent-k); those below 10^-Decimals are dropped,
  // and the first of them decides (half away from zero on the 18 digits).
  const int dropped = 17 - Exponent - Decimals;
  if (dropped < -1) return false;
  if (dropped <= 0) {
    Units = Digits * (dropped == 0 ? 1 : 10);
  } else if (dropped <= 18) {
    const std::uint64_t kept = DivPow10(Digits, dropped - 1);
    Units = kept / 10 + (kept % 10 >= 5 ? 1 : 0);
  } else {
    Units = 0;  // even the first dropped digit lies above the leading one: a zero
  }
  return true;
}

}  // namespace

void AppendScientific21(std::string& Out, const Extended& Value) {
  const ExtendedFields fields = FieldsOf(Value);
  const std::uint64_t m = fields.Significand;
  const int biased = fields.BiasedExponent();
  const int s = kExponentBias + (kSignificandBits - 1) - biased;
  const int e2 = 63 - s;
  int exponent = (e2 * 78913) >> 18;  // floor(e2·log10 2): the exponent or one less
  // Fast path: normal values with 10^-18 <= |Value| < 2^62, where 21 digits come from one
  // product of at most 192 bits. Zeros, subnormals, the rest and non-finite values go to
  // the library.
  if (biased == 0 || biased == kExponentField || !fields.IntegerBit() || s < 2 || s > 190 ||
      20 - exponent > 38 || 20 - exponent < 0) {
    char text[64];
    const auto r =
        std::to_chars(text, text + sizeof text, Value, std::chars_format::scientific, 20);
    Out.append(text, r.ptr);
    return;
  }
  constexpr U128 kTen20 = static_cast<U128>(kTen18) * 100;
  constexpr U128 kTen21 = kTen20 * 10;
  TSplit<U128> scaled = Scaled<U128>(m, 20 - exponent, s);
  if (scaled.Floor >= kTen21) {  // 22 digits: the exponent was one more
    ++exponent;
    scaled = Scaled<U128>(m, 20 - exponent, s);
  }
  U128 q = scaled.Rounded();
  if (q == kTen21) {  // rounded up to the next power of ten
    q = kTen20;
    ++exponent;
  }
  // q < 10^21 < 2^70: its first three digits are q / 10^18 = (q / 2^18) / 5^18, the other
  // 18 what is left, in 64-bit arithmetic. Each digit is written once, where it stays.
  constexpr std::uint64_t kFive18 = kTen18 >> 18;
  static_assert(kFive18 << 18 == kTen18);
  const std::uint64_t lead = static_cast<std::uint64_t>(q >> 18) / kFive18;
  const std::uint64_t rest = static_cast<std::uint64_t>(q) - lead * kTen18;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const std::size_t exponentDigits = magnitude < 100 ? 2 : magnitude < 1000 ? 3 : 4;
  const std::size_t at = Out.size();
  Out.append((fields.Negative() ? 1 : 0) + 24 + exponentDigits, '0');
  char* p = Out.data() + at;
  if (fields.Negative()) *p++ = '-';
  p[0] = static_cast<char>('0' + lead / 100);
  p[1] = '.';
  std::memcpy(p + 2, &kDigitPairs[static_cast<std::size_t>(2 * (lead % 100))], 2);
  Write18Digits(p + 4, rest);
  p[22] = 'e';
  p[23] = exponent < 0 ? '-' : '+';
  WriteDigits(p + 24 + exponentDigits, static_cast<std::uint64_t>(magnitude),
              static_cast<int>(exponentDigits));
}

TDecimal18 ToDecimal18(Extended Value) {
  const ExtendedFields fields = FieldsOf(Value);
  std::uint64_t q = 0;
  int exponent = 0;
  if (!Integer18(fields, q, exponent)) return LibraryDecimal18(Value);
  TDecimal18 d;
  d.Negative = fields.Negative();
  d.Exponent = exponent;
  Write18Digits(d.Digits, q);
  return d;
}

void AppendFixed(std::string& Out, const Extended& Value, int Width, int Decimals) {
  AppendFixed(Out, Value, Width, Decimals, std::localeconv()->decimal_point);
}

void AppendFixed(std::string& Out, const Extended& Value, int Width, int Decimals,
                 std::string_view Mark) {
  if (Decimals < 0 || Decimals > kMaxDecimals)
    throw std::invalid_argument("Format: decimals outside 0 to 60");
  const std::string_view mark = Mark.substr(0, 8);

  // The magnitudes of data and residuals: the fixed digits are one integer, the 18 digits
  // rounded half away from zero at the last decimal; written from the right.
  const ExtendedFields fields = FieldsOf(Value);
  std::uint64_t digits18 = 0, units = 0;
  int exponent = 0;
  if (Decimals <= 19 && Integer18(fields, digits18, exponent) &&
      FixedUnits(digits18, exponent, Decimals, units)) {
    const std::uint64_t scale =
        static_cast<std::uint64_t>(kPowersOfTen[static_cast<std::size_t>(Decimals)]);
    const std::uint64_t integer = DivPow10(units, Decimals);
    const int count = DigitCount(integer);
    const bool minus = fields.Negative() && units != 0;  // a zero shows no sign
    const std::size_t length =
        (minus ? 1 : 0) + static_cast<std::size_t>(count) +
        (Decimals > 0 ? mark.size() + static_cast<std::size_t>(Decimals) : 0);
    // Spaces in front up to the width, then each character written once, where it stays.
    const std::size_t width = Width > 0 ? static_cast<std::size_t>(Width) : 0;
    Out.append(std::max(width, length), ' ');
    char* p = Out.data() + Out.size() - length;
    if (minus) *p++ = '-';
    p += count;
    WriteDigits(p, integer, count);
    if (Decimals > 0) {
      std::memcpy(p, mark.data(), mark.size());
      p += mark.size();
      WriteDigits(p + Decimals, units - integer * scale, Decimals);
    }
    return;
  }

  if (!std::isfinite(Value)) {
    AppendPadded(Out, std::isnan(Value) ? "nan" : std::signbit(Value) ? "-inf" : "inf", Width);
    return;
  }
  const TDecimal18 d = ToDecimal18(Value);

  // Largest finite magnitude has a 4-digit exponent; the fixed form has at most 19
  // integer digits (18 and a carry) and 60 decimals.
  char text[128];
  std::size_t len = 0;
  auto put = [&](char c) { text[len++] = c; };
  auto putMark = [&] {
    for (char c : mark.substr(0, 8)) put(c);
  };

  if (std::fabs(Value) >= 1e18L) {
    // 10^18 and more: the 18 digits are all integer digits, so no decimal is rounded
    // away; scientific form keeps the line readable. The value decides, not its digits:
    // 999999999999999999.75 rounds to 18 digits of 10^18 but is written in fixed point.
    if (d.Negative) put('-');
    put(d.Digits[0]);
    putMark();
    for (int k = 1; k < kSignificantDigits; ++k) put(d.Digits[k]);
    put('e');
    put('+');
    char exponent[8];
    const auto r = std::to_chars(exponent, exponent + sizeof exponent, d.Exponent);
    for (const char* c = exponent; c < r.ptr; ++c) put(*c);
    Pad(Out, len, Width);
    Out.append(text, len);
    return;
  }

  // Fixed digits from 10^(IntDigits-1) down to 10^-Decimals; digit k of the significant
  // digits has weight 10^(Exponent-k).
  const int intDigits = d.Exponent >= 0 ? d.Exponent + 1 : 1;
  const int count = intDigits + Decimals;
  char fixed[kSignificantDigits + 1 + kMaxDecimals + 1];
  char* digits = fixed + 1;  // room for a carry out of the first digit
  for (int i = 0; i < count; ++i) {
    const int k = d.Exponent - (intDigits - 1 - i);
    digits[i] = (k >= 0 && k < kSignificantDigits) ? d.Digits[k] : '0';
  }
  // Half away from zero on the decimal digits: the first dropped digit decides.
  const int next = d.Exponent + Decimals + 1;
  int first = 0;
  if (next >= 0 && next < kSignificantDigits && d.Digits[next] >= '5') {
    int i = count - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      fixed[0] = '1';
      first = -1;
    }
  }
  const int intCount = intDigits - first;
  const char* begin = digits + first;
  bool zero = true;
  for (int i = 0; i < count - first; ++i) zero = zero && begin[i] == '0';

  if (d.Negative && !zero) put('-');
  for (int i = 0; i < intCount; ++i) put(begin[i]);
  if (Decimals > 0) {
    putMark();
    for (int i = intCount; i < intCount + Decimals; ++i) put(begin[i]);
  }
  Pad(Out, len, Width);
  Out.append(text, len);
}

std::string FormatFixed(Extended Value, int Width, int Decimals) {
  std::string out;
  AppendFixed(out, Value, Width, Decimals);
  return out;
}

void AppendInt(std::string& Out, std::int32_t Value, int Width) {
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, Value);
  AppendPadded(Out, std::string_view(text, static_cast<std::size_t>(r.ptr - text)), Width);
}

std::string Format(std::string_view Fmt, std::initializer_list<TFormatArg> Args) {
  std::string out;
  out.reserve(Fmt.size() + 16 * Args.size());
  const TFormatArg* arg = Args.begin();
  auto fail = [&](const char* what) {
    throw std::invalid_argument(std::string("Format: ") + what + " in \"" + std::string(Fmt) +
                                "\"");
  };
  auto number = [&](std::size_t& i) {
    int value = 0;
    for (; i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9'; ++i) {
      value = value * 10 + (Fmt[i] - '0');
      if (value > kMaxWidth) fail("width or precision too large");
    }
    return value;
  };

  std::size_t i = 0;
  while (i < Fmt.size()) {
    const std::size_t percent = Fmt.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(Fmt.substr(i));
      break;
    }
    out.append(Fmt.substr(i, percent - i));
    i = percent + 1;
    if (i < Fmt.size() && Fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    const int width = number(i);
    int precision = -1;
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      precision = number(i);
    }
    if (i >= Fmt.size()) fail("incomplete conversion");
    const char conversion = Fmt[i++];
    if (arg == Args.end()) fail("missing argument");
    const TFormatArg& a = *arg++;
    switch (conversion) {
      case 'd':
        if (precision >= 0) fail("precision on %d");
        if (a.kind() != TFormatArg::Kind::Int) fail("%d without an integer");
        AppendInt(out, a.AsInt(), width);
        break;
      case 's':
        if (precision >= 0) fail("precision on %s");
        if (a.kind() != TFormatArg::Kind::Text) fail("%s without a text");
        AppendPadded(out, a.AsText(), width);
        break;
      case 'f':
        if (a.kind() != TFormatArg::Kind::Real) fail("%f without a real");
        AppendFixed(out, a.AsReal(), width, precision < 0 ? 6 : precision);
        break;
      default: fail("unknown conversion");
    }
  }
  if (arg != Args.end()) fail("surplus argument");
  return out;
}

}  // namespace quillon
