// Every built-in run's report against tests/data/golden/builtin_reports.txt, what
// quillon-report printed for each set (0 to 11), fit test (1 to 3) and number of terms (2 to
// 15) when it was last meant to change (make_builtin_reports.sh there writes it): the lines
// the engine and its renderer make in this process, and the message of a failed run, as the
// window and quillon-report show them.
#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "report/report_lines.h"
#include "report/text_out.h"

#include <quillon/Messages.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace quillon {
namespace {

struct TGoldenRun {
  std::int32_t Set = 0, Test = 0, Terms = 0, Status = 0;
  std::string Out, Err;
};

std::vector<TGoldenRun> GoldenRuns() {
  std::ifstream in(QUILLON_TEST_DATA "/golden/builtin_reports.txt");
  std::vector<TGoldenRun> runs;
  std::string line;
  while (std::getline(in, line)) {
    TGoldenRun run;
    if (std::sscanf(line.c_str(), "== set %d, test %d, terms %d: status %d", &run.Set, &run.Test,
                    &run.Terms, &run.Status) == 4) {
      runs.push_back(run);
    } else if (!runs.empty() && line.rfind("stderr: ", 0) == 0) {
      runs.back().Err += line.substr(8) + "\n";
    } else if (!runs.empty()) {
      runs.back().Out += line + "\n";
    }
  }
  return runs;
}

TEST(GoldenReports, EveryBuiltInRunPrintsWhatItPrintedBefore) {
  const std::vector<TGoldenRun> runs = GoldenRuns();
  ASSERT_EQ(runs.size(), 12u * 3 * 14);
  for (const TGoldenRun& golden : runs) {
    SCOPED_TRACE("set " + std::to_string(golden.Set) + ", test " + std::to_string(golden.Test) +
                 ", " + std::to_string(golden.Terms) + " terms");
    const TFitDataSet set = LoadDataSet(golden.Set);
    const TFitReport report = MakeFitReport(FitDataOf(set), golden.Test, golden.Terms);
    TStringOut out;
    WriteReportLines(report, out);
    EXPECT_EQ(out.Take(), golden.Out);
    EXPECT_EQ(report.Failed() ? 1 : 0, golden.Status);
    EXPECT_EQ(report.Failed() ? BoxMessage(report.ErrorMessage) + "\n" : std::string(), golden.Err);
  }
}

}  // namespace
}  // namespace quillon
