// How an error reaches the user, the same in the window's error box and on a command's
// standard error: the exception's own message, with a full stop.
#pragma once

#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "quillon/Utf8.h"

namespace quillon {

// EOutOfMemory's message, for storage refused wherever it was refused.
inline constexpr const char* kOutOfMemory = "Out of memory";

// The message of an exception as raised; "Unknown exception" for what is no std::exception,
// "Out of memory" for storage the system refused (std::bad_alloc, whose own text names a
// type, not what happened).
inline std::string MessageOf(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

// The message as an error box shows it: a full stop is appended when the last character
// sorts after "." (so "matrix is singular" ends in one, "Range check error." keeps its own).
inline std::string BoxMessage(std::string Message) {
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') Message += '.';
  return Message;
}

// Text as one printable line, for a report's header, a picture's labels and every message:
// control characters (C0, DEL and C1), format characters (U+200B..U+200F, the bidi controls
// U+202A..U+202E and U+2066..U+2069, U+FEFF and the rest of Unicode's category Cf, and the
// line and paragraph separators) and bytes that are not UTF-8 become escapes ("\n", "\t",
// "\r", "\x01", "\u0085", "\u202E", "\U000E0001", "\xE9" for a stray byte); all else is kept
// as it is.
inline std::string Printable(std::string_view Text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Text.size());
  const auto hex = [&](const char* prefix, unsigned value, int digits) {
    out += prefix;
    for (int d = digits - 1; d >= 0; --d) out += kHex[(value >> (4 * d)) & 0xF];
  };
  std::size_t i = 0;
  while (i < Text.size()) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c < 0x80) {
      if (c == '\n')
        out += "\\n";
      else if (c == '\t')
        out += "\\t";
      else if (c == '\r')
        out += "\\r";
      else if (c < 0x20 || c == 0x7F)
        hex("\\x", c, 2);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t length = utf8::SequenceLength(Text, i);
    if (length == 0) {
      hex("\\x", c, 2);
      ++i;
      continue;
    }
    const char32_t code = utf8::Decode(Text, i, length);
    if (code < 0xA0)
      hex("\\u", static_cast<unsigned>(code), 4);  // a C1 control
    else if (utf8::IsFormat(code))
      hex(code > 0xFFFF ? "\\U" : "\\u", static_cast<unsigned>(code), code > 0xFFFF ? 8 : 4);
    else
      out.append(Text.substr(i, length));
    i += length;
  }
  return out;
}

// Runs a program's body so that no exception ends the program: storage refused becomes
// "PROGRAM: Out of memory.", any other exception "PROGRAM: its message." on standard error,
// and exit status 1. The window program and quillon-report run their main through it.
template <class Body>
int RunGuarded(const char* Program, Body&& Run) noexcept {
  try {
    return Run();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s.\n", Program, kOutOfMemory);
  } catch (const std::exception& e) {
    try {
      std::fprintf(stderr, "%s: %s\n", Program, BoxMessage(Printable(e.what())).c_str());
    } catch (...) {
      std::fprintf(stderr, "%s: %s.\n", Program, kOutOfMemory);
    }
  } catch (...) {
    std::fprintf(stderr, "%s: Unknown exception.\n", Program);
  }
  return 1;
}

}  // namespace quillon
