#include "report/report_lines.h"

#include "report/format.h"

#include <quillon/Messages.h>

#include <algorithm>
#include <clocale>
#include <string_view>

namespace quillon {

namespace {

// Every line of the report in order, each handed to Emit as a view of a reused buffer.
// The point lines are what Format("%2d %7.2f %7.2f %7.2f %9.5f") gives, made by the same
// appenders without parsing the format a million times.
// Without ListPoints the point lines are left out and every other line stays as it is.
template <class EmitLine>
void ForEachReportLine(const TFitReport& Report, EmitLine&& Emit, bool ListPoints = true) {
  if (Report.TooFewPoints) {
    Emit(Format("Too few sample points (%d)", {Report.NumPoints}));
    Emit(Format("for requested terms   (%d)", {Report.NumTerms}));
    return;
  }
  if (!Report.Fitted) return;
  Emit(Format("Data Set: %s, Fit Test# %d", {Printable(Report.DataName), Report.TestNo}));
  Emit(" I       X       Y   Ycalc  residual");
  std::string line;
  const std::string mark = std::localeconv()->decimal_point;  // one locale for the report
  std::int32_t i = 0;
  for (const TReportPoint& p : Report.Points) {
    if (!ListPoints) break;
    line.clear();
    AppendInt(line, i++, 2);
    line += ' ';
    AppendFixed(line, p.X, 7, 2, mark);
    line += ' ';
    AppendFixed(line, p.Y, 7, 2, mark);
    line += ' ';
    AppendFixed(line, p.Ycalc, 7, 2, mark);
    line += ' ';
    AppendFixed(line, p.Residual, 9, 5, mark);
    Emit(line);
  }
  if (!Report.AllPointsListed()) return;
  Emit("");
  Emit("Coefficients");
  for (std::int32_t k = 0; k < Report.NumTerms && k < static_cast<std::int32_t>(kNumCoefs); ++k)
    Emit(Format("%13.6f   X^%d", {Report.Fit.Coefs[static_cast<std::size_t>(k)], k}));
  if (Report.PrintedCorrCoef)
    Emit(Format("%13.10f   correlation coefficient", {*Report.PrintedCorrCoef}));
  if (Report.TestNo == 2 && Report.PrintedCoefDetermination)
    Emit(Format("%13.10f   coefficient of determination", {*Report.PrintedCoefDetermination}));
}

}  // namespace

std::vector<std::string> ReportLines(const TFitReport& Report) {
  std::vector<std::string> lines;
  lines.reserve(Report.Points.size() + static_cast<std::size_t>(std::max(Report.NumTerms, 0)) + 6);
  ForEachReportLine(Report, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

void WriteReportLines(const TFitReport& Report, TTextOut& Out, bool ListPoints) {
  ForEachReportLine(
      Report,
      [&](std::string_view line) {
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
