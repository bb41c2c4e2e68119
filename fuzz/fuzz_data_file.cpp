// Fuzz target for the data-file reader and the whole report on what it reads. On every
// text: no crash, no hang and no sanitizer report; a failure is an EDataError whose message
// names the file (or EOutOfMemory); a success holds as many x as y values and texts, every
// value finite, and every kept text reads back to its value. The data then go through the
// report of both fit tests: the report lines, the statistics and exact blocks, and the JSON
// document, which must parse; the preview of the same text never fails. The first bytes
// pick the reader's options.
#include "engine/data_file.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "report/report_json.h"
#include "report/report_lines.h"
#include "report/report_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>
#include <string>
#include <string_view>

#include "fuzz_check.h"

using namespace quillon;

namespace {

using fuzz::Fail;
using fuzz::Require;

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

// Every renderer of the report on the data read: nothing may throw, and the JSON parses.
void Report(const TUserData& d) {
  const TFitData data = FitDataOf(d);
  // The exact solution of long decimals can take seconds: only on small inputs.
  std::size_t textBytes = 0;
  for (std::size_t i = 0; i < d.XText.size(); ++i)
    textBytes += d.XText[i].size() + d.YText[i].size();
  const bool exact = d.X.size() <= 64 && textBytes <= 2048;
  for (const std::int32_t test : {1, 2}) {
    for (std::int32_t terms = 2; terms <= std::min<std::int32_t>(4, d.NumPoints() + 1); ++terms) {
      const TFitReport report = MakeFitReport(data, test, terms, {.Exact = exact});
      const std::vector<std::string> lines = ReportLines(report);
      Require(report.Failed() || report.TooFewPoints || lines.size() >= d.X.size() + 4,
              "a report without its lines");
      if (report.Failed()) continue;
      StatisticsLines(report);
      ExactLines(report);
      const std::string json = ReportJson(report, {.DataSetNo = {}, .InputPath = "fuzz.csv"});
      // Its reals are extended: 1e+422 is a figure a double cannot hold.
      using TJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                         std::uint64_t, Extended>;
      Require(TJson::accept(json), "a JSON document that does not parse");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = (SetWorkLimitBytes(std::uint64_t{1} << 30), true);
  (void)limited;
  // The first byte picks the options, the second some of their values: every option, and
  // their detection where none is given.
  TReadOptions options;
  std::size_t skip = 0;
  if (size > 0) {
    const std::uint8_t a = data[0];
    const std::uint8_t b = size > 1 ? data[1] : 0;
    skip = (a & 0x80) != 0 && size > 1 ? 2 : 1;
    options.DropMissing = (a & 1) != 0;
    if ((a & 2) != 0) options.Columns = TColumnChoice{"2", "1"};
    if ((a & 0x80) != 0) {
      static constexpr char kSeparators[] = {';', ',', '\t', ' ', '|'};
      static constexpr char kThousands[] = {',', '.', '\'', ' ', '_'};
      if ((b & 1) != 0) options.Separator = kSeparators[(b >> 1) % 5];
      if ((b & 8) != 0) options.Decimal = (b & 16) != 0 ? ',' : '.';
      if ((b & 32) != 0) options.Thousands = kThousands[(b >> 6) % 5];
      if ((a & 4) != 0) options.Comment = (a & 8) != 0 ? "%" : "//";
      if ((a & 16) != 0) options.NaValues = {"NULL", "-"};
      if ((a & 32) != 0) options.Encoding = static_cast<TEncoding>((b >> 2) % 6);
      if ((a & 64) != 0) options.NoHeader = true;
      options.SkipRows = (b >> 7) & 1;
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + skip, size - skip);
  const std::string name = "fuzz.csv";
  try {
    const TUserData d = ParseData(text, name, options);
    Require(d.Name == name, "the data's name is not the file's");
    Require(!d.X.empty(), "success without points");
    Require(
        d.X.size() == d.Y.size() && d.X.size() == d.XText.size() && d.Y.size() == d.YText.size(),
        "columns of different lengths");
    for (std::size_t i = 0; i < d.X.size(); ++i) {
      Require(__builtin_isfinite(d.X[i]) && __builtin_isfinite(d.Y[i]),
              "a value that is not finite");
      Extended x = 0, y = 0;
      Require(ParseDecimal(d.XText[i], x) && SameBits(x, d.X[i]),
              "an x text that does not read back");
      Require(ParseDecimal(d.YText[i], y) && SameBits(y, d.Y[i]),
              "a y text that does not read back");
    }
    Report(d);
    const TDataPreview preview = PreviewData(text, name, options, 5);
    Require(preview.Lines.size() <= 4096, "a preview of more lines than the text holds");
  } catch (const EReadOptionError&) {
    // options that cannot go together: refused before a byte is read
  } catch (const EOutOfMemory&) {
    // the work bound of 1 GiB, passed by a huge input: refused, not a fault
  } catch (const EDataError& e) {
    Require(std::string_view(e.what()).rfind(name, 0) == 0,
            "a message that does not name the file");
  }
  return 0;
}
