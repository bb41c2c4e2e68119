// Data files: what a good file gives, bit for bit, and one table of every fault with the
// message it earns. The fixture files are under tests/data/files.
#include "engine/data_file.h"
#include "engine/fit_data.h"
#include <quillon/Messages.h>

#include <quillon/DecimalText.h>

#include <gtest/gtest.h>

#include <clocale>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <fcntl.h>
#include <sys/inotify.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "common/expect_error.h"
#include "common/german_locale.h"

namespace quillon {
namespace {

const std::filesystem::path kFiles = QUILLON_TEST_DATA "/files";

std::string File(const char* Name) { return (kFiles / Name).string(); }

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

std::vector<std::string> Texts(const TDecimalTexts& Texts) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < Texts.size(); ++i) all.emplace_back(Texts[i]);
  return all;
}

// strtold in the C locale: the nearest extended real, as the reader must give it.
Extended Nearest(const char* Text) {
  test_support::TNumericLocale restore;
  std::setlocale(LC_NUMERIC, "C");
  return std::strtold(Text, nullptr);
}

TEST(DataFile, ReadsEverySeparatorCommentsHeaderAndKeepsTheTexts) {
  const TUserData data = ReadDataFile(File("good.csv"));
  EXPECT_EQ(data.Name, "good.csv");
  EXPECT_EQ(data.XName, "load");
  EXPECT_EQ(data.YName, "reading");
  EXPECT_EQ(data.X, (std::vector<Extended>{1.5L, 2, 3, 4, 5}));
  EXPECT_EQ(data.Y, (std::vector<Extended>{2.875L, 3.5L, 4.75L, 6, 7.25L}));
  EXPECT_EQ(Texts(data.XText), (std::vector<std::string>{"1.5", "2", "3", "4", "5e0"}));
  EXPECT_EQ(Texts(data.YText), (std::vector<std::string>{"2.875", "3.5", "4.75", "6.0", "7.25"}));
  EXPECT_EQ(data.Columns, (std::vector<std::string>{"load", "reading"}));
  EXPECT_EQ(data.DroppedRows, 0);
}

// Every decimal becomes the extended real nearest to it, in whatever locale: the fast
// path (up to 19 digits, powers of ten up to 27) and the rest alike.
TEST(DataFile, DecimalsBecomeTheNearestExtendedRealInAnyLocale) {
  const char* const kDecimals[] = {"0.1",
                                   "2.07",
                                   "-8.781464495",
                                   "0.402962525080404E-04",
                                   "1e27",
                                   "1e-27",
                                   "1e28",
                                   "123456789012345678901234567890",
                                   "9999999999999999999",
                                   "18446744073709551617",
                                   "0.30000000000000000000000001",
                                   "1e-4950",
                                   "3.6451995318824746025e-4951",
                                   "1.18973149535723176502e+4932",
                                   "-0",
                                   ".5",
                                   "5.",
                                   "+7",
                                   "00012.50"};
  test_support::TNumericLocale restore;
  ASSERT_TRUE(test_support::ProvideGermanLocale());
  for (const char* locale : {"C", test_support::kGermanLocale}) {
    std::setlocale(LC_NUMERIC, locale);
    for (const char* text : kDecimals) {
      SCOPED_TRACE(std::string(locale) + ": " + text);
      Extended value = 0;
      ASSERT_TRUE(ParseDecimal(text, value));
      EXPECT_TRUE(SameBits(value, Nearest(text)));
    }
  }
  Extended value = 0;
  bool overflow = false;
  EXPECT_FALSE(ParseDecimal("1.2e4932", value, &overflow));
  EXPECT_TRUE(overflow);
}

// A random decimal of the grammar's forms: sign or none, 1 to 24 digits with leading and
// trailing zeros now and then, a point anywhere or none, an exponent or none.
std::string RandomDecimal(std::mt19937_64& random) {
  std::string text;
  const auto pick = [&](std::uint64_t n) { return random() % n; };
  if (pick(3) == 0) text += pick(2) == 0 ? '-' : '+';
  const std::size_t digits = 1 + pick(pick(4) == 0 ? 24 : 19);
  std::string mantissa;
  for (std::size_t i = 0; i < digits; ++i) mantissa += static_cast<char>('0' + pick(10));
  if (pick(4) == 0) mantissa.insert(0, std::string(pick(4), '0'));
  if (pick(4) == 0) mantissa += std::string(pick(4), '0');
  if (pick(4) != 0) mantissa.insert(pick(mantissa.size() + 1), ".");
  if (mantissa == ".") mantissa = "0.";
  text += mantissa;
  if (pick(2) == 0) {
    text += pick(2) == 0 ? 'e' : 'E';
    if (pick(2) == 0) text += pick(2) == 0 ? '-' : '+';
    text += std::to_string(pick(pick(8) == 0 ? 5000 : 40));
  }
  return text;
}

// The one-pass reading of short decimals describes the value ScanDecimal describes and
// takes no text outside the grammar; ParseDecimal gives strtold's very bits for every
// decimal, whichever way it takes.
TEST(DataFile, ShortDecimalsAgreeWithTheFullScanAndStrtold) {
  std::mt19937_64 random(41);
  test_support::TNumericLocale restore;
  std::setlocale(LC_NUMERIC, "C");
  int shortOnes = 0;
  for (int n = 0; n < 200000; ++n) {
    const std::string text = RandomDecimal(random);
    SCOPED_TRACE(text);
    const decimal::TDecimalScan full = decimal::ScanDecimal(text);
    ASSERT_TRUE(full.Valid);
    decimal::TShortDecimal d;
    if (decimal::ScanShortDecimal(text, d)) {
      ++shortOnes;
      ASSERT_EQ(d.Negative, full.Negative);
      ASSERT_EQ(d.Digits, full.Leading);
      if (!full.Zero()) {
        ASSERT_EQ(d.Exponent, full.LeadingExponent);
      }
    }
    Extended value = 0;
    bool overflow = false;
    if (ParseDecimal(text, value, &overflow)) {
      ASSERT_TRUE(SameBits(value, std::strtold(text.c_str(), nullptr)));
    } else {
      ASSERT_TRUE(overflow && std::isinf(std::strtold(text.c_str(), nullptr)));
    }
  }
  EXPECT_GT(shortOnes, 100000);  // most take the one pass
  for (const char* bad : {"",   "+",  "-",   ".",    "+.",  "1.2.3", "1e",    "1e+", "1e-x", "e5",
                          "1 ", " 1", "1,5", "0x10", "inf", "nan",   "1e5.0", "--1", "1d5",  "١"}) {
    decimal::TShortDecimal d;
    EXPECT_FALSE(decimal::ScanShortDecimal(bad, d)) << bad;
    EXPECT_FALSE(decimal::ScanDecimal(bad).Valid) << bad;
  }
}

// Decimals where a conversion goes wrong if it can: ties between two extended reals (to
// even), decimals just either side of a tie, 19 and 20 digits, exponents at the ends of the
// exact powers of ten, subnormals and the largest values.
TEST(DataFile, HardDecimalsAreTheNearestExtendedReal) {
  const char* const kHard[] = {
      "3689348814741910325e1",    // 2^65 + 18: a tie, to the even 2^65 + 16
      "3689348814741910327e1",    // 2^65 + 38: a tie, to the even 2^65 + 40
      "3689348814741910325.1e1",  // just above that tie
      "3689348814741910324.9e1",  // just below it
      "18446744073709551615",     // 2^64 - 1: exact
      "18446744073709551617",     // 2^64 + 1: a tie, to 2^64
      "9223372036854775807.5",    // 2^63 - 1/2: a tie, to 2^63
      "9999999999999999999",      // 19 nines: the largest short mantissa
      "9999999999999999999e27",
      "9999999999999999999e-27",
      "1e27",
      "1e-27",
      "1e28",
      "1e-28",
      "0.1000000000000000000000000000000000000001",
      "0.30000000000000000000000001",
      "1.00000000000000000005421010862427522170037264",  // just below 1 + 2^-64, the tie
      "1.00000000000000000005421010862427522170037265",  // just above it: 1 + 2^-63
      "3.6451995318824746025e-4951",                     // the smallest subnormal
      "1.8225997659412373012e-4951",                     // just below half of it: zero
      "1.8225997659412373013e-4951",                     // just above half: the smallest subnormal
      "3.3621031431120935063e-4932",                     // the smallest normal
      "1.18973149535723176502e+4932",                    // the largest finite value
      "-1.18973149535723176505e+4932",                   // just below the tie with 2^16384
      "1e-5000",
      "-0.0e-99999",
      "0000000000000000000000000.5",
  };
  for (const char* text : kHard) {
    SCOPED_TRACE(text);
    Extended value = 0;
    ASSERT_TRUE(ParseDecimal(text, value));
    EXPECT_TRUE(SameBits(value, Nearest(text)));
  }
}

TEST(DataFile, EveryFaultNamesTheFileTheLineAndTheColumn) {
  struct Case {
    const char* file;
    const char* message;
  } const kCases[] = {
      {"missing_column.csv",
       "missing_column.csv, line 3, column 2: expected a number for y, found the end of the line "
       "(the header names 2 columns, this row has 1 field)"},
      {"extra_column.csv",
       "extra_column.csv, line 3, column 3: expected the end of the line after x and y, found "
       "\"5\" (the header names 2 columns, this row has 3 fields)"},
      {"not_a_number.csv",
       "not_a_number.csv, line 2, column 2: expected a number for y, found \"abc\""},
      {"infinity.csv",
       "infinity.csv, line 2, column 2: expected a finite number for y, found \"inf\""},
      {"nan.csv",
       "nan.csv: 1 row with a missing value (NA, NaN or an empty field), the first on line 2"},
      {"beyond_range.csv",
       "beyond_range.csv, line 2, column 2: \"1e5000\" is beyond the range of extended reals "
       "(about 1.19e4932)"},
      {"empty.csv", "empty.csv: no data points; expected lines of two numbers, x and y"},
      {"only_comments.csv",
       "only_comments.csv: no data points; expected lines of two numbers, x and y"},
      {"header_only.csv",
       "header_only.csv: no data points; expected lines of two numbers, x and y"},
      {"binary.csv", "binary.csv, line 2: not a text file (it holds a NUL byte)"},
      {"latin1.csv", "latin1.csv, line 2: not UTF-8 text (the byte 0xE9 in \"\\xE9\")"},
      {"decimal_comma.csv",
       "decimal_comma.csv, line 2, column 1: expected a number for x, found \"1,5\" (a decimal "
       "comma is read only in lines split at semicolons)"},
      {"header_three_names.csv",
       "header_three_names.csv, line 2: the header (line 1) names 3 columns (1 \"a\", 2 \"b\", 3 "
       "\"c\"), and this row has 2 fields"},
      {"empty_field.csv",
       "empty_field.csv: 2 rows with a missing value (NA, NaN or an empty field), the first on "
       "line 3"},
      {"hexadecimal.csv",
       "hexadecimal.csv, line 1, column 1: expected a number for x, found \"0x10\""},
      {"no_such_file.csv", "no_such_file.csv: cannot read: No such file or directory"},
      {"", "files: cannot read: it is a folder"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = *c.file ? File(c.file) : kFiles.string();
    try {  // a kind derived from EDataError for the columns and the missing values
      ReadDataFile(path);
      ADD_FAILURE() << "no error";
    } catch (const EDataError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(DataFile, ReadsNothingButRegularFiles) {
  EXPECT_ERROR(ReadDataFile("/dev/zero"), EDataError, "/dev/zero: cannot read: not a regular file");
  EXPECT_ERROR(ReadDataFile(""), EDataError, "cannot read a file without a name");
  // A FIFO is refused by name before it is opened: an open would wait for a writer.
  const std::string fifo = ::testing::TempDir() + "/quillon-data-fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_ERROR(ReadDataFile(fifo), EDataError,
               "quillon-data-fifo: cannot read: not a regular file");
  std::remove(fifo.c_str());
  // A device handed as an open descriptor is refused before a byte is read.
  const int zero = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  EXPECT_ERROR(ReadDataFrom(zero, "standard input"), EDataError,
               "standard input: cannot read: not a regular file");
  ::close(zero);
}

// What R, pandas and spreadsheets write, each the very bits of the same points written
// plainly: quoted names and numbers, row-name and index columns, semicolons with decimal
// commas, CRLF and CR-only line ends, a byte-order mark.
TEST(DataFile, ReadsWhatSpreadsheetsRAndPandasWrite) {
  const TUserData plain = ParseData("Girth,Volume\n8.3,10.3\n-8.6,1.03e1\n0.5,0\n", "plain");
  struct Case {
    const char* name;
    std::string text;
  } const kCases[] = {
      {"R write.csv",
       "\"\",\"Girth\",\"Volume\"\n\"1\",8.3,10.3\n\"2\",-8.6,1.03e1\n\"3\",0.5,0\n"},
      {"R write.csv, row.names=FALSE", "\"Girth\",\"Volume\"\n8.3,10.3\n-8.6,1.03e1\n0.5,0\n"},
      {"R write.table", "\"Girth\" \"Volume\"\n\"1\" 8.3 10.3\n\"2\" -8.6 1.03e1\n\"3\" 0.5 0\n"},
      {"R write.table, tabs, no quotes",
       "Girth\tVolume\n1\t8.3\t10.3\n2\t-8.6\t1.03e1\n3\t0.5\t0\n"},
      {"R write.csv2",
       "\"\";\"Girth\";\"Volume\"\n\"1\";8,3;10,3\n\"2\";-8,6;1.03e1\n\"3\";0,5;0\n"},
      {"pandas to_csv", ",Girth,Volume\n0,8.3,10.3\n1,-8.6,1.03e1\n2,0.5,0\n"},
      {"pandas to_csv, sep=';', decimal=','",
       ";Girth;Volume\n0;8,3;10,3\n1;-8,6;1.03e1\n2;0,5;0\n"},
      {"Excel CSV UTF-8", "\xEF\xBB\xBFGirth,Volume\r\n8.3,10.3\r\n-8.6,1.03e1\r\n0.5,0\r\n"},
      {"German Excel", "\xEF\xBB\xBFGirth;Volume\r\n8,3;10,3\r\n-8,6;1.03e1\r\n0,5;0\r\n"},
      {"RFC 4180 quoted numbers",
       "\"Girth\",\"Volume\"\r\n\"8.3\",\"10.3\"\r\n\"-8.6\",\"1.03e1\"\r\n\"0.5\",\"0\""},
      {"old Mac line ends", "Girth,Volume\r8.3,10.3\r-8.6,1.03e1\r0.5,0\r"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TUserData data = ParseData(c.text, "data.csv");
    EXPECT_EQ(data.XName, "Girth");
    EXPECT_EQ(data.YName, "Volume");
    ASSERT_EQ(data.NumPoints(), plain.NumPoints());
    for (std::size_t i = 0; i < plain.X.size(); ++i) {
      EXPECT_TRUE(SameBits(data.X[i], plain.X[i])) << i;
      EXPECT_TRUE(SameBits(data.Y[i], plain.Y[i])) << i;
      EXPECT_EQ(data.XText[i], plain.XText[i]);  // a decimal comma kept as a point
    }
  }
}

// A line of several fields with doubled quotes: each unescaped field is kept apart, and a
// later one never moves an earlier one that a field still views (short names live inside
// their string; a fuzzer found the first name read after it had moved).
TEST(DataFile, DoubledQuotesInSeveralFieldsOfALine) {
  const TUserData data = ParseData("\"a \"\"x\"\"\",\"b \"\"y\"\"\"\n1,2\n3,4\n", "data.csv");
  EXPECT_EQ(data.XName, "a \"x\"");
  EXPECT_EQ(data.YName, "b \"y\"");
  EXPECT_EQ(data.NumPoints(), 2);
}

// Files that R and pandas wrote themselves (tests/data/writers, made by make.R and make.py
// there from plain.csv): each gives the very bits of the points written plainly, and the
// missing value each writes is refused, or dropped and counted.
TEST(DataFile, ReadsTheFilesRAndPandasWrote) {
  const std::filesystem::path writers = QUILLON_TEST_DATA "/writers";
  const TUserData plain = ReadDataFile((writers / "plain.csv").string());
  ASSERT_EQ(plain.NumPoints(), 6);
  for (const char* name : {"r_write_csv.csv", "r_write_csv_no_row_names.csv", "r_write_table.txt",
                           "r_write_table_tab.txt", "r_write_csv2.csv", "pandas_to_csv.csv",
                           "pandas_to_csv_no_index.csv", "pandas_to_csv_semicolon.csv"}) {
    SCOPED_TRACE(name);
    const TUserData data = ReadDataFile((writers / name).string());
    EXPECT_EQ(data.XName, "Girth");
    EXPECT_EQ(data.YName, "Volume");
    ASSERT_EQ(data.NumPoints(), plain.NumPoints());
    for (std::size_t i = 0; i < plain.X.size(); ++i) {
      EXPECT_TRUE(SameBits(data.X[i], plain.X[i])) << i;
      EXPECT_TRUE(SameBits(data.Y[i], plain.Y[i])) << i;
    }
  }
  for (const char* name : {"r_write_csv_na.csv", "pandas_to_csv_nan.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ReadDataFile((writers / name).string()), EMissingValues);
    const TUserData data =
        ReadDataFile((writers / name).string(), {.Columns = {}, .DropMissing = true});
    EXPECT_EQ(data.DroppedRows, 1);
    ASSERT_EQ(data.NumPoints(), 5);
    EXPECT_TRUE(SameBits(data.X[2], plain.X[3]));
    EXPECT_TRUE(SameBits(data.Y[4], plain.Y[5]));
  }
}

// The reader's state across its chunks of 64 KiB: a CR LF, a UTF-8 character and a line
// may each be cut by a chunk's end.
TEST(DataFile, ChunkEndsCutNothing) {
  constexpr std::size_t kChunk = 1 << 16;
  for (const std::string& cut : {std::string("\r\n"), std::string("\xC3\xA9"), std::string("12")}) {
    std::string text = "# " + std::string(kChunk - 3, '.') + cut + "\n1,2\n3,4.5\n";
    if (cut == "12") text = "# " + std::string(kChunk - 4, '.') + "\n" + "1,2\n3,4.5\n";
    SCOPED_TRACE(Printable(cut));
    const TUserData data = ParseData(text, "chunks");
    EXPECT_EQ(data.X, (std::vector<Extended>{1, 3}));
    EXPECT_EQ(data.Y, (std::vector<Extended>{2, 4.5L}));
  }
  // A header of one name over rows of one field: no y (found by the fuzzer).
  EXPECT_ERROR(ParseData("x\n1\n", "one"), EDataError,
               "one, line 2, column 2: expected a number for y, found the end of the line");
  EXPECT_ERROR(ParseData(std::string(kChunk - 1, '#') + "\xC3", "cut"), EDataError,
               "cut, line 1: not UTF-8 text (it ends inside a character)");
}

// A big file is read into arrays sized from its first rows; rows that grow longer or
// shorter after them change nothing but the room taken. Without its texts kept it gives the
// same points, and a run of its data has no decimals to hand the exact reference.
TEST(DataFile, BigFilesGiveTheSamePointsSizedOnceAndWithoutTheirTexts) {
  for (const bool longerLater : {false, true}) {
    std::string text;
    std::vector<Extended> x, y;
    for (int i = 0; i < 20000; ++i) {
      const bool longRow = (i >= 300) == longerLater;
      const std::string xs = std::to_string(i) + (longRow ? ".000000000000000000000000001" : "");
      const std::string ys = std::to_string(i % 7) + "." + std::to_string(i);
      text += xs + "," + ys + "\n";
      x.push_back(Nearest(xs.c_str()));
      y.push_back(Nearest(ys.c_str()));
    }
    SCOPED_TRACE(longerLater ? "longer later" : "shorter later");
    const TUserData kept = ParseData(text, "big");
    TReadOptions noTexts;
    noTexts.KeepTexts = false;
    const TUserData bare = ParseData(text, "big", noTexts);
    ASSERT_EQ(kept.X.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_TRUE(SameBits(kept.X[i], x[i]) && SameBits(bare.X[i], x[i])) << i;
      ASSERT_TRUE(SameBits(kept.Y[i], y[i]) && SameBits(bare.Y[i], y[i])) << i;
    }
    EXPECT_EQ(kept.XText.size(), x.size());
    EXPECT_EQ(kept.YText[19999], "0.19999");
    EXPECT_TRUE(bare.XText.empty() && bare.YText.empty());
    EXPECT_NE(FitDataOf(kept).XText, nullptr);
    EXPECT_EQ(FitDataOf(bare).XText, nullptr);
    EXPECT_EQ(FitDataOf(bare).YText, nullptr);
  }
}

// A column of weights: by name or number, the other two of three columns are then x and
// y; texts kept as x's and y's. A weight is a finite number, 0 or more: anything else is
// refused with its line and column, even in a row dropped for a missing x.
TEST(DataFile, WeightsAreAColumnOfFiniteNumbersNotNegative) {
  const std::string text = "w,t,v\n0.5,1,2\n0,2,3.25\n2e1,3,-4\n";
  for (const char* choice : {"w", "1"}) {
    SCOPED_TRACE(choice);
    TReadOptions options;
    options.Weights = choice;
    const TUserData data = ParseData(text, "weighted.csv", options);
    EXPECT_EQ(data.XColumn, 1);
    EXPECT_EQ(data.YColumn, 2);
    EXPECT_EQ(data.WColumn, 0);
    EXPECT_EQ(data.WName, "w");
    EXPECT_EQ(data.X, (std::vector<Extended>{1, 2, 3}));
    EXPECT_EQ(data.Y, (std::vector<Extended>{2, 3.25L, -4}));
    EXPECT_EQ(data.W, (std::vector<Extended>{0.5L, 0, 20}));
    ASSERT_EQ(data.WText.size(), 3u);
    EXPECT_EQ(data.WText[2], "2e1");
    EXPECT_EQ(FitDataOf(data).W.size(), 3u);
    EXPECT_NE(FitDataOf(data).WText, nullptr);
  }
  TReadOptions chosen{.Columns = TColumnChoice{"v", "t"}};
  chosen.Weights = "w";
  EXPECT_EQ(ParseData(text, "weighted.csv", chosen).X, (std::vector<Extended>{2, 3.25L, -4}));
  EXPECT_TRUE(ParseData(text, "weighted.csv", {.Columns = TColumnChoice{"t", "v"}}).W.empty());

  struct Case {
    const char* weight;
    const char* message;
  };
  const Case kFaults[] = {
      {"-1", "expected a weight of 0 or more for w, found \"-1\""},
      {"-1e-4000", "expected a weight of 0 or more for w, found \"-1e-4000\""},
      {"NA", "expected a weight for w, found \"NA\" (a weight of 0 leaves a point out)"},
      {"nan", "expected a weight for w, found \"nan\" (a weight of 0 leaves a point out)"},
      {"", "expected a weight for w, found an empty field (a weight of 0 leaves a point out)"},
      {"inf", "expected a finite number for w, found \"inf\""},
      {"1e5000", "\"1e5000\" is beyond the range of extended reals (about 1.19e4932)"},
      {"abc", "expected a number for w, found \"abc\""},
  };
  for (const Case& c : kFaults) {
    SCOPED_TRACE(c.weight);
    for (const char* x : {"7", "NA"}) {  // a row dropped for its x is checked all the same
      TReadOptions options;
      options.DropMissing = true;
      options.Weights = "w";
      EXPECT_ERROR(ParseData(text + c.weight + "," + x + ",5\n", "weighted.csv", options),
                   EDataError, std::string("weighted.csv, line 5, column 1: ") + c.message);
    }
  }
  TReadOptions same;
  same.Weights = "2";
  EXPECT_ERROR(ParseData("1,2\n3,4\n", "two.csv", same), EDataError,
               "two.csv: the weights' column 2 is also y");
  TReadOptions many;
  many.Weights = "w";
  EXPECT_THROW(ParseData("w,a,b,c\n1,2,3,4\n", "four.csv", many), EColumnChoiceNeeded);
}

// x values alone (quillon-report --predict): one number a line, with or without a header,
// or the first column (or the chosen one) of a wider file; faults as in any data file.
TEST(DataFile, XValuesAloneAreOneColumn) {
  TReadOptions xOnly;
  xOnly.XOnly = true;
  struct Case {
    const char* name;
    const char* text;
    std::vector<Extended> x;
  } const cases[] = {
      {"one a line", "1\n2.5\n# a comment\n\n-3e2\n", {1, 2.5L, -300}},
      {"a header", "year\n1990\n1990.5\n", {1990, 1990.5L}},
      {"the first of two columns", "x,y\n1,2\n3,4\n", {1, 3}},
      {"a decimal comma", "x;n\n1,5;7\n", {1.5L}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TUserData data = ParseData(c.text, "at.csv", xOnly);
    EXPECT_EQ(data.X, c.x);
    EXPECT_TRUE(data.Y.empty());
  }
  TReadOptions second = xOnly;
  second.Columns = TColumnChoice{"b", ""};
  EXPECT_EQ(ParseData("a,b\n1,2\n3,4\n", "at.csv", second).X, (std::vector<Extended>{2, 4}));
  EXPECT_ERROR(ParseData("1\nx\n", "at.csv", xOnly), EDataError,
               "at.csv, line 2, column 1: expected a number for x, found \"x\"");
  EXPECT_ERROR(ParseData("1\n2 3\n", "at.csv", xOnly), EDataError,
               "at.csv, line 2, column 2: expected the end of the line after x, found \"3\"");
  EXPECT_ERROR(ParseData("# nothing\n", "at.csv", xOnly), EDataError,
               "at.csv: no data points; expected lines of one number, x");
  EXPECT_THROW(ParseData("1\nNA\n", "at.csv", xOnly), EMissingValues);
  TReadOptions weighted = xOnly;
  weighted.Weights = "2";
  EXPECT_ERROR(ParseData("1,2\n", "at.csv", weighted), EReadOptionError,
               "x values alone take no weights");
}

TEST(DataFile, ColumnsArePickedByNameOrNumber) {
  const std::string text = ",Girth,Height,Volume\n0,8.3,70,10.3\n1,8.6,65,10.3\n";
  const TUserData byName =
      ParseData(text, "trees.csv", {.Columns = TColumnChoice{"Volume", "Girth"}});
  EXPECT_EQ(byName.Columns, (std::vector<std::string>{"Girth", "Height", "Volume"}));
  EXPECT_EQ(byName.XName, "Volume");
  EXPECT_EQ(byName.YName, "Girth");
  EXPECT_EQ(byName.X, (std::vector<Extended>{10.3L, 10.3L}));
  EXPECT_EQ(byName.Y, (std::vector<Extended>{8.3L, 8.6L}));
  const TUserData byNumber = ParseData(text, "trees.csv", {.Columns = TColumnChoice{"1", "2"}});
  EXPECT_EQ(byNumber.XName, "Girth");
  EXPECT_EQ(byNumber.Y, (std::vector<Extended>{70, 65}));
  EXPECT_EQ(byNumber.XColumn, 0);
  EXPECT_EQ(byNumber.YColumn, 1);

  try {
    ParseData(text, "trees.csv");
    ADD_FAILURE() << "three columns read without a choice";
  } catch (const EColumnChoiceNeeded& e) {
    EXPECT_STREQ(e.what(), "trees.csv: 3 data columns (1 \"Girth\", 2 \"Height\", 3 \"Volume\")");
    ASSERT_EQ(e.Fault().Hints.size(), 1u);
    EXPECT_EQ(e.Fault().Hints[0].Options[0].Option, TReadOption::Columns);
    EXPECT_EQ(e.Count, 3u);
    EXPECT_EQ(e.Columns, byName.Columns);
  }
  EXPECT_ERROR(ParseData(text, "trees.csv", {.Columns = TColumnChoice{"Girth", "Mass"}}),
               EDataError,
               "trees.csv: no column \"Mass\"; the data columns are 1 \"Girth\", 2 \"Height\", 3 "
               "\"Volume\"");
  EXPECT_ERROR(ParseData(text, "trees.csv", {.Columns = TColumnChoice{"4", "1"}}), EDataError,
               "trees.csv: no column 4; the data columns are 1 \"Girth\", 2 \"Height\", 3 "
               "\"Volume\"");
  // A column not chosen is not read: text there is no fault. Columns are counted in the
  // file in messages, the row-name column included.
  const TUserData iris = ParseData("a,b,species\n1,2,setosa\n3,4,virginica\n", "iris",
                                   {.Columns = TColumnChoice{"a", "b"}});
  EXPECT_EQ(iris.NumPoints(), 2);
  EXPECT_ERROR(
      ParseData(text + "2,8.8,x,10.2\n", "trees.csv", {.Columns = TColumnChoice{"2", "3"}}),
      EDataError, "trees.csv, line 4, column 3: expected a number for x, found \"x\"");
}

TEST(DataFile, MissingValuesAreRefusedOrDroppedAndCounted) {
  const std::string text = "x,y\n1,2\nNA,3\n4,\n5,6\n7,NaN\n8,nan\n9,10\n";
  try {
    ParseData(text, "gaps.csv");
    ADD_FAILURE() << "missing values read without leave";
  } catch (const EMissingValues& e) {
    EXPECT_STREQ(e.what(),
                 "gaps.csv: 4 rows with a missing value (NA, NaN or an empty field), the first on "
                 "line 3");
    ASSERT_EQ(e.Fault().Hints.size(), 1u);
    EXPECT_EQ(e.Fault().Hints[0].Options[0].Option, TReadOption::DropMissing);
    EXPECT_EQ(e.Rows, 4);
    EXPECT_EQ(e.FirstLine, 3);
  }
  const TUserData kept = ParseData(text, "gaps.csv", {.Columns = {}, .DropMissing = true});
  EXPECT_EQ(kept.DroppedRows, 4);
  EXPECT_EQ(kept.X, (std::vector<Extended>{1, 5, 9}));
  EXPECT_EQ(kept.Y, (std::vector<Extended>{2, 6, 10}));
  // The other value of a row with a gap must still be a number; infinities and words are
  // no missing values.
  EXPECT_ERROR(ParseData("1,2\nNA,abc\n", "f", {.Columns = {}, .DropMissing = true}), EDataError,
               "f, line 2, column 2: expected a number for y, found \"abc\"");
  EXPECT_ERROR(ParseData("1,2\n3,-Inf\n", "f", {.Columns = {}, .DropMissing = true}), EDataError,
               "f, line 2, column 2: expected a finite number for y, found \"-Inf\"");
  EXPECT_ERROR(ParseData("1,NA\n", "f", {.Columns = {}, .DropMissing = true}), EDataError,
               "f: no data points; every row has a missing value");
}

TEST(DataFile, NamesAndMessagesArePrintable) {
  const TUserData data = ParseData(
      "\"a\x01"
      "b\",\"c\"\"d\"\n1,2\n",
      "n");
  EXPECT_EQ(data.XName, "a\\x01b");
  EXPECT_EQ(data.YName, "c\"d");
  EXPECT_ERROR(ParseData("1,2\n3,\"4\x1b[2J\"\n", "n"), EDataError,
               "n, line 2, column 2: expected a number for y, found \"4\\x1B[2J\"");
  const std::string folder = ::testing::TempDir() + "/quillon-name\nforged";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/line\nData Set: x.csv";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1,2\n3,4\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(ReadDataFile(path).Name, "line\\nData Set: x.csv");
  // Format characters are escaped as control characters are: a bidi override cannot turn a
  // message around, a zero-width space cannot hide in a name.
  EXPECT_EQ(Printable("a\u202Eb\u200Bc\u2066d\uFEFFe\u00ADf\U000E0001g\u2028h\u0085i\u00E9"),
            "a\\u202Eb\\u200Bc\\u2066d\\uFEFFe\\u00ADf\\U000E0001g\\u2028h\\u0085i\u00E9");
  EXPECT_EQ(ParseData("\"x\u202E\",y\n1,2\n", "n").XName, "x\\u202E");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// ASCII text as UTF-16, little or big endian.
std::string Utf16(std::string_view Text, bool Little) {
  std::string out;
  for (const char c : Text) {
    out += Little ? c : '\0';
    out += Little ? '\0' : c;
  }
  return out;
}

constexpr std::string_view kPlain = "x,y\n1.5,2\n-3,4.25\n";

// The options, as pandas names them, and the detection each replaces: every case gives the
// points of "x,y\n1.5,2\n-3,4.25\n" to the bit, or the refusal shown.
TEST(DataFile, OptionsAndDetectionReadEachWayOfWritingTheSamePoints) {
  const std::vector<Extended> x = {1.5L, -3}, y = {2, 4.25L};
  const auto options = [](auto&& Set) {
    TReadOptions o;
    Set(o);
    return o;
  };
  struct Case {
    const char* name;
    std::string text;
    TReadOptions options;
  } const kCases[] = {
      {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16(kPlain, true), {}},
      {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16(kPlain, false), {}},
      {"UTF-16 LE without a mark, given", Utf16(kPlain, true),
       options([](TReadOptions& o) { o.Encoding = TEncoding::Utf16LE; })},
      {"cp1252 names", "\xB0x;\x80y\n1,5;2\n-3;4,25\n",
       options([](TReadOptions& o) { o.Encoding = TEncoding::Cp1252; })},
      {"a quoted header with a line break", "\"x\n(cm)\",\"y\r\n(g)\"\r\n1.5,2\r\n-3,4.25\r\n", {}},
      {"spaces inside quoted numbers", "\"x\",\"y\"\n\" 1.5\",\"2 \"\n\"  -3\",\"4.25\"\n", {}},
      {"a '#' header over space-separated rows", "# x y\n1.5 2\n-3 4.25\n", {}},
      {"a units row under the header",
       "x;y\ncm;\xC2\xB0"
       "C\n1,5;2\n-3;4,25\n",
       {}},
      {"a rule line under the header", "x      y\n-----  -----\n1.5    2\n-3     4.25\n", {}},
      {"tab- separated decimal commas", "x\ty\n1,5\t2\n-3\t4,25\n",
       options([](TReadOptions& o) { o.Decimal = ','; })},
      {"space-separated decimal commas", "x y\n1,5 2\n-3 4,25\n",
       options([](TReadOptions& o) { o.Decimal = ','; })},
      {"a '|' separator", "x|y\n1.5|2\n-3|4.25\n",
       options([](TReadOptions& o) { o.Separator = '|'; })},
      {"whitespace", "x \t y\n1.5\t\t2\n  -3   4.25\n",
       options([](TReadOptions& o) { o.Separator = ' '; })},
      {"'%' comments, inline too", "% made by hand\nx,y % names\n1.5,2 % first\n-3,4.25\n",
       options([](TReadOptions& o) { o.Comment = "%"; })},
      {"'//' comments", "// x and y\nx,y\n1.5,2\n-3,4.25 // last\n",
       options([](TReadOptions& o) { o.Comment = "//"; })},
      {"a title line skipped", "Run 7, 3 March\nx,y\n1.5,2\n-3,4.25\n",
       options([](TReadOptions& o) { o.SkipRows = 1; })},
      {"no header", "1.5,2\n-3,4.25\n", options([](TReadOptions& o) { o.NoHeader = true; })},
      {"thousands ','", "x\ty\n1.5\t2\n-3\t4.25\n",
       options([](TReadOptions& o) { o.Thousands = ','; })},
      {"a missing-value marker", "x,y\n1.5,2\nNULL,7\n-3,4.25\n", options([](TReadOptions& o) {
         o.NaValues = {"NULL"};
         o.DropMissing = true;
       })},
      {"tab edges: an empty first or last field", "x\ty\n\t7\n1.5\t2\n8\t\n-3\t4.25\n",
       options([](TReadOptions& o) { o.DropMissing = true; })},
      {"a blank first header cell over two columns", ",y\n1.5,2\n-3,4.25\n", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      const TUserData data = ParseData(c.text, "data.csv", c.options);
      ASSERT_EQ(data.NumPoints(), 2);
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(SameBits(data.X[i], x[i])) << i;
        EXPECT_TRUE(SameBits(data.Y[i], y[i])) << i;
      }
    } catch (const EDataError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Grouped digits, and the names that survive their encodings.
  TReadOptions grouped;
  grouped.Thousands = '.';
  EXPECT_EQ(ParseData("a;b\n1.234,5;2\n1.000.000;3\n", "g", grouped).X,
            (std::vector<Extended>{1234.5L, 1000000}));
  grouped.Thousands = '\'';
  EXPECT_EQ(ParseData("1'234.5 2\n-12'000 3\n", "g", grouped).X,
            (std::vector<Extended>{1234.5L, -12000}));
  TReadOptions cp1252;
  cp1252.Encoding = TEncoding::Cp1252;
  EXPECT_EQ(ParseData("\xB0x;\x80y\n1,5;2\n-3;4,25\n", "n", cp1252).YName,
            "\xE2\x82\xAC"
            "y");
  EXPECT_EQ(ParseData("\"x\n(cm)\",y\n1,2\n3,4\n", "n").XName, "x\\n(cm)");
}

// Every refusal of a file that reads two ways, or that a reading would cut: the message, and
// the options the hints name.
TEST(DataFile, NoSilentMisreadEveryAmbiguityIsRefusedWithItsReadings) {
  struct Case {
    const char* text;
    const char* message;
    std::vector<std::vector<TReadOption>> hints;
  } const kCases[] = {
      {"x;y\n10,125;1.234\n12,500;250.000\n",
       "f, line 2, column 2: \"1.234\" and \"10,125\" (line 2, column 1) read with two decimal "
       "marks, \",\" and \".\": one of them may group digits",
       {{TReadOption::Decimal, TReadOption::Thousands},
        {TReadOption::Decimal, TReadOption::Thousands}}},
      {"x;y\n3,75;1.234\n",
       "f, line 2, column 2: \"1.234\" and \"3,75\" (line 2, column 1) read with two decimal "
       "marks, \",\" and \".\": one of them may group digits",
       {{TReadOption::Decimal, TReadOption::Thousands}}},
      {"x;y\n1,5;2,5\n3,75\n4,25;5\n",
       "f, line 3: \"3,75\" is split at its comma, x = 3 and y = 75, but line 1 is split at "
       "\";\": as a \";\" line it is one decimal with a comma and y is missing",
       {{TReadOption::Separator}}},
      {"x;y\n3,75\n1,5;2\n",
       "f, line 2: \"3,75\" is split at its comma, x = 3 and y = 75, but line 1 is split at "
       "\";\": as a \";\" line it is one decimal with a comma and y is missing",
       {{TReadOption::Separator}}},
      {"% x y\n1 2\n3 4\n",
       "f, line 2: the header (line 1) names 3 columns (1 \"%\", 2 \"x\", 3 \"y\"), and this row "
       "has 2 fields",
       {{TReadOption::Comment}}},
      {"x|y\n1|2\n",
       "f, line 2, column 1: expected a number for x, found \"1|2\" (numbers "
       "separated by \"|\")",
       {{TReadOption::Separator}}},
      {"x,y\n1,2\nNULL,3\n",
       "f, line 3, column 1: expected a number for x, found \"NULL\"",
       {{TReadOption::NaValues}}},
      {"x\ty\n1,234.5\t2\n",
       "f, line 2, column 1: expected a number for x, found \"1,234.5\" (digits grouped by \",\")",
       {{TReadOption::Thousands}}},
      {"x;y\n1.234,5;2\n",
       "f, line 2, column 1: expected a number for x, found \"1.234,5\" (digits grouped by \".\")",
       {{TReadOption::Thousands}}},
      {"x\ty\n1,5\t2\n",
       "f, line 2, column 1: expected a number for x, found \"1,5\" (a decimal comma is read only "
       "in lines split at semicolons)",
       {{TReadOption::Decimal}}},
      {"x,y\n\xE2\x88\x92"
       "1,2\n",
       "f, line 2, column 1: expected a number for x, found \"\xE2\x88\x92"
       "1\" (U+2212 MINUS "
       "SIGN where a number has \"-\")",
       {}},
      {"x,y\n1,2\n3\n",
       "f, line 3, column 2: expected a number for y, found the end of the line (the header names "
       "2 columns, this row has 1 field)",
       {{TReadOption::DropMissing}}},
      {"x,y\n\"1,2\n3,4\n",
       "f, line 2, column 1: a quote that is not closed before the end of the file",
       {}},
      {"x,y\nM\xE9,3\n",
       "f, line 2: not UTF-8 text (the byte 0xE9 in \"M\\xE9\")",
       {{TReadOption::Encoding}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      ParseData(c.text, "f");
      ADD_FAILURE() << "read";
    } catch (const EDataError& e) {
      EXPECT_STREQ(e.what(), c.message);
      ASSERT_EQ(e.Fault().Hints.size(), c.hints.size());
      for (std::size_t h = 0; h < c.hints.size(); ++h) {
        ASSERT_EQ(e.Fault().Hints[h].Options.size(), c.hints[h].size());
        for (std::size_t o = 0; o < c.hints[h].size(); ++o)
          EXPECT_EQ(e.Fault().Hints[h].Options[o].Option, c.hints[h][o]);
      }
    }
  }
  // UTF-16 without its mark: every other byte a NUL.
  try {
    ParseData(Utf16(kPlain, true), "f");
    ADD_FAILURE() << "read";
  } catch (const EDataError& e) {
    ASSERT_EQ(e.Fault().Hints.size(), 1u);
    EXPECT_EQ(e.Fault().Hints[0].Options[0].Value, "utf-16-le");
  }
  // The same files with the options the hints name.
  TReadOptions german;
  german.Decimal = ',';
  german.Thousands = '.';
  EXPECT_EQ(ParseData("x;y\n10,125;1.234\n12,500;250.000\n", "f", german).Y,
            (std::vector<Extended>{1234, 250000}));
  TReadOptions semicolons;
  semicolons.Separator = ';';
  semicolons.DropMissing = true;
  const TUserData trailing = ParseData("x;y\n1,5;2,5\n3,75\n4,25;5\n", "f", semicolons);
  EXPECT_EQ(trailing.X, (std::vector<Extended>{1.5L, 4.25L}));
  EXPECT_EQ(trailing.DroppedRows, 1);
  // Marks that cannot be grouping read as they always did: R's write.csv2 beside a point.
  EXPECT_EQ(ParseData("x;y\n8,3;1.03e1\n", "f").Y, (std::vector<Extended>{10.3L}));
}

// A row-name column that holds numbers that do not count rows is skipped with a note; row
// names 1, 2, 3 or 0, 1, 2 (R, pandas) and names in words pass without one.
TEST(DataFile, RowNamesThatHoldNumbersAreNoted) {
  const TUserData shifted = ParseData("x y\n1.5 2 3\n2.5 4 5\n", "f");
  ASSERT_EQ(shifted.Notes.size(), 1u);
  EXPECT_EQ(shifted.Notes[0].Text(),
            "f, line 2, column 1: column 1 is skipped as row names (the header has no name for "
            "it), but it holds numbers that do not count rows: \"1.5\"; if the header is one "
            "name short, the columns are shifted");
  for (const char* text : {"x y\n1 2 3\n2 4 5\n", ",x,y\n0,2,3\n1,4,5\n", "x y\na 2 3\nb 4 5\n"})
    EXPECT_TRUE(ParseData(text, "f").Notes.empty()) << text;
}

// Messages keep to a bounded size however many columns a file has, and a line's memory is a
// small multiple of its length.
TEST(DataFile, WideLinesCostAMultipleOfTheirLength) {
  std::string line;
  for (int i = 0; i < 200000; ++i) line += i == 0 ? "1" : ",1";
  try {
    ParseData(line + "\n" + line + "\n", "wide.csv");
    ADD_FAILURE() << "read";
  } catch (const EColumnChoiceNeeded& e) {
    EXPECT_EQ(e.Count, 200000u);
    EXPECT_LT(std::strlen(e.what()), 400u);
    EXPECT_NE(std::string(e.what()).find("20 and 199980 more"), std::string::npos) << e.what();
  }
  const std::uint64_t limit = WorkLimitBytes();
  SetWorkLimitBytes(4 * line.size() + (1 << 20));
  TReadOptions columns{.Columns = TColumnChoice{"1", "2"}};
  EXPECT_EQ(ParseData(line + "\n" + line + "\n", "wide.csv", columns).NumPoints(), 2);
  SetWorkLimitBytes(limit);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// The files the real tools wrote (tests/data/writers, made by make_fixtures.sh there): each
// read to the very bits of plain.csv's points (less the rows whose value the writer left
// missing, with DropMissing), with the one option a user would add where it needs one;
// without that option, refused with the fault that names it.
TEST(DataFile, ReadsWhatTheRealToolsWriteOrNamesTheOptionThatReadsIt) {
  const std::filesystem::path writers = QUILLON_TEST_DATA "/writers";
  const TUserData plain = ReadDataFile((writers / "plain.csv").string());
  using TSet = void (*)(TReadOptions&);
  struct Case {
    const char* file;
    TSet set;                  // the option it needs, or nullptr
    std::vector<int> dropped;  // plain's rows the writer left missing
    bool names;                // the header names Girth and Volume
    TReadOption refusedFor;    // without the option: the hint of its refusal
  };
  const auto none = TReadOption::Columns;  // no refusal without options
  const Case kCases[] = {
      {"pandas_to_csv_quote_all.csv", nullptr, {}, true, none},
      {"pandas_to_csv_utf16.csv", nullptr, {}, true, none},
      {"pandas_to_csv_header_line_break.csv", nullptr, {}, false, none},
      {"pandas_to_csv_tab_nan.tsv",
       [](TReadOptions& o) { o.DropMissing = true; },
       {0, 3},
       true,
       TReadOption::DropMissing},
      {"pandas_to_csv_tab_decimal_comma.tsv",
       [](TReadOptions& o) { o.Decimal = ','; },
       {},
       true,
       TReadOption::Decimal},
      {"pandas_to_csv_pipe.csv",
       [](TReadOptions& o) { o.Separator = '|'; },
       {},
       true,
       TReadOption::Separator},
      {"pandas_to_csv_na_rep_null.csv",
       [](TReadOptions& o) {
         o.NaValues = {"NULL"};
         o.DropMissing = true;
       },
       {0, 3},
       true,
       TReadOption::NaValues},
      {"r_write_table_tab_na.txt",
       [](TReadOptions& o) { o.DropMissing = true; },
       {1},
       true,
       TReadOption::DropMissing},
      {"r_write_csv_utf16le.csv",
       [](TReadOptions& o) { o.Encoding = TEncoding::Utf16LE; },
       {},
       true,
       TReadOption::Encoding},
      {"r_write_csv2_latin1.csv",
       [](TReadOptions& o) { o.Encoding = TEncoding::Latin1; },
       {},
       false,
       TReadOption::Encoding},
      {"numpy_savetxt_header.txt", nullptr, {}, true, none},
      {"numpy_savetxt_csv.csv", nullptr, {}, true, none},
      {"numpy_savetxt_plain.txt", nullptr, {}, false, none},
      {"csv_excel_tab.tsv", nullptr, {}, true, none},
      {"csv_unix_dialect.csv", nullptr, {}, true, none},
      {"csv_padded_quoted.csv", nullptr, {}, true, none},
      {"csv_percent_comments.csv",
       [](TReadOptions& o) { o.Comment = "%"; },
       {},
       true,
       TReadOption::Comment},
      {"sqlite_csv.csv", nullptr, {}, true, none},
      {"sqlite_column.txt", nullptr, {}, true, none},
      {"sqlite_tabs_null.tsv",
       [](TReadOptions& o) { o.DropMissing = true; },
       {1},
       true,
       TReadOption::DropMissing},
      {"sqlite_list.txt",
       [](TReadOptions& o) { o.Separator = '|'; },
       {},
       true,
       TReadOption::Separator},
      {"jq_csv.csv",
       [](TReadOptions& o) { o.DropMissing = true; },
       {2},
       true,
       TReadOption::DropMissing},
      {"jq_tsv.tsv",
       [](TReadOptions& o) { o.DropMissing = true; },
       {2},
       true,
       TReadOption::DropMissing},
      {"octave_dlmwrite_tab.txt", nullptr, {}, false, none},
      {"octave_save_text.txt", nullptr, {}, false, none},
      {"gnumeric_csv.csv", nullptr, {}, true, none},
      {"gnumeric_semicolon_quoted.txt", nullptr, {}, true, none},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = (writers / c.file).string();
    if (c.refusedFor != none) {
      try {
        ReadDataFile(path);
        ADD_FAILURE() << "read without its option";
      } catch (const EDataError& e) {
        ASSERT_FALSE(e.Fault().Hints.empty()) << e.what();
        EXPECT_EQ(e.Fault().Hints[0].Options[0].Option, c.refusedFor) << e.what();
      }
    }
    TReadOptions options;
    if (c.set != nullptr) c.set(options);
    const TUserData data = ReadDataFile(path, options);
    if (c.names) {
      EXPECT_EQ(data.XName, "Girth");
      EXPECT_EQ(data.YName, "Volume");
    }
    EXPECT_EQ(data.DroppedRows, static_cast<std::int64_t>(c.dropped.size()));
    std::size_t k = 0;
    for (std::size_t i = 0; i < plain.X.size(); ++i) {
      if (std::find(c.dropped.begin(), c.dropped.end(), static_cast<int>(i)) != c.dropped.end())
        continue;
      ASSERT_LT(k, data.X.size());
      EXPECT_TRUE(SameBits(data.X[k], plain.X[i])) << i;
      EXPECT_TRUE(SameBits(data.Y[k], plain.Y[i])) << i;
      ++k;
    }
    EXPECT_EQ(k, data.X.size());
  }
  // Octave's csvwrite writes 16 digits: 8.300000000000001 is read as written.
  const TUserData octave = ReadDataFile((writers / "octave_csvwrite.csv").string());
  EXPECT_TRUE(SameBits(octave.X[0], Nearest("8.300000000000001")));
  EXPECT_TRUE(SameBits(octave.Y[5], plain.Y[5]));
  // A German spreadsheet's classic CSV: Windows-1252, a title line, a units row.
  TReadOptions german;
  german.Encoding = TEncoding::Cp1252;
  german.SkipRows = 1;
  const TUserData units = ReadDataFile((writers / "csv_german_title_units.csv").string(), german);
  EXPECT_EQ(units.YName, "Temperatur");
  ASSERT_EQ(units.NumPoints(), 4);
  EXPECT_TRUE(SameBits(units.X[3], plain.X[3]));
  // The three that read two ways, each refused with both readings.
  for (const char* file :
       {"csv_german_grouping.csv", "csv_german_trailing_blank.csv", "csv_thousands.tsv"})
    EXPECT_THROW(ReadDataFile((writers / file).string()), EDataError) << file;
  TReadOptions grouping;
  grouping.Decimal = ',';
  grouping.Thousands = '.';
  EXPECT_EQ(ReadDataFile((writers / "csv_german_grouping.csv").string(), grouping).Y,
            (std::vector<Extended>{1234, 250000, 1000000}));
  TReadOptions thousands;
  thousands.Thousands = ',';
  EXPECT_EQ(ReadDataFile((writers / "csv_thousands.tsv").string(), thousands).Y,
            (std::vector<Extended>{1234567.5L, 0.25L, 98765.43L}));
  // An unquoted label with a space shifts R's write.table: refused, never read shifted.
  EXPECT_THROW(ReadDataFile((writers / "r_write_table_label_unquoted.txt").string(),
                            {.Columns = TColumnChoice{"Girth", "Volume"}}),
               EDataError);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// A file truncated or grown by another process while it is read is refused, never read
// short: the change is made once the reader has read its first chunk (inotify's IN_ACCESS),
// while the rest of the 8 MB is still to come.
TEST(DataFile, AFileThatChangesWhileItIsReadIsRefused) {
  const std::string path = ::testing::TempDir() + "/quillon-changing.csv";
  std::string text = "x,y\n";
  while (text.size() < (std::size_t{8} << 20)) text += "1.0870219321239647,2.5\n";
  for (const bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "grown" : "truncated");
    {
      std::FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
    std::thread writer([&] {
      char event[sizeof(inotify_event) + 256];
      if (::read(watch, event, sizeof event) <= 0) return;
      if (grow) {
        std::FILE* f = std::fopen(path.c_str(), "a");
        std::fputs("3,4\n", f);
        std::fclose(f);
      } else {
        ::truncate(path.c_str(), 100000);  // in the middle of a number
      }
    });
    try {
      ReadDataFile(path);
      ADD_FAILURE() << "read";
    } catch (const EDataError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("quillon-changing.csv: changed while it was read (", 0),
                0u)
          << e.what();
    }
    writer.join();
    ::close(watch);
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace quillon
