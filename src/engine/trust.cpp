#include "engine/trust.h"

#include "engine/fit_method.h"
#include "engine/statistics.h"

#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>
#include <quillon/Digits.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quillon {
namespace {

Extended Norm1(const matrix& m) {
  Extended largest = 0;
  for (std::size_t c = 0; c < m.size(); ++c) {
    Extended column = 0;
    for (const auto& row : m) column += std::fabs(row[c]);
    largest = std::max(largest, column);
  }
  return largest;
}

// ---- The sums over the points -----------------------------------------------------------
//
// One pass over the points, block by block. The powers of a block's points are formed
// first, P[j] = P[j-1]·x from P[0] = W[k] (or 1); then every sum advances over the block:
//   Normal[i][j] := P[j]·P[i] + Normal[i][j]        (j <= i)
// Each sum runs in point order and so ends with the bits of the point-by-point loop; only
// independent sums are interleaved, a few at a time, so that they stay in registers.

// Points per block: a block's powers stay in the first-level cache while the sums run.
constexpr std::size_t kBlockBytes = 16 * 1024;

// Entries (i, j0) and, with G = 2, (i, j0 + 1) of the lower triangle over a block whose
// point k has its powers at Rows[k·Terms]. Written out, so that the sums stay on the x87
// stack.
template <int G>
void SumEntries(const Extended* Rows, std::size_t Terms, std::size_t Count, std::size_t I,
                std::size_t J0, Extended* Normal) {
  static_assert(G == 1 || G == 2);
  Extended n0 = Normal[I * Terms + J0], n1 = 0;
  if constexpr (G > 1) n1 = Normal[I * Terms + J0 + 1];
  const Extended* row = Rows;
  for (std::size_t k = 0; k < Count; ++k, row += Terms) {
    const Extended f = row[I];
    n0 = row[J0] * f + n0;
    if constexpr (G > 1) n1 = row[J0 + 1] * f + n1;
  }
  Normal[I * Terms + J0] = n0;
  if constexpr (G > 1) Normal[I * Terms + J0 + 1] = n1;
}

// The lower triangle of Normal (Terms × Terms row by row, zero on entry), summed over
// points 0 .. Points-1.
void SumOverPoints(std::span<const Extended> X, std::span<const Extended> W, std::size_t Points,
                   std::size_t Terms, Extended* Normal) {
  const std::size_t block = std::max<std::size_t>(8, kBlockBytes / (Terms * sizeof(Extended)));
  std::vector<Extended> rows(block * Terms);
  for (std::size_t k0 = 0; k0 < Points; k0 += block) {
    const std::size_t count = std::min(block, Points - k0);
    for (std::size_t k = 0; k < count; ++k) {
      Extended* const row = rows.data() + k * Terms;
      const Extended x = X[k0 + k];
      Extended power = W.empty() ? 1 : W[k0 + k];
      row[0] = power;
      for (std::size_t j = 1; j < Terms; ++j) row[j] = power = power * x;
    }
    for (std::size_t i = 0; i < Terms; ++i) {
      std::size_t j = 0;
      for (; j + 2 <= i + 1; j += 2) SumEntries<2>(rows.data(), Terms, count, i, j, Normal);
      if (j <= i) SumEntries<1>(rows.data(), Terms, count, i, j, Normal);
    }
  }
}

// A symmetric matrix from its lower triangle, row by row in Lower; empty when an entry is
// not finite (a chain of sums and products that ends finite met no fault on the way).
std::optional<matrix> Mirrored(const std::vector<Extended>& Lower, std::size_t Terms) {
  matrix m(Terms, std::vector<Extended>(Terms));
  for (std::size_t i = 0; i < Terms; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      if (!std::isfinite(Lower[i * Terms + j])) return std::nullopt;
      m[i][j] = m[j][i] = Lower[i * Terms + j];
    }
  }
  return m;
}

// The normal matrix inverted in place by GaussJordan, measured; nothing for no matrix.
TNormalAnalysis Analysed(std::optional<matrix> normal) {
  TNormalAnalysis analysis;
  if (!normal) return analysis;
  const auto NumTerms = static_cast<std::int32_t>(normal->size());
  try {
    const Extended normA = Norm1(*normal);
    std::vector<Extended> rhs(static_cast<std::size_t>(NumTerms)), solution(rhs.size());
    bool Singular = false;
    GaussJordan(*normal, rhs, solution, NumTerms, Singular);  // N now holds N^-1
    std::vector<Extended> diagonal(rhs.size());
    for (std::size_t j = 0; j < diagonal.size(); ++j) diagonal[j] = (*normal)[j][j];
    analysis.InverseDiagonal = std::move(diagonal);
    const Extended cond = normA * Norm1(*normal);
    if (std::isfinite(cond)) analysis.ConditionNumber = cond;
    analysis.Inverse = std::move(normal);
  } catch (const EQuillonError&) {
    // Singular, or beyond the extended range: nothing can be trusted.
  }
  return analysis;
}

bool Covers(std::span<const Extended> V, std::int32_t NumPoints) {
  return static_cast<std::size_t>(NumPoints) <= V.size();
}

}  // namespace

std::optional<matrix> NormalMatrix(std::span<const Extended> X, std::int32_t NumPoints,
                                   std::int32_t NumTerms, std::span<const Extended> W) {
  if (NumTerms < 1 || NumPoints < 1 || !Covers(X, NumPoints)) return std::nullopt;
  if (!W.empty() && !Covers(W, NumPoints)) return std::nullopt;
  const auto terms = static_cast<std::size_t>(NumTerms);
  std::vector<Extended> lower(terms * terms);
  SumOverPoints(X, W, static_cast<std::size_t>(NumPoints), terms, lower.data());
  return Mirrored(lower, terms);
}

TNormalAnalysis AnalyseNormalEquations(std::span<const Extended> X, std::int32_t NumPoints,
                                       std::int32_t NumTerms, std::span<const Extended> W) {
  return Analysed(NormalMatrix(X, NumPoints, NumTerms, W));
}

TTrust FitTrust(std::span<const Extended> X, std::int32_t NumPoints, std::int32_t NumTerms,
                const TNormalAnalysis& Normal, std::span<const Extended> FitCoefs,
                const std::optional<TAccurateFit>& Accurate) {
  TTrust trust;
  trust.NumTerms = NumTerms;
  trust.DistinctX = DistinctCount(X, {}, NumPoints, NumTerms);
  trust.ConditionNumber = Normal.ConditionNumber;
  if (Accurate) {
    trust.ExpectedDigits = MeasuredDigits(FitCoefs, *Accurate);
    trust.OrthogonalExpectedDigits = Accurate->ExpectedDigits;
  }
  return trust;
}

std::optional<TAccurateFit> AccurateFit(std::span<const Extended> X, std::span<const Extended> Y,
                                        std::span<const Extended> W, std::int32_t NumPoints,
                                        std::int32_t NumTerms) {
  TAccurateFit fit;
  fit.Coefs.assign(static_cast<std::size_t>(std::max(NumTerms, 0)), 0);
  TOrthogonalFitStatistics statistics;
  try {
    OrthogonalPolyFit(X, Y, W, fit.Coefs, statistics, NumPoints, NumTerms);
  } catch (const EQuillonError&) {
    return std::nullopt;
  }
  fit.ErrorBounds = std::move(statistics.CoefficientErrorBounds);
  fit.ExpectedDigits = statistics.ExpectedDigits;
  fit.Reach = statistics.Reach;
  return fit;
}

Extended MeasuredDigits(std::span<const Extended> Coefs, const TAccurateFit& Accurate) {
  const std::vector<Extended> sizes = digits::JudgedSizes(Accurate.Coefs, Accurate.Reach);
  Extended worst = kExtendedDigits;
  for (std::size_t j = 0; j < Accurate.Coefs.size(); ++j) {
    if (j >= Coefs.size() || !std::isfinite(Coefs[j])) return 0;
    const Extended error = std::fabs(Coefs[j] - Accurate.Coefs[j]) + Accurate.ErrorBounds[j];
    worst = std::min(worst, digits::DigitsOf(error, sizes[j]));
  }
  return worst;
}

std::optional<TMethodTrust> ExpectedDigitsOfEachFit(std::span<const Extended> X,
                                                    std::span<const Extended> Y,
                                                    std::int32_t NumPoints, std::int32_t NumTerms) {
  const std::optional<TAccurateFit> accurate = AccurateFit(X, Y, {}, NumPoints, NumTerms);
  if (!accurate) return std::nullopt;
  TMethodTrust trust;
  trust.OrthogonalPolyFit = accurate->ExpectedDigits;
  std::vector<Extended> coefs(static_cast<std::size_t>(NumTerms));
  Extended corr = 0, det = 0;
  try {
    PolyFit(X, Y, coefs, corr, NumPoints, NumTerms);
    trust.PolyFit = MeasuredDigits(coefs, *accurate);
  } catch (const EQuillonError&) {
    // No fit, no digits.
  }
  try {
    PolynomialCurveFit(X, Y, coefs, det, corr, NumPoints, NumTerms);
    trust.PolynomialCurveFit = MeasuredDigits(coefs, *accurate);
  } catch (const EQuillonError&) {
  }
  return trust;
}

std::string TrustWarning(const TTrust& Trust, std::string_view Fit, std::string_view Hint) {
  if (Trust.DistinctX < Trust.NumTerms) return RankMessage(Trust.DistinctX, Trust.NumTerms);
  if (Trust.ExpectedDigits >= kWarnDigits) return {};
  const auto digits = [](Extended d) {
    return d < 1 ? std::string("no") : "about " + std::to_string(static_cast<int>(d));
  };
  std::string text = std::string(Fit) + " is expected to keep " + digits(Trust.ExpectedDigits) +
                     " correct digits of its coefficients on these data (the normal "
                     "equations square their condition), and its fitted values and correlation "
                     "coefficient rest on them";
  if (Trust.OrthogonalExpectedDigits && *Trust.OrthogonalExpectedDigits > Trust.ExpectedDigits)
    text += "; the orthogonal fit, " + digits(*Trust.OrthogonalExpectedDigits) + " (" +
            std::string(Hint) + ")";
  return text;
}

}  // namespace quillon
