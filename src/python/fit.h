// The fits of the Python module, apart from Python: the exact fit on every core, the cost
// that decides where a fit runs, and the exact decimal text of an extended real.
//
// Conventions as in the units: spans indexed from 0, Coefs[k] multiplies x^k, errors are
// the units' exception kinds with their messages, passed on unchanged.
#pragma once

#include "engine/fit_method.h"
#include "engine/statistics.h"
#include "engine/trust.h"

#include <quillon/CurveFitExact.h>
#include <quillon/Support.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::python {

// The methods, their names ("normal-equations", "power-sums", "orthogonal", "exact"), which
// take weights (w=) and how a floating one runs are the engine's (engine/fit_method.h), as
// quillon-report --compare has them. Every fit's statistics are those of the least-squares
// problem (LeastSquaresStatistics), the exact fit's its own.
using TMethod = TFitMethod;
inline std::string_view NameOf(TMethod Method) { return MethodKey(Method); }
inline bool TakesWeights(TMethod Method) { return TraitsOf(Method).TakesWeights; }

// The most terms "exact" takes. Its solve makes about p³/3 elimination steps on integers
// of up to about p²·w bits for data of w bits (see CurveFitExact.h), so its time grows
// about as p⁵: 3 s for 40 terms of 64-bit data here, 128 s for 80. At 50 it stays within
// about ten seconds; the other methods are bounded by the units' work limit alone.
inline constexpr std::int32_t kExactMaxTerms = 50;

// An estimate of a fit's cost in multiply-adds of extended reals, which decides whether it
// runs on a worker thread (RunInterruptible). ValueBits, for "exact": the bits of the
// integers its values make at their common scale (ExactValueBits), whose powers up to
// 2·terms - 2 it multiplies.
double FitCost(TMethod Method, std::int32_t NumPoints, std::int32_t NumTerms,
               double ValueBits = 64);

// The bits of the integers the exact fit makes of the values at their common scale: for
// decimal texts 3.33 times the digits from the highest leading digit to the lowest last
// significant one ("1e-300" and "1e300" make integers of 2000 bits), for extended reals 64
// plus the spread of their binary exponents; the largest of X, Y and W.
double ExactValueBits(std::span<const std::string> X, std::span<const std::string> Y,
                      std::span<const std::string> W);
double ExactValueBits(std::span<const Extended> X, std::span<const Extended> Y,
                      std::span<const Extended> W);

// FitCost of "exact" for these values: their bits are looked at only where the count of
// points alone leaves the fit on the calling thread.
double ExactFitCost(std::span<const std::string> X, std::span<const std::string> Y,
                    std::span<const std::string> W, std::int32_t NumTerms);
double ExactFitCost(std::span<const Extended> X, std::span<const Extended> Y,
                    std::span<const Extended> W, std::int32_t NumTerms);

// The cost of the exact fit of sums of Terms terms holding SizeBits bits (TExactSums::SizeBits),
// and of a merge that builds MergedBits: in the same units as FitCost.
double ExactSumsFitCost(std::int32_t Terms, std::uint64_t SizeBits);
double ExactSumsMergeCost(std::uint64_t MergedBits);

// The exact fit of texts or of extended reals, weighted where W is not empty: ExactPolyFit's
// result, its pass over the points shared by every core the process may use. Once Cancel
// is set, ECancelled, the call's storage released.
TExactFit RunExactFit(std::span<const std::string> X, std::span<const std::string> Y,
                      std::span<const std::string> W, std::int32_t NumPoints, std::int32_t NumTerms,
                      const std::atomic<bool>* Cancel = nullptr);
TExactFit RunExactFit(std::span<const Extended> X, std::span<const Extended> Y,
                      std::span<const Extended> W, std::int32_t NumPoints, std::int32_t NumTerms,
                      const std::atomic<bool>* Cancel = nullptr);

// The exact value of a finite extended real as a decimal text ExactPolyFit reads: the
// integer m·5^k followed by "e-k" for a value m/2^k. A NaN or an infinity raises EInvalidOp.
std::string ExactDecimalText(Extended Value);

// The extended reals nearest to decimal texts already read by ExactPolyFit; a text beyond
// the extended range gives an infinity of its sign.
std::vector<Extended> NearestOfTexts(std::span<const std::string> Texts);

// Where ExactPolyFit failed on texts: the first of X[i], Y[i], W[i] (in the order it reads
// them) that is no decimal number it takes, as (0, 1 or 2 for X, Y or W, i, whether the
// exponent is what is wrong); std::nullopt when every text is one.
struct TBadText {
  int Vector = 0;
  std::size_t Index = 0;
  bool ExponentOutOfRange = false;
};
std::optional<TBadText> FindBadText(std::span<const std::string> X, std::span<const std::string> Y,
                                    std::span<const std::string> W);

// Seconds per call of the bare unit on X and Y, averaged over Repeats calls, with the
// coefficients written to an array allocated once before the loop.
double UnitSeconds(TMethod Method, std::span<const Extended> X, std::span<const Extended> Y,
                   std::int32_t NumPoints, std::int32_t NumTerms, std::int64_t Repeats);

}  // namespace quillon::python
