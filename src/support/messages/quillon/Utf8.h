// The one rule of well-formed UTF-8 (RFC 3629), for every place that checks text: the
// data-file reader as its chunks arrive, and Printable for every message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillon::utf8 {

// What a lead byte starts: how many continuation bytes follow (0 for ASCII, -1 for a byte
// that starts no sequence: a continuation byte, an overlong C0/C1, F5 and above), and the
// range of the first continuation byte, which excludes overlong forms, the surrogates and
// everything beyond U+10FFFF. Every later continuation byte is 80..BF.
struct TLead {
  int Continuations = -1;
  unsigned char Low = 0x80, High = 0xBF;
};

constexpr TLead Lead(unsigned char c) {
  if (c < 0x80) return {0, 0x80, 0xBF};
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  if (c >= 0xE0 && c <= 0xEF)
    return {2, static_cast<unsigned char>(c == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(c == 0xED ? 0x9F : 0xBF)};
  if (c >= 0xF0 && c <= 0xF4)
    return {3, static_cast<unsigned char>(c == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(c == 0xF4 ? 0x8F : 0xBF)};
  return {};
}

// The length of the well-formed sequence at Text[i] (1 for ASCII), or 0 where none starts
// there (a stray byte, or a sequence cut by the end of Text).
constexpr std::size_t SequenceLength(std::string_view Text, std::size_t i) {
  const TLead lead = Lead(static_cast<unsigned char>(Text[i]));
  if (lead.Continuations < 0) return 0;
  const auto length = static_cast<std::size_t>(lead.Continuations) + 1;
  if (length > Text.size() - i) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(Text[i + k]);
    if (b < (k == 1 ? lead.Low : 0x80) || b > (k == 1 ? lead.High : 0xBF)) return 0;
  }
  return length;
}

// The code point of the well-formed sequence of Length bytes at Text[i].
constexpr char32_t Decode(std::string_view Text, std::size_t i, std::size_t Length) {
  const auto b = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(Text[i + k]));
  };
  switch (Length) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// Appends the UTF-8 bytes of a code point (a scalar value: no surrogate, at most U+10FFFF).
template <class String>
void Append(String& Out, char32_t c) {
  if (c < 0x80) {
    Out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    Out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Unicode's format characters (general category Cf) and the line and paragraph separators
// (Zl, Zp): invisible, or they reorder or break the text around them (U+202E turns what
// follows right to left), so a message shows them as escapes.
constexpr bool IsFormat(char32_t c) {
  if (c < 0xAD) return false;
  return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F ||
         c == 0x890 || c == 0x891 || c == 0x8E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
         (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace quillon::utf8
