// The fit report: runs one fit on a data set and writes the fixed-width report lines.
#pragma once

#include "testbench/data_sets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

inline constexpr std::size_t kNumCoefs = 16;

// An ordered list of text lines that receives a report: a plain list of strings here,
// the window's report box in the GUI.
class TLines {
 public:
  virtual ~TLines() = default;
  virtual void Clear() = 0;
  virtual void Add(const std::string& line) = 0;
};

class TStringLines final : public TLines {
 public:
  void Clear() override { lines.clear(); }
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Clears Lines, then writes either the two "Too few sample points" lines or the full
// report of test 1 (PolyFit), test 2 (PolynomialCurveFit) or any other test number (no
// fit: the zeroed outputs are reported). A fit's exception passes through unchanged and
// leaves Lines empty.
void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines);

}  // namespace quillon
