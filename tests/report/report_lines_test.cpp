/*
 * Checks the plain-text report of a polynomial fit in two ways: as WriteFitReport writes it into a
 * line sink, and as ReportLines, ReportLineCount and WriteReportLines render a TFitReport. Each
 * run starts from a sink that holds a stale line, so every expectation also proves the writer
 * drops earlier output. A few built-in sets have their full expected lines written out. Loops over
 * sets 0 to 11 and tests 1 to 3 check the layout: title, column header, one line per point, a
 * blank line, "Coefficients", one line per term, then the closing figures. Error cases check the
 * exception type, its message, and which lines stayed.
 */
#include "report/report_lines.h"

#include "engine/fit_data.h"
#include "engine/fit_report.h"

#include <quillon/Support.h>

#include "common/expect_error.h"
#include "common/startup_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace quillon {
namespace {

using Lines = std::vector<std::string>;

// Runs the report into a list that already holds a stale line, which must go.
Lines Report(const TFitDataSet& set, std::int32_t testNo, std::int32_t numTerms) {
  // The stale line stands for an earlier run's output. No expected list below contains it, so a
  // writer that appended without clearing would fail every test.
  TStringLines sink;
  sink.Add("stale line of an earlier run");
  WriteFitReport(set, testNo, numTerms, sink);
  return sink.lines;
}

Lines Report(std::int32_t dataSetNo, std::int32_t testNo, std::int32_t numTerms) {
  return Report(LoadDataSet(dataSetNo), testNo, numTerms);
}

// Checks the exact error kind, its message, and what the report kept.
template <class Error>
void ExpectReportError(const TFitDataSet& set, std::int32_t testNo, std::int32_t numTerms,
                       const std::string& message, const Lines& kept) {
  // Starting from the same stale line as Report makes kept list exactly what the writer left. An
  // empty kept means the stale line went and nothing was written.
  TStringLines sink;
  sink.Add("stale line of an earlier run");
  EXPECT_ERROR(WriteFitReport(set, testNo, numTerms, sink), Error, message);
  EXPECT_EQ(sink.lines, kept);
}

const Lines kStartUpReport(std::begin(kStartUpReportLines), std::end(kStartUpReportLines));

// Set 8 has every x at 2 and y from 1 to 4. Test 2 leaves all three coefficients at zero, so each
// Ycalc is 0 and each residual is -y. The last line is the one only test 2 adds.
const Lines kIdenticalXTest2 = {
    "Data Set: Identical X-values, Fit Test# 2",
    " I       X       Y   Ycalc  residual",
    " 0    2.00    1.00    0.00  -1.00000",
    " 1    2.00    2.00    0.00  -2.00000",
    " 2    2.00    3.00    0.00  -3.00000",
    " 3    2.00    4.00    0.00  -4.00000",
    "",
    "Coefficients",
    "     0.000000   X^0",
    "     0.000000   X^1",
    "     0.000000   X^2",
    " 0.0000000000   correlation coefficient",
    " 0.0000000000   coefficient of determination",
};

TEST(WriteFitReportTest, StartUpReportMatchesLineForLine) {
  EXPECT_EQ(Report(1, 1, 3), kStartUpReport);
}

TEST(WriteFitReportTest, Test2AddsTheDeterminationLineAfterTheCorrelation) {
  Lines expected = kStartUpReport;
  expected[0] = "Data Set: Morvel Data, Fit Test# 2";
  expected.push_back(" 0.9831657800   coefficient of determination");
  EXPECT_EQ(Report(1, 2, 3), expected);
}

TEST(WriteFitReportTest, IdenticalXWithTest2ReportsTheZeroedOutputs) {
  EXPECT_EQ(Report(8, 2, 3), kIdenticalXTest2);
}

// Test numbers other than 1 and 2 print the same zeroed lines as test 2 on this set, but without
// the final determination line.
TEST(WriteFitReportTest, OtherTestNumbersFitNothingAndHaveNoDeterminationLine) {
  for (std::int32_t testNo : {3, 0, -1}) {
    Lines expected = kIdenticalXTest2;
    expected[0] = "Data Set: Identical X-values, Fit Test# " + std::to_string(testNo);
    expected.pop_back();
    EXPECT_EQ(Report(8, testNo, 3), expected);
  }
}

TEST(WriteFitReportTest, IdenticalYWithTest2IsTheConstantTwo) {
  const Lines expected = {
      "Data Set: Identical Y-values, Fit Test# 2",
      " I       X       Y   Ycalc  residual",
      " 0    1.00    2.00    2.00   0.00000",
      " 1    2.00    2.00    2.00   0.00000",
      " 2    3.00    2.00    2.00   0.00000",
      " 3    4.00    2.00    2.00   0.00000",
      "",
      "Coefficients",
      "     2.000000   X^0",
      "     0.000000   X^1",
      "     0.000000   X^2",
      " 0.0000000000   correlation coefficient",
      " 1.0000000000   coefficient of determination",
  };
  EXPECT_EQ(Report(9, 2, 3), expected);
}

TEST(WriteFitReportTest, ThirdOrderSetIsRecoveredWithFourTerms) {
  for (std::int32_t testNo : {1, 2}) {
    const Lines lines = Report(3, testNo, 4);
    // 9 point lines, 4 coefficient lines and 5 fixed lines (title, header, blank, "Coefficients",
    // correlation), plus test 2's determination line: 18 or 19 lines.
    ASSERT_EQ(lines.size(), 9u + 4 + 5 + (testNo == 2 ? 1 : 0));
    // Point lines start at index 2, after title and header. From column 27 on is the residual
    // field, and all nine are zero, so four terms reproduce the third-order data exactly.
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(lines[2 + i].substr(27), "  0.00000") << "test " << testNo << ": " << lines[2 + i];
    // Index 13 is 2 + 9 point lines + the blank line + "Coefficients", so it holds X^0.
    EXPECT_EQ(lines[13], "   -25.132560   X^0");
    EXPECT_EQ(lines[14], "    12.566280   X^1");
    EXPECT_EQ(lines[15], "    -6.283140   X^2");
    EXPECT_EQ(lines[16], "     3.141570   X^3");
  }
}

// Whenever points are fewer than terms, the report is just these two lines naming both counts,
// even for set 0 with no points.
TEST(WriteFitReportTest, TooFewPointsGivesExactlyTwoLines) {
  EXPECT_EQ(Report(8, 1, 5), (Lines{"Too few sample points (4)", "for requested terms   (5)"}));
  EXPECT_EQ(Report(0, 2, 3), (Lines{"Too few sample points (0)", "for requested terms   (3)"}));
  EXPECT_EQ(Report(1, 1, 10), (Lines{"Too few sample points (9)", "for requested terms   (10)"}));
}

TEST(WriteFitReportTest, EqualCountsOfPointsAndTermsAreFitted) {
  const Lines lines = Report(4, 1, 4);
  // Four points with four terms is still fitted: 4 point lines + 4 coefficient lines + 5, and test
  // 1 adds no determination line.
  ASSERT_EQ(lines.size(), 4u + 4 + 5);
  EXPECT_EQ(lines[0], "Data Set: Vantora Theoretical, Fit Test# 1");
}

// The singular system throws before any line is written, and the stale line is gone as well.
TEST(WriteFitReportTest, FailingFitLeavesTheLinesEmpty) {
  ExpectReportError<EMathError>(LoadDataSet(8), 1, 2, "Error in GaussJordan: matrix is singular",
                                {});
}

// Each built-in run ends one of three ways: an EMathError with an emptied sink, the two too-few
// lines, or the full layout counted as points + terms + 5, plus 1 for test 2.
TEST(WriteFitReportTest, LineCountsOfEveryBuiltInRun) {
  for (std::int32_t dataSetNo = 0; dataSetNo <= 11; ++dataSetNo) {
    const TFitDataSet set = LoadDataSet(dataSetNo);
    for (std::int32_t testNo = 1; testNo <= 3; ++testNo) {
      for (std::int32_t numTerms = 2; numTerms <= 15; ++numTerms) {
        SCOPED_TRACE(::testing::Message()
                     << "set " << dataSetNo << ", test " << testNo << ", " << numTerms << " terms");
        TStringLines sink;
        sink.Add("stale");
        try {
          WriteFitReport(set, testNo, numTerms, sink);
        } catch (const EMathError&) {
          EXPECT_TRUE(sink.lines.empty());
          continue;
        }
        const Lines& lines = sink.lines;
        if (set.NumPoints < numTerms) {
          EXPECT_EQ(lines.size(), 2u);
          continue;
        }
        ASSERT_EQ(lines.size(), set.NumPoints + numTerms + 5u + (testNo == 2 ? 1 : 0));
        EXPECT_EQ(lines[0],
                  "Data Set: " + set.DataSetName + ", Fit Test# " + std::to_string(testNo));
        EXPECT_EQ(lines[2].substr(0, 3), " 0 ");
        EXPECT_EQ(lines[2 + set.NumPoints], "");
        EXPECT_EQ(lines[3 + set.NumPoints], "Coefficients");
        // substr(13) skips the 13-character value field, e.g. "     0.000000", leaving the term's
        // label.
        EXPECT_EQ(lines[4 + set.NumPoints].substr(13), "   X^0");
      }
    }
  }
}

// Without the point lines every other line stays as it is, whatever the run: the two
// "Too few" lines, a failed fit's nothing, the lines kept before a late failure.
TEST(WriteFitReportTest, WithoutPointsEveryOtherLineStays) {
  for (std::int32_t dataSetNo = 0; dataSetNo <= 11; ++dataSetNo) {
    const TFitDataSet set = LoadDataSet(dataSetNo);
    for (std::int32_t testNo = 1; testNo <= 3; ++testNo) {
      // Steps of 3 give 2, 5, 8, 11, 14, 17 terms. 17 exceeds the coefficient slots, so reports
      // that stop late are covered too.
      for (std::int32_t numTerms = 2; numTerms <= 17; numTerms += 3) {
        SCOPED_TRACE(::testing::Message()
                     << "set " << dataSetNo << ", test " << testNo << ", " << numTerms << " terms");
        const TFitReport report = MakeFitReport(FitDataOf(set), testNo, numTerms);
        Lines expected = ReportLines(report);
        // Only a fitted report has point lines: one per point, right after the title and header at
        // index 2.
        if (report.Fitted)
          expected.erase(expected.begin() + 2,
                         expected.begin() + 2 + static_cast<std::ptrdiff_t>(report.Points.size()));
        TStringOut out;
        WriteReportLines(report, out, false);
        Lines lines;
        const std::string text = out.Take();
        // When the text ends with a newline, begin reaches its size after the last line, so no
        // empty entry is added; an empty text gives no lines.
        for (std::size_t begin = 0, end; begin < text.size(); begin = end + 1) {
          end = text.find('\n', begin);
          lines.push_back(text.substr(begin, end - begin));
        }
        EXPECT_EQ(lines, expected);
      }
    }
  }
}

TEST(WriteFitReportTest, WideValuesShiftTheRestOfTheirLine) {
  TFitDataSet set;
  set.DataSetName = "wide";
  set.NumPoints = 2;
  set.X = {12345.678L, -0.5L};
  set.Y = {0.000004L, 0.5L};  // residuals -0.000004 and -0.5
  // Test 3 fits nothing, so every Ycalc is 0. The expected lines show 12345.678 rounded to two
  // decimals, filling the X field, and the -0.000004 residual printed as 0.00000 with no sign.
  const Lines lines = Report(set, 3, 2);
  ASSERT_EQ(lines.size(), 2u + 2 + 5);
  EXPECT_EQ(lines[2], " 0 12345.68    0.00    0.00   0.00000");
  EXPECT_EQ(lines[3], " 1   -0.50    0.50    0.00  -0.50000");
}

TEST(WriteFitReportTest, ErrorWhileWritingPointsKeepsTheLinesBeforeIt) {
  const std::string titles = " I       X       Y   Ycalc  residual";
  {
    // The running power overflows at the second point: 10^3000 squared.
    TFitDataSet set;
    set.DataSetName = "huge";
    set.NumPoints = 2;
    set.X = {1.0L, 1e3000L};
    set.Y = {1.0L, 1.0L};
    // The overflow hits while the second point is written, so only the title, the header and the
    // first point's line remain.
    ExpectReportError<EOverflow>(
        set, 3, 2, "Floating point overflow",
        {"Data Set: huge, Fit Test# 3", titles, " 0    1.00    1.00    0.00  -1.00000"});
  }
  {
    // More terms than coefficient slots: the first point reads Coefs[16].
    ExpectReportError<ERangeError>(LoadDataSet(10), 3, 17, "Range check error",
                                   {"Data Set: NIST 10th-order polynomial, Fit Test# 3", titles});
  }
  {
    // A count beyond the 101 slots of X and Y.
    TFitDataSet set;
    set.NumPoints = 102;
    TStringLines sink;
    EXPECT_THROW(WriteFitReport(set, 3, 2, sink), ERangeError);
    // The title, the header and one line for each of the 101 existing slots are written before the
    // range error.
    EXPECT_EQ(sink.lines.size(), 2u + 101);
  }
}

// A part of the report, made alone, is the same slice of the whole report's lines, and
// the count is the whole's, for every kind of report: complete (both tests), too few
// points, a fit that failed, a report that stopped at its second point.
TEST(ReportLinesTest, APartIsTheSameSliceOfTheWhole) {
  TFitDataSet huge;
  huge.DataSetName = "huge";
  huge.NumPoints = 2;
  huge.X = {1.0L, 1e3000L};
  huge.Y = {1.0L, 1.0L};
  const TFitReport reports[] = {
      MakeFitReport(FitDataOf(LoadDataSet(10)), 1, 4),  // 82 points
      MakeFitReport(FitDataOf(LoadDataSet(1)), 2, 3),
      MakeFitReport(FitDataOf(LoadDataSet(8)), 1, 5),  // too few points
      MakeFitReport(FitDataOf(LoadDataSet(8)), 1, 2),  // a singular system
      MakeFitReport(FitDataOf(huge), 3, 2),            // stopped at the second point
  };
  for (const TFitReport& report : reports) {
    const Lines whole = ReportLines(report);
    SCOPED_TRACE(whole.empty() ? std::string("(empty)") : whole.front());
    EXPECT_EQ(ReportLineCount(report), whole.size());
    // Each pair is (first, count). The cases include an empty slice, slices starting at or past
    // the end, and a count of SIZE_MAX, where first + count would wrap.
    for (const auto& [first, count] : std::initializer_list<std::pair<std::size_t, std::size_t>>{
             {0, 0},
             {0, 3},
             {1, 5},
             {2, 10},
             {50, 40},
             {0, 1000},
             {80, 1000},
             {1000, 5},
             {3, std::numeric_limits<std::size_t>::max()}}) {
      const std::size_t from = std::min(first, whole.size());
      // count is capped at the size before adding, so from + count cannot wrap. For example, 20
      // lines with {80, 1000} give from = 20 and to = min(20, 40) = 20, an empty slice.
      const std::size_t to = std::min(whole.size(), from + std::min(count, whole.size()));
      EXPECT_EQ(ReportLines(report, first, count),
                Lines(whole.begin() + static_cast<std::ptrdiff_t>(from),
                      whole.begin() + static_cast<std::ptrdiff_t>(to)))
          << first << ", " << count;
    }
  }
}

}  // namespace
}  // namespace quillon
