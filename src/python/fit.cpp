#include "fit.h"

#include "engine/data_file.h"
#include "engine/fit_report.h"

#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>
#include <quillon/ExactSums.h>

#include <quillon/Checked.h>
#include <quillon/DecimalText.h>

#include "run.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <limits>

namespace quillon::python {

double FitCost(TMethod Method, std::int32_t NumPoints, std::int32_t NumTerms, double ValueBits) {
  const double n = NumPoints, p = NumTerms;
  // The floating fits: n·p² to form the normal equations (PolyFit), p³ to solve them. The
  // exact fit: each of its big-integer operations costs some tens of extended ones; a
  // point's powers up to 2p - 2 grow to about 2p·w bits for values of w bits, each made by
  // a product of k·w by w bits (p²·(w/64)² word products a point); its solve grows as p⁵
  // (see kExactMaxTerms) times the size of its minors, of about p²·w bits, to the power
  // 1.6 (GMP's products of that size).
  if (Method == TMethod::Exact) {
    const double words = std::max(1.0, ValueBits / 64);
    return n * p * (64 + p * words * words) + 4 * std::pow(p, 5) * std::pow(words, 1.6);
  }
  if (Method == TMethod::Orthogonal) return 8 * n * p + p * p * p;  // a pass per degree
  return n * p * p + p * p * p;
}

namespace {

// The digits from the highest leading digit to the lowest last significant one.
double TextBits(std::span<const std::string> Texts) {
  std::int64_t high = INT64_MIN, low = INT64_MAX;
  for (const std::string& text : Texts) {
    const decimal::TDecimalScan s = decimal::ScanDecimal(text);
    if (!s.Valid || s.Zero()) continue;
    high = std::max(high, s.Lead);
    low = std::min(low, s.Trail);
  }
  return high < low ? 0 : 3.33 * static_cast<double>(high - low + 1);
}

double RealBits(std::span<const Extended> Values) {
  int high = INT_MIN, low = INT_MAX;
  for (const Extended v : Values) {
    if (v == 0 || !checked::IsFinite(v)) continue;
    int e = 0;
    static_cast<void>(std::frexp(v, &e));
    high = std::max(high, e);
    low = std::min(low, e);
  }
  return high < low ? 0 : 64.0 + (high - low);
}

template <class Value, class Bits>
double ExactCostOf(std::span<const Value> X, std::span<const Value> Y, std::span<const Value> W,
                   std::int32_t NumTerms, Bits bits) {
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(X.size(), INT32_MAX));
  const double plain = FitCost(TMethod::Exact, n, NumTerms);
  if (plain >= kInlineCost) return plain;  // a worker's anyway: the values are not read
  return FitCost(TMethod::Exact, n, NumTerms, std::max({bits(X), bits(Y), bits(W), 64.0}));
}

}  // namespace

double ExactValueBits(std::span<const std::string> X, std::span<const std::string> Y,
                      std::span<const std::string> W) {
  return std::max({TextBits(X), TextBits(Y), TextBits(W)});
}

double ExactValueBits(std::span<const Extended> X, std::span<const Extended> Y,
                      std::span<const Extended> W) {
  return std::max({RealBits(X), RealBits(Y), RealBits(W)});
}

double ExactFitCost(std::span<const std::string> X, std::span<const std::string> Y,
                    std::span<const std::string> W, std::int32_t NumTerms) {
  return ExactCostOf(X, Y, W, NumTerms, TextBits);
}

double ExactFitCost(std::span<const Extended> X, std::span<const Extended> Y,
                    std::span<const Extended> W, std::int32_t NumTerms) {
  return ExactCostOf(X, Y, W, NumTerms, RealBits);
}

double ExactSumsFitCost(std::int32_t Terms, std::uint64_t SizeBits) {
  // The entries' bits on average, against the 2p·64 of the largest of 64-bit data.
  const double p = Terms;
  const double words = std::max(1.0, static_cast<double>(SizeBits) / (3 * p) / (2 * p * 64));
  return 4 * std::pow(p, 5) * std::pow(words, 1.6);
}

double ExactSumsMergeCost(std::uint64_t MergedBits) {
  // A rescale multiplies the sums by powers of the base: about a word product per 4 bits
  // built, in GMP's large products.
  return static_cast<double>(MergedBits) / 4;
}

namespace {

// ExactPolyFit's result, its pass shared by every core (TExactSums, the same bits) once the
// arguments are those it takes; otherwise ExactPolyFit itself, for its own messages.
template <class Value>
TExactFit ExactOnEveryCore(std::span<const Value> X, std::span<const Value> Y,
                           std::span<const Value> W, std::int32_t NumPoints, std::int32_t NumTerms,
                           const std::atomic<bool>* Cancel) {
  const auto n = static_cast<std::size_t>(NumPoints);
  const bool usual = NumTerms >= 1 && NumPoints >= NumTerms && X.size() >= n && Y.size() >= n &&
                     (W.empty() || W.size() >= n);
  if (!usual) {
    if (W.empty()) return ExactPolyFit(X, Y, NumPoints, NumTerms);
    return ExactPolyFit(X, Y, W, NumPoints, NumTerms);
  }
  TExactSums sums(NumTerms);
  const TExactPass pass{0, Cancel};
  if (W.empty())
    sums.Add(X.first(n), Y.first(n), pass);
  else
    sums.Add(X.first(n), Y.first(n), W.first(n), pass);
  return sums.Fit(Cancel);
}

}  // namespace

TExactFit RunExactFit(std::span<const std::string> X, std::span<const std::string> Y,
                      std::span<const std::string> W, std::int32_t NumPoints, std::int32_t NumTerms,
                      const std::atomic<bool>* Cancel) {
  return ExactOnEveryCore(X, Y, W, NumPoints, NumTerms, Cancel);
}

TExactFit RunExactFit(std::span<const Extended> X, std::span<const Extended> Y,
                      std::span<const Extended> W, std::int32_t NumPoints, std::int32_t NumTerms,
                      const std::atomic<bool>* Cancel) {
  return ExactOnEveryCore(X, Y, W, NumPoints, NumTerms, Cancel);
}

std::string ExactDecimalText(Extended Value) {
  // A finite extended real is m/2^k with the fraction in lowest terms, and m/2^k is
  // m·5^k/10^k: at most 16445 for k, within what ExactPolyFit reads.
  const mpq_class exact = ExactRational(Value);
  const mpz_class& den = exact.get_den();
  const auto k = static_cast<unsigned long>(mpz_sizeinbase(den.get_mpz_t(), 2) - 1);
  if (k == 0) return exact.get_num().get_str();
  mpz_class digits;
  mpz_ui_pow_ui(digits.get_mpz_t(), 5, k);
  digits *= exact.get_num();
  return digits.get_str() + "e-" + std::to_string(k);
}

std::vector<Extended> NearestOfTexts(std::span<const std::string> Texts) {
  std::vector<Extended> values;
  values.reserve(Texts.size());
  for (const std::string& text : Texts) {
    Extended value = 0;
    if (!ParseDecimal(text, value)) {
      // Only a value beyond the extended range is left to fail here.
      value = (!text.empty() && text[0] == '-') ? -std::numeric_limits<Extended>::infinity()
                                                : std::numeric_limits<Extended>::infinity();
    }
    values.push_back(value);
  }
  return values;
}

std::optional<TBadText> FindBadText(std::span<const std::string> X, std::span<const std::string> Y,
                                    std::span<const std::string> W) {
  const std::span<const std::string> vectors[] = {X, Y, W};
  for (std::size_t i = 0; i < X.size(); ++i)
    for (int v = 0; v < 3; ++v) {
      if (i >= vectors[v].size()) continue;
      try {
        (void)ExactRational(std::string_view(vectors[v][i]));
      } catch (const EMathError& e) {
        const std::string_view message = e.what();
        return TBadText{v, i, message.ends_with("exponent out of range")};
      }
    }
  return std::nullopt;
}

double UnitSeconds(TMethod Method, std::span<const Extended> X, std::span<const Extended> Y,
                   std::int32_t NumPoints, std::int32_t NumTerms, std::int64_t Repeats) {
  std::vector<Extended> coefs(static_cast<std::size_t>(std::max(NumTerms, 0)));
  Extended sink = 0;  // keeps every call's result alive
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t r = 0; r < Repeats; ++r) {
    if (Method == TMethod::Exact) {
      sink += ExactPolyFit(X, Y, NumPoints, NumTerms).Coefs.front().Nearest;
    } else {
      sink += RunFloatFit(Method, X, Y, {}, coefs, NumPoints, NumTerms).CorrCoef.value_or(0);
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  volatile Extended kept = sink;
  (void)kept;
  return elapsed.count() / static_cast<double>(std::max<std::int64_t>(Repeats, 1));
}

}  // namespace quillon::python
