// Runs the built quillon-report command as a process and checks what it writes.
#include "engine/data_file.h"
#include "engine/data_sets.h"
#include "engine/degree_table.h"
#include "engine/intervals.h"
#include "engine/statistics.h"
#include "engine/fit_report.h"
#include "report/report_lines.h"
#include "report/format.h"

#include <quillon/CurveFit.h>
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitOrthogonal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/german_locale.h"
#include "common/sanitizers.h"
#include "common/startup_report.h"

extern char** environ;

namespace quillon {
namespace {

// Reals are read back with strtold, so they keep all their bits.
using TJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                   std::uint64_t, Extended>;

struct TRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) text.append(buffer.data(), n);
  std::fclose(file);
  return text;
}

// Environment entries NAME=value that replace the test's own for the command; the locale
// variables are always cleared first, so the command sees only what a test sets.
using TEnvironment = std::vector<std::string>;

TRun RunReport(const std::vector<std::string>& args, const TEnvironment& environment = {},
               const std::string& input = {}) {
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0) continue;
    bool replaced = false;
    for (const std::string& set : environment) replaced = replaced || set.rfind(name + "=", 0) == 0;
    if (!replaced) envText.push_back(entry);
  }
  envText.insert(envText.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argvText = {QUILLON_REPORT_EXE};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::FILE* in = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  posix_spawn_file_actions_adddup2(&actions, fileno(in), 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
  pid_t pid = 0;
  TRun run;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
  }
  std::fclose(in);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

// Runs Script with bash, the report's path in $REPORT: for pipes, limits and redirections.
TRun RunShell(const std::string& Script) {
  std::vector<std::string> argvText = {"/bin/bash", "-c", Script};
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  envText.push_back(std::string("REPORT=") + QUILLON_REPORT_EXE);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
  pid_t pid = 0;
  TRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

std::string FileText(const std::string& Path) {
  std::FILE* f = std::fopen(Path.c_str(), "rb");
  return f == nullptr ? std::string() : ReadAll(f);
}

void WriteFile(const std::string& Path, const std::string& Text) {
  std::FILE* f = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << Path;
  std::fwrite(Text.data(), 1, Text.size(), f);
  std::fclose(f);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> ReportLines(std::int32_t dataSetNo, std::int32_t testNo,
                                     std::int32_t numTerms) {
  TStringLines sink;
  WriteFitReport(LoadDataSet(dataSetNo), testNo, numTerms, sink);
  return sink.lines;
}

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(QuillonReportTest, WritesTheStartUpReportByDefault) {
  const TRun run = RunReport({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Joined(ReportLines(1, 1, 3)));
  EXPECT_EQ(SplitLines(run.out).at(16), " 0.9915471648   correlation coefficient");
}

TEST(QuillonReportTest, WritesTheChosenRun) {
  const TRun run = RunReport({"--data-set", "8", "--test", "2", "--terms", "3"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Data Set: Identical X-values, Fit Test# 2");
  EXPECT_EQ(lines[2], " 0    2.00    1.00    0.00  -1.00000");
  EXPECT_EQ(lines[12], " 0.0000000000   coefficient of determination");
}

TEST(QuillonReportTest, JsonHoldsTheExactValuesOfTheFit) {
  const TRun run = RunReport({"--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const TJson doc = TJson::parse(run.out);
  EXPECT_EQ(doc["data_set"], 1);
  EXPECT_EQ(doc["test"], 1);
  EXPECT_EQ(doc["terms"], 3);
  EXPECT_EQ(doc["name"], "Morvel Data");
  EXPECT_TRUE(doc["coefficient_of_determination"].is_null());

  // The same fit in this process: every real must come back with the same 80 bits.
  const TFitDataSet set = LoadDataSet(1);
  std::array<Extended, kNumCoefs> coefs{};
  Extended corrCoef = 0;
  PolyFit(set.X, set.Y, coefs, corrCoef, set.NumPoints, 3);
  const TJson& c = doc["coefficients"];
  ASSERT_EQ(c.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(SameBits(c[k].get<Extended>(), coefs[k])) << k;
  EXPECT_TRUE(SameBits(doc["correlation_coefficient"].get<Extended>(), corrCoef));
  EXPECT_EQ(FormatFixed(c[0].get<Extended>(), 13, 6), "    -7.826667");
  EXPECT_EQ(FormatFixed(c[1].get<Extended>(), 13, 6), "    10.590045");
  EXPECT_EQ(FormatFixed(c[2].get<Extended>(), 13, 6), "    -1.082955");
  ASSERT_EQ(doc["points"].size(), 9u);
  EXPECT_TRUE(SameBits(doc["points"][0]["y"].get<Extended>(), 2.07L));

  // Every real is written with 21 significant digits.
  const std::regex real(R"(-?\d\.\d{20}e[+-]\d+)");
  const std::regex token(R"(-?\d[\d.eE+\-]*)");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), token);
       it != std::sregex_iterator(); ++it) {
    const std::string text = it->str();
    if (text.find_first_of(".e") != std::string::npos) {
      EXPECT_TRUE(std::regex_match(text, real)) << text;
    }
  }
}

// The text report writes the decimal mark of the user's numeric locale, as the window
// does; the JSON document is the same in every locale.
TEST(QuillonReportTest, TextFollowsTheNumericLocaleAndJsonDoesNot) {
  ASSERT_TRUE(test_support::ProvideGermanLocale()) << "no German locale: run scripts/deps.sh test";
  TEnvironment german = {std::string("LANG=") + test_support::kGermanLocale};
  if (const char* locpath = std::getenv("LOCPATH"))
    german.push_back(std::string("LOCPATH=") + locpath);

  const TRun text = RunReport({}, german);
  ASSERT_EQ(text.status, 0) << text.err;
  std::string expected;
  for (std::string line : kStartUpReportLines) {
    for (char& c : line)
      if (c == '.') c = ',';
    expected += line + "\n";
  }
  EXPECT_EQ(text.out, expected);
  EXPECT_EQ(SplitLines(text.out).at(2), " 0    1,00    2,07    1,68  -0,38958");

  const TRun json = RunReport({"--json"}, german);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, RunReport({"--json"}).out);
}

TEST(QuillonReportTest, JsonOfTooFewPointsHoldsTheTwoLines) {
  const TRun run = RunReport({"--data-set", "0", "--test", "2", "--json"});
  ASSERT_EQ(run.status, 0);
  const TJson doc = TJson::parse(run.out);
  EXPECT_EQ(doc["name"], "");
  EXPECT_EQ(doc["error"], TJson::array({"Too few sample points (0)", "for requested terms   (3)"}));
  EXPECT_FALSE(doc.contains("points"));
}

TEST(QuillonReportTest, FailingFitWritesTheMessageWithAFullStop) {
  const TRun run = RunReport({"--data-set", "8", "--test", "1", "--terms", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error in GaussJordan: matrix is singular.\n");
  const TRun json = RunReport({"--data-set", "8", "--test", "1", "--terms", "2", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, "");
  EXPECT_EQ(json.err, run.err);
}

// --no-points leaves the points out of a built-in set's report as out of a file's, in the
// text and the JSON alike; everything else stays as it is.
TEST(QuillonReportTest, NoPointsLeavesThePointsOutOfABuiltInSet) {
  const TRun text = RunReport({"--data-set", "3", "--terms", "4"});
  const TRun bare = RunReport({"--data-set", "3", "--terms", "4", "--no-points"});
  ASSERT_EQ(bare.status, 0) << bare.err;
  const std::string withoutPoints = [&] {
    std::string kept;
    std::istringstream lines(text.out);
    int number = 0;
    for (std::string line; std::getline(lines, line); ++number)
      if (number < 2 || number > 10) kept += line + "\n";  // 9 point lines after 2 titles
    return kept;
  }();
  EXPECT_EQ(bare.out, withoutPoints);
  const auto all = nlohmann::json::parse(RunReport({"--data-set", "3", "--json"}).out);
  auto none = nlohmann::json::parse(RunReport({"--data-set", "3", "--json", "--no-points"}).out);
  EXPECT_TRUE(all.contains("points"));
  EXPECT_FALSE(none.contains("points"));
  none["points"] = all["points"];
  EXPECT_EQ(none, all);
}

TEST(QuillonReportTest, UsageErrorsGiveOneLineAndStatus2) {
  const std::vector<std::vector<std::string>> kBad = {
      {"--terms", "16"},
      {"--terms", "1"},
      {"--terms", "x"},
      {"--data-set", "abc"},
      {"--data-set", "0x10"},
      {"--data-set", "1e1"},
      {"--test", "2147483648"},
      {"--test", "true"},
      {"--data-set"},
      {"--bogus"},
      {"extra"},
      {"--terms", " 3"},
  };
  for (const auto& args : kBad) {
    const TRun run = RunReport(args);
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("quillon-report: ", 0), 0u) << run.err;
  }
}

TEST(QuillonReportTest, AcceptsEveryThirtyTwoBitNumber) {
  for (const char* number : {"-2147483648", "2147483647", "+12", "-0", "0000"}) {
    const TRun run = RunReport({"--data-set", number, "--test", number});
    EXPECT_EQ(run.status, 0) << number << ": " << run.err;
    EXPECT_EQ(run.out, "Too few sample points (0)\nfor requested terms   (3)\n") << number;
  }
}

TEST(QuillonReportTest, ReadsNumbersAsDecimal) {
  const TRun leadingZeros = RunReport({"--data-set", "010", "--test", "+02", "--terms", "004"});
  EXPECT_EQ(leadingZeros.status, 0) << leadingZeros.err;
  EXPECT_EQ(leadingZeros.out, RunReport({"--data-set", "10", "--test", "2", "--terms", "4"}).out);
  EXPECT_EQ(SplitLines(leadingZeros.out).at(0),
            "Data Set: NIST 10th-order polynomial, Fit Test# 2");
}

const std::string kData = QUILLON_TEST_DATA;

// A data file is reported like a built-in set, named by the file's name; the same data on
// standard input gives the same lines under the name "standard input".
TEST(QuillonReportInput, ReportsTheDataOfAFileOrOfStandardInput) {
  const TRun file =
      RunReport({"--input", kData + "/files/good.csv", "--test", "2", "--terms", "2"});
  ASSERT_EQ(file.status, 0) << file.err;
  const std::vector<std::string> lines = SplitLines(file.out);
  ASSERT_EQ(lines.size(), 5u + 2 + 6);
  EXPECT_EQ(lines[0], "Data Set: good.csv, Fit Test# 2");
  // y = 1 + 1.25x exactly; 2.875 shows half away from zero.
  EXPECT_EQ(lines[2], " 0    1.50    2.88    2.88   0.00000");
  EXPECT_EQ(lines[9], "     1.000000   X^0");
  EXPECT_EQ(lines[10], "     1.250000   X^1");

  const TRun piped = RunReport({"--input", "-", "--test", "2", "--terms", "2"}, {},
                               "1.5,2.875\n2;3.5\n3\t4.75\n4 6.0\n5e0,7.25\n");
  ASSERT_EQ(piped.status, 0) << piped.err;
  std::vector<std::string> expected = lines;
  expected[0] = "Data Set: standard input, Fit Test# 2";
  EXPECT_EQ(SplitLines(piped.out), expected);

  const auto doc =
      nlohmann::json::parse(RunReport({"--input", kData + "/files/good.csv", "--json"}).out);
  EXPECT_EQ(doc["input"], kData + "/files/good.csv");
  EXPECT_FALSE(doc.contains("data_set"));
  EXPECT_EQ(doc["name"], "good.csv");
}

// A file that cannot be read is a usage error: its message, nothing on standard output.
TEST(QuillonReportInput, BadFilesExitWithStatus2AndTheirMessage) {
  const TRun bad = RunReport({"--input", kData + "/files/not_a_number.csv"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "quillon-report: not_a_number.csv, line 2, column 2: expected a number for y, "
            "found \"abc\"\n");
  const TRun both = RunReport({"--input", kData + "/files/good.csv", "--data-set", "2"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, "");
}

// The reader's options as flags: each refusal's hint names the flag that reads the file, and
// with it the file reads as the plain one does; the flags need --input and a valid value.
TEST(QuillonReportInput, ReaderOptionsAreFlagsAndTheHintsNameThem) {
  const std::string writers = kData + "/writers/";
  const TRun plain = RunReport({"--input", writers + "plain.csv", "--json"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto coefficients = nlohmann::json::parse(plain.out)["coefficients"];
  struct Case {
    const char* file;
    std::vector<std::string> flags;
    const char* refusal;  // the message without the flags
  } const kCases[] = {
      {"pandas_to_csv_pipe.csv",
       {"--separator", "|"},
       "pandas_to_csv_pipe.csv, line 2, column 1: expected a number for x, found \"8.3|10.3\" "
       "(numbers separated by \"|\"); use --separator '|'"},
      {"pandas_to_csv_tab_decimal_comma.tsv",
       {"--decimal", ","},
       "pandas_to_csv_tab_decimal_comma.tsv, line 2, column 1: expected a number for x, found "
       "\"8,3\" (a decimal comma is read only in lines split at semicolons); use --decimal ,"},
      {"r_write_csv_utf16le.csv",
       {"--encoding", "utf-16-le"},
       "r_write_csv_utf16le.csv, line 1: not UTF-8 text: every other byte is NUL, as in UTF-16 "
       "(little endian) text without a byte-order mark; use --encoding utf-16-le"},
      {"csv_percent_comments.csv",
       {"--comment", "%"},
       "csv_percent_comments.csv, line 3: the header (line 1) names 6 columns (1 \"%\", 2 "
       "\"exported\", 3 \"by\", 4 \"a\", 5 \"matrix\", 6 \"language\"), and this row has 2 "
       "fields; use --comment % (the header line as a comment)"},
      {"sqlite_list.txt", {"--separator", "|"}, nullptr},
      {"pandas_to_csv_na_rep_null.csv",
       {"--na-values", "NULL,NA", "--drop-missing"},
       "pandas_to_csv_na_rep_null.csv, line 2, column 1: expected a number for x, found "
       "\"NULL\"; use --na-values NULL (as missing values)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const TRun refused = RunReport({"--input", writers + c.file});
    EXPECT_EQ(refused.status, 2);
    if (c.refusal != nullptr) {
      EXPECT_EQ(refused.err, "quillon-report: " + std::string(c.refusal) + "\n");
    }
    std::vector<std::string> args = {"--input", writers + c.file, "--json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const TRun read = RunReport(args);
    ASSERT_EQ(read.status, 0) << read.err;
    if (c.flags.back() != "--drop-missing") {
      EXPECT_EQ(nlohmann::json::parse(read.out)["coefficients"], coefficients);
    }
  }
  const TRun german = RunReport({"--input", writers + "csv_german_grouping.csv"});
  EXPECT_EQ(german.err,
            "quillon-report: csv_german_grouping.csv, line 2, column 2: \"1.234\" and \"10,125\" "
            "(line 2, column 1) read with two decimal marks, \",\" and \".\": one of them may "
            "group digits; use --decimal , --thousands . (1.234 as 1234) or --decimal . "
            "--thousands , (10,125 as 10125)\n");
  struct Usage {
    std::vector<std::string> args;
    const char* message;
  } const kUsage[] = {
      {{"--separator", ";"}, "--separator needs --input (see --help)"},
      {{"--input", "x", "--separator", "ab"}, "--separator takes one character: 'ab' (see --help)"},
      {{"--input", "x", "--separator", "7"},
       "--separator: a separator is one character: not a quote, a digit, a letter, '.', '+' or "
       "'-' (see --help)"},
      {{"--input", "x", "--decimal", ",", "--thousands", ","},
       "--thousands: the thousands mark and the decimal mark must differ (see --help)"},
      {{"--input", "x", "--encoding", "ebcdic"},
       "--encoding takes utf-8, utf-16, utf-16-le, utf-16-be, latin-1 or cp1252: 'ebcdic' (see "
       "--help)"},
  };
  for (const Usage& u : kUsage) {
    const TRun run = RunReport(u.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quillon-report: " + std::string(u.message) + "\n");
  }
}

// A failure after lines were written keeps them, as the window's report box does: the
// running power overflows at the second point of a run without a fit.
TEST(QuillonReportInput, ALateFailurePrintsTheLinesBeforeItThenTheMessage) {
  const TRun run =
      RunReport({"--input", "-", "--test", "3", "--terms", "2"}, {}, "1,1\n1e3000,1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "Data Set: standard input, Fit Test# 3\n"
            " I       X       Y   Ycalc  residual\n"
            " 0    1.00    1.00    0.00  -1.00000\n");
  EXPECT_EQ(run.err, "Floating point overflow.\n");
}

// Several data files are one data set, their rows in order. The fixture splits 24 rows of
// decimals three ways, with and without headers, in the reader's several spellings, and
// keeps the whole as one file.
class QuillonReportFiles : public ::testing::Test {
 protected:
  static constexpr int kRows = 24;
  // A folder per test: ctest runs the tests of this fixture side by side.
  std::string folder = ::testing::TempDir() + "/quillon_report_files_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string whole = folder + "/whole.csv";
  std::vector<std::string> parts = {folder + "/a.csv", folder + "/b.txt", folder + "/c.csv"};

  // Row i: x from 0.7 up by 0.37, y a cubic in x with a wobble, as decimals.
  static std::string Row(int i, char separator) {
    const std::string x = Format("%.2f", {0.7L + 0.37L * i});
    const Extended xv = std::strtold(x.c_str(), nullptr);
    const std::string y =
        Format("%.6f", {1.25L - 0.5L * xv + 0.125L * xv * xv * xv + ((i % 3) - 1) * 0.01L});
    return x + separator + y + "\n";
  }

  void SetUp() override {
    std::filesystem::create_directories(folder);
    std::string all = "load,reading\n", a = "load,reading\n", b, c = "# the rest\nload\treading\n";
    for (int i = 0; i < kRows; ++i) {
      all += Row(i, ',');
      if (i < 10)
        a += Row(i, ',');
      else if (i == 10)
        b += Row(i, ' ');  // one row and no header
      else
        c += Row(i, '\t');
    }
    WriteFile(whole, all);
    WriteFile(parts[0], a);
    WriteFile(parts[1], b);
    WriteFile(parts[2], c);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::vector<std::string> Inputs(const std::vector<std::string>& Paths) const {
    std::vector<std::string> args;
    for (const std::string& path : Paths) args.insert(args.end(), {"--input", path});
    return args;
  }

  static std::vector<std::string> With(std::vector<std::string> Args,
                                       const std::vector<std::string>& More) {
    Args.insert(Args.end(), More.begin(), More.end());
    return Args;
  }
};

// The report lines and the JSON figures of the parts are the whole file's: only the name,
// the point lines (off by default for several files) and "inputs" differ.
TEST_F(QuillonReportFiles, SeveralFilesReportLikeTheirConcatenation) {
  const std::vector<std::vector<std::string>> kRuns = {
      {"--test", "1", "--terms", "3"},
      {"--test", "2", "--terms", "4", "--stats", "--exact"},
      {"--test", "1", "--terms", "6", "--exact"},
      {"--test", "3", "--terms", "2"},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run[1] + " " + run[3] + (run.size() > 4 ? " " + run[4] : ""));
    const TRun one = RunReport(With(Inputs({whole}), run));
    ASSERT_EQ(one.status, 0) << one.err;
    std::vector<std::string> expected = SplitLines(one.out);
    ASSERT_EQ(expected[0], "Data Set: whole.csv, Fit Test# " + run[1]);
    expected[0] = "Data Set: a.csv + 2 more, Fit Test# " + run[1];

    const TRun listed = RunReport(With(Inputs(parts), With(run, {"--points"})));
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(SplitLines(listed.out), expected);

    expected.erase(expected.begin() + 2, expected.begin() + 2 + kRows);
    const TRun unlisted = RunReport(With(Inputs(parts), run));
    ASSERT_EQ(unlisted.status, 0) << unlisted.err;
    EXPECT_EQ(SplitLines(unlisted.out), expected);
    EXPECT_EQ(unlisted.err, one.err);
    // --no-points leaves out the same lines of one file.
    std::vector<std::string> oneUnlisted = expected;
    oneUnlisted[0] = SplitLines(one.out)[0];
    EXPECT_EQ(SplitLines(RunReport(With(Inputs({whole}), With(run, {"--no-points"}))).out),
              oneUnlisted);

    TJson wholeDoc = TJson::parse(RunReport(With(Inputs({whole}), With(run, {"--json"}))).out);
    TJson partsDoc = TJson::parse(RunReport(With(Inputs(parts), With(run, {"--json"}))).out);
    const TJson listedDoc =
        TJson::parse(RunReport(With(Inputs(parts), With(run, {"--json", "--points"}))).out);
    EXPECT_EQ(partsDoc["inputs"], TJson(parts));
    EXPECT_EQ(partsDoc["name"], "a.csv + 2 more");
    EXPECT_FALSE(partsDoc.contains("points"));
    EXPECT_FALSE(partsDoc.contains("input"));
    EXPECT_EQ(listedDoc["points"], wholeDoc["points"]);  // every bit of every point
    EXPECT_EQ(wholeDoc["points"].size(), static_cast<std::size_t>(kRows));
    for (const char* key : {"input", "inputs", "name", "points"}) {
      wholeDoc.erase(key);
      partsDoc.erase(key);
    }
    EXPECT_EQ(partsDoc, wholeDoc);
  }
}

// Each file is read on its own with the same options: a header per file, the same column
// choice, rows with a missing value dropped and counted per file and in all.
TEST_F(QuillonReportFiles, EachFileIsReadWithTheSameOptions) {
  const std::string row = Row(10, ' ');
  WriteFile(parts[1], "load reading extra\n" + row.substr(0, row.size() - 1) + " 9\nNA 1 2\n");
  const TRun refused = RunReport(Inputs(parts));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("b.txt"), std::string::npos) << refused.err;

  const TRun run = RunReport(With(Inputs(parts), {"--columns", "1,2", "--drop-missing", "--json"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "quillon-report: b.txt: left out 1 row with a missing value\n");
  TJson partsDoc = TJson::parse(run.out);
  TJson wholeDoc = TJson::parse(RunReport(With(Inputs({whole}), {"--json"})).out);
  EXPECT_EQ(partsDoc["dropped_rows"], 1);
  EXPECT_EQ(partsDoc["coefficients"], wholeDoc["coefficients"]);
}

// A file that cannot be read ends the run as for one file, and its message names it, the
// line and the column; nothing is written.
TEST_F(QuillonReportFiles, AnErrorInALaterFileNamesThatFile) {
  const TRun bad = RunReport(Inputs({parts[0], kData + "/files/not_a_number.csv", parts[2]}));
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "quillon-report: not_a_number.csv, line 2, column 2: expected a number for y, "
            "found \"abc\"\n");
  const TRun missing = RunReport(Inputs({parts[0], folder + "/nowhere.csv"}));
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("nowhere.csv"), std::string::npos) << missing.err;
}

// Standard input may be one of the files, read in its turn; read twice it is refused, and
// --input takes one file each time it is given.
TEST_F(QuillonReportFiles, StandardInputIsReadOnceInItsTurn) {
  std::string rest;
  for (int i = 10; i < kRows; ++i) rest += Row(i, ',');
  const TRun piped = RunReport(With(Inputs({parts[0], "-"}), {"--points"}), {}, rest);
  ASSERT_EQ(piped.status, 0) << piped.err;
  std::vector<std::string> expected = SplitLines(RunReport(Inputs({whole})).out);
  expected[0] = "Data Set: a.csv + 1 more, Fit Test# 1";
  EXPECT_EQ(SplitLines(piped.out), expected);

  const std::vector<std::vector<std::string>> kRefused = {
      Inputs({"-", parts[0], "-"}),
      {"--input", parts[0], parts[1]},
      Inputs({parts[0], ""}),
  };
  for (const auto& args : kRefused) {
    const TRun run = RunReport(args, {}, rest);
    SCOPED_TRACE(Joined(args));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
  }
  EXPECT_EQ(RunReport(Inputs({"-", parts[0], "-"})).err,
            "quillon-report: standard input (--input -) can be read only once (see --help)\n");
}

// A column of weights is read from every file and follows its rows: --compare's weighted
// fits of the parts are the whole file's.
TEST_F(QuillonReportFiles, WeightsFollowTheirRows) {
  std::string all = "x,y,w\n", first = all, second = all;
  for (int i = 0; i < kRows; ++i) {
    std::string row = Row(i, ',');
    row.insert(row.size() - 1, i % 5 == 0 ? ",0" : "," + std::to_string(i % 4 + 1) + ".5e-1");
    all += row;
    (i < 13 ? first : second) += row;
  }
  WriteFile(whole, all);
  WriteFile(parts[0], first);
  WriteFile(parts[1], second);
  const std::vector<std::string> options = {"--columns", "1,2,3",  "--terms",  "4",
                                            "--compare", "--json", "--no-warn"};
  const TRun one = RunReport(With(Inputs({whole}), options));
  const TRun two = RunReport(With(Inputs({parts[0], parts[1]}), options));
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  TJson wholeDoc = TJson::parse(one.out)["comparison"];
  TJson partsDoc = TJson::parse(two.out)["comparison"];
  EXPECT_EQ(partsDoc["weighted"], true);
  for (const char* method : {"orthogonal", "exact"}) {
    wholeDoc[method].erase("seconds");
    partsDoc[method].erase("seconds");
  }
  EXPECT_EQ(partsDoc, wholeDoc);
}

// A picture never replaces any of the data files.
TEST_F(QuillonReportFiles, APictureNeverReplacesALaterDataFile) {
  const std::string picture = folder + "/c.svg";
  std::filesystem::copy_file(parts[2], picture, std::filesystem::copy_options::overwrite_existing);
  const TRun run = RunReport(With(Inputs({parts[0], picture}), {"--plot", picture}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(FileText(picture), FileText(parts[2]));
}

TEST(QuillonReportStatistics, StatsBlockAndJsonStatistics) {
  const TRun text = RunReport({"--stats"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = SplitLines(text.out);
  ASSERT_EQ(lines.size(), 17u + 14);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 17), ReportLines(1, 1, 3));
  EXPECT_EQ(lines[17], "");
  EXPECT_EQ(lines[18],
            "Statistics of the least-squares problem (from the orthogonal factorisation)");
  EXPECT_EQ(lines[19],
            " Term              Estimate        Std. deviation               t value"
            "               p value");
  EXPECT_EQ(lines[20],
            "  X^0 -7.82666666666667e+00  1.29802192721114e+00 -6.02968755965673e+00"
            "  9.39861515319589e-04");
  EXPECT_EQ(lines[23], "Residual standard deviation     1.02012224460571e+00");
  EXPECT_EQ(lines[27], "Analysis of variance");
  EXPECT_EQ(lines[28],
            "Source        DF        Sum of squares           Mean square           F statistic"
            "               p value");
  EXPECT_EQ(lines[29].substr(0, 16), "Regression     2");
  EXPECT_EQ(lines[30].substr(0, 16), "Residual       6");

  const auto doc = nlohmann::json::parse(RunReport({"--json"}).out);
  const auto& s = doc["statistics"];
  std::vector<std::string> keys;
  for (const auto& item : s.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "adjusted_r_squared", "coefficient_p_values", "coefficient_standard_deviations",
                "coefficient_t_values", "coefficients", "f_p_value", "f_statistic", "r_squared",
                "rank", "regression_degrees_of_freedom", "regression_mean_square",
                "regression_sum_of_squares", "residual_degrees_of_freedom", "residual_mean_square",
                "residual_standard_deviation", "residual_sum_of_squares"}));
  EXPECT_EQ(s["coefficient_standard_deviations"].size(), 3u);
  EXPECT_EQ(s["residual_degrees_of_freedom"], 6);
  // Undefined figures are null: four points, four terms.
  const auto exact =
      nlohmann::json::parse(RunReport({"--data-set", "4", "--terms", "4", "--json"}).out);
  EXPECT_TRUE(exact["statistics"]["f_statistic"].is_null());
  EXPECT_TRUE(exact["statistics"]["coefficient_standard_deviations"][0].is_null());
  EXPECT_TRUE(
      nlohmann::json::parse(RunReport({"--test", "3", "--json"}).out)["statistics"].is_null());
}

// --exact: the exact solution of the data as written beside the fit, and the fit's
// correct digits. Set 10 with 11 terms is beyond what the normal equations can give: no
// correct digit in any coefficient, about 2 in the correlation coefficient.
TEST(QuillonReportExact, JsonAndTextCarryTheExactSolutionAndTheCorrectDigits) {
  const TRun run = RunReport({"--data-set", "10", "--terms", "11", "--exact", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const TJson doc = TJson::parse(run.out);
  const TJson& exact = doc["exact"];
  std::vector<std::string> keys;
  for (const auto& item : exact.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"coefficients", "correct_digits", "correlation_coefficient",
                                      "from_decimals", "r_squared", "statistics"}));
  EXPECT_TRUE(exact["from_decimals"].get<bool>());
  // NIST's certified B0 and R², to the 15 digits it prints.
  EXPECT_EQ(Format("%.10f", {exact["coefficients"][0].get<Extended>()}), "-1467.4896142298");
  EXPECT_EQ(Format("%.15f", {exact["r_squared"].get<Extended>()}), "0.996727416185620");
  EXPECT_EQ(exact["statistics"].size(), doc["statistics"].size());
  EXPECT_EQ(exact["correct_digits"]["worst_coefficient"].get<Extended>(), 0);
  EXPECT_NEAR(
      static_cast<double>(exact["correct_digits"]["correlation_coefficient"].get<Extended>()), 2.1,
      0.2);

  // Set 1 with test 2: every figure right to 17 digits or more.
  const TJson good =
      TJson::parse(RunReport({"--test", "2", "--exact", "--json"}).out)["exact"]["correct_digits"];
  for (const char* figure : {"worst_coefficient", "correlation_coefficient", "r_squared"})
    EXPECT_GE(good[figure].get<Extended>(), 17) << figure;

  // No spread in x: the exact normal equations are singular.
  const TJson singular =
      TJson::parse(RunReport({"--data-set", "8", "--test", "2", "--exact", "--json"}).out);
  EXPECT_EQ(singular["exact"]["error"],
            "ExactPolyFit: the normal equations are singular (fewer distinct x values than terms)");

  const std::vector<std::string> text = SplitLines(RunReport({"--exact"}).out);
  ASSERT_EQ(text.size(), 17u + 9);
  EXPECT_EQ(text[18], "Exact least squares (rational arithmetic, from the decimals as written)");
  EXPECT_EQ(text[20].substr(0, 27), "  X^0 -7.82666666666667e+00");
}

// --plot writes an SVG or PNG picture; without it, nothing of the drawing libraries is
// loaded.
TEST(QuillonReportPlot, WritesSvgAndPngPictures) {
  const std::string folder = ::testing::TempDir();
  const std::string svg = folder + "/quillon-plot-test.svg",
                    png = folder + "/quillon-plot-test.png";
  std::remove(svg.c_str());
  std::remove(png.c_str());
  const TRun a = RunReport({"--data-set", "10", "--terms", "11", "--plot", svg});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, Joined(ReportLines(10, 1, 11)));
  std::FILE* f = std::fopen(svg.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const std::string picture = ReadAll(f);
  EXPECT_NE(picture.find("<svg"), std::string::npos);
  EXPECT_NE(picture.find("NIST 10th-order polynomial, fit test 1, 11 terms"), std::string::npos);

  const TRun b = RunReport({"--input", kData + "/nist_pontius.csv", "--plot", png});
  ASSERT_EQ(b.status, 0) << b.err;
  f = std::fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f).substr(1, 3), "PNG");

  const TRun wrong = RunReport({"--plot", folder + "/picture.gif"});
  EXPECT_EQ(wrong.status, 2);
  // A data file named like a picture is never overwritten by one.
  const std::string data = folder + "/quillon-data.svg";
  std::FILE* d = std::fopen(data.c_str(), "w");
  std::fputs("1,2\n2,3\n3,5\n", d);
  std::fclose(d);
  const TRun over = RunReport({"--input", data, "--plot", data});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.out, "");
  d = std::fopen(data.c_str(), "rb");
  EXPECT_EQ(ReadAll(d), "1,2\n2,3\n3,5\n");
  const TRun unwritable = RunReport({"--plot", folder + "/no/such/folder/p.svg"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.out, Joined(ReportLines(1, 1, 3)));
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

// The command links no drawing library: a plain report needs no display, and --plot
// loads its module only when asked.
TEST(QuillonReportPlot, TheCommandLinksNoDrawingLibrary) {
  std::FILE* ldd = popen((std::string("ldd ") + QUILLON_REPORT_EXE).c_str(), "r");
  ASSERT_NE(ldd, nullptr);
  std::string libraries;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, ldd) != nullptr) libraries += buffer;
  pclose(ldd);
  EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("Qt"), std::string::npos) << libraries;
}

TEST(QuillonReportTest, PrintsVersionAndHelp) {
  const TRun version = RunReport({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("quillon-report ") + QUILLON_VERSION + "\n");
  const TRun help = RunReport({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--data-set", "--input", "--test", "--terms", "--json", "--stats", "--plot", "--version",
        "--points", "--no-points", "Given several times", "the default for several"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// A run of each built-in set (0 to 11) with each fit test, its terms stepping through the
// range: quillon-report prints what tests/data/golden/builtin_reports.txt holds for it (the
// report tests compare every run there in process), a failure only on standard error, and
// its JSON document carries the same figures as its text, each within the text's rounding.
TEST(QuillonReportTest, EveryRunGivesAReportOrACleanErrorAndJsonMatchesText) {
  std::ifstream in(kData + "/golden/builtin_reports.txt");
  std::map<std::string, std::pair<std::string, std::string>> golden;  // out and err of a run
  std::string line, run;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0)
      run = line.substr(3, line.find(':') - 3);
    else if (line.rfind("stderr: ", 0) == 0)
      golden[run].second += line.substr(8) + "\n";
    else
      golden[run].first += line + "\n";
  }
  for (std::int32_t dataSetNo = 0; dataSetNo <= 11; ++dataSetNo) {
    for (std::int32_t testNo = 1; testNo <= 3; ++testNo) {
      const std::int32_t numTerms = 2 + (dataSetNo * 3 + testNo) % 14;
      const std::vector<std::string> args = {
          "--data-set", std::to_string(dataSetNo), "--test",   std::to_string(testNo),
          "--terms",    std::to_string(numTerms),  "--no-warn"};
      const std::string name = "set " + std::to_string(dataSetNo) + ", test " +
                               std::to_string(testNo) + ", terms " + std::to_string(numTerms);
      SCOPED_TRACE(name);
      const TRun text = RunReport(args);
      EXPECT_EQ(text.out, golden[name].first);
      EXPECT_EQ(text.err, golden[name].second);
      std::vector<std::string> jsonArgs = args;
      jsonArgs.push_back("--json");
      const TRun json = RunReport(jsonArgs);
      ASSERT_EQ(json.status, text.status);
      if (text.status == 1) {
        EXPECT_EQ(json.out, "");
        EXPECT_EQ(json.err, text.err);
        continue;
      }
      const std::vector<std::string> lines = SplitLines(text.out);
      const TJson doc = TJson::parse(json.out);
      if (doc.contains("error")) {
        EXPECT_EQ(doc["error"], TJson(lines));
        continue;
      }
      // Each figure of a text line, read back, within half a unit of its last printed place
      // of the document's.
      const auto near = [](const std::string& Text, const TJson& Value, Extended Place) {
        return std::fabs(std::strtold(Text.c_str(), nullptr) - Value.get<Extended>()) <=
               Place / 2 * (1 + 1e-9L);
      };
      const TJson& points = doc["points"];
      const TJson& coefs = doc["coefficients"];
      ASSERT_EQ(lines.size(), points.size() + coefs.size() + 5 + (testNo == 2 ? 1 : 0));
      for (std::size_t i = 0; i < points.size(); ++i) {
        std::istringstream fields(lines[2 + i]);
        std::string index, x, y, ycalc, residual;
        fields >> index >> x >> y >> ycalc >> residual;
        EXPECT_TRUE(near(ycalc, points[i]["ycalc"], 1e-2L)) << lines[2 + i];
        EXPECT_TRUE(near(residual, points[i]["residual"], 1e-5L)) << lines[2 + i];
      }
      std::size_t at = 2 + points.size() + 2;
      for (const TJson& c : coefs) {
        EXPECT_TRUE(near(lines[at], c, 1e-6L)) << lines[at];
        ++at;
      }
      EXPECT_TRUE(near(lines[at], doc["correlation_coefficient"], 1e-10L)) << lines[at];
    }
  }
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

TEST(QuillonReportTrust, JsonCarriesTheConditionNumberAndTheExpectedDigits) {
  const TRun well = RunReport({"--json"});
  ASSERT_EQ(well.status, 0) << well.err;
  const auto wellDoc = nlohmann::json::parse(well.out);
  EXPECT_LT(wellDoc["condition_number"].get<double>(), 1e5);
  EXPECT_GT(wellDoc["expected_digits"].get<double>(), 14);

  const TRun ill = RunReport({"--data-set", "10", "--terms", "11", "--json"});
  ASSERT_EQ(ill.status, 0) << ill.err;
  const auto illDoc = nlohmann::json::parse(ill.out);
  EXPECT_GT(illDoc["condition_number"].get<double>(), 1e29);
  EXPECT_EQ(illDoc["expected_digits"].get<double>(), 0);

  // Pontius: x up to 3·10^6 makes the unscaled condition number 2·10^26, yet both fits keep
  // 15 digits. The estimate does not depend on the scale of x.
  const auto pontius =
      nlohmann::json::parse(RunReport({"--input", kData + "/nist_pontius.csv", "--json"}).out);
  EXPECT_GT(pontius["condition_number"].get<double>(), 1e25);
  EXPECT_GT(pontius["expected_digits"].get<double>(), 12);

  const auto noFit = nlohmann::json::parse(RunReport({"--test", "3", "--json"}).out);
  EXPECT_FALSE(noFit.contains("condition_number"));
  EXPECT_FALSE(noFit.contains("expected_digits"));
}

// Data on a polynomial to the last bit are the first thing a newcomer tries: no warning,
// with or without the statistics, for either fit (set 9's y are all 2, y = 2x, y = 3x² + 1).
TEST(QuillonReportTrust, ExactDataWarnOfNothing) {
  const std::string dir = ::testing::TempDir();
  WriteFile(dir + "/line.csv", "x,y\n1,2\n2,4\n3,6\n4,8\n");
  WriteFile(dir + "/parabola.csv",
            "x,y\n0,1\n1,4\n2,13\n3,28\n4,49\n5,76\n6,109\n7,148\n8,193\n9,244\n");
  const std::vector<std::vector<std::string>> runs = {
      {"--data-set", "9", "--terms", "2"},
      {"--data-set", "9", "--terms", "4"},
      {"--input", dir + "/line.csv", "--terms", "2"},
      {"--input", dir + "/line.csv", "--terms", "3"},
      {"--input", dir + "/parabola.csv", "--terms", "3"},
      {"--input", dir + "/parabola.csv", "--terms", "5"}};
  for (const auto& args : runs)
    for (const char* test : {"1", "2"})
      for (const bool stats : {false, true}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--test", test});
        if (stats) all.push_back("--stats");
        const TRun run = RunReport(all);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "") << all[1] << " " << all[3] << " test " << test;
      }
}

// --stats on monthly data indexed by time: every statistic of the JSON document against the
// exact fit's, which --exact puts beside them: 10 digits at least (p values 9).
TEST(QuillonReportStatistics, CalendarTimeAgreesWithTheExactStatistics) {
  for (const char* terms : {"3", "4", "10"}) {
    SCOPED_TRACE(std::string(terms) + " terms");
    const TRun run = RunReport({"--input", kData + "/r/AirPassengers.csv", "--terms", terms,
                                "--stats", "--exact", "--json", "--no-points", "--no-warn"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    const auto& ours = doc["statistics"];
    const auto& exact = doc["exact"]["statistics"];
    const auto digits = [](double a, double b) {
      return a == b ? 19.0 : -std::log10(std::fabs((a - b) / b));
    };
    for (const auto& [key, value] : exact.items()) {
      SCOPED_TRACE(key);
      const double least = key.find("p_value") != std::string::npos ? 9 : 10;
      if (value.is_array()) {
        for (std::size_t j = 0; j < value.size(); ++j) {
          if (!value[j].is_null()) {
            EXPECT_GE(digits(ours[key][j].get<double>(), value[j].get<double>()), least) << j;
          }
        }
      } else if (value.is_number_float()) {
        EXPECT_GE(digits(ours[key].get<double>(), value.get<double>()), least);
      } else {
        EXPECT_EQ(ours[key], value);
      }
    }
  }
}

// A warning on standard error where fewer than 6 digits are to be expected, naming the
// better method; nowhere else. The report and the exit status stay as they are.
TEST(QuillonReportTrust, WarnsByDefaultWhereFewDigitsAreExpected) {
  const std::string women = kData + "/r/women.csv";
  const std::string pontius = kData + "/nist_pontius.csv";
  const std::regex better(
      "warning: (PolyFit|PolynomialCurveFit) is expected to keep (no|about [0-5]) correct "
      "digits of its coefficients on these data \\(the normal equations square their "
      "condition\\), and its fitted values and correlation coefficient rest on them; the "
      "orthogonal fit, about 1[0-9] \\(quillon-report --compare\\)\n");
  struct TCase {
    const char* name;
    std::vector<std::string> args;
    bool warns;
  };
  const TCase cases[] = {
      {"set 1, 3 terms", {}, false},
      {"set 10, 6 terms (9 digits kept)", {"--data-set", "10", "--terms", "6"}, false},
      {"Pontius, whose x is large", {"--input", pontius}, false},
      {"Pontius, test 2", {"--input", pontius, "--test", "2"}, false},
      {"set 10, 11 terms (none kept)", {"--data-set", "10", "--terms", "11"}, true},
      {"R's women, 6 terms (4.9 kept)", {"--input", women, "--terms", "6"}, true},
      {"R's women, 6 terms, test 2", {"--input", women, "--terms", "6", "--test", "2"}, true},
      {"--warn is still taken", {"--data-set", "10", "--terms", "11", "--warn"}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = RunReport(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    if (c.warns)
      EXPECT_TRUE(std::regex_match(run.err, better)) << run.err;
    else
      EXPECT_EQ(run.err, "");
    std::vector<std::string> quiet = c.args;
    quiet.push_back("--no-warn");
    const TRun silent = RunReport(quiet);
    EXPECT_EQ(silent.err, "");
    EXPECT_EQ(silent.out, run.out);
  }

  // Identical x values: no method has one answer, and the warning says so in the words
  // every front end uses.
  const TRun singular = RunReport({"--data-set", "8", "--test", "2"});
  ASSERT_EQ(singular.status, 0) << singular.err;
  EXPECT_EQ(singular.err, "warning: x has 1 distinct value; 3 terms cannot be determined\n");
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// Filip with 11 terms: the normal equations keep no digit, the orthogonal fit nearly all;
// every method is scored against the same exact solution, and the text and the JSON agree.
TEST(QuillonReportCompare, EveryMethodSideBySide) {
  const std::vector<std::string> args = {"--data-set", "10",        "--terms",
                                         "11",         "--compare", "--no-warn"};
  const TRun text = RunReport(args);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind(Joined(ReportLines(10, 1, 11)), 0), 0u);  // the report comes first
  std::vector<std::string> json = args;
  json.push_back("--json");
  const TRun run = RunReport(json);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto doc = nlohmann::json::parse(run.out)["comparison"];
  const std::vector<std::string> keys = {"normal-equations", "power-sums", "orthogonal", "exact"};
  ASSERT_EQ(doc.size(), keys.size());
  const std::vector<std::string> lines = SplitLines(text.out);
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const auto& method = doc.at(key);
    EXPECT_EQ(method["coefficients"].size(), 11u);
    EXPECT_GT(method["seconds"].get<double>(), 0);
    const double digits = method["correct_digits"]["worst_coefficient"].get<double>();
    if (key == "normal-equations" || key == "power-sums") {
      EXPECT_LT(digits, 1);
      EXPECT_LT(method["expected_digits"].get<double>(), 1);
    } else {
      EXPECT_GT(digits, 15);
      EXPECT_GT(method["expected_digits"].get<double>(), 15);
    }
    // The text table's line for the method shows the same digits, to one decimal.
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(" " + key + " ", 0) == 0;
    });
    ASSERT_NE(line, lines.end());
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", digits);
    EXPECT_NE(line->find(shown), std::string::npos) << *line;
  }

  // No unique answer: every method says so in the same words.
  const auto singular = nlohmann::json::parse(
      RunReport({"--data-set", "8", "--test", "2", "--compare", "--json", "--no-warn"}).out);
  for (const std::string& key : keys)
    EXPECT_EQ(singular["comparison"][key]["error"],
              "x has 1 distinct value; 3 terms cannot be determined")
        << key;
}

// --degrees: the table's text block after the report, and the JSON's rows carrying the
// engine's very figures; without MAX, up to 15 terms or as many as x has distinct values,
// the fit through every point with its undefined figures null.
TEST(QuillonReportDegrees, TextAndJsonCarryTheTable) {
  const std::string women = QUILLON_TEST_DATA "/r/women.csv";
  const TRun text = RunReport({"--input", women, "--degrees", "6", "--no-points"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = SplitLines(text.out);
  const auto title = std::find(lines.begin(), lines.end(),
                               "Degrees: least-squares fits of 1 to 6 terms (* the smallest BIC)");
  ASSERT_NE(title, lines.end()) << text.out;
  ASSERT_GE(lines.end() - title, 8);
  EXPECT_EQ(title[-1], "");
  EXPECT_EQ(title[1],
            " Terms    DF           RSS            R²   Adjusted R²         Sigma           AIC"
            "           BIC             F       p value         PRESS");
  EXPECT_EQ(title[2].substr(0, 26), "     1    14  3.362933e+03");
  EXPECT_EQ(title[6].substr(title[6].size() - 2), " *");  // 5 terms: the smallest BIC
  EXPECT_NE(title[7].back(), '*');                        // 6 terms

  const TUserData data = ReadDataFile(women);
  const TDegreeTable table = DegreeTable(data.X, data.Y, {}, data.NumPoints(), 15);
  const TRun json = RunReport({"--input", women, "--degrees", "--no-points", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const TJson doc = TJson::parse(json.out);
  ASSERT_EQ(doc["degrees"].size(), 15u);
  EXPECT_EQ(doc["chosen_terms"], 8);  // 15 points: BIC's log n charges little for a term
  EXPECT_FALSE(doc.contains("weighted"));
  for (std::size_t m = 0; m < 15; ++m) {
    SCOPED_TRACE(std::to_string(m + 1) + " terms");
    const TJson& row = doc["degrees"][m];
    const TDegreeRow& r = table.Rows[m];
    EXPECT_EQ(row["terms"], r.Terms);
    EXPECT_EQ(row["df"], r.DegreesOfFreedom);
    EXPECT_TRUE(SameBits(row["rss"].get<Extended>(), r.ResidualSumOfSquares));
    for (const auto& [key, value] : {std::pair{"r_squared", r.RSquared},
                                     {"adj_r_squared", r.AdjustedRSquared},
                                     {"sigma", r.Sigma},
                                     {"aic", r.Aic},
                                     {"bic", r.Bic},
                                     {"f", r.F},
                                     {"f_p_value", r.FPValue},
                                     {"press", r.Press}}) {
      ASSERT_EQ(row[key].is_null(), !value.has_value()) << key;
      if (value) {
        EXPECT_TRUE(SameBits(row[key].get<Extended>(), *value)) << key;
      }
    }
  }
  EXPECT_TRUE(doc["degrees"][14]["sigma"].is_null());  // 15 points, 15 terms

  // Weighted: the flag, and the rows of the weighted fits.
  const TRun weighted = RunReport({"--input", QUILLON_TEST_DATA "/../../docs/examples/weighted.csv",
                                   "--columns", "x,y,w", "--degrees", "3", "--json"});
  ASSERT_EQ(weighted.status, 0) << weighted.err;
  const TJson w = TJson::parse(weighted.out);
  EXPECT_EQ(w["weighted"], true);
  EXPECT_EQ(w["degrees"].size(), 3u);
  EXPECT_EQ(w["degrees"][0]["df"], 8);  // ten readings, one of weight 0
}

// --level and --predict: the coefficients' intervals and the bands at each x of the file,
// the engine's figures to the bit; 0.95 without --level; the x values from standard input
// too.
TEST(QuillonReportIntervals, PredictsAtEachXOfTheFile) {
  const std::string cars = QUILLON_TEST_DATA "/r/cars.csv";
  const auto dir = std::filesystem::path(::testing::TempDir());
  const std::string at = (dir / "quillon_predict_at.txt").string();
  WriteFile(at, "speed\n4\n12.5\n# beyond the data\n30\n");
  const TRun json =
      RunReport({"--input", cars, "--terms", "3", "--predict", at, "--no-points", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const TJson doc = TJson::parse(json.out)["intervals"];
  const TUserData data = ReadDataFile(cars);
  const auto fit = LeastSquaresStatistics(data.X, data.Y, {}, data.NumPoints(), 3);
  ASSERT_TRUE(fit);
  const TIntervals expected = Intervals(*fit, 0.95L, std::vector<Extended>{4, 12.5L, 30});
  EXPECT_TRUE(SameBits(doc["level"].get<Extended>(), 0.95L));
  EXPECT_EQ(doc["residual_degrees_of_freedom"], 47);
  EXPECT_TRUE(SameBits(doc["t_quantile"].get<Extended>(), *expected.Coefficients.Quantile));
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_TRUE(SameBits(doc["lower"][j].get<Extended>(), *expected.Coefficients.Lower[j]));
    EXPECT_TRUE(SameBits(doc["upper"][j].get<Extended>(), *expected.Coefficients.Upper[j]));
  }
  ASSERT_EQ(doc["predictions"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const TJson& p = doc["predictions"][i];
    const TPrediction& e = expected.Predictions[i];
    EXPECT_TRUE(SameBits(p["x"].get<Extended>(), e.X));
    EXPECT_TRUE(SameBits(p["fit"].get<Extended>(), e.Fit));
    EXPECT_TRUE(SameBits(p["standard_error"].get<Extended>(), *e.StandardError));
    EXPECT_TRUE(SameBits(p["confidence_lower"].get<Extended>(), *e.ConfidenceLower));
    EXPECT_TRUE(SameBits(p["prediction_upper"].get<Extended>(), *e.PredictionUpper));
  }

  const TRun text = RunReport(
      {"--input", cars, "--terms", "3", "--level", "0.9", "--predict", "-", "--no-points"}, {},
      "4\n30\n");
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = SplitLines(text.out);
  const auto title = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Confidence intervals at 90 % (the least-squares fit of 3 terms; t = ", 0) == 0;
  });
  ASSERT_NE(title, lines.end()) << text.out;
  ASSERT_EQ(lines.end() - title, 10);
  EXPECT_EQ(title[1], " Term                 Lower                 Upper");
  EXPECT_EQ(title[6], "Predictions at 90 %");
  EXPECT_EQ(title[8].substr(0, 21), " 4.00000000000000e+00");

  // --level alone: the coefficients' intervals, no predictions.
  const TJson levelOnly =
      TJson::parse(RunReport({"--input", cars, "--level", "0.5", "--no-points", "--json"}).out);
  EXPECT_TRUE(levelOnly["intervals"]["predictions"].empty());
  EXPECT_EQ(levelOnly["intervals"]["lower"].size(), 3u);
}

// What the new options refuse: a usage error (status 2) with one line and nothing written.
TEST(QuillonReportIntervals, RefusesWhatCannotBe) {
  const std::string cars = QUILLON_TEST_DATA "/r/cars.csv";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } const cases[] = {
      {{"--level", "1.5"},
       "quillon-report: --level takes a number above 0 and below 1, such as 0.95: '1.5' (see "
       "--help)\n"},
      {{"--level", "95%"},
       "quillon-report: --level takes a number above 0 and below 1, such as 0.95: '95%' (see "
       "--help)\n"},
      {{"--degrees", "0"}, nullptr},
      {{"--degrees", "16"}, nullptr},
      {{"--predict", QUILLON_TEST_DATA "/no such file"}, nullptr},
      {{"--input", "-", "--predict", "-"},
       "quillon-report: standard input (--input - or --predict -) can be read only once (see "
       "--help)\n"},
      {{"--input", QUILLON_TEST_DATA "/../../docs/examples/weighted.csv", "--weights", "w"},
       "quillon-report: --weights needs --compare, --degrees, --level or --predict: only the "
       "orthogonal and exact fits take weights, not the fit test's PolyFit or "
       "PolynomialCurveFit (see --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const TRun run = RunReport(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
    if (c.message != nullptr) {
      EXPECT_EQ(run.err, c.message);
    }
  }
  const TRun bad = RunReport({"--input", cars, "--predict", "-"}, {}, "4\nfast\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "quillon-report: --predict: standard input, line 2, column 1: expected a number for "
            "x, found \"fast\"\n");
  // An x so far out that the curve leaves the extended range: the block says why.
  const TRun far = RunReport({"--input", cars, "--predict", "-", "--no-points"}, {}, "1e3000\n");
  EXPECT_EQ(far.status, 0);
  EXPECT_NE(far.out.find("\nIntervals: none (Floating point overflow)\n"), std::string::npos)
      << far.out;
}

namespace fs = std::filesystem;

// AddressSanitizer reserves terabytes of address space: a program built with it cannot
// start under ulimit -v at all.
constexpr bool kAddressLimitsWork = !test::kAddressSanitizer;

// A folder of its own under the test's temporary folder, removed at the end.
struct TFolder {
  explicit TFolder(const std::string& Name) : Path(::testing::TempDir() + "/" + Name) {
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string Path;
};

// A picture is drawn in memory and committed whole: on a full disk the old picture stays
// as it was, with the system's reason and exit 1, and no temporary file is left.
TEST(QuillonReportSafety, AFullDiskLeavesTheOldPictureWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const TFolder folder("quillon-full-disk");
  const TRun mount = RunShell("mount -t tmpfs -o size=64k quillon-test " + folder.Path);
  if (mount.status != 0) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.err;
  for (const char* name : {"old.svg", "old.png"}) {
    SCOPED_TRACE(name);
    const std::string old = folder.Path + "/" + name;
    WriteFile(old, "the old picture");
    WriteFile(folder.Path + "/filler", std::string(40 << 10, 'x'));
    const TRun run =
        RunReport({"--data-set", "10", "--terms", "11", "--exact", "--no-warn", "--plot", old});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.rfind(Joined(ReportLines(10, 1, 11)), 0), 0u);  // the report stands
    EXPECT_EQ(run.err, "quillon-report: cannot write " + old + ": No space left on device\n");
    EXPECT_EQ(FileText(old), "the old picture");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", name})) << "a temporary file was left";
    fs::remove(old);
  }
  RunShell("umount " + folder.Path);
}

// Only a regular file is replaced by a picture, and never the file being read, however
// its path is spelled: a FIFO, a link to a device, the data file by another name, a hard
// link to it, standard input redirected from it. A link to a regular file is followed.
TEST(QuillonReportSafety, OnlyRegularFilesOtherThanTheDataAreReplaced) {
  const TFolder folder("quillon-targets");
  const std::string f = folder.Path;
  ASSERT_EQ(mkfifo((f + "/fifo.svg").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", f + "/null.svg");
  WriteFile(f + "/data.svg", "1,2\n2,3\n3,5\n");
  fs::create_hard_link(f + "/data.svg", f + "/hard.png");
  const struct {
    std::string script, message;
  } kRefused[] = {
      {"$REPORT --plot " + f + "/fifo.svg", "cannot write " + f + "/fifo.svg: not a regular file"},
      {"$REPORT --plot " + f + "/null.svg", "cannot write " + f + "/null.svg: not a regular file"},
      {"$REPORT --input " + f + "/data.svg --plot " + f + "/../quillon-targets/./data.svg",
       "it is the data file being read"},
      {"$REPORT --input " + f + "/data.svg --plot " + f + "/hard.png",
       "it is the data file being read"},
      {"$REPORT --input - --plot " + f + "/data.svg < " + f + "/data.svg",
       "it is the data file being read"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.script);
    const TRun run = RunShell(c.script);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(fs::is_fifo(f + "/fifo.svg"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(FileText(f + "/data.svg"), "1,2\n2,3\n3,5\n");

  WriteFile(f + "/real.svg", "old");
  fs::create_symlink(f + "/real.svg", f + "/link.svg");
  const TRun linked = RunReport({"--plot", f + "/link.svg"});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(fs::is_symlink(f + "/link.svg"));
  EXPECT_NE(FileText(f + "/real.svg").find("</svg>"), std::string::npos);
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The tests below that need a caller who may not write every file run the report as the
// user nobody when they run as root (to whom every file is writable).
std::string AsAnotherUser() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// A picture replaces only a file the caller could have written, as an ordinary write
// would (a rename alone would not ask), and the file replaced keeps its mode, owner and
// group; one whose owner a new file cannot keep is left as it is.
TEST(QuillonReportSafety, APictureReplacesOnlyWhatTheCallerMayWriteAndKeepsItsModeAndOwner) {
  const TFolder folder("quillon-protected");
  const std::string f = folder.Path;
  const bool root = ::geteuid() == 0;
  fs::permissions(f, fs::perms::all);  // a folder shared with the other user
  const auto own = [&](const std::string& Path, uid_t Owner) {
    if (root) {
      ASSERT_EQ(::chown(Path.c_str(), Owner, Owner), 0);
    }
  };
  WriteFile(f + "/mine.svg", "protected");  // the caller's own, read-only
  own(f + "/mine.svg", 65534);
  fs::permissions(f + "/mine.svg",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const TRun mine = RunShell(AsAnotherUser() + "$REPORT --plot " + f + "/mine.svg");
  EXPECT_EQ(mine.status, 2);
  EXPECT_EQ(mine.out, "");
  EXPECT_EQ(mine.err, "quillon-report: cannot write " + f + "/mine.svg: Permission denied\n");
  EXPECT_EQ(FileText(f + "/mine.svg"), "protected");
  if (root) {
    // Another user's file the caller may write: a new file would be the caller's.
    WriteFile(f + "/theirs.svg", "theirs");
    fs::permissions(f + "/theirs.svg", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::group_write |
                                           fs::perms::others_read | fs::perms::others_write);
    const TRun theirs = RunShell(AsAnotherUser() + "$REPORT --plot " + f + "/theirs.svg");
    EXPECT_EQ(theirs.status, 1);
    EXPECT_EQ(theirs.err, "quillon-report: cannot write " + f +
                              "/theirs.svg: its owner and group cannot be kept: Operation not "
                              "permitted\n");
    EXPECT_EQ(FileText(f + "/theirs.svg"), "theirs");
  }
  // A writable file keeps its mode, and (written by root for another user) its owner.
  WriteFile(f + "/kept.svg", "old");
  own(f + "/kept.svg", 65534);
  fs::permissions(f + "/kept.svg",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const TRun kept = RunReport({"--plot", f + "/kept.svg"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  struct stat info {};
  ASSERT_EQ(::stat((f + "/kept.svg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604U);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534U);
    EXPECT_EQ(info.st_gid, 65534U);
  }
  EXPECT_NE(FileText(f + "/kept.svg").find("</svg>"), std::string::npos);
  // A name of the system's longest length: the temporary name does not grow with it.
  const std::string longest = std::string(251, 'p') + ".svg";
  const TRun named = RunReport({"--plot", f + "/" + longest});
  EXPECT_EQ(named.status, 0) << named.err;
  std::vector<std::string> expected = {"kept.svg", "mine.svg", longest};
  if (root) expected.push_back("theirs.svg");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(f), expected) << "a temporary file was left";
}

// A program ended while its picture is written leaves the old picture and no temporary
// file: the new file has no name while it is written (even SIGKILL leaves nothing), and
// where the file system has no unnamed files, the ending signals remove the temporary
// name. The disk is slowed in fsync, and the signal sent once the write is under way.
TEST(QuillonReportSafety, AWriteEndedByASignalLeavesTheOldPictureAndNoTemporary) {
  const struct {
    const char* Name;
    const char* Signal;
    bool NoUnnamedFiles;
    const char* Out;  // temporaries named while writing, then the exit status
  } kCases[] = {
      {"SIGTERM, unnamed", "TERM", false, "0\n143\n"},
      {"SIGKILL, unnamed", "KILL", false, "0\n137\n"},
      {"SIGTERM, named temporary", "TERM", true, "1\n143\n"},
      {"SIGHUP, named temporary", "HUP", true, "1\n129\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TFolder folder("quillon-signal");
    const std::string f = folder.Path;
    WriteFile(f + "/old.svg", "the old picture");
    const TRun run = RunShell(std::string("LD_PRELOAD=") + QUILLON_SLOW_DISK +
                              " ASAN_OPTIONS=verify_asan_link_order=0 QUILLON_SLOW_FSYNC_MS=20000"
                              " QUILLON_SLOW_FSYNC_MARK=" +
                              f + "/mark" + (c.NoUnnamedFiles ? " QUILLON_NO_TMPFILE=1" : "") +
                              " $REPORT --plot " + f +
                              "/old.svg > /dev/null & pid=$!\n"
                              "while [ ! -e " +
                              f +
                              "/mark ]; do sleep 0.01; done\n"
                              "ls -A " +
                              f +
                              " | grep -c '^\\.quillon-'\n"
                              "kill -" +
                              c.Signal + " $pid; wait $pid; echo $?");
    EXPECT_EQ(run.out, c.Out) << run.err;
    EXPECT_EQ(Listing(f), (std::vector<std::string>{"mark", "old.svg"}));
    EXPECT_EQ(FileText(f + "/old.svg"), "the old picture");
  }
}

// A reader that goes away does not stop the picture; the failed write is reported.
TEST(QuillonReportSafety, AClosedStandardOutputStillGetsThePictureWritten) {
  const TFolder folder("quillon-pipe");
  std::string data;
  for (int i = 0; i < 20000; ++i) data += std::to_string(i) + "," + std::to_string(i % 17) + "\n";
  WriteFile(folder.Path + "/data.csv", data);
  const TRun run = RunShell("$REPORT --input " + folder.Path + "/data.csv --plot " + folder.Path +
                            "/p.svg | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quillon-report: cannot write to standard output: Broken pipe\n");
  const std::string picture = FileText(folder.Path + "/p.svg");
  EXPECT_NE(picture.find("</svg>"), std::string::npos);
}

TEST(QuillonReportSafety, WriteFailuresAndEmptyNamesAreReported) {
  for (const char* option : {"--help", "--version"}) {
    const TRun run = RunShell(std::string("$REPORT ") + option + " > /dev/full");
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.err,
              "quillon-report: cannot write to standard output: No space left on device\n");
  }
  const TRun report = RunShell("$REPORT --json > /dev/full");
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err,
            "quillon-report: cannot write to standard output: No space left on device\n");
  const TRun empty = RunReport({"--input", ""});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.out, "");
}

// File names come from users: bytes that are not UTF-8 become U+FFFD in the JSON, control
// characters are escaped in the text header, the picture and every message.
TEST(QuillonReportSafety, FileNamesCannotForgeLinesOrBreakDocuments) {
  const TFolder folder("quillon-names");
  const std::string latin = folder.Path + "/caf\xE9.csv";
  WriteFile(latin, "\"a\x01\",b\n1,2\n2,3\n3,5\n");
  const TRun json = RunReport({"--json", "--input", latin});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["input"], folder.Path + "/caf\xEF\xBF\xBD.csv");

  const std::string forged = folder.Path + "/x.csv\nData Set: forged.csv, Fit Test# 1";
  WriteFile(forged, "1,2\n2,3\n3,5\n");
  const TRun text = RunReport({"--input", forged, "--plot", folder.Path + "/p.svg"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(SplitLines(text.out).at(0),
            "Data Set: x.csv\\nData Set: forged.csv, Fit Test# 1, Fit Test# 1");
  EXPECT_EQ(SplitLines(text.out).size(), 2u + 3 + 2 + 3 + 1);
  const TRun labelled = RunReport({"--input", latin, "--plot", folder.Path + "/q.svg"});
  ASSERT_EQ(labelled.status, 0) << labelled.err;
  for (const char* svg : {"/p.svg", "/q.svg"}) {
    const std::string picture = FileText(folder.Path + svg);
    EXPECT_EQ(std::count_if(
                  picture.begin(), picture.end(),
                  [](char c) { return c >= 0 && c < 0x20 && c != '\n' && c != '\r' && c != '\t'; }),
              0)
        << svg;
  }
  const TRun missing = RunReport({"--input", folder.Path + "/no\nsuch.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(SplitLines(missing.err).size(), 1u) << missing.err;
}

// Under a limit on the address space, a million points end in a report or in "Out of
// memory." with exit 1: never in an abort. Storage refused while the file is read ends the
// program ("quillon-report: Out of memory."); refused to the fit, it is the report's
// failure line ("Out of memory."). Which one a limit meets depends on how much the reader
// holds, so both are taken.
TEST(QuillonReportSafety, AMemoryLimitEndsInOutOfMemoryNeverAnAbort) {
  if (!kAddressLimitsWork) GTEST_SKIP() << "ulimit -v does not hold an AddressSanitizer build";
  const TFolder folder("quillon-limit");
  const std::string data = folder.Path + "/million.csv";
  {
    std::FILE* f = std::fopen(data.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 1000000; ++i)
      std::fprintf(f, "%.17g,%.17g\n", i * 1e-6 - 0.5, 1 + 2.5 * i * 1e-6 + (i % 7) * 1e-3);
    std::fclose(f);
  }
  int outOfMemory = 0;
  for (const int megabytes : {50, 100, 300, 700}) {
    for (const char* mode : {"", "--json", "--stats --exact"}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB " + mode);
      const TRun run =
          RunShell("ulimit -v " + std::to_string(megabytes * 1024) +
                   "; exec $REPORT --terms 4 --input " + data + " " + mode + " > /dev/null");
      ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << ": " << run.err;
      if (run.status == 1) {
        EXPECT_TRUE(run.err == "quillon-report: Out of memory.\n" || run.err == "Out of memory.\n")
            << run.err;
        ++outOfMemory;
      }
    }
  }
  EXPECT_GT(outOfMemory, 0) << "no limit was low enough to test the message";
}

// One decimal of 3,000,000 digits under limits on the address space: storage refused to
// GMP inside the exact fit (its rational results here, at 140 MB) is "Out of memory" like
// any other, never GMP's own abort ("GNU MP: Cannot allocate memory", exit 134).
TEST(QuillonReportSafety, StorageRefusedInsideGmpIsOutOfMemoryNeverAnAbort) {
  if (!kAddressLimitsWork) GTEST_SKIP() << "ulimit -v does not hold an AddressSanitizer build";
  const TFolder folder("quillon-gmp-limit");
  const std::string data = folder.Path + "/long.csv";
  std::string digits(3000000, '0');
  for (std::size_t i = 0; i < digits.size(); ++i) digits[i] = static_cast<char>('0' + i * 7 % 10);
  WriteFile(data, "1." + digits + ",2\n3,4\n5,7\n6,1\n");
  int outOfMemory = 0;
  for (const int megabytes : {100, 140, 180}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    const TRun run = RunShell("ulimit -v " + std::to_string(megabytes * 1024) +
                              "; exec $REPORT --terms 2 --exact --input " + data);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << ": " << run.err;
    EXPECT_EQ(run.err.find("GNU MP"), std::string::npos) << run.err;
    if (run.out.find("(Out of memory)") != std::string::npos ||
        run.err.find("Out of memory.") != std::string::npos)
      ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0) << "no limit was low enough to test the message";
}

// Endless or enormous input that is not text is refused at its first bytes: zeros through
// a pipe under a limit of 200 MB (read whole, they would pass it ten times over), and a
// sparse file of 50 GB.
TEST(QuillonReportSafety, EndlessZerosAreRefusedAtOnce) {
  const std::string limit = kAddressLimitsWork ? "ulimit -v 200000; " : "";
  const TRun piped =
      RunShell(limit + "head -c 2000000000 /dev/zero | $REPORT --input -; exit ${PIPESTATUS[1]}");
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err,
            "quillon-report: standard input, line 1: not a text file (it holds a NUL byte)\n");
  const TRun device = RunShell("$REPORT --input - < /dev/zero");
  EXPECT_EQ(device.status, 2);
  EXPECT_EQ(device.err, "quillon-report: standard input: cannot read: not a regular file\n");
  const TFolder folder("quillon-sparse");
  const std::string sparse = folder.Path + "/sparse.csv";
  ASSERT_EQ(RunShell("truncate -s 50G " + sparse).status, 0);
  const TRun big = RunShell(limit + "$REPORT --input " + sparse);
  EXPECT_EQ(big.status, 2);
  EXPECT_EQ(big.err, "quillon-report: sparse.csv, line 1: not a text file (it holds a NUL byte)\n");
}

// A plotting module of another interface version is refused before it is used.
TEST(QuillonReportSafety, APlotModuleOfAnotherVersionIsRefused) {
  const std::string copy = std::string(QUILLON_FAKE_PLOT_DIR) + "/quillon-report";
  fs::copy_file(QUILLON_REPORT_EXE, copy, fs::copy_options::overwrite_existing);
  const TFolder folder("quillon-version");
  const TRun run = RunShell(copy + " --plot " + folder.Path + "/p.svg");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "quillon-report: the plotting library quillon-plot.so has interface version "
            "999, this program needs version 4; install both from the same build\n");
  EXPECT_FALSE(fs::exists(folder.Path + "/p.svg"));
}

// Weights are numpy.polyfit's w: --compare's orthogonal and exact rows are the fits the
// Python module's method='orthogonal' and method='exact' make with w= (OrthogonalPolyFit of
// the nearest extended reals, ExactPolyFit of the decimals as written), bit for bit; the
// seed's two fits take none. A third column in --columns is the same as --weights. Runs
// that would show only the seed's fits refuse weights.
TEST(QuillonReportCompare, WeightsAreTakenByTheOrthogonalAndExactFits) {
  const TFolder folder("quillon-weights");
  const std::string path = folder.Path + "/weighted.csv";
  std::vector<std::string> xs, ys, ws;
  std::string text = "t,v,wt\n";
  for (int i = 0; i < 40; ++i) {
    xs.push_back(std::to_string(i) + "." + std::to_string(i % 7) + "3");
    ys.push_back(std::to_string(3 * i % 11) + ".0" + std::to_string(i % 9) + "1e" +
                 std::to_string(i % 3));
    ws.push_back(i % 10 == 0 ? "0" : std::to_string(i % 4 + 1) + ".25e-1");
    text += xs.back() + "," + ys.back() + "," + ws.back() + "\n";
  }
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  const auto nearest = [](const std::vector<std::string>& Texts) {
    std::vector<Extended> values;
    for (const std::string& t : Texts) values.push_back(std::strtold(t.c_str(), nullptr));
    return values;
  };
  const std::vector<Extended> x = nearest(xs), y = nearest(ys), w = nearest(ws);
  constexpr std::int32_t kTerms = 4;
  std::vector<Extended> orthogonal(kTerms);
  TOrthogonalFitStatistics statistics;
  OrthogonalPolyFit(x, y, w, orthogonal, statistics, 40, kTerms);
  const TExactFit exact = ExactPolyFit(xs, ys, ws, 40, kTerms);

  std::vector<TJson> comparisons;
  for (const std::vector<std::string>& choice : {std::vector<std::string>{"--weights", "wt"},
                                                 {"--weights", "3"},
                                                 {"--columns", "t,v,wt"},
                                                 {"--columns", "1,2,3"}}) {
    SCOPED_TRACE(choice[1]);
    const TRun run = RunReport({"--input", path, choice[0], choice[1], "--terms", "4", "--compare",
                                "--json", "--no-warn"});
    ASSERT_EQ(run.status, 0) << run.err;
    const TJson doc = TJson::parse(run.out)["comparison"];
    EXPECT_EQ(doc["weighted"], true);
    EXPECT_EQ(doc["normal-equations"]["error"], "PolyFit takes no weights");
    EXPECT_EQ(doc["power-sums"]["error"], "PolynomialCurveFit takes no weights");
    for (std::size_t k = 0; k < kTerms; ++k) {
      EXPECT_TRUE(SameBits(doc["orthogonal"]["coefficients"][k].get<Extended>(), orthogonal[k]))
          << k;
      EXPECT_TRUE(SameBits(doc["exact"]["coefficients"][k].get<Extended>(), exact.Coefs[k].Nearest))
          << k;
    }
    EXPECT_GT(doc["orthogonal"]["correct_digits"]["worst_coefficient"].get<double>(), 15);
    comparisons.push_back(doc);
  }
  for (TJson& doc : comparisons)
    for (const char* method : {"orthogonal", "exact"}) doc[method].erase("seconds");
  for (const TJson& doc : comparisons) EXPECT_EQ(doc, comparisons.front());

  const TRun textRun = RunReport({"--input", path, "--weights", "wt", "--compare", "--no-warn"});
  ASSERT_EQ(textRun.status, 0) << textRun.err;
  EXPECT_NE(textRun.out.find("\nMethods compared, weighted (correct digits against the exact "
                             "weighted least-squares solution)\n"),
            std::string::npos)
      << textRun.out;

  const std::vector<std::vector<std::string>> kRefused = {
      {"--input", path, "--weights", "wt"},  // only the seed's fit would run
      {"--input", path, "--weights", "wt", "--compare", "--exact"},
      {"--input", path, "--columns", "t,v,wt", "--weights", "wt", "--compare"},
      {"--weights", "3", "--compare"},  // no file
      {"--input", path, "--columns", "t,v,", "--compare"},
      {"--input", path, "--weights", "v", "--columns", "t,v", "--compare"},  // y again
      {"--input", path, "--weights", "-1", "--compare"},
  };
  for (const auto& args : kRefused) {
    const TRun run = RunReport(args);
    std::string trace;
    for (const std::string& arg : args) trace += arg + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
  }
}

}  // namespace
}  // namespace quillon
