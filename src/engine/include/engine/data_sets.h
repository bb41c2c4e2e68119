// The ten built-in data sets of the test bench.
#pragma once

#include <quillon/Support.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillon {

inline constexpr std::size_t kMaxPoints = 101;

struct TFitDataSet {
  std::string DataSetName;               // empty unless a set was loaded
  std::uint8_t NumPoints = 0;            // 9, 4 or 82 in the built-in sets
  std::array<Extended, kMaxPoints> X{};  // slot i holds the X of point i
  std::array<Extended, kMaxPoints> Y{};
};

// The set of number 1 to 10; any other number gives an empty name and 0 points.
TFitDataSet LoadDataSet(std::int32_t DataSetNo);

// The decimals a set's values were written as. Every built-in value is the extended real
// nearest to a decimal of at most 11 significant digits, which its 15 significant digits
// give back exactly ("2.07" for the first Y of set 1, not the binary value's expansion).
std::vector<std::string> DecimalTexts(std::span<const Extended> Values);

}  // namespace quillon
