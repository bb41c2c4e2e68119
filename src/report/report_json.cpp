/*
 * Builds a JSON document for a fit report and writes it with every extended real at full
 * precision. Document assembles a TJson tree from the report and its source: fit, statistics,
 * exact comparison, method comparison, degree table and intervals. When points are listed, the
 * tree holds an empty "points" array as a placeholder. Write then walks the tree itself rather
 * than using nlohmann's dump, so that reals go through WriteReal, and at the top level it streams
 * the report's points in place of that placeholder. WriteReportJson runs these two steps in order,
 * and ReportJson collects the same output into a string.
 */
#include "report/report_json.h"
#include "report/report_lines.h"
#include "report/format.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <type_traits>
#include <vector>

namespace quillon {
namespace {

// A JSON value whose reals are extended reals. Its own dump() would print them through a
// double conversion, so the document is written by Write below.
using TJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                   std::int64_t, std::uint64_t, Extended>;

// 21 significant digits: enough for strtold to give back the same 80-bit value.
constexpr int kRealDigits = 21;

// Ties the constant to the appender's fixed digit count, so changing kRealDigits without changing
// the appender fails to compile.
static_assert(kRealDigits == 21, "AppendScientific21 writes 21 significant digits");

void WriteReal(std::string& Out, const Extended& Value) {
  // JSON has no infinities or NaNs; no figure of a report is one, but null is the safe
  // spelling should one ever come.
  if (!std::isfinite(Value)) {
    Out += "null";
    return;
  }
  // Finite values only reach here; the digit count is the one the static_assert above pins.
  AppendScientific21(Out, Value);
}

// A JSON string; bytes that are not UTF-8 (a file name's, say) become U+FFFD.
std::string JsonString(const std::string& Text) {
  // Uses a plain nlohmann::json only for its string escaping: indent -1 writes it compactly,
  // ensure_ascii false leaves valid UTF-8 as it is, and the replace handler swaps invalid bytes
  // instead of throwing.
  return nlohmann::json(Text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The points, one flat object a line, written as they are formatted.
void WritePoints(TTextOut& Out, const std::vector<TReportPoint>& Points) {
  // Matches Write's spelling of an empty array, with no inner spaces.
  if (Points.empty()) {
    Out.Buffer += "[]";
    return;
  }
  std::string& b = Out.Buffer;
  b += '[';
  bool first = true;
  for (const TReportPoint& p : Points) {
    // Each point goes on its own line at four spaces, the indent of a value under a depth-0
    // object's key, and the closing "\n  ]" lines up with that key; this layout holds only because
    // "points" sits at the top level.
    b += first ? "\n    { \"x\": " : ",\n    { \"x\": ";
    first = false;
    WriteReal(b, p.X);
    b += ", \"y\": ";
    WriteReal(b, p.Y);
    b += ", \"ycalc\": ";
    WriteReal(b, p.Ycalc);
    b += ", \"residual\": ";
    WriteReal(b, p.Residual);
    b += " }";
    // Spill is called once per point, so a long list is handed to the output a line at a time
    // rather than being built whole in Buffer.
    Out.Spill();
  }
  b += "\n  ]";
}

// Null counts as a scalar too, so an array of optional figures can still go on one line.
bool IsScalar(const TJson& Value) { return !Value.is_object() && !Value.is_array(); }

// Writes Value with two spaces of indent per level; an array or object of scalars only
// goes on one line. The top level's "points" are Points, streamed.
void Write(TTextOut& Stream, const TJson& Value, int Depth,
           const std::vector<TReportPoint>* Points = nullptr) {
  std::string& Out = Stream.Buffer;
  switch (Value.type()) {
    case TJson::value_t::number_float: WriteReal(Out, Value.get<Extended>()); return;
    case TJson::value_t::string: Out += JsonString(Value.get<std::string>()); return;
    case TJson::value_t::number_integer: Out += std::to_string(Value.get<std::int64_t>()); return;
    case TJson::value_t::number_unsigned: Out += std::to_string(Value.get<std::uint64_t>()); return;
    case TJson::value_t::boolean: Out += Value.get<bool>() ? "true" : "false"; return;
    case TJson::value_t::object:
    case TJson::value_t::array: break;
    default: Out += "null"; return;
  }
  const bool object = Value.is_object();
  // Only nested containers can be flat, because the top-level call is the only one given Points;
  // so the document's outer object always spans lines. For example, [1, 2] nested inside is
  // written "[ 1, 2 ]", with single spaces inside the brackets.
  bool flat = Points == nullptr;
  for (const auto& item : Value) flat = flat && IsScalar(item);
  const std::string inner = flat ? " " : "\n" + std::string(2 * (Depth + 1), ' ');
  const std::string outer = flat ? " " : "\n" + std::string(2 * Depth, ' ');
  // Empty containers are checked after flat is computed, and they print with no inner spaces.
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
      Out += JsonString(item.key());
      Out += ": ";
    }
    // The placeholder array under "points" is never written; the report's points are streamed in
    // its place. Recursive calls pass no Points, so a "points" key deeper in the tree is written
    // normally.
    if (Points != nullptr && object && item.key() == "points")
      WritePoints(Stream, *Points);
    else
      Write(Stream, item.value(), Depth + 1);
  }
  Out += outer;
  Out += object ? '}' : ']';
}

// A missing figure becomes JSON null rather than being left out, so every key is present.
TJson Optional(const std::optional<Extended>& Value) {
  return Value ? TJson(*Value) : TJson(nullptr);
}

// The statistics object: the figures under their keys, null where undefined. Of expected
// digits (Counts false), the reals alone.
TJson Statistics(const TFitStatistics& s, bool Counts = true) {
  TJson doc = TJson::object();
  // The if constexpr picks a spelling by the visited value's type: int64 counts, which are dropped
  // when Counts is false; optional reals, which may be null; and any other type, which is treated
  // as a sequence of optional reals and written as an array.
  ForEachStatistic(s, [&](const char* Key, const auto& Value) {
    using T = std::decay_t<decltype(Value)>;
    if constexpr (std::is_same_v<T, std::int64_t>) {
      if (Counts) doc[Key] = Value;
    } else if constexpr (std::is_same_v<T, std::optional<Extended>>) {
      doc[Key] = Optional(Value);
    } else {
      TJson sds = TJson::array();
      for (const auto& sd : Value) sds.push_back(Optional(sd));
      doc[Key] = std::move(sds);
    }
  });
  return doc;
}

TJson Exact(const TExactComparison& c) {
  TJson doc = TJson::object();
  // Without an exact solution, the object holds only the error text.
  if (!c.Exact) {
    doc["error"] = c.Error;
    return doc;
  }
  doc["from_decimals"] = c.FromDecimals;
  TJson coefficients = TJson::array();
  for (const TExactReal& coefficient : c.Exact->Coefs) coefficients.push_back(coefficient.Nearest);
  doc["coefficients"] = std::move(coefficients);
  doc["correlation_coefficient"] = Optional(NearestOf(c.Correlation));
  doc["r_squared"] = Optional(NearestOf(c.Exact->RSquared));
  doc["statistics"] = Statistics(NearestStatistics(*c.Exact));
  TJson digits = TJson::object();
  digits["worst_coefficient"] = Optional(c.WorstCoefficientDigits);
  digits["correlation_coefficient"] = Optional(c.CorrelationDigits);
  digits["r_squared"] = Optional(c.RSquaredDigits);
  doc["correct_digits"] = std::move(digits);
  return doc;
}

// Every method on the data, keyed by its name.
TJson Comparison(const TMethodComparison& c) {
  TJson doc = TJson::object();
  for (const TMethodResult& m : c.Methods) {
    TJson method = TJson::object();
    if (!m.Error.empty()) {
      method["error"] = m.Error;
    } else {
      TJson coefficients = TJson::array();
      for (const Extended coefficient : m.Coefs) coefficients.push_back(coefficient);
      method["coefficients"] = std::move(coefficients);
      TJson digits = TJson::object();
      digits["worst_coefficient"] = Optional(m.WorstCoefficientDigits);
      digits["r_squared"] = Optional(m.RSquaredDigits);
      method["correct_digits"] = std::move(digits);
      method["expected_digits"] = Optional(m.ExpectedDigits);
      method["seconds"] = m.Seconds;
    }
    // Keys come from MethodKey. A later method with the same key replaces the earlier one's
    // object, while the key keeps its first position.
    doc[std::string(MethodKey(m.Method))] = std::move(method);
  }
  if (c.Weighted) doc["weighted"] = true;
  return doc;
}

// The degree table: a row a number of terms.
TJson Degrees(const TDegreeTable& t) {
  TJson rows = TJson::array();
  for (const TDegreeRow& r : t.Rows) {
    TJson row = TJson::object();
    row["terms"] = r.Terms;
    row["df"] = r.DegreesOfFreedom;
    row["rss"] = r.ResidualSumOfSquares;
    row["r_squared"] = Optional(r.RSquared);
    row["adj_r_squared"] = Optional(r.AdjustedRSquared);
    row["sigma"] = Optional(r.Sigma);
    row["aic"] = Optional(r.Aic);
    row["bic"] = Optional(r.Bic);
    row["f"] = Optional(r.F);
    row["f_p_value"] = Optional(r.FPValue);
    row["press"] = Optional(r.Press);
    rows.push_back(std::move(row));
  }
  return rows;
}

TJson Intervals(const TFitReport& Report) {
  TJson doc = TJson::object();
  if (!Report.Intervals) {
    doc["error"] = Report.IntervalsError;
    return doc;
  }
  const TIntervals& i = *Report.Intervals;
  doc["level"] = i.Coefficients.Level;
  doc["residual_degrees_of_freedom"] = i.ResidualDegreesOfFreedom;
  doc["t_quantile"] = Optional(i.Coefficients.Quantile);
  TJson lower = TJson::array(), upper = TJson::array();
  for (std::size_t k = 0; k < i.Coefficients.Lower.size(); ++k) {
    lower.push_back(Optional(i.Coefficients.Lower[k]));
    upper.push_back(Optional(i.Coefficients.Upper[k]));
  }
  doc["lower"] = std::move(lower);
  doc["upper"] = std::move(upper);
  TJson predictions = TJson::array();
  for (const TPrediction& p : i.Predictions) {
    TJson prediction = TJson::object();
    prediction["x"] = p.X;
    prediction["fit"] = p.Fit;
    prediction["standard_error"] = Optional(p.StandardError);
    prediction["confidence_lower"] = Optional(p.ConfidenceLower);
    prediction["confidence_upper"] = Optional(p.ConfidenceUpper);
    prediction["prediction_lower"] = Optional(p.PredictionLower);
    prediction["prediction_upper"] = Optional(p.PredictionUpper);
    predictions.push_back(std::move(prediction));
  }
  doc["predictions"] = std::move(predictions);
  return doc;
}

// TJson uses ordered_map, so keys are written in the order they are first set here; this order
// fixes the layout of the output.
TJson Document(const TFitReport& Report, const TReportSource& Source) {
  TJson doc = TJson::object();
  // Several inputs go under "inputs" and a single input under "input", each with the dropped-row
  // count. With no input path, only the data-set number is written, and it is 0 when there is
  // none.
  if (Source.InputPaths.size() > 1) {
    doc["inputs"] = Source.InputPaths;
    doc["dropped_rows"] = Source.DroppedRows;
  } else if (Source.InputPath) {
    doc["input"] = *Source.InputPath;
    doc["dropped_rows"] = Source.DroppedRows;
  } else
    doc["data_set"] = Source.DataSetNo.value_or(0);
  doc["test"] = Report.TestNo;
  doc["terms"] = Report.NumTerms;
  doc["name"] = Report.DataName;
  // With too few points the document stops at the two report lines: no points, coefficients or
  // statistics are written.
  if (Report.TooFewPoints) {
    doc["error"] = ReportLines(Report);  // the two "Too few" lines
    return doc;
  }
  // Set at this step so that the streamed points appear after "name" and before "coefficients".
  if (Source.ListPoints) doc["points"] = TJson::array();  // streamed by Write
  TJson coefficients = TJson::array();
  // At most kNumCoefs coefficients are written, whatever NumTerms says, and a NumTerms of 0 or
  // less gives an empty array.
  for (std::int32_t k = 0; k < Report.NumTerms && k < static_cast<std::int32_t>(kNumCoefs); ++k)
    coefficients.push_back(Report.Fit.Coefs[static_cast<std::size_t>(k)]);
  doc["coefficients"] = std::move(coefficients);
  // As the fit returned them, before the rounding to double of the text report.
  doc["correlation_coefficient"] = Report.Fit.CorrCoef;
  // Only fit test 2 has a coefficient of determination; every other test writes null.
  doc["coefficient_of_determination"] =
      Report.TestNo == 2 ? TJson(Report.Fit.CoefDetermination) : TJson(nullptr);
  if (Report.Trust) {
    doc["condition_number"] = Optional(Report.Trust->ConditionNumber);
    doc["expected_digits"] = Report.Trust->ExpectedDigits;
  }
  doc["statistics"] = Report.Statistics ? Statistics(*Report.Statistics) : TJson(nullptr);
  // The digits each of those figures is expected to keep, under the same keys.
  if (Report.StatisticsDigits)
    doc["statistics_expected_digits"] = Statistics(*Report.StatisticsDigits, false);
  if (Report.Exact) doc["exact"] = Exact(*Report.Exact);
  if (Report.Comparison) doc["comparison"] = Comparison(*Report.Comparison);
  // The degree and interval sections appear when either a result or an error message exists. In
  // the degree section, chosen_terms is null unless a table chose a number of terms.
  const bool degrees = Report.Degrees || !Report.DegreesError.empty();
  const bool intervals = Report.Intervals || !Report.IntervalsError.empty();
  if (degrees) {
    doc["degrees"] = Report.Degrees ? Degrees(*Report.Degrees) : TJson(nullptr);
    doc["chosen_terms"] = Report.Degrees && Report.Degrees->ChosenTerms
                              ? TJson(*Report.Degrees->ChosenTerms)
                              : TJson(nullptr);
    if (!Report.Degrees) doc["degrees_error"] = Report.DegreesError;
  }
  if (intervals) doc["intervals"] = Intervals(Report);
  // "weighted" is written only beside a degree or interval section, and only when it is true.
  if ((degrees || intervals) && Report.Weighted) doc["weighted"] = true;
  return doc;
}

}  // namespace

void WriteReportJson(const TFitReport& Report, const TReportSource& Source, TTextOut& Out) {
  // Starts at depth 0 with the report's points, which is what makes the top level stream them; the
  // final newline is added after the closing brace.
  Write(Out, Document(Report, Source), 0, &Report.Points);
  Out.Append("\n");
}

std::string ReportJson(const TFitReport& Report, const TReportSource& Source) {
  // Runs the same writer into a string sink, so the string and streamed outputs are identical byte
  // for byte.
  TStringOut out;
  WriteReportJson(Report, Source, out);
  return out.Take();
}

}  // namespace quillon
