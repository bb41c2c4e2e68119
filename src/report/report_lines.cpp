#include "report/report_lines.h"

#include "report/format.h"

#include <quillon/Messages.h>

#include <algorithm>
#include <limits>
#include <clocale>
#include <string_view>

namespace quillon {

namespace {

// Every line of the report in order, each handed to Emit with its number among the whole
// report's lines, as a view of a reused buffer. The point lines are what
// Format("%2d %7.2f %7.2f %7.2f %9.5f") gives, made by the same appenders without parsing
// the format a million times; only those of points FromPoint to ToPoint - 1 are made (the
// others are skipped, numbers and all). Without ListPoints the point lines are left out and
// every other line stays as it is.
template <class EmitLine>
void ForEachReportLine(const TFitReport& Report, EmitLine&& Emit, bool ListPoints = true,
                       std::size_t FromPoint = 0,
                       std::size_t ToPoint = std::numeric_limits<std::size_t>::max()) {
  std::size_t number = 0;
  const auto emit = [&](std::string_view Line) { Emit(number++, Line); };
  if (Report.TooFewPoints) {
    emit(Format("Too few sample points (%d)", {Report.NumPoints}));
    emit(Format("for requested terms   (%d)", {Report.NumTerms}));
    return;
  }
  if (!Report.Fitted) return;
  emit(Format("Data Set: %s, Fit Test# %d", {Printable(Report.DataName), Report.TestNo}));
  emit(" I       X       Y   Ycalc  residual");
  std::string line;
  const std::string mark = std::localeconv()->decimal_point;  // one locale for the report
  const std::size_t points = ListPoints ? Report.Points.size() : 0;
  const std::size_t to = std::min(ToPoint, points);
  for (std::size_t i = std::min(FromPoint, to); i < to; ++i) {
    const TReportPoint& p = Report.Points[i];
    line.clear();
    AppendInt(line, static_cast<std::int32_t>(i), 2);
    line += ' ';
    AppendFixed(line, p.X, 7, 2, mark);
    line += ' ';
    AppendFixed(line, p.Y, 7, 2, mark);
    line += ' ';
    AppendFixed(line, p.Ycalc, 7, 2, mark);
    line += ' ';
    AppendFixed(line, p.Residual, 9, 5, mark);
    Emit(2 + i, line);
  }
  number = 2 + points;
  if (!Report.AllPointsListed()) return;
  emit("");
  emit("Coefficients");
  for (std::int32_t k = 0; k < Report.NumTerms && k < static_cast<std::int32_t>(kNumCoefs); ++k)
    emit(Format("%13.6f   X^%d", {Report.Fit.Coefs[static_cast<std::size_t>(k)], k}));
  if (Report.PrintedCorrCoef)
    emit(Format("%13.10f   correlation coefficient", {*Report.PrintedCorrCoef}));
  if (Report.TestNo == 2 && Report.PrintedCoefDetermination)
    emit(Format("%13.10f   coefficient of determination", {*Report.PrintedCoefDetermination}));
}

}  // namespace

std::vector<std::string> ReportLines(const TFitReport& Report) {
  std::vector<std::string> lines;
  lines.reserve(Report.Points.size() + static_cast<std::size_t>(std::max(Report.NumTerms, 0)) + 6);
  ForEachReportLine(Report, [&](std::size_t, std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::size_t ReportLineCount(const TFitReport& Report) {
  std::size_t count = 0;
  ForEachReportLine(
      Report, [&](std::size_t Number, std::string_view) { count = Number + 1; }, true, 0, 0);
  return std::max(count, Report.Fitted && !Report.TooFewPoints ? 2 + Report.Points.size() : 0);
}

std::vector<std::string> ReportLines(const TFitReport& Report, std::size_t First,
                                     std::size_t Count) {
  std::vector<std::string> lines;
  const std::size_t end = Count > std::numeric_limits<std::size_t>::max() - First
                              ? std::numeric_limits<std::size_t>::max()
                              : First + Count;
  // The point lines are lines 2 on: only those asked for are made.
  const std::size_t fromPoint = First > 2 ? First - 2 : 0, toPoint = end > 2 ? end - 2 : 0;
  ForEachReportLine(
      Report,
      [&](std::size_t Number, std::string_view Line) {
        if (Number >= First && Number < end) lines.emplace_back(Line);
      },
      true, fromPoint, toPoint);
  return lines;
}

void WriteReportLines(const TFitReport& Report, TTextOut& Out, bool ListPoints) {
  ForEachReportLine(
      Report,
      [&](std::size_t, std::string_view line) {
        Out.Buffer.append(line);
        Out.Buffer += '\n';
        Out.Spill();
      },
      ListPoints);
}

void WriteFitReport(const TFitReport& Report, TLines& Lines) {
  Lines.Clear();
  for (const std::string& line : ReportLines(Report)) Lines.Add(line);
  if (Report.Error) std::rethrow_exception(Report.Error);
}

void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines) {
  WriteFitReport(MakeFitReport(FitDataOf(DataSet), TestNo, NumTerms), Lines);
}

}  // namespace quillon
