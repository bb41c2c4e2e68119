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
// and, when y is given (no weights), the magnitudes': |P[j]| is the power of |x| formed the
// same way, and |P[j]·P[i]| = |P[j]|·|P[i]| exactly, so
//   AbsNormal[i][j] := |P[j]·P[i]| + AbsNormal[i][j],   AbsRhs[i] := |y|·|P[i]| + AbsRhs[i].
// Each sum runs in point order and so ends with the bits of the point-by-point loop; only
// independent sums are interleaved, a few at a time, so that they stay in registers.

// Points per block: a block's powers stay in the first-level cache while the sums run.
constexpr std::size_t kBlockBytes = 16 * 1024;

// Entries (i, j0) and, with G = 2, (i, j0 + 1) of the lower triangles over a block whose
// point k has its powers at Rows[k·Terms]. Written out, so that the sums stay on the x87
// stack.
template <int G, bool kMagnitudes>
void SumEntries(const Extended* Rows, std::size_t Terms, std::size_t Count, std::size_t I,
                std::size_t J0, Extended* Normal, Extended* AbsNormal) {
  static_assert(G == 1 || G == 2);
  Extended n0 = Normal[I * Terms + J0], n1 = 0, a0 = 0, a1 = 0;
  if constexpr (G > 1) n1 = Normal[I * Terms + J0 + 1];
  if constexpr (kMagnitudes) {
    a0 = AbsNormal[I * Terms + J0];
    if constexpr (G > 1) a1 = AbsNormal[I * Terms + J0 + 1];
  }
  const Extended* row = Rows;
  for (std::size_t k = 0; k < Count; ++k, row += Terms) {
    const Extended f = row[I];
    const Extended p0 = row[J0] * f;
    n0 = p0 + n0;
    if constexpr (kMagnitudes) a0 = std::fabs(p0) + a0;
    if constexpr (G > 1) {
      const Extended p1 = row[J0 + 1] * f;
      n1 = p1 + n1;
      if constexpr (kMagnitudes) a1 = std::fabs(p1) + a1;
    }
  }
  Normal[I * Terms + J0] = n0;
  if constexpr (G > 1) Normal[I * Terms + J0 + 1] = n1;
  if constexpr (kMagnitudes) {
    AbsNormal[I * Terms + J0] = a0;
    if constexpr (G > 1) AbsNormal[I * Terms + J0 + 1] = a1;
  }
}

// AbsRhs[i0 .. i0+G-1] over a block of points whose y are Y[0 .. Count-1].
template <int G>
void SumAbsRhs(const Extended* Rows, std::size_t Terms, std::size_t Count, const Extended* Y,
               std::size_t I0, Extended* AbsRhs) {
  static_assert(G >= 1 && G <= 4);
  Extended r0 = AbsRhs[I0], r1 = 0, r2 = 0, r3 = 0;
  if constexpr (G > 1) r1 = AbsRhs[I0 + 1];
  if constexpr (G > 2) r2 = AbsRhs[I0 + 2];
  if constexpr (G > 3) r3 = AbsRhs[I0 + 3];
  const Extended* row = Rows;
  for (std::size_t k = 0; k < Count; ++k, row += Terms) {
    const Extended y = std::fabs(Y[k]);
    r0 = y * std::fabs(row[I0]) + r0;
    if constexpr (G > 1) r1 = y * std::fabs(row[I0 + 1]) + r1;
    if constexpr (G > 2) r2 = y * std::fabs(row[I0 + 2]) + r2;
    if constexpr (G > 3) r3 = y * std::fabs(row[I0 + 3]) + r3;
  }
  AbsRhs[I0] = r0;
  if constexpr (G > 1) AbsRhs[I0 + 1] = r1;
  if constexpr (G > 2) AbsRhs[I0 + 2] = r2;
  if constexpr (G > 3) AbsRhs[I0 + 3] = r3;
}

// The lower triangles of Normal and, with Y, of AbsNormal and AbsRhs (Terms × Terms row
// by row, zero on entry), summed over points 0 .. Points-1.
template <bool kMagnitudes>
void SumOverPoints(std::span<const Extended> X, std::span<const Extended> W,
                   std::span<const Extended> Y, std::size_t Points, std::size_t Terms,
                   Extended* Normal, Extended* AbsNormal, Extended* AbsRhs) {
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
      for (; j + 2 <= i + 1; j += 2)
        SumEntries<2, kMagnitudes>(rows.data(), Terms, count, i, j, Normal, AbsNormal);
      if (j <= i) SumEntries<1, kMagnitudes>(rows.data(), Terms, count, i, j, Normal, AbsNormal);
    }
    if constexpr (kMagnitudes) {
      const Extended* const y = Y.data() + k0;
      for (std::size_t i0 = 0; i0 < Terms; i0 += 4) {
        switch (std::min<std::size_t>(4, Terms - i0)) {
          case 4: SumAbsRhs<4>(rows.data(), Terms, count, y, i0, AbsRhs); break;
          case 3: SumAbsRhs<3>(rows.data(), Terms, count, y, i0, AbsRhs); break;
          case 2: SumAbsRhs<2>(rows.data(), Terms, count, y, i0, AbsRhs); break;
          default: SumAbsRhs<1>(rows.data(), Terms, count, y, i0, AbsRhs); break;
        }
      }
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
  SumOverPoints<false>(X, W, {}, static_cast<std::size_t>(NumPoints), terms, lower.data(), nullptr,
                       nullptr);
  return Mirrored(lower, terms);
}

TNormalAnalysis AnalyseNormalEquations(std::span<const Extended> X, std::span<const Extended> Y,
                                       std::int32_t NumPoints, std::int32_t NumTerms) {
  if (NumTerms < 1 || NumPoints < 1 || !Covers(X, NumPoints) || !Covers(Y, NumPoints))
    return AnalyseNormalEquations(X, NumPoints, NumTerms);
  const auto terms = static_cast<std::size_t>(NumTerms);
  std::vector<Extended> lower(terms * terms), absLower(terms * terms), absRhs(terms);
  SumOverPoints<true>(X, {}, Y, static_cast<std::size_t>(NumPoints), terms, lower.data(),
                      absLower.data(), absRhs.data());
  TMagnitudes magnitudes;
  if (std::optional<matrix> m = Mirrored(absLower, terms);
      m && std::all_of(absRhs.begin(), absRhs.end(), [](Extended v) { return std::isfinite(v); })) {
    magnitudes.Normal = std::move(*m);
    magnitudes.Rhs = std::move(absRhs);
    magnitudes.Finite = true;
  }
  TNormalAnalysis analysis = Analysed(Mirrored(lower, terms));
  analysis.Magnitudes = std::move(magnitudes);
  return analysis;
}

TNormalAnalysis AnalyseNormalEquations(std::span<const Extended> X, std::int32_t NumPoints,
                                       std::int32_t NumTerms, std::span<const Extended> W) {
  return Analysed(NormalMatrix(X, NumPoints, NumTerms, W));
}

namespace {

// The growth K of the expected digits, set on the corpus of bench/trust_study.cpp: with 4
// no estimate there says more than 0.4 digits too many (12,000 random problems of six
// seeds, NIST's and R's). The normal matrix is symmetric positive definite, so elimination
// without pivoting meets only positive pivots and no growth, and full pivoting picks its
// pivots on the diagonal: both solvers err as the rounding of the normal equations' sums
// lets them, which |V|^T|V| and |V|^T|y| measure, and need the same K.
constexpr Extended kGrowth = 4;

// The magnitudes of the points on their own, where the analysis was made without y.
TMagnitudes Magnitudes(std::span<const Extended> X, std::span<const Extended> Y,
                       std::int32_t NumPoints, std::int32_t NumTerms) {
  return AnalyseNormalEquations(X, Y, NumPoints, NumTerms).Magnitudes.value_or(TMagnitudes{});
}

}  // namespace

Extended NormalEquationExpectedDigits(std::span<const Extended> X, std::span<const Extended> Y,
                                      std::span<const Extended> Coefs, std::int32_t NumPoints,
                                      std::int32_t NumTerms, const TNormalAnalysis& Normal) {
  if (NumTerms < 1 || NumPoints < 1 || static_cast<std::size_t>(NumPoints) > Y.size() ||
      static_cast<std::size_t>(NumTerms) > Coefs.size() || !Normal.Inverse)
    return 0;
  const std::optional<TMagnitudes> own =
      Normal.Magnitudes ? std::nullopt
                        : std::optional<TMagnitudes>(Magnitudes(X, Y, NumPoints, NumTerms));
  const TMagnitudes* const sizes = Normal.Magnitudes ? &*Normal.Magnitudes : &*own;
  if (!sizes->Finite) return 0;
  const matrix& inverse = *Normal.Inverse;
  const auto terms = static_cast<std::size_t>(NumTerms);
  Extended reach = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(NumPoints); ++i)
    reach = std::max(reach, std::fabs(X[i]));
  const std::vector<Extended> judged = digits::JudgedSizes(Coefs.first(terms), reach);
  // s = |V|^T|V|·|c| + |V|^T|y|, then error_j = (|N^-1|·s)_j.
  std::vector<Extended> size(terms);
  for (std::size_t r = 0; r < terms; ++r) {
    size[r] = sizes->Rhs[r];
    for (std::size_t c = 0; c < terms; ++c) size[r] += sizes->Normal[r][c] * std::fabs(Coefs[c]);
  }
  const Extended u = std::ldexp(1.0L, -64);
  Extended worst = kExtendedDigits;
  for (std::size_t j = 0; j < terms; ++j) {
    Extended error = 0;
    for (std::size_t c = 0; c < terms; ++c) error += std::fabs(inverse[j][c]) * size[c];
    worst = std::min(worst, digits::DigitsOf(kGrowth * u * error, judged[j]));
  }
  return worst;
}

TTrust FitTrust(std::span<const Extended> X, std::span<const Extended> Y, std::int32_t NumPoints,
                std::int32_t NumTerms, const TNormalAnalysis& Normal,
                std::span<const Extended> FitCoefs, bool WithOrthogonal,
                std::optional<Extended> Orthogonal) {
  TTrust trust;
  trust.NumTerms = NumTerms;
  trust.DistinctX = DistinctCount(X, {}, NumPoints, NumTerms);
  trust.ConditionNumber = Normal.ConditionNumber;
  trust.ExpectedDigits = NormalEquationExpectedDigits(X, Y, FitCoefs, NumPoints, NumTerms, Normal);
  if (WithOrthogonal || trust.ExpectedDigits < kWarnDigits)
    trust.OrthogonalExpectedDigits =
        Orthogonal ? Orthogonal : OrthogonalExpectedDigits(X, Y, NumPoints, NumTerms);
  return trust;
}

std::optional<Extended> OrthogonalExpectedDigits(std::span<const Extended> X,
                                                 std::span<const Extended> Y,
                                                 std::int32_t NumPoints, std::int32_t NumTerms) {
  std::vector<Extended> coefs(static_cast<std::size_t>(std::max(NumTerms, 0)));
  TOrthogonalFitStatistics statistics;
  try {
    OrthogonalPolyFit(X, Y, {}, coefs, statistics, NumPoints, NumTerms);
  } catch (const EQuillonError&) {
    return std::nullopt;
  }
  return statistics.ExpectedDigits;
}

std::optional<TMethodTrust> ExpectedDigitsOfEachFit(std::span<const Extended> X,
                                                    std::span<const Extended> Y,
                                                    std::int32_t NumPoints, std::int32_t NumTerms) {
  const std::optional<Extended> orthogonal = OrthogonalExpectedDigits(X, Y, NumPoints, NumTerms);
  if (!orthogonal) return std::nullopt;
  const TNormalAnalysis normal = AnalyseNormalEquations(X, NumPoints, NumTerms);
  TMethodTrust trust;
  trust.OrthogonalPolyFit = *orthogonal;
  std::vector<Extended> coefs(static_cast<std::size_t>(NumTerms));
  Extended corr = 0, det = 0;
  try {
    PolyFit(X, Y, coefs, corr, NumPoints, NumTerms);
    trust.PolyFit = NormalEquationExpectedDigits(X, Y, coefs, NumPoints, NumTerms, normal);
  } catch (const EQuillonError&) {
    // No fit, no digits.
  }
  try {
    PolynomialCurveFit(X, Y, coefs, det, corr, NumPoints, NumTerms);
    trust.PolynomialCurveFit =
        NormalEquationExpectedDigits(X, Y, coefs, NumPoints, NumTerms, normal);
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
                     "equations square their condition)";
  if (Trust.OrthogonalExpectedDigits && *Trust.OrthogonalExpectedDigits > Trust.ExpectedDigits)
    text += "; the orthogonal fit, " + digits(*Trust.OrthogonalExpectedDigits) + " (" +
            std::string(Hint) + ")";
  return text;
}

}  // namespace quillon
