#include "fit.h"

#include "engine/data_file.h"
#include "engine/fit_report.h"

#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>
#include <quillon/ExactSums.h>

#include <quillon/Checked.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace quillon::python {

double FitCost(TMethod Method, std::int32_t NumPoints, std::int32_t NumTerms) {
  const double n = NumPoints, p = NumTerms;
  // The floating fits: n·p² to form the normal equations (PolyFit), p³ to solve them. The
  // exact fit: each of its big-integer operations costs some tens of extended ones, and its
  // solve grows as p⁵ (see kExactMaxTerms).
  if (Method == TMethod::Exact) return 64 * n * p + 4 * p * p * p * p * p;
  if (Method == TMethod::Orthogonal) return 8 * n * p + p * p * p;  // a pass per degree
  return n * p * p + p * p * p;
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
  const TExactPass pass{.Threads = 0, .Cancel = Cancel};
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
