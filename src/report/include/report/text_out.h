// Text written as it is made: a report of a million points goes out in blocks, not as one
// string held whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// Appended to Buffer, handed on by Flush whenever the buffer passes a block.
class TTextOut {
 public:
  virtual ~TTextOut() = default;
  std::string Buffer;
  void Append(std::string_view Text) {
    Buffer.append(Text);
    Spill();
  }
  // Hands the buffer on once it holds a block or more.
  void Spill() {
    if (Buffer.size() >= kBlock) Flush();
  }
  void Flush() {
    if (Buffer.empty()) return;
    Emit(Buffer);
    Buffer.clear();
  }

 protected:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  virtual void Emit(std::string_view Text) = 0;
};

// Everything into one string, for the window and the tests.
class TStringOut final : public TTextOut {
 public:
  std::string Text;
  std::string Take() {
    Flush();
    return std::move(Text);
  }

 private:
  void Emit(std::string_view Part) override { Text.append(Part); }
};

}  // namespace quillon
