// The bytes of a data file as lines: read in chunks, each byte checked as it arrives (no NUL,
// well-formed UTF-8, so an endless stream of zeros is refused at its first byte), a UTF-8
// byte-order mark skipped, lines ended by LF, CRLF or CR alone, whichever chunk each part
// of a line or of a line end arrives in.
#pragma once

#include "reader/faults.h"

#include <cstddef>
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
  TTextStream(TFaults& Faults, TLineSink& Sink) : faults_(Faults), sink_(Sink) {}

  // Checks the bytes of Chunk and hands on every line it completes. The first three bytes
  // are looked at together, for a byte-order mark.
  void Feed(std::string_view Chunk);
  // The end of the input: its last line, if it has no line end.
  void Finish();

  // The bytes held for a line not yet ended.
  std::size_t CarryBytes() const { return carry_.capacity(); }

 private:
  void StartProcessing();
  void Process(std::string_view Chunk);
  void EndLine(std::string_view Rest);
  // A fault in the bytes: on the line being read.
  [[noreturn]] void FailText(const char* What);
  void StartSequence(unsigned char c);

  TFaults& faults_;
  TLineSink& sink_;
  // An open UTF-8 sequence: the continuation bytes still to come, the range of the next.
  int continuation_ = 0;
  unsigned low_ = 0x80, high_ = 0xBF;
  bool afterReturn_ = false, atStart_ = true;  // a CR at the end of the last chunk; the start
  std::string head_;                           // the first bytes, until there are three
  std::string carry_;                          // a line begun in an earlier chunk
};

}  // namespace quillon::reader
