// The fit report: runs one fit on a data set and writes the fixed-width report lines.
#pragma once

#include "testbench/data_sets.h"

#include <array>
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

// The outputs of one fit: all 16 coefficients and both statistics, zero where the fit
// left them unwritten.
struct TFitResult {
  std::array<Extended, kNumCoefs> Coefs{};
  Extended CorrCoef = 0;
  Extended CoefDetermination = 0;
};

// Zeroes the outputs and runs test 1 (PolyFit) or 2 (PolynomialCurveFit) on the whole
// 101-slot arrays of the data set; any other test number fits nothing. Exceptions pass.
TFitResult RunFit(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms);

// The fitted value at x, summed from the constant term upward with a running power (not
// Horner's rule) in checked extended arithmetic, and the residual Ycalc - y.
struct TFitPoint {
  Extended Ycalc = 0;
  Extended Residual = 0;
};
TFitPoint EvaluateFit(const TFitResult& Fit, std::int32_t NumTerms, Extended x, Extended y);

// Clears Lines, then writes either the two "Too few sample points" lines or the full
// report of test 1 (PolyFit), test 2 (PolynomialCurveFit) or any other test number (no
// fit: the zeroed outputs are reported). A fit's exception passes through unchanged and
// leaves Lines empty.
void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines);

}  // namespace quillon
