// Which of the window's work is done within the event that asks for it, and which on a
// worker thread while the window goes on handling events.
//
// Small work is done at once, within the event, as the window always has: the report box
// holds the new report (or is empty, with the error box shown once) before the next event
// is handled. That is every built-in set, and any data of up to kInlinePoints points; such
// a run, from the fit to the report box's last line, takes a few milliseconds.
//
// Big work goes to a worker thread: a run of more points, a data file of more than
// kInlineFileBytes, and an exact comparison whose estimated work (ExactWork) exceeds
// kInlineExactWork. The selectors show their new values at once, the window stays
// responsive, a busy cursor shows, and the result is shown when it comes, if it is still
// that of the latest selection; a run that fails then shows its error box once, with the
// report box left as far as the report got (empty for a failed fit).
#pragma once

#include "engine/data_file.h"

#include <cstdint>
#include <span>
#include <string>

namespace quillon {

// Runs of data of up to this many points are made within the event. The report of 1,000
// points, from the fit to the report box's last line, takes about 5 ms on a 2-core machine.
inline constexpr std::int32_t kInlinePoints = 1000;

// Data files of up to this many bytes (about 3,000 lines) are read within the event.
inline constexpr std::int64_t kInlineFileBytes = 64 * 1024;

// The exact comparison is made within the event up to this much estimated work: about
// 5 ms (2 ms a million, measured for 82 to 2,000 points, 8 to 15 terms, 15 to 24 digits).
inline constexpr double kInlineExactWork = 2.5e6;

// The window times each method it compares for the plot window over at least this many
// seconds (quillon-report --compare over 20 ms), so that the comparison of small data adds
// about 3 ms to a run made within the event (the three floating methods), not 60.
inline constexpr Extended kComparisonSeconds = 0.001L;

// How many decimal digits the integers have that the exact unit makes of these decimals:
// per column, the span from the highest leading digit to the lowest last nonzero digit of
// any of its values ("1.5" and "200" span 100 to 0.1: 4 digits), the wider column's.
// Texts are taken as the data reader accepts them; zeros add nothing.
int DecimalDigits(std::span<const std::string> X, std::span<const std::string> Y);
int DecimalDigits(const TDecimalTexts& X, const TDecimalTexts& Y);

// An estimate of the exact comparison's work for NumPoints points, NumTerms terms and
// integers of Digits digits: p²·d·(n + p³), after the exact unit's cost (its header).
double ExactWork(std::int32_t NumPoints, std::int32_t NumTerms, int Digits);

bool RunsInline(std::int32_t NumPoints);
bool ReadsInline(std::int64_t FileBytes);
bool ExactRunsInline(std::int32_t NumPoints, std::int32_t NumTerms, int Digits);

}  // namespace quillon
