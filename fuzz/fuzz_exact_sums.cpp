// Fuzz target for the exact sums' bytes: TExactSums::FromBytes, then a merge and a fit of
// what it accepts. The first byte of an input chooses what is done; the rest is the blob,
// whose length and checksum are put right first unless the choice says otherwise, so that
// the fuzzer spends its time on the fields behind them. On every input: no crash or
// sanitizer report; every failure is one of the unit's error kinds with a message of the
// routine that raised it; a blob that is accepted is written back to the very same bytes;
// merged sums are themselves accepted as bytes; a fit of accepted sums has 0 <= R² <= 1
// and a residual sum of squares that is not negative.
#include <quillon/ExactSums.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "fuzz_check.h"

using namespace quillon;

namespace {

using fuzz::Fail;
using fuzz::Require;

bool StartsWith(const std::string& m, const char* prefix) { return m.rfind(prefix, 0) == 0; }

// The error kinds and the messages each may carry here.
bool Known(const std::exception& e) {
  const std::string m = e.what();
  if (typeid(e) == typeid(EOutOfMemory)) return m == "Out of memory";
  if (typeid(e) == typeid(EOverflow)) return m == "Floating point overflow";
  if (typeid(e) == typeid(EMathError))
    return StartsWith(m, "TExactSums::FromBytes: ") || StartsWith(m, "TExactSums::Merge: ") ||
           StartsWith(m, "TExactSums::Fit: the sums are not those of any points (") ||
           m == "TExactSums::Fit called with no points" ||
           m == "TExactSums::Fit called with fewer points than terms" ||
           m == "ExactPolyFit: the normal equations are singular (fewer distinct x values than "
                "terms)";
  return false;
}

// CRC-32 (IEEE 802.3, reflected) bit by bit, as the format's.
std::uint32_t Crc32(const std::vector<std::uint8_t>& b, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// The stated length and the checksum made right for the bytes as they are.
void Reseal(std::vector<std::uint8_t>& b) {
  if (b.size() < 24) return;
  const std::uint64_t length = b.size();
  for (int i = 0; i < 8; ++i)
    b[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
  const std::uint32_t crc = Crc32(b, b.size() - 4);
  for (int i = 0; i < 4; ++i)
    b[b.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Real sums to merge with, one for each number of terms: decimal, binary or weighted.
const TExactSums& Partner(std::int32_t Terms, unsigned Kind) {
  static std::array<std::array<std::unique_ptr<TExactSums>, 3>, kMaxExactSumsTerms + 1> made;
  std::unique_ptr<TExactSums>& sums = made[static_cast<std::size_t>(Terms)][Kind % 3];
  if (!sums) {
    sums = std::make_unique<TExactSums>(Terms);
    const TExactPass one{1, nullptr};
    if (Kind % 3 == 0) {
      const std::vector<std::string> x = {"1.5", "-2.25", "3", "0.125", "7"},
                                     y = {"2", "0.5", "-1", "4.75", "3"};
      sums->Add(x, y, one);
    } else if (Kind % 3 == 1) {
      const std::vector<Extended> x = {0.1L, -3, 2.5L, 1e-10L, 40}, y = {1, 2, 3, 4, 5};
      sums->Add(x, y, one);
    } else {
      const std::vector<std::string> x = {"1", "2", "3", "4", "5"}, y = {"1", "4", "9", "16", "25"},
                                     w = {"1", "0", "2", "0.5", "1"};
      sums->Add(x, y, w, one);
    }
  }
  return *sums;
}

// Fits and merges of more terms than this take seconds under the sanitizers: read only.
constexpr std::int32_t kMostTermsWorkedOn = 12;

void CheckFit(const TExactSums& Sums) {
  try {
    const TExactFit fit = Sums.Fit();
    const TExactStatistics& s = fit.Statistics;
    Require(s.ResidualSumOfSquares.Rational >= 0, "a negative residual sum of squares");
    if (fit.RSquared)
      Require(fit.RSquared->Rational >= 0 && fit.RSquared->Rational <= 1, "R² outside [0, 1]");
  } catch (const std::exception& e) {
    Require(Known(e), "unknown error kind or message from Fit");
  }
}

}  // namespace

// The machine's memory bounds the unit's work; the fuzzer runs under its own RSS limit.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SetWorkLimitBytes(std::uint64_t{1} << 30);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  std::vector<std::uint8_t> blob(data + 1, data + size);
  if ((choice & 1) == 0) Reseal(blob);
  std::unique_ptr<TExactSums> sums;
  try {
    sums = std::make_unique<TExactSums>(TExactSums::FromBytes(blob));
  } catch (const std::exception& e) {
    Require(Known(e), "unknown error kind or message from FromBytes");
    return 0;
  }
  Require(sums->ToBytes() == blob, "accepted bytes are not written back the same");
  if (sums->NumTerms() > kMostTermsWorkedOn) return 0;
  if ((choice & 2) != 0) CheckFit(*sums);
  // Merged with real sums (or with itself): the result is sums like any other.
  const TExactSums& other = (choice & 4) != 0 ? *sums : Partner(sums->NumTerms(), choice >> 3);
  try {
    TExactSums merged = *sums;
    merged.Merge(other);
    Require(merged.NumPoints() >= sums->NumPoints(), "a merge lost points");
    const TExactSums back = TExactSums::FromBytes(merged.ToBytes());
    if ((choice & 2) != 0) CheckFit(back);
  } catch (const std::exception& e) {
    Require(Known(e), "unknown error kind or message from Merge");
  }
  return 0;
}
