#include "engine/exact_comparison.h"

#include "engine/fit_report.h"

#include <quillon/Digits.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

TExactSolution SolveExactly(const TFitData& Data, std::int32_t NumTerms,
                            const std::atomic<bool>* Cancel) {
  TExactSolution solution;
  const auto n = static_cast<std::size_t>(std::max(Data.NumPoints, 0));
  const auto start = std::chrono::steady_clock::now();
  try {
    if (!Data.W.empty()) {
      // Weighted: from the decimals where the data have all three, else the binary values.
      if (Data.XText != nullptr && Data.YText != nullptr && Data.WText != nullptr &&
          Data.XText->size() >= n && Data.YText->size() >= n && Data.WText->size() >= n) {
        const auto texts = [n](const TDecimalTexts& Texts) {
          std::vector<std::string> out;
          out.reserve(n);
          for (std::size_t i = 0; i < n; ++i) out.emplace_back(Texts[i]);
          return out;
        };
        solution.FromDecimals = true;
        solution.Exact = ExactPolyFit(texts(*Data.XText), texts(*Data.YText), texts(*Data.WText),
                                      Data.NumPoints, NumTerms);
      } else {
        solution.Exact = ExactPolyFit(Data.X, Data.Y, Data.W, Data.NumPoints, NumTerms);
      }
    } else {
      std::vector<std::string> xRecovered, yRecovered;
      std::vector<std::string_view> x, y;
      if (Data.XText != nullptr && Data.YText != nullptr) {
        x = Data.XText->Views();
        y = Data.YText->Views();
      }
      if ((x.size() < n || y.size() < n) && Data.ShortDecimals && Data.X.size() >= n &&
          Data.Y.size() >= n) {
        xRecovered = DecimalTexts(Data.X.first(n));
        yRecovered = DecimalTexts(Data.Y.first(n));
        x.assign(xRecovered.begin(), xRecovered.end());
        y.assign(yRecovered.begin(), yRecovered.end());
      }
      solution.FromDecimals = x.size() >= n && y.size() >= n;
      solution.Exact =
          solution.FromDecimals
              ? ExactPolyFit(std::span<const std::string_view>(x),
                             std::span<const std::string_view>(y), Data.NumPoints, NumTerms, Cancel)
          : Cancel != nullptr ? ExactPolyFit(Data.X, Data.Y, Data.NumPoints, NumTerms, *Cancel)
                              : ExactPolyFit(Data.X, Data.Y, Data.NumPoints, NumTerms);
    }
  } catch (const ECancelled&) {
    throw;  // no solution, and no fact about the data either
  } catch (const std::bad_alloc&) {
    solution.Error = EOutOfMemory().what();
  } catch (const std::exception& e) {
    solution.Error = e.what();
  }
  solution.Seconds =
      std::chrono::duration<Extended>(std::chrono::steady_clock::now() - start).count();
  return solution;
}

std::vector<Extended> CoefficientDigits(std::span<const Extended> Coefs,
                                        const std::vector<TExactReal>& Exact, Extended Reach) {
  std::vector<Extended> nearest;
  for (const TExactReal& c : Exact) nearest.push_back(c.Nearest);
  const std::vector<Extended> sizes = digits::JudgedSizes(nearest, Reach);
  std::vector<Extended> out;
  for (std::size_t k = 0; k < Exact.size() && k < Coefs.size(); ++k) {
    if (!std::isfinite(Coefs[k])) {
      out.push_back(0);
      continue;
    }
    // The error exactly, then rounded: the coefficient and the exact value may agree in
    // more bits than an extended real's difference of the two keeps.
    const Extended error = NearestExtended(abs(ExactRational(Coefs[k]) - Exact[k].Rational));
    out.push_back(sizes[k] == std::fabs(Exact[k].Nearest) ? CorrectDigits(Coefs[k], Exact[k])
                                                          : digits::DigitsOf(error, sizes[k]));
  }
  return out;
}

Extended WorstCoefficientDigits(std::span<const Extended> Coefs,
                                const std::vector<TExactReal>& Exact, Extended Reach) {
  const std::vector<Extended> digits = CoefficientDigits(Coefs, Exact, Reach);
  return digits.empty() ? kExtendedDigits : *std::min_element(digits.begin(), digits.end());
}

Extended Reach(std::span<const Extended> X, std::span<const Extended> W, std::int32_t NumPoints) {
  Extended reach = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(NumPoints, 0)) && i < X.size(); ++i)
    if (W.empty() || (i < W.size() && W[i] != 0)) reach = std::max(reach, std::fabs(X[i]));
  return reach;
}

TExactComparison CompareWithExact(const TFitData& Data, const TFitReport& Report) {
  return CompareWithExact(SolveExactly(Data, Report.NumTerms), Report);
}

TExactComparison CompareWithExact(const TExactSolution& Solution, const TFitReport& Report) {
  TExactComparison c;
  c.FromDecimals = Solution.FromDecimals;
  if (!Solution.Exact) {
    c.Error = Solution.Error;
    return c;
  }
  c.Exact = Solution.Exact;
  try {
    const TExactFit& exact = *c.Exact;

    c.CoefficientDigits = CoefficientDigits(
        std::span<const Extended>(Report.Fit.Coefs).first(std::min(exact.Coefs.size(), kNumCoefs)),
        exact.Coefs, Report.Reach);
    c.WorstCoefficientDigits =
        c.CoefficientDigits.empty()
            ? kExtendedDigits
            : *std::min_element(c.CoefficientDigits.begin(), c.CoefficientDigits.end());
    if (exact.CorrCoef) {
      // Test 2's two-term correlation is the product-moment r: the sign of the slope.
      TExactReal r = *exact.CorrCoef;
      if (Report.TestNo == 2 && Report.NumTerms == 2 && exact.Coefs.at(1).Sign < 0) {
        r.Sign = -r.Sign;
        r.Nearest = -r.Nearest;
      }
      c.CorrelationDigits = CorrectDigits(Report.Fit.CorrCoef, r);
      c.Correlation = r;
    }
    c.FittedRSquared = Report.TestNo == 2 ? std::optional<Extended>(Report.Fit.CoefDetermination)
                                          : Report.ResidualRSquared;
    if (exact.RSquared && c.FittedRSquared)
      c.RSquaredDigits = CorrectDigits(*c.FittedRSquared, *exact.RSquared);
  } catch (const std::bad_alloc&) {
    c.Error = EOutOfMemory().what();
  } catch (const std::exception& e) {
    c.Error = e.what();
  }
  return c;
}

}  // namespace quillon
