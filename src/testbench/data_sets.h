// The ten built-in data sets of the test bench.
#pragma once

#include <quillon/Support.h>

#include <array>
#include <cstdint>
#include <string>

namespace quillon {

inline constexpr std::size_t kMaxPoints = 101;

struct TFitDataSet {
  std::string DataSetName;                 // empty unless a set was loaded
  std::uint8_t NumPoints = 0;              // 9, 4 or 82 in the built-in sets
  std::array<Extended, kMaxPoints> X{};    // slot i holds the X of point i
  std::array<Extended, kMaxPoints> Y{};
};

// The set of number 1 to 10; any other number gives an empty name and 0 points.
TFitDataSet LoadDataSet(std::int32_t DataSetNo);

}  // namespace quillon
