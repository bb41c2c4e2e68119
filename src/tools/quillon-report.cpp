// quillon-report: writes to standard output the lines that the window's report box shows
// for a data set, a test number and a number of terms, or the same run as one JSON
// document, so that the bench can be scripted and diffed without a display.
//
// Exit status: 0 with a report (the two "Too few" lines included), 1 when the fit fails
// (its message on standard error, nothing on standard output), 2 on a usage error.
#include "testbench/data_sets.h"
#include "testbench/fit_report.h"
#include "testbench/trust.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#ifndef QUILLON_VERSION
#error "QUILLON_VERSION must be defined by the build"
#endif

namespace {

using quillon::Extended;

// A JSON value whose reals are extended reals. Its own dump() would print them through a
// double conversion, so the document is written by WriteJson below.
using TJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                   std::int64_t, std::uint64_t, Extended>;

// 21 significant digits: enough for strtold to give back the same 80-bit value.
constexpr int kRealDigits = 21;

void WriteReal(std::string& Out, Extended Value) {
  // Every real of a run is finite: the fits and the report raise on overflow and invalid
  // operations. JSON has no infinities, so anything else would be written as null.
  if (!std::isfinite(Value)) {
    Out += "null";
    return;
  }
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, Value, std::chars_format::scientific,
                               kRealDigits - 1);
  Out.append(text, r.ptr);
}

bool IsScalar(const TJson& Value) { return !Value.is_object() && !Value.is_array(); }

// Writes Value with two spaces of indent per level; an array or object of scalars only
// goes on one line.
void WriteJson(std::string& Out, const TJson& Value, int Depth) {
  switch (Value.type()) {
    case TJson::value_t::number_float: WriteReal(Out, Value.get<Extended>()); return;
    case TJson::value_t::string: Out += nlohmann::json(Value.get<std::string>()).dump(); return;
    case TJson::value_t::number_integer: Out += std::to_string(Value.get<std::int64_t>()); return;
    case TJson::value_t::number_unsigned: Out += std::to_string(Value.get<std::uint64_t>()); return;
    case TJson::value_t::boolean: Out += Value.get<bool>() ? "true" : "false"; return;
    case TJson::value_t::object:
    case TJson::value_t::array: break;
    default: Out += "null"; return;
  }
  const bool object = Value.is_object();
  bool flat = true;
  for (const auto& item : Value) flat = flat && IsScalar(item);
  const std::string inner = flat ? " " : "\n" + std::string(2 * (Depth + 1), ' ');
  const std::string outer = flat ? " " : "\n" + std::string(2 * Depth, ' ');
  if (Value.empty()) {
    Out += object ? "{}" : "[]";
    return;
  }
  Out += object ? '{' : '[';
  bool first = true;
  for (auto item = Value.begin(); item != Value.end(); ++item) {
    if (!first) Out += ',';
    first = false;
    Out += inner;
    if (object) {
      Out += nlohmann::json(item.key()).dump();
      Out += ": ";
    }
    WriteJson(Out, item.value(), Depth + 1);
  }
  Out += outer;
  Out += object ? '}' : ']';
}

// The numbers of one run, computed as the report computes them, and for the fit tests
// how far the normal equations let the coefficients be trusted.
TJson JsonReport(const quillon::TFitDataSet& DataSet, std::int32_t DataSetNo,
                 std::int32_t TestNo, std::int32_t NumTerms,
                 const std::vector<std::string>& Lines, const std::optional<quillon::TTrust>& Trust) {
  TJson doc = TJson::object();
  doc["data_set"] = DataSetNo;
  doc["test"] = TestNo;
  doc["terms"] = NumTerms;
  doc["name"] = DataSet.DataSetName;
  const std::int32_t NumPoints = DataSet.NumPoints;
  if (NumPoints < NumTerms) {
    doc["error"] = Lines;  // the two "Too few" lines
    return doc;
  }

  const quillon::TFitResult fit = quillon::RunFit(DataSet, TestNo, NumTerms);
  TJson points = TJson::array();
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    const Extended x = DataSet.X[static_cast<std::size_t>(i)];
    const Extended y = DataSet.Y[static_cast<std::size_t>(i)];
    const quillon::TFitPoint p = quillon::EvaluateFit(fit, NumTerms, x, y);
    TJson point = TJson::object();
    point["x"] = x;
    point["y"] = y;
    point["ycalc"] = p.Ycalc;
    point["residual"] = p.Residual;
    points.push_back(std::move(point));
  }
  doc["points"] = std::move(points);
  TJson coefficients = TJson::array();
  for (std::int32_t k = 0; k < NumTerms; ++k) coefficients.push_back(fit.Coefs[static_cast<std::size_t>(k)]);
  doc["coefficients"] = std::move(coefficients);
  // As the fit returned them, before the rounding to double of the text report.
  doc["correlation_coefficient"] = fit.CorrCoef;
  doc["coefficient_of_determination"] = TestNo == 2 ? TJson(fit.CoefDetermination) : TJson(nullptr);
  if (Trust) {
    doc["condition_number"] = Trust->ConditionNumber ? TJson(*Trust->ConditionNumber) : TJson(nullptr);
    doc["expected_digits"] = Trust->ExpectedDigits;
  }
  return doc;
}

// The message as the window's error box shows it: a full stop is appended when the last
// character sorts after ".".
std::string BoxMessage(std::string Message) {
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') Message += '.';
  return Message;
}

// Numbers on the command line are decimal: an optional sign and digits, nothing else.
// The parser's own conversion would also take octal ("010" as 8), hexadecimal and
// "true", so the text is checked here and its leading zeros dropped before it converts.
const CLI::Validator kDecimal(
    [](std::string& text) -> std::string {
      const std::size_t sign = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
      if (sign == text.size() ||
          text.find_first_not_of("0123456789", sign) != std::string::npos)
        return "not a decimal integer: '" + text + "'";
      const std::size_t digits = std::min(text.find_first_not_of('0', sign), text.size() - 1);
      text.erase(sign, digits - sign);
      return std::string();
    },
    "", "decimal");

bool WriteAll(const std::string& Text) {
  return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The report's decimal mark is the user's, as in the window; the JSON document writes
  // its reals with std::to_chars, which no locale changes.
  std::setlocale(LC_NUMERIC, "");
  CLI::App app{"Writes the fit report of the Quillon test bench to standard output.",
               "quillon-report"};
  std::int32_t DataSetNo = 1;
  std::int32_t TestNo = 1;
  std::int32_t NumTerms = 3;
  bool json = false;
  bool warn = false;
  app.add_option("--data-set", DataSetNo, "Data set number; 1 to 10 are the built-in sets")
      ->transform(kDecimal)
      ->capture_default_str();
  app.add_option("--test", TestNo, "Fit test: 1 PolyFit, 2 PolynomialCurveFit, other no fit")
      ->transform(kDecimal)
      ->capture_default_str();
  app.add_option("--terms", NumTerms, "Number of polynomial terms")
      ->transform(kDecimal)
      ->check(CLI::Range(2, 15))
      ->capture_default_str();
  app.add_flag("--json", json, "Write one JSON document instead of the report lines");
  app.add_flag("--warn", warn,
               "Warn on standard error when the normal equations leave fewer than 3 correct digits");
  app.set_version_flag("--version", std::string("quillon-report ") + QUILLON_VERSION);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    for (char& c : message)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "quillon-report: %s (see --help)\n", message.c_str());
    return 2;
  }

  // The whole output is built first; a failing fit leaves standard output untouched.
  std::string output, warning;
  try {
    const quillon::TFitDataSet DataSet = quillon::LoadDataSet(DataSetNo);
    quillon::TStringLines Lines;
    quillon::WriteFitReport(DataSet, TestNo, NumTerms, Lines);
    // Trust figures belong to a fit that ran: tests 1 and 2 with enough points.
    std::optional<quillon::TTrust> trust;
    if ((TestNo == 1 || TestNo == 2) && DataSet.NumPoints >= NumTerms && (json || warn))
      trust = quillon::NormalEquationTrust(DataSet, NumTerms);
    if (warn && trust) warning = quillon::TrustWarning(*trust);
    if (json) {
      WriteJson(output, JsonReport(DataSet, DataSetNo, TestNo, NumTerms, Lines.lines, trust), 0);
      output += '\n';
    } else {
      for (const std::string& line : Lines.lines) {
        output += line;
        output += '\n';
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", BoxMessage(e.what()).c_str());
    return 1;
  }
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  if (!WriteAll(output)) {
    std::fprintf(stderr, "quillon-report: cannot write to standard output\n");
    return 1;
  }
  return 0;
}
