// The text blocks of the degree table and the intervals where the data stop them short:
// fewer distinct x values than the terms asked for, no fit with a BIC, a fit the unit
// refuses, no residual degrees of freedom, weights.
#include "report/report_text.h"

#include "engine/fit_data.h"
#include "engine/fit_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using Lines = std::vector<std::string>;
using Reals = std::vector<Extended>;

TFitReport Report(const Reals& X, const Reals& Y, const Reals& W, std::int32_t Terms,
                  const TReportOptions& Options) {
  TFitData data;
  data.Name = "made up";
  data.X = X, data.Y = Y, data.W = W;
  data.NumPoints = static_cast<std::int32_t>(X.size());
  return MakeFitReport(data, 3, Terms, Options);  // no fit test: the blocks stand alone
}

TEST(DegreeLines, SayWhyTheTableIsShortOrHasNoChoice) {
  // Three points on two distinct x values: two rows, the line's chosen.
  const Lines lines = DegreeLines(Report({1, 1, 2}, {1, 3, 5}, {}, 2, {.DegreesUpTo = 4}));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Degrees: least-squares fits of 1 to 2 terms (* the smallest BIC)");
  EXPECT_EQ(lines[3].substr(0, 12), "     1     2");
  EXPECT_NE(lines[3].back(), '*');
  EXPECT_EQ(lines[4].substr(0, 12), "     2     1");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 2), " *");
  EXPECT_EQ(lines[5], "(no fit of more terms: x has 2 distinct values)");

  // One point: its one row passes through it, and no row has a BIC.
  const Lines none = DegreeLines(Report({1}, {1}, {}, 1, {.DegreesUpTo = 2}));
  EXPECT_EQ(none.back(), "(none chosen: no fit has a BIC)");

  const Lines weighted =
      DegreeLines(Report({1, 2, 3, 4}, {1, 3, 2, 5}, {1, 0, 0, 1}, 2, {.DegreesUpTo = 3}));
  EXPECT_EQ(weighted[1],
            "Degrees, weighted: least-squares fits of 1 to 2 terms (* the smallest BIC)");
  EXPECT_EQ(weighted.back(), "(no fit of more terms: x has 2 distinct values of non-zero weight)");

  const Lines refused = DegreeLines(Report({1, 2}, {1, 3}, {0, 0}, 2, {.DegreesUpTo = 2}));
  EXPECT_EQ(refused, (Lines{"",
                            "Degrees, weighted: none (OrthogonalPolyFit: fewer points with "
                            "non-zero weight than terms)"}));
  EXPECT_TRUE(DegreeLines(Report({1, 2}, {1, 3}, {}, 2, {})).empty());
}

TEST(IntervalLines, SayWhereTheIntervalsAreUndefined) {
  const Reals at{1.5L};
  const Lines lines =
      IntervalLines(Report({1, 2, 3}, {1, 3, 2}, {}, 3, {.Level = 0.99L, .PredictAt = at}));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1],
            "Confidence intervals at 99 % (the least-squares fit of 3 terms; none on 0 degrees "
            "of freedom)");
  EXPECT_EQ(lines[2], " Term                 Lower                 Upper");
  EXPECT_EQ(lines[3], "  X^0                   n/a                   n/a");
  EXPECT_EQ(lines[7], "Predictions at 99 %");
  EXPECT_EQ(lines[9].substr(0, 43), " 1.50000000000000e+00  2.37500000000000e+00");
  EXPECT_EQ(lines[9].substr(43), std::string(5 * 22 - 3, ' ').substr(0, 19) + "n/a" +
                                     std::string(19, ' ') + "n/a" + std::string(19, ' ') + "n/a" +
                                     std::string(19, ' ') + "n/a" + std::string(19, ' ') + "n/a");
  EXPECT_TRUE(IntervalLines(Report({1, 2, 3}, {1, 3, 2}, {}, 3, {})).empty());
}

}  // namespace
}  // namespace quillon
