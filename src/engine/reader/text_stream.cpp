#include "reader/text_stream.h"

#include <quillon/Utf8.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace quillon::reader {
namespace {

// The bytes are classed by one table lookup each.
enum : unsigned char { kPlain, kLineFeed, kReturn, kNul, kHigh };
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
  std::memcpy(&w, p, sizeof w);
  const auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kTops; };
  return ((w & kTops) | zeroByte(w) | zeroByte(w ^ (kOnes * '\n')) |
          zeroByte(w ^ (kOnes * '\r'))) == 0;
}

}  // namespace

void TTextStream::Feed(std::string_view Chunk) {
  if (!atStart_) {
    Process(Chunk);
    return;
  }
  head_.append(Chunk);
  if (head_.size() < 3) return;
  StartProcessing();
}

void TTextStream::Finish() {
  if (atStart_) StartProcessing();
  if (continuation_ > 0) FailText("not a text file (it is not UTF-8)");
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
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Process(text);
}

void TTextStream::Process(std::string_view Chunk) {
  std::size_t i = 0, start = 0;
  const std::size_t n = Chunk.size();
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
      if (c < low_ || c > high_) FailText("not a text file (it is not UTF-8)");
      low_ = 0x80;
      high_ = 0xBF;
      --continuation_;
      ++i;
      continue;
    }
    switch (kByteClass[c]) {
      case kPlain: ++i; continue;
      case kNul: FailText("not a text file (it holds a NUL byte)");
      case kHigh:
        StartSequence(c);
        ++i;
        continue;
      default: break;
    }
    EndLine(Chunk.substr(start, i - start));
    ++i;
    if (c == '\r') {
      if (i == n)
        afterReturn_ = true;
      else if (Chunk[i] == '\n')
        ++i;
    }
    start = i;
  }
  if (start < n) {
    carry_.append(Chunk.substr(start));
    sink_.Held();
  }
}

void TTextStream::FailText(const char* What) {
  ++faults_.Line;
  faults_.Fail(What);
}

void TTextStream::StartSequence(unsigned char c) {
  const utf8::TLead lead = utf8::Lead(c);
  if (lead.Continuations <= 0) FailText("not a text file (it is not UTF-8)");
  continuation_ = lead.Continuations;
  low_ = lead.Low;
  high_ = lead.High;
}

void TTextStream::EndLine(std::string_view Rest) {
  ++faults_.Line;
  if (carry_.empty()) {
    sink_.Line(Rest);
    return;
  }
  carry_.append(Rest);
  sink_.Line(carry_);
  carry_.clear();
}

}  // namespace quillon::reader
