// The JSON document of one run, rendered from its report. Every real is written with 21
// significant digits, so that strtold gives back the same 80 bits, and with a point
// whatever the locale; an undefined figure is null.
#pragma once

#include "engine/fit_report.h"
#include "report/text_out.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// Where the data of a run came from: a built-in set's number or a data file's path.
struct TReportSource {
  std::optional<std::int32_t> DataSetNo;
  std::optional<std::string> InputPath;
  std::int64_t DroppedRows = 0;  // a data file's rows left out for a missing value
  // Several data files, read one after another: all their paths, in order, as "inputs"
  // in place of "input" (InputPath is then the first).
  std::vector<std::string> InputPaths;
  bool ListPoints = true;  // false: no "points" (quillon-report --no-points)
};

// The document, ending in a newline:
//   "data_set" (a built-in set) or "input" and "dropped_rows" (a data file; "inputs", the
//   paths in order, for several, "dropped_rows" their sum), "test",
//   "terms", "name";
//   with too few points, "error": the two lines, and nothing more; otherwise
//   "points" (x, y, ycalc, residual; left out without ListPoints), "coefficients",
//   "correlation_coefficient",
//   "coefficient_of_determination" (null except for test 2), for tests 1 and 2
//   "condition_number" and "expected_digits", and "statistics": the figures of
//   TFitStatistics under snake-case keys, or null where no fit ran; where the exact
//   comparison was made, "exact": "from_decimals", "coefficients",
//   "correlation_coefficient", "r_squared", "statistics" (the same keys) as the extended
//   reals nearest to the exact values, and "correct_digits" ("worst_coefficient",
//   "correlation_coefficient", "r_squared"); or "error" where no exact solution exists;
//   where the methods were compared, "comparison": under each method's key (MethodKey)
//   "coefficients", "correct_digits", "expected_digits", "seconds", or "error"; and
//   "weighted": true where the data's weights were taken.
// Names that are not UTF-8 (a file's) are written with U+FFFD in their place.
std::string ReportJson(const TFitReport& Report, const TReportSource& Source);

// The same document, written to Out as it is made.
void WriteReportJson(const TFitReport& Report, const TReportSource& Source, TTextOut& Out);

}  // namespace quillon
