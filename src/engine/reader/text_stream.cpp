/*
 * Turns a data file's bytes, fed in chunks, into lines for a TLineSink, checking each byte as it
 * arrives. Feed holds the first four bytes until StartProcessing can settle the encoding from the
 * given option and any byte-order mark. After that, UTF-8 goes straight to Process, and other
 * encodings pass through Decode, which rewrites each chunk as UTF-8 in decoded_ first. Process
 * splits lines at LF, CR or CRLF and keeps an unended line in carry_, so lines, UTF-8 sequences,
 * UTF-16 code units and CRLF pairs may all straddle chunks. Finish must come last: it reports a
 * character cut off at the end and hands on a last line that has no line end.
 */
#include "reader/text_stream.h"

#include <quillon/Utf8.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace quillon::reader {
namespace {

// The bytes are classed by one table lookup each.
enum : unsigned char { kPlain, kLineFeed, kReturn, kNul, kHigh };
// Zero-initialised, so every byte not set below is kPlain; all of 0x80..0xFF count as kHigh.
constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> t{};
  t['\n'] = kLineFeed;
  t['\r'] = kReturn;
  t[0] = kNul;
  for (int b = 0x80; b < 0x100; ++b) t[static_cast<std::size_t>(b)] = kHigh;
  return t;
}();

// True when none of the eight bytes at p needs a look of its own: none has its top bit set
// (UTF-8 beyond ASCII), none is a NUL, a LF or a CR. A word has a zero byte exactly when
// (w - 0x01…01) & ~w & 0x80…80 is not zero.
inline bool EightPlainBytes(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
  std::uint64_t w;
  // memcpy reads the eight bytes whatever their alignment.
  std::memcpy(&w, p, sizeof w);
  const auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kTops; };
  // XOR with a word of eight LF bytes turns each LF into 0 for zeroByte to find, and likewise for
  // CR; w & kTops catches any byte of 0x80 or above.
  return ((w & kTops) | zeroByte(w) | zeroByte(w ^ (kOnes * '\n')) |
          zeroByte(w ^ (kOnes * '\r'))) == 0;
}

// Windows-1252's bytes 80..9F; 0 where it has none (81, 8D, 8F, 90, 9D).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void TTextStream::Feed(std::string_view Chunk) {
  // Filled from every chunk, whatever the encoding, until 64 bytes are kept; NulByte reads it to
  // spot UTF-16 without a mark.
  if (sample_.size() < 64) sample_.append(Chunk.substr(0, 64 - sample_.size()));
  if (!atStart_) {
    if (encoding_ == TEncoding::Utf8)
      Process(Chunk);
    else
      Decode(Chunk);
    return;
  }
  head_.append(Chunk);
  // Waiting for four bytes lets a mark split across chunks still be seen; input of fewer bytes is
  // started by Finish.
  if (head_.size() < 4) return;
  StartProcessing();
}

void TTextStream::Finish() {
  if (atStart_) StartProcessing();
  // An open UTF-8 sequence at the end is reported with Byte 0.
  if (continuation_ > 0) NotUtf8(carry_, 0, false);
  // A leftover byte or high surrogate means the UTF-16 input stopped inside a code unit or a
  // surrogate pair.
  if (oddByte_ >= 0 || highSurrogate_ != 0)
    FailText("not " + std::string(EncodingName(encoding_)) + " text (it ends inside a character)",
             carry_);
  if (!carry_.empty()) {
    ++faults_.Line;
    sink_.Line(carry_);
    carry_.clear();
  }
}

void TTextStream::StartProcessing() {
  atStart_ = false;
  std::string head = std::move(head_);
  std::string_view text = head;
  const auto starts = [&](std::string_view Mark) { return text.substr(0, Mark.size()) == Mark; };
  const TEncoding given = given_.value_or(TEncoding::Utf8);
  encoding_ = given;
  // With UTF-8 given, only the UTF-8 mark is dropped; a UTF-16 mark is then left in the text, and
  // its 0xFF or 0xFE byte fails as not UTF-8.
  if (!given_ || given == TEncoding::Utf8) {
    if (starts("\xEF\xBB\xBF")) {
      text.remove_prefix(3);
    } else if (!given_ && starts("\xFF\xFE")) {
      encoding_ = TEncoding::Utf16LE;
      text.remove_prefix(2);
    } else if (!given_ && starts("\xFE\xFF")) {
      encoding_ = TEncoding::Utf16BE;
      text.remove_prefix(2);
    }
  } else if (given == TEncoding::Utf16 || given == TEncoding::Utf16LE ||
             given == TEncoding::Utf16BE) {
    // A mark of the opposite order to the one given is not removed and is decoded as text.
    if (given != TEncoding::Utf16BE && starts("\xFF\xFE")) {
      encoding_ = TEncoding::Utf16LE;
      text.remove_prefix(2);
    } else if (given != TEncoding::Utf16LE && starts("\xFE\xFF")) {
      encoding_ = TEncoding::Utf16BE;
      text.remove_prefix(2);
    } else if (given == TEncoding::Utf16) {
      encoding_ = TEncoding::Utf16LE;  // as Python reads it on this machine
    }
  }
  if (encoding_ == TEncoding::Utf8)
    Process(text);
  else
    Decode(text);
}

// A chunk of another encoding as UTF-8, then processed as UTF-8 is.
void TTextStream::Decode(std::string_view Chunk) {
  // Cleared, not freed, so its capacity lasts across chunks; HeldBytes counts that capacity.
  decoded_.clear();
  if (encoding_ == TEncoding::Latin1 || encoding_ == TEncoding::Cp1252) {
    for (const char b : Chunk) {
      const auto c = static_cast<unsigned char>(b);
      char32_t code = c;
      // Only bytes 80..9F differ from Latin-1: 0x93, for example, reads entry 0x13 of the table.
      if (encoding_ == TEncoding::Cp1252 && c >= 0x80 && c < 0xA0) {
        code = kCp1252High[c - 0x80];
        if (code == 0) {
          // The substr below drops this byte again, so the fault's field is the line up to the bad
          // byte.
          decoded_.push_back('\0');  // for the message: the line so far
          FailText(
              "not cp1252 text (the byte 0x" +
                  std::string{"0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]} +
                  " is none of its characters)",
              std::string_view(carry_ + decoded_).substr(0, carry_.size() + decoded_.size() - 1),
              {Hint(TReadOption::Encoding, "latin-1")});
        }
      }
      utf8::Append(decoded_, code);
    }
    Process(decoded_);
    return;
  }
  // Plain Utf16 was already resolved to Utf16LE, so only Utf16BE reads big-endian.
  const bool little = encoding_ != TEncoding::Utf16BE;
  std::size_t i = 0;
  const auto unit = [&](unsigned char a, unsigned char b) {
    // Little-endian bytes 41 00 give 0x0041; big-endian 00 41 give the same.
    return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
  };
  const auto put = [&](char32_t u) {
    if (highSurrogate_ != 0) {
      if (u < 0xDC00 || u > 0xDFFF)
        FailText("not UTF-16 text (a lone surrogate)", carry_ + decoded_);
      // High D83D and low DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      utf8::Append(decoded_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (u - 0xDC00));
      highSurrogate_ = 0;
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      highSurrogate_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      FailText("not UTF-16 text (a lone surrogate)", carry_ + decoded_);
    } else {
      utf8::Append(decoded_, u);
    }
  };
  // The first byte of a unit cut off at the last chunk's end is completed by this chunk's first
  // byte.
  if (oddByte_ >= 0 && !Chunk.empty()) {
    put(unit(static_cast<unsigned char>(oddByte_), static_cast<unsigned char>(Chunk[0])));
    oddByte_ = -1;
    i = 1;
  }
  for (; i + 1 < Chunk.size(); i += 2)
    put(unit(static_cast<unsigned char>(Chunk[i]), static_cast<unsigned char>(Chunk[i + 1])));
  if (i < Chunk.size()) oddByte_ = static_cast<unsigned char>(Chunk[i]);
  Process(decoded_);
}

void TTextStream::Process(std::string_view Chunk) {
  std::size_t i = 0, start = 0;
  const std::size_t n = Chunk.size();
  // A CR ended the last chunk, so an LF starting this one belongs to the same line end and is
  // skipped.
  if (afterReturn_ && n > 0) {  // CR LF across two chunks: one line end
    afterReturn_ = false;
    if (Chunk[0] == '\n') start = i = 1;
  }
  while (i < n) {
    if (continuation_ == 0) {
      while (i + 8 <= n && EightPlainBytes(Chunk.data() + i)) i += 8;
      if (i == n) break;
    }
    const auto c = static_cast<unsigned char>(Chunk[i]);
    if (continuation_ > 0) {
      if (c < low_ || c > high_)
        NotUtf8(carry_ + std::string(Chunk.substr(start, i - start)), lead_, false);
      // Only the first continuation byte gets the lead's narrower range; any later ones may be
      // 80..BF.
      low_ = 0x80;
      high_ = 0xBF;
      --continuation_;
      ++i;
      continue;
    }
    switch (kByteClass[c]) {
      case kPlain: ++i; continue;
      // NulByte never returns, so control does not fall through into kHigh.
      case kNul: NulByte(carry_ + std::string(Chunk.substr(start, i - start)));
      case kHigh: {
        const utf8::TLead lead = utf8::Lead(c);
        // A byte with no continuations, such as a lone continuation byte, can start no sequence.
        if (lead.Continuations <= 0)
          NotUtf8(carry_ + std::string(Chunk.substr(start, i - start)), c, true);
        continuation_ = lead.Continuations;
        lead_ = c;
        low_ = lead.Low;
        high_ = lead.High;
        ++i;
        continue;
      }
      default: break;
    }
    // Only LF and CR reach this point.
    EndLine(Chunk.substr(start, i - start));
    ++i;
    if (c == '\r') {
      // A CR at the chunk's end cannot yet tell whether an LF follows, so the next Process call
      // decides.
      if (i == n)
        afterReturn_ = true;
      else if (Chunk[i] == '\n')
        ++i;
    }
    start = i;
  }
  // Unended bytes, which may include an open sequence, join carry_; Held lets the sink count them
  // against the work bound.
  if (start < n) {
    carry_.append(Chunk.substr(start));
    sink_.Held();
  }
}

void TTextStream::FailText(std::string What, std::string_view Text, std::vector<TReadHint> Hints) {
  // The line being read has not been counted yet, since EndLine counts a line only when it ends,
  // so this gives the fault that line's number.
  ++faults_.Line;
  // The line up to the fault, its last 40 bytes at most, as the field.
  faults_.Fail(std::move(What), 0, Text.substr(Text.size() > 40 ? Text.size() - 40 : 0),
               std::move(Hints));
}

// A byte that is not UTF-8 (Byte 0: the input ends inside a character). Latin-1 and
// Windows-1252 text is what such files nearly always are.
void TTextStream::NotUtf8(std::string_view Line, unsigned char Byte, bool Append) {
  std::string line(Line);
  if (Append) line += static_cast<char>(Byte);
  const std::string_view tail =
      std::string_view(line).substr(line.size() > 40 ? line.size() - 40 : 0);
  std::string what = "not UTF-8 text";
  if (Byte != 0) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    what += std::string(" (the byte 0x") + kHex[Byte >> 4] + kHex[Byte & 15] + " in " +
            Quoted(tail) + ")";
  } else {
    what += " (it ends inside a character)";
  }
  FailText(what, line, {Hint(TReadOption::Encoding, "cp1252", "as Windows-1252 or Latin-1 text")});
}

// A NUL byte: UTF-16 text without a byte-order mark has one in every other byte of its ASCII
// characters; anything else is no text.
void TTextStream::NulByte(std::string_view Line) {
  // Counts NULs at even and odd offsets of the sample. With 64 sample bytes (32 pairs), at least
  // 24 NULs on one side and none on the other suggests UTF-16.
  if (encoding_ == TEncoding::Utf8 && sample_.size() >= 4) {
    std::size_t evenNul = 0, oddNul = 0;
    for (std::size_t i = 0; i + 1 < sample_.size(); i += 2) {
      evenNul += sample_[i] == '\0' ? 1 : 0;
      oddNul += sample_[i + 1] == '\0' ? 1 : 0;
    }
    const std::size_t pairs = sample_.size() / 2;
    if (oddNul * 4 >= pairs * 3 && evenNul == 0)
      FailText(
          "not UTF-8 text: every other byte is NUL, as in UTF-16 (little endian) text "
          "without a byte-order mark",
          Line, {Hint(TReadOption::Encoding, "utf-16-le")});
    if (evenNul * 4 >= pairs * 3 && oddNul == 0)
      FailText(
          "not UTF-8 text: every other byte is NUL, as in UTF-16 (big endian) text without "
          "a byte-order mark",
          Line, {Hint(TReadOption::Encoding, "utf-16-be")});
  }
  FailText("not a text file (it holds a NUL byte)", Line);
}

void TTextStream::EndLine(std::string_view Rest) {
  ++faults_.Line;
  // With nothing carried, the line is handed on as a view into the chunk itself, without a copy.
  if (carry_.empty()) {
    sink_.Line(Rest);
    return;
  }
  carry_.append(Rest);
  sink_.Line(carry_);
  carry_.clear();
}

}  // namespace quillon::reader
