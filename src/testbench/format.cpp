/*
 * Formats reals, integers and texts, and a printf-like template that combines them. Format walks
 * the template: %% gives a percent, otherwise an optional width and precision are read, then one
 * of the conversions d, s or f, each of which must meet an argument of the matching kind. A
 * mismatch, a missing or surplus argument, or an unknown conversion throws std::invalid_argument
 * naming the template. Reals go through AppendFixed, which takes 18 significant digits from the C
 * library's %Le output and rounds them itself to the requested decimals. Widths pad on the left
 * with spaces and never truncate.
 */
#include "testbench/format.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace quillon {
namespace {

// Digit positions beyond these 18 read as zero when the fixed form is built.
constexpr int kSignificantDigits = 18;
// These bounds fix the buffer sizes: 60 decimals fit in fixed[], and widths or precisions above
// 999 are refused while parsing.
constexpr int kMaxDecimals = 60;
constexpr int kMaxWidth = 999;

// Pads on the left only; a Width of 0 or less, or a text already that long, gets none.
void Pad(std::string& Out, std::size_t Length, int Width) {
  if (Width > 0 && Length < static_cast<std::size_t>(Width))
    Out.append(static_cast<std::size_t>(Width) - Length, ' ');
}

void AppendPadded(std::string& Out, std::string_view Text, int Width) {
  Pad(Out, Text.size(), Width);
  Out.append(Text);
}

// The value to 18 significant digits, d0.d1...d17 × 10^Exponent, correctly rounded to
// nearest by the C library (glibc prints the exact binary value, then rounds).
struct TDigits {
  bool Negative = false;
  char Digit[kSignificantDigits] = {};
  int Exponent = 0;
};

TDigits Significant(Extended Value) {
  char text[64];
  // A precision of 17 gives one digit before the mark and 17 after, 18 significant digits in all,
  // followed by an exponent such as e+05.
  std::snprintf(text, sizeof text, "%.*Le", kSignificantDigits - 1, Value);
  TDigits d;
  d.Negative = text[0] == '-';
  // Digits, skipping the locale's decimal mark, up to the exponent.
  const char* p = text;
  int n = 0;
  for (; *p != 'e' && *p != '\0'; ++p)
    if (*p >= '0' && *p <= '9' && n < kSignificantDigits) d.Digit[n++] = *p;
  // atoi reads the exponent's sign as well, so e-03 gives -3.
  if (*p == 'e') d.Exponent = std::atoi(p + 1);
  return d;
}

}  // namespace

void AppendFixed(std::string& Out, Extended Value, int Width, int Decimals) {
  if (Decimals < 0 || Decimals > kMaxDecimals)
    throw std::invalid_argument("Format: decimals outside 0 to 60");
  // Infinities and NaN skip the digit work and are padded like text.
  if (!std::isfinite(Value)) {
    AppendPadded(Out, std::isnan(Value) ? "nan" : std::signbit(Value) ? "-inf" : "inf", Width);
    return;
  }
  const std::string_view mark = std::localeconv()->decimal_point;
  const TDigits d = Significant(Value);

  // Largest finite magnitude has a 4-digit exponent; the fixed form has at most 19
  // integer digits (18 and a carry) and 60 decimals.
  char text[128];
  std::size_t len = 0;
  auto put = [&](char c) { text[len++] = c; };
  auto putMark = [&] {
    // At most 8 bytes of the locale's mark are copied, which keeps the text buffer in bounds.
    for (char c : mark.substr(0, 8)) put(c);
  };

  if (d.Exponent >= kSignificantDigits) {
    // 10^18 and more: the 18 digits are all integer digits, so no decimal is rounded
    // away; scientific form keeps the line readable.
    if (d.Negative) put('-');
    put(d.Digit[0]);
    putMark();
    for (int k = 1; k < kSignificantDigits; ++k) put(d.Digit[k]);
    // Decimals plays no part in this form, and the exponent is at least 18, so the sign is always
    // +.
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
  // Example: 123.456 with 2 decimals has Exponent 2, so intDigits is 3 and count 5; k equals i
  // here, giving the digits 12345.
  for (int i = 0; i < count; ++i) {
    const int k = d.Exponent - (intDigits - 1 - i);
    digits[i] = (k >= 0 && k < kSignificantDigits) ? d.Digit[k] : '0';
  }
  // Half away from zero on the decimal digits: the first dropped digit decides.
  const int next = d.Exponent + Decimals + 1;
  int first = 0;
  // next indexes the first dropped digit; for 123.456 it is 5, digit '6', so 12345 becomes 12346
  // and prints 123.46. Past the 18th digit or before the first, nothing rounds.
  if (next >= 0 && next < kSignificantDigits && d.Digit[next] >= '5') {
    int i = count - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      // A carry out of all nines uses the spare slot and adds an integer digit: 9.99 with 1
      // decimal gives 10.0.
      fixed[0] = '1';
      first = -1;
    }
  }
  const int intCount = intDigits - first;
  const char* begin = digits + first;
  // A value that rounds to zero loses its minus sign, so -0.001 with 2 decimals prints 0.00.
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
  // An empty run of digits gives 0, which pads nothing.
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
    // -1 marks no precision: %f then uses 6, while %d and %s refuse any precision, even .0.
    int precision = -1;
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      precision = number(i);
    }
    if (i >= Fmt.size()) fail("incomplete conversion");
    // No flags are parsed, so a character such as '-' is taken as the conversion and refused.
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
      default:
        fail("unknown conversion");
    }
  }
  // Every argument must be consumed by a conversion.
  if (arg != Args.end()) fail("surplus argument");
  return out;
}

}  // namespace quillon
