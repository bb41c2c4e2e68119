// The data of one run, whatever its source: a built-in set or a data file. The one place
// that turns either into what MakeFitReport takes.
#pragma once

#include "engine/data_file.h"
#include "engine/data_sets.h"

#include <quillon/Support.h>

#include <cstdint>
#include <span>
#include <string>

namespace quillon {

// Its name and the whole X and Y arrays the fits are handed (for a built-in set all 101
// slots), of which the first NumPoints are points.
struct TFitData {
  std::string Name;
  std::span<const Extended> X, Y;
  std::int32_t NumPoints = 0;
  std::string XName = "x", YName = "y";  // what the columns hold, for a plot's axes
  // The decimals the values were written as, for the exact reference; null where the data
  // have none. ShortDecimals says instead that every value is the extended real nearest to a
  // decimal of at most 15 significant digits, which DecimalTexts gives back.
  const TDecimalTexts* XText = nullptr;
  const TDecimalTexts* YText = nullptr;
  bool ShortDecimals = false;
  // Weights, as numpy.polyfit's w (each multiplies its point's residual), and their
  // decimals; empty and null for data without weights. Only the orthogonal and the exact
  // fits take them (engine/method_comparison.h).
  std::span<const Extended> W = {};
  const TDecimalTexts* WText = nullptr;
};

// A built-in set as the data of a run; the spans refer to the set, which must outlive it.
TFitData FitDataOf(const TFitDataSet& DataSet);

// A data file's data; the spans refer to it, which must outlive the result. Columns without
// a header name are "x" and "y".
TFitData FitDataOf(const TUserData& User);

}  // namespace quillon
