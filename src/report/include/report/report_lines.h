// The report's lines, rendered from the report model, and the sink they are written to.
#pragma once

#include "engine/data_sets.h"
#include "engine/fit_report.h"
#include "report/text_out.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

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

// The report's lines, as far as the report got: the two "Too few sample points" lines, or
// the header, the column titles, a line per point, an empty line, "Coefficients", a line
// per coefficient, the correlation coefficient and, for test 2, the determination.
std::vector<std::string> ReportLines(const TFitReport& Report);

// How many lines ReportLines gives, and lines First to First + Count - 1 of them (as many
// as there are), made alone: a long report is shown a part at a time, without the lines
// before and after the part ever being made.
std::size_t ReportLineCount(const TFitReport& Report);
std::vector<std::string> ReportLines(const TFitReport& Report, std::size_t First,
                                     std::size_t Count);

// The same lines, each ending in a newline, written to Out as they are made; without
// ListPoints all but the point lines (quillon-report --no-points).
void WriteReportLines(const TFitReport& Report, TTextOut& Out, bool ListPoints = true);

// Clears Lines, appends the report's lines and raises the report's error, if any,
// unchanged: a failed fit leaves Lines empty, a later failure the lines before it.
void WriteFitReport(const TFitReport& Report, TLines& Lines);

// The same for a built-in data set: WriteFitReport(MakeFitReport(...), Lines).
void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines);

}  // namespace quillon
