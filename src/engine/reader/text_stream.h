// The bytes of a data file as lines: read in chunks, each byte checked as it arrives (no NUL,
// well-formed text, so an endless stream of zeros is refused at its first byte), lines ended
// by LF, CRLF or CR alone, whichever chunk each part of a line or of a line end arrives in.
// The encoding is the one given, else the byte-order mark's (UTF-8, UTF-16 LE or BE), else
// UTF-8; text of another encoding is made UTF-8 chunk by chunk before it is looked at, and
// a byte-order mark is skipped.
#pragma once

#include "reader/faults.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::reader {

// Where the lines go.
class TLineSink {
 public:
  // A whole line, without its line end; Faults.Line is its number.
  virtual void Line(std::string_view Text) = 0;
  // A line not yet ended has grown: its bytes count against the work bound.
  virtual void Held() = 0;

 protected:
  ~TLineSink() = default;
};

class TTextStream {
 public:
  TTextStream(TFaults& Faults, TLineSink& Sink, std::optional<TEncoding> Encoding)
      : faults_(Faults), sink_(Sink), given_(Encoding) {}

  // Checks the bytes of Chunk and hands on every line it completes. The first bytes are
  // looked at together, for a byte-order mark.
  void Feed(std::string_view Chunk);
  // The end of the input: its last line, if it has no line end.
  void Finish();

  // The bytes held for a line not yet ended, and for decoding.
  std::size_t HeldBytes() const { return carry_.capacity() + decoded_.capacity(); }
  // The encoding read: given, or told by the byte-order mark; UTF-8 before the first bytes.
  TEncoding Encoding() const { return encoding_; }

 private:
  void StartProcessing();
  void Decode(std::string_view Chunk);
  void Process(std::string_view Chunk);
  void EndLine(std::string_view Rest);
  // A fault in the bytes of the line being read, of which Text is the start.
  [[noreturn]] void FailText(std::string What, std::string_view Text,
                             std::vector<TReadHint> Hints = {});
  // Byte is the one that starts no sequence or the lead of one cut short (0: the input ends
  // inside a character); Append when Line does not hold it yet.
  [[noreturn]] void NotUtf8(std::string_view Line, unsigned char Byte, bool Append);
  [[noreturn]] void NulByte(std::string_view Line);

  TFaults& faults_;
  TLineSink& sink_;
  const std::optional<TEncoding> given_;
  TEncoding encoding_ = TEncoding::Utf8;
  // An open UTF-8 sequence: the continuation bytes still to come, the range of the next.
  int continuation_ = 0;
  unsigned low_ = 0x80, high_ = 0xBF;
  unsigned char lead_ = 0;
  bool afterReturn_ = false, atStart_ = true;  // a CR at the end of the last chunk; the start
  std::string head_;                           // the first bytes, until there are four
  std::string sample_;   // the first 64 bytes as they came, to tell what a file is
  std::string carry_;    // a line begun in an earlier chunk
  std::string decoded_;  // a chunk made UTF-8
  // UTF-16: a byte of a code unit cut by a chunk's end, and a high surrogate.
  int oddByte_ = -1;
  char32_t highSurrogate_ = 0;
};

}  // namespace quillon::reader
