// quillon-report: writes to standard output the lines that the window's report box shows
// for a data set (or the data of a file), a test number and a number of terms; or the same
// run as one JSON document; optionally the fit's statistics and a picture of the fit.
//
// Exit status: 0 with a report (the two "Too few" lines included); 1 when the run fails
// (the lines written before the failure on standard output, as the window keeps them, and
// the message on standard error), when an output cannot be written, and when memory runs
// out; 2 on a usage error or a data file that cannot be read. No exception ends it.
#include "engine/data_file.h"
#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include <quillon/Messages.h>
#include "report/report_json.h"
#include "report/report_lines.h"
#include "report/report_text.h"
#include "report/text_out.h"
#include "plot_file.h"
#include "plot_loader.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef QUILLON_VERSION
#error "QUILLON_VERSION must be defined by the build"
#endif

namespace {

using namespace quillon;

// Numbers on the command line are decimal: an optional sign and digits, nothing else.
// The parser's own conversion would also take octal ("010" as 8), hexadecimal and
// "true", so the text is checked here and its leading zeros dropped before it converts.
const CLI::Validator kDecimal(
    [](std::string& text) -> std::string {
      const std::size_t sign = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
      if (sign == text.size() || text.find_first_not_of("0123456789", sign) != std::string::npos)
        return "not a decimal integer: '" + text + "'";
      const std::size_t digits = std::min(text.find_first_not_of('0', sign), text.size() - 1);
      text.erase(sign, digits - sign);
      return std::string();
    },
    "", "decimal");

bool EndsWithNoCase(const std::string& Text, std::string_view Suffix) {
  if (Text.size() < Suffix.size()) return false;
  return std::equal(Suffix.rbegin(), Suffix.rend(), Text.rbegin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// A picture is written as SVG or PNG, told by the file name's ending.
const CLI::Validator kPlotFile(
    [](std::string& text) -> std::string {
      return EndsWithNoCase(text, ".svg") || EndsWithNoCase(text, ".png")
                 ? std::string()
                 : "a plot is written to a .svg or .png file: '" + text + "'";
    },
    "", "svg-or-png");

// "--input ''" names no file.
const CLI::Validator kFileName(
    [](std::string& text) -> std::string {
      return text.empty() ? "--input needs a file name (or - for standard input)" : std::string();
    },
    "", "file");

// The parts of a comma-separated list of columns.
std::vector<std::string> ColumnList(const std::string& Text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = Text.find(',', from);
    parts.push_back(Text.substr(from, comma - from));
    if (comma == std::string::npos) return parts;
    from = comma + 1;
  }
}

// --columns X,Y or X,Y,W: two columns by header name or number, and the weights' one.
const CLI::Validator kColumnPair(
    [](std::string& text) -> std::string {
      const std::vector<std::string> parts = ColumnList(text);
      if (parts.size() == 2 && !parts[0].empty() && !parts[1].empty()) return std::string();
      if (parts.size() == 3 && !parts[0].empty() && !parts[1].empty() && !parts[2].empty())
        return std::string();
      return "--columns takes two columns, X,Y, or three, X,Y,W (names or numbers): '" + text + "'";
    },
    "", "X,Y[,W]");

// A word as a shell takes it: quoted where it holds anything but letters, digits and
// ._,/+-%:@=.
std::string ShellWord(const std::string& Word) {
  const bool plain = !Word.empty() && Word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._,/+-%:@=") == std::string::npos;
  if (plain) return Word;
  std::string quoted = "'";
  for (const char c : Word) quoted += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
  return quoted + "'";
}

// The flag that gives a reader's option.
std::string Flag(const TOptionValue& Option) {
  const std::string& v = Option.Value;
  switch (Option.Option) {
    case TReadOption::Columns: return "--columns X,Y";
    case TReadOption::Weights: return "--weights W";
    case TReadOption::DropMissing: return "--drop-missing";
    case TReadOption::Separator:
      return "--separator " + (v == "\t"  ? std::string("tab")
                               : v == " " ? "whitespace"
                                          : ShellWord(v));
    case TReadOption::Decimal: return "--decimal " + ShellWord(v);
    case TReadOption::Thousands:
      return "--thousands " + (v == " " ? std::string("space") : ShellWord(v));
    case TReadOption::Comment: return "--comment " + ShellWord(v);
    case TReadOption::NaValues: return "--na-values " + ShellWord(v);
    case TReadOption::Encoding: return "--encoding " + ShellWord(v);
    case TReadOption::SkipRows: return "--skip-rows " + v;
    case TReadOption::NoHeader: return "--no-header";
  }
  return {};
}

// A data file's hints as this command's flags.
std::string FlagHints(const std::vector<TReadHint>& Hints) {
  if (Hints.size() == 1 && Hints[0].Options.size() == 1) {
    if (Hints[0].Options[0].Option == TReadOption::Columns)
      return "choose x and y with --columns X,Y (by name or number)";
    if (Hints[0].Options[0].Option == TReadOption::DropMissing)
      return "to leave such rows out, use --drop-missing";
  }
  return "use " + JoinHints(Hints, " or ", " ", Flag);
}

struct TOptions {
  std::int32_t DataSetNo = 1;
  std::int32_t TestNo = 1;
  std::int32_t NumTerms = 3;
  std::optional<std::string> Input;  // the first of Inputs
  std::vector<std::string> Inputs;   // --input, once or more: the files' rows in order
  std::string Plot, Columns;
  std::optional<std::string> Weights;
  // The reader's options, as pandas names them.
  std::optional<std::string> Separator, Decimal, Thousands, Comment, Encoding;
  std::vector<std::string> NaValues;
  std::optional<std::int64_t> SkipRows;
  bool NoHeader = false;
  bool Json = false, Stats = false, Warn = false, NoWarn = false, Exact = false, Compare = false,
       DropMissing = false;
  bool Points = true;                   // list the point lines; see --points
  std::optional<std::int32_t> Degrees;  // --degrees: the table up to this many terms
  std::optional<std::string> LevelText, Predict;
  std::optional<Extended> Level;  // --level, or 0.95 with --predict alone
};

// Every message of the program goes to standard error on one line.
void Say(const std::string& Message) {
  std::fprintf(stderr, "quillon-report: %s\n", Printable(Message).c_str());
}

int UsageError(const std::string& Message) {
  Say(Message);
  return 2;
}

// Standard output, written in blocks as the report is made. A failed write is kept with
// its reason and ends the writing, not the run: the picture is still drawn.
class TStandardOut final : public TTextOut {
 public:
  int Errno = 0;

 private:
  void Emit(std::string_view Text) override {
    while (Errno == 0 && !Text.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, Text.data(), Text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Errno = n < 0 ? errno : EIO;
        return;
      }
      Text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};

// Writes Text to standard output; 0, or 1 with the reason on standard error.
int WriteStandardOut(std::string_view Text) {
  TStandardOut out;
  out.Append(Text);
  out.Flush();
  if (out.Errno == 0) return 0;
  Say(std::string("cannot write to standard output: ") + std::strerror(out.Errno));
  return 1;
}

// The reader's options of the command line into Read; the usage error, if any.
std::string ReaderOptions(const TOptions& Options, TReadOptions& Read) {
  Read.DropMissing = Options.DropMissing;
  Read.KeepTexts = Options.Exact || Options.Compare;  // only the exact reference reads them
  if (!Options.Columns.empty()) {
    const std::vector<std::string> columns = ColumnList(Options.Columns);
    Read.Columns = TColumnChoice{columns[0], columns[1]};
  }
  Read.Weights = Options.Weights;
  const auto one = [](const std::optional<std::string>& Text, const char* Flag,
                      std::optional<char>& Char, std::string& Error) {
    if (!Text) return;
    std::string t = *Text;
    if (t == "tab" || t == "\\t") t = "\t";
    if (t == "space" || t == "whitespace") t = " ";
    if (t.size() != 1)
      Error = std::string(Flag) + " takes one character: '" + *Text + "'";
    else
      Char = t[0];
  };
  std::string error;
  one(Options.Separator, "--separator", Read.Separator, error);
  one(Options.Decimal, "--decimal", Read.Decimal, error);
  one(Options.Thousands, "--thousands", Read.Thousands, error);
  if (!error.empty()) return error;
  if (Options.Separator && *Options.Separator == "space") Read.Separator = ' ';
  Read.Comment = Options.Comment;
  Read.NaValues = Options.NaValues;
  if (Options.Encoding) {
    Read.Encoding = EncodingNamed(*Options.Encoding);
    if (!Read.Encoding)
      return "--encoding takes utf-8, utf-16, utf-16-le, utf-16-be, latin-1 or cp1252: '" +
             *Options.Encoding + "'";
  }
  if (Options.SkipRows) {
    if (*Options.SkipRows < 0) return "--skip-rows takes 0 or more lines";
    Read.SkipRows = *Options.SkipRows;
  }
  Read.NoHeader = Options.NoHeader;
  try {
    CheckReadOptions(Read);
  } catch (const EReadOptionError& e) {
    static constexpr const char* kFlags[] = {
        "--columns", "--weights",   "--drop-missing", "--separator", "--decimal",  "--thousands",
        "--comment", "--na-values", "--encoding",     "--skip-rows", "--no-header"};
    return std::string(kFlags[static_cast<int>(e.Option)]) + ": " + e.what();
  }
  return {};
}

// The command line; a status to exit with when the run ends here (help, version, a usage
// error), or nothing to go on.
std::optional<int> ParseArguments(int argc, char** argv, TOptions& Options) {
  CLI::App app{"Writes the fit report of the Quillon test bench to standard output.",
               "quillon-report"};
  auto* dataSetOption = app.add_option("--data-set", Options.DataSetNo,
                                       "Data set number; 1 to 10 are the built-in sets")
                            ->transform(kDecimal)
                            ->capture_default_str();
  app.add_option("--input", Options.Inputs,
                 "Report on the data of this file (columns of numbers, x and y); - reads "
                 "standard input. Given several times, the data are the files' rows in "
                 "order, named by the first file and \"+ N more\"")
      ->check(kFileName)
      ->allow_extra_args(false)
      ->excludes(dataSetOption);
  auto* pointsOption =
      app.add_flag("--points,!--no-points", Options.Points,
                   "List a line per point (the default for one data file) or not (the default "
                   "for several); the other lines stay as they are");
  app.add_option("--columns", Options.Columns,
                 "The two columns of the data file that are x and y, by header name or number "
                 "(1 is the first data column), as X,Y; a third, X,Y,W, holds weights as "
                 "--weights")
      ->check(kColumnPair);
  app.add_option("--weights", Options.Weights,
                 "The column of the data file that holds weights, by header name or number, as "
                 "numpy.polyfit's w: each multiplies its point's residual (0 or more; 0 leaves "
                 "a point out). Only the orthogonal and exact fits take weights: needs "
                 "--compare, whose orthogonal and exact rows it weights; the report's lines "
                 "stay the fit test's, which takes none. Not with --exact");
  app.add_flag("--drop-missing", Options.DropMissing,
               "Leave out the data file's rows with a missing value (NA, NaN, an empty field), "
               "and say how many");
  app.add_option("--separator", Options.Separator,
                 "The data file's field separator, one character (tab for a tab), or whitespace "
                 "for runs of spaces and tabs; without it each line's is the first of ; tab , "
                 "it holds, else spaces (pandas sep)");
  app.add_option("--decimal", Options.Decimal,
                 "The data file's decimal mark, . or , (pandas decimal); without it a point, "
                 "and a comma in lines split at semicolons");
  app.add_option("--thousands", Options.Thousands,
                 "The mark between groups of three digits in the data file: , . ' _ or space "
                 "(pandas thousands); . makes , the decimal mark");
  app.add_option("--comment", Options.Comment,
                 "Ignore the data file's text from this prefix to the line's end (pandas "
                 "comment); without it, lines starting with #");
  app.add_option("--na-values", Options.NaValues,
                 "More missing values in the data file besides NA, NaN, nan and empty fields, "
                 "as a comma-separated list (pandas na_values)")
      ->delimiter(',');
  app.add_option("--encoding", Options.Encoding,
                 "The data file's encoding: utf-8, utf-16, utf-16-le, utf-16-be, latin-1, "
                 "cp1252 (pandas encoding); without it a byte-order mark's, else utf-8");
  app.add_option("--skip-rows", Options.SkipRows,
                 "Lines to leave out at the start of the data file (pandas skiprows)")
      ->transform(kDecimal);
  app.add_flag("--no-header", Options.NoHeader,
               "The data file has no header: its first line is a row (pandas header=None)");
  app.add_option("--test", Options.TestNo,
                 "Fit test: 1 PolyFit, 2 PolynomialCurveFit, other no fit")
      ->transform(kDecimal)
      ->capture_default_str();
  app.add_option("--terms", Options.NumTerms, "Number of polynomial terms")
      ->transform(kDecimal)
      ->check(CLI::Range(2, 15))
      ->capture_default_str();
  app.add_flag("--json", Options.Json, "Write one JSON document instead of the report lines");
  app.add_flag("--stats", Options.Stats,
               "Add the fit's statistics after the report lines (standard deviations, t and p "
               "values, R², analysis of variance)");
  app.add_flag("--exact", Options.Exact,
               "Also compute the exact least-squares solution in rational arithmetic and the "
               "correct digits of the fit (tests 1 and 2)");
  app.add_flag("--compare", Options.Compare,
               "Add every method side by side: normal-equations, power-sums, orthogonal and "
               "exact, with the correct digits of each, the digits expected and the time per "
               "fit");
  std::int32_t degrees = 0;
  auto* degreesOption =
      app.add_option("--degrees", degrees,
                     "Add the degree table: the least-squares fits of 1 to MAX terms (15 without "
                     "MAX) with RSS, R², adjusted R², sigma, AIC, BIC, the F test against the "
                     "fit of one term fewer and PRESS, the smallest BIC marked; weighted with "
                     "--weights")
          ->expected(0, 1)
          ->default_str("15")
          ->type_name("[MAX]")
          ->transform(kDecimal)
          ->check(CLI::Range(1, 15));
  app.add_option("--level", Options.LevelText,
                 "Add the confidence intervals of the coefficients at this level (0.95 if only "
                 "--predict is given), of the least-squares fit of --terms terms, weighted with "
                 "--weights");
  app.add_option("--predict", Options.Predict,
                 "Add the fitted value at each x of this file (one number a line, or its first "
                 "column; - reads standard input) with its confidence and prediction bands at "
                 "--level")
      ->check(kFileName);
  app.add_option("--plot", Options.Plot, "Also draw the fit into this .svg or .png file")
      ->check(kPlotFile);
  app.add_flag("--warn", Options.Warn,
               "Warn on standard error when the fit is expected to keep fewer than 6 correct "
               "digits (the default)");
  app.add_flag("--no-warn", Options.NoWarn, "No such warning, whatever else is given");
  bool version = false;
  app.add_flag("--version", version, "Print the version and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return WriteStandardOut(app.help());
  } catch (const CLI::CallForAllHelp&) {
    return WriteStandardOut(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::ParseError& e) {
    return UsageError(std::string(e.what()) + " (see --help)");
  }
  if (version) return WriteStandardOut(std::string("quillon-report ") + QUILLON_VERSION + "\n");
  if (degreesOption->count() > 0) Options.Degrees = degrees;
  if (!Options.Inputs.empty()) Options.Input = Options.Inputs.front();
  if (std::count(Options.Inputs.begin(), Options.Inputs.end(), "-") +
          (Options.Predict == "-" ? 1 : 0) >
      1)
    return UsageError(Options.Predict == "-"
                          ? "standard input (--input - or --predict -) can be read only once "
                            "(see --help)"
                          : "standard input (--input -) can be read only once (see --help)");
  if (Options.LevelText) {
    // A decimal, as the data's numbers are written, strictly between 0 and 1.
    const std::string& text = *Options.LevelText;
    Extended level = 0;
    if (!ParseDecimal(text, level) || !(level > 0 && level < 1))
      return UsageError("--level takes a number above 0 and below 1, such as 0.95: '" + text +
                        "' (see --help)");
    Options.Level = level;
  } else if (Options.Predict) {
    Options.Level = 0.95L;
  }
  if (pointsOption->count() == 0) Options.Points = Options.Inputs.size() <= 1;
  if ((!Options.Columns.empty() || Options.DropMissing) && !Options.Input)
    return UsageError("--columns and --drop-missing need --input (see --help)");
  for (const auto& [given, flag] : {std::pair{Options.Separator.has_value(), "--separator"},
                                    {Options.Decimal.has_value(), "--decimal"},
                                    {Options.Thousands.has_value(), "--thousands"},
                                    {Options.Comment.has_value(), "--comment"},
                                    {!Options.NaValues.empty(), "--na-values"},
                                    {Options.Encoding.has_value(), "--encoding"},
                                    {Options.SkipRows.has_value(), "--skip-rows"},
                                    {Options.NoHeader, "--no-header"}})
    if (given && !Options.Input)
      return UsageError(std::string(flag) + " needs --input (see --help)");
  if (Options.Input) {
    TReadOptions read;
    if (const std::string error = ReaderOptions(Options, read); !error.empty())
      return UsageError(error + " (see --help)");
  }
  if (!Options.Columns.empty() && ColumnList(Options.Columns).size() == 3) {
    if (Options.Weights)
      return UsageError("the weights' column is given twice: by --weights and in --columns");
    Options.Weights = ColumnList(Options.Columns)[2];
  }
  if (Options.Weights) {
    if (!Options.Input) return UsageError("--weights needs --input (see --help)");
    if (Options.Weights->empty()) return UsageError("--weights needs a column (name or number)");
    if (!Options.Compare && !Options.Degrees && !Options.Level)
      return UsageError(
          "--weights needs --compare, --degrees, --level or --predict: only the orthogonal and "
          "exact fits take weights, not the fit test's PolyFit or PolynomialCurveFit (see "
          "--help)");
    if (Options.Exact)
      return UsageError(
          "--exact scores the fit test's fit, which takes no weights; with --weights, "
          "--compare gives the weighted exact solution (see --help)");
  }
  return std::nullopt;
}

// The data of the run: a built-in set or a file's, with the storage they refer to.
struct TLoadedData {
  TFitDataSet BuiltIn;
  TUserData User;
  TFitData Data;
  TReportSource Source;
  std::vector<Extended> PredictAt;  // --predict's x values
};

// Appends the rows of a later data file to Data: its points, their weights, the decimals
// of both and its count of rows left out. The names of the columns stay the first file's.
void AppendRows(TUserData& Data, const TUserData& More) {
  if (Data.X.size() + More.X.size() > static_cast<std::size_t>(INT32_MAX))
    throw EDataError(More.Name + ": more than " + std::to_string(INT32_MAX) +
                     " points in the files together");
  Data.X.insert(Data.X.end(), More.X.begin(), More.X.end());
  Data.Y.insert(Data.Y.end(), More.Y.begin(), More.Y.end());
  for (std::size_t i = 0; i < More.XText.size(); ++i) Data.XText.Add(More.XText[i]);
  for (std::size_t i = 0; i < More.YText.size(); ++i) Data.YText.Add(More.YText[i]);
  Data.W.insert(Data.W.end(), More.W.begin(), More.W.end());
  for (std::size_t i = 0; i < More.WText.size(); ++i) Data.WText.Add(More.WText[i]);
  Data.DroppedRows += More.DroppedRows;
}

// Reads the data; a status to exit with when they cannot be had.
std::optional<int> LoadData(const TOptions& Options, TLoadedData& Run) {
  if (Options.Predict) {
    TReadOptions read;
    read.XOnly = true;
    read.KeepTexts = false;
    try {
      Run.PredictAt = ReadDataFile(*Options.Predict, read).X;
    } catch (const EDataError& e) {
      return UsageError("--predict: " + std::string(e.what()));
    }
  }
  if (!Options.Input) {
    Run.BuiltIn = LoadDataSet(Options.DataSetNo);
    Run.Data = FitDataOf(Run.BuiltIn);
    Run.Source.DataSetNo = Options.DataSetNo;
    Run.Source.ListPoints = Options.Points;
    return std::nullopt;
  }
  TReadOptions read;
  ReaderOptions(Options, read);
  for (std::size_t i = 0; i < Options.Inputs.size(); ++i) {
    try {
      TUserData file = ReadDataFile(Options.Inputs[i], read);
      for (const TDataFault& note : file.Notes) Say(MessageWithHints(note, FlagHints));
      if (file.DroppedRows > 0)
        Say(file.Name + ": left out " + std::to_string(file.DroppedRows) +
            (file.DroppedRows == 1 ? " row" : " rows") + " with a missing value");
      if (i == 0)
        Run.User = std::move(file);
      else
        AppendRows(Run.User, file);
    } catch (const EDataError& e) {
      return UsageError(MessageWithHints(e.Fault(), FlagHints));
    }
  }
  if (Options.Inputs.size() > 1) {
    Run.User.Name += " + " + std::to_string(Options.Inputs.size() - 1) + " more";
    Run.Source.InputPaths = Options.Inputs;
  }
  Run.Data = FitDataOf(Run.User);
  Run.Source.InputPath = *Options.Input;
  Run.Source.DroppedRows = Run.User.DroppedRows;
  Run.Source.ListPoints = Options.Points;
  return std::nullopt;
}

// The report on standard output, streamed; 0, or 1 when it could not be written.
int WriteReport(const TFitReport& Report, const TLoadedData& Run, const TOptions& Options) {
  TStandardOut out;
  if (Options.Json) {
    if (!Report.Failed()) WriteReportJson(Report, Run.Source, out);
  } else {
    WriteReportLines(Report, out, Options.Points);
    const auto block = [&](const std::vector<std::string>& Lines) {
      for (const std::string& line : Lines) out.Append(line + "\n");
    };
    if (Options.Stats && !Report.Failed()) block(StatisticsLines(Report));
    if (Options.Exact && !Report.Failed()) block(ExactLines(Report));
    if (Options.Compare && !Report.Failed()) block(ComparisonLines(Report));
    if (!Report.Failed()) block(DegreeLines(Report));
    if (!Report.Failed()) block(IntervalLines(Report));
  }
  out.Flush();
  if (out.Errno == 0) return 0;
  Say(std::string("cannot write to standard output: ") + std::strerror(out.Errno));
  return 1;
}

// What the report's figures do not say themselves: a problem with no unique answer, a fit
// expected to keep few digits (naming the better method), and statistics expected to keep
// few digits where they are printed (--stats, --json).
std::vector<std::string> Warnings(const TFitReport& Report, const TOptions& Options) {
  std::vector<std::string> warnings;
  if (Report.Trust)
    if (const auto method = MethodOfTest(Report.TestNo))
      if (std::string w =
              TrustWarning(*Report.Trust, TraitsOf(*method).Routine, "quillon-report --compare");
          !w.empty())
        warnings.push_back(std::move(w));
  if ((Options.Stats || Options.Json) && Report.StatisticsDigits)
    if (std::string w = StatisticsTrustWarning(*Report.StatisticsDigits); !w.empty())
      warnings.push_back("statistics: " + std::move(w));
  return warnings;
}

// The picture: drawn in memory, then committed whole to its file; 0 or 1.
int WritePlot(const TFitReport& Report, const tools::TPlotTarget& Target) {
  const tools::TRenderedPlot plot = tools::RenderPlot(Report, EndsWithNoCase(Target.Path, ".png"));
  std::string error = plot.Error;
  if (error.empty()) error = tools::CommitFile(Target.Path, plot.Bytes);
  if (error.empty()) return 0;
  Say(error);
  return 1;
}

int Run(int argc, char** argv) {
  // The report's decimal mark is the user's, as in the window; the JSON document writes
  // its reals with a point, which no locale changes.
  std::setlocale(LC_NUMERIC, "");
  // A reader that goes away (| head) makes writes fail with EPIPE instead of ending the
  // program: the picture is still written, and the failure is reported.
  std::signal(SIGPIPE, SIG_IGN);

  TOptions options;
  if (const std::optional<int> status = ParseArguments(argc, argv, options)) return *status;

  // The picture's file is checked before any work: only a regular file is replaced, and
  // never the data file itself, whatever the spelling of its path.
  tools::TPlotTarget target;
  if (!options.Plot.empty()) {
    target = tools::PlotTarget(options.Plot,
                               options.Input ? tools::InputIdentity(*options.Input) : std::nullopt);
    if (!target.Error.empty()) return UsageError(target.Error);
    std::vector<std::string> others(options.Inputs.begin() + (options.Inputs.empty() ? 0 : 1),
                                    options.Inputs.end());
    if (options.Predict) others.push_back(*options.Predict);
    for (const std::string& other : others)
      if (const tools::TPlotTarget checked =
              tools::PlotTarget(options.Plot, tools::InputIdentity(other));
          !checked.Error.empty())
        return UsageError(checked.Error);
  }

  TLoadedData data;
  if (const std::optional<int> status = LoadData(options, data)) return *status;
  const TFitReport report = MakeFitReport(data.Data, options.TestNo, options.NumTerms,
                                          {.Exact = options.Exact,
                                           .Compare = options.Compare,
                                           .DegreesUpTo = options.Degrees,
                                           .Level = options.Level,
                                           .PredictAt = data.PredictAt});

  int status = WriteReport(report, data, options);
  if (report.Failed()) {
    std::fprintf(stderr, "%s\n", Printable(BoxMessage(report.ErrorMessage)).c_str());
    status = 1;
  } else if (!options.NoWarn) {
    // Standard error only: the exit status and the report stay as they are.
    for (const std::string& warning : Warnings(report, options))
      std::fprintf(stderr, "warning: %s\n", Printable(warning).c_str());
  }
  if (!options.Plot.empty() && WritePlot(report, target) != 0) status = 1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return quillon::RunGuarded("quillon-report", [&] { return Run(argc, argv); });
}
