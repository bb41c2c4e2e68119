// Polynomial least squares by polynomials orthogonal over the points.
//
// With t = (x - c)·2^-e in (-1, 1), the monic polynomials
//   phi_0 = 1, phi_1 = (t - alpha_0)·phi_0, phi_{k+1} = (t - alpha_k)·phi_k - beta_k·phi_{k-1},
//   alpha_k = <t·phi_k, phi_k> / <phi_k, phi_k>,
//   beta_k = <phi_k, phi_k> / <phi_{k-1}, phi_{k-1}>,
// are orthogonal in <u, v> = sum w_i² u(t_i) v(t_i). One pass over the points per degree
// forms psi_k = w·phi_k(t) from the two before it, projects the residual onto it
// (d_k = <r, psi_k> / <psi_k, psi_k>) and takes the projection off before the next pass,
// so each d_k sees what the lower degrees left (as modified Gram-Schmidt does). The fitted
// polynomial sum d_k·phi_k(t) is then written in powers of t by Clenshaw's recurrence on
// coefficient arrays, and in powers of x by scaling with 2^-e·j and a Taylor shift by c,
// both in double-extended arithmetic: the change of basis cancels, and its own rounding
// then stays far below the errors of the d_k it carries over.
//
// Measured against the exact solution (bench/accuracy.cpp), this keeps 12 to 19 digits on
// NIST's polynomial problems and R's data sets, 18 on Filip with 11 terms; Householder QR
// of the design in t, the same change of basis after it, kept about one digit fewer at
// twice the time, and a second projection per degree gained nothing.
#include <quillon/CurveFitOrthogonal.h>

#include <quillon/Checked.h>
#include <quillon/Digits.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "DoubleExtended.h"

namespace quillon {
namespace {

using Ix = checked::Index<false>;  // every span is checked against its count up front
using double_extended::Pair;

// t = (x - Centre)·Scale, Scale a power of two, so only the subtraction can round. Reach
// is the largest |x| that counts, which sizes the coefficients (<quillon/Digits.h>).
struct TMapping {
  Extended Centre = 0, Scale = 1, Reach = 0;
};

// The work of one fit: 4 arrays of the points and the per-degree figures, in one block.
struct TWork {
  std::span<Extended> T, PsiA, PsiB, R;       // NumPoints each
  std::span<Extended> Alpha, Beta, Gamma, D;  // NumTerms each
  std::span<Extended> Cross;  // <psi_k, psi_0>: zero but for rounding, which it measures
  std::span<Pair> Next, Current, Previous;  // Clenshaw's three coefficient arrays
  // With the nested fits: the leverages so far (NumPoints), and per fit of m terms (entry
  // m - 1) 1 / gamma_{m-1}, its RSS, its PRESS and its points of leverage 1.
  std::span<Extended> H, InverseGamma, NestedRss, NestedPress, Saturated;
};

// What the fit of m terms adds at a point of its residual R, beside R² to its RSS: with the
// value Psi = psi_{m-1} of its last polynomial, the point's leverage grows by
// Psi²/gamma_{m-1}, and the squared leave-one-out error (R / (1 - h))² joins its PRESS. The
// comparison reads 1 - h, formed from values that flow into the results themselves (Psi
// into its gamma, 1 / gamma returned), so a plain run that met a non-finite value still
// shows it.
template <class Ops>
[[gnu::always_inline]] inline void NestedPoint(Extended R, Extended Psi, Extended InverseGamma,
                                               Extended& H, Extended& Press,
                                               std::int32_t& Saturated) {
  const Extended h = Ops::Add(H, Ops::Mul(Ops::Mul(Psi, Psi), InverseGamma));
  H = h;
  const Extended rest = Ops::Sub(1, h);
  if (rest > kSaturatedLeverage) {
    const Extended e = Ops::Div(R, rest);
    Press = Ops::Add(Press, Ops::Mul(e, e));
  } else {
    ++Saturated;
  }
}

// The nested fits' work is done a block of points at a time, after the pass's own work on
// the block, whose values are then still in the cache: in one loop, the two would need more
// values at once than the eight registers of the x87 stack hold.
constexpr std::size_t kNestedBlock = 512;

template <bool kWeighted>
struct Fit {
  std::span<const Extended> X, Y, W;
  std::int32_t NumPoints, NumTerms;

  bool Counts(std::int32_t i) const { return !kWeighted || Ix::At(W, i) != 0; }

  // The centre and scale from the smallest and largest x that count, checked.
  TMapping Mapping() const {
    Extended lo = 0, hi = 0;
    bool first = true;
    for (std::int32_t i = 0; i < NumPoints; ++i) {
      if (!Counts(i)) continue;
      const Extended x = Ix::At(X, i);
      if (first) {
        lo = hi = x;
        first = false;
      }
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
    TMapping m;
    m.Reach = std::max(std::fabs(lo), std::fabs(hi));
    m.Centre = checked::Add(lo, checked::Div(checked::Sub(hi, lo), 2));
    const Extended reach = std::max(checked::Sub(hi, m.Centre), checked::Sub(m.Centre, lo));
    if (reach > 0) {
      int exponent = 0;
      (void)std::frexp(reach, &exponent);  // reach < 2^exponent
      m.Scale = std::ldexp(1.0L, -exponent);
    }
    return m;
  }

  // True when NumTerms different x values have a weight: then no polynomial of a degree
  // below NumTerms vanishes at every point, and the fit has one solution. The values seen
  // so far are kept in `seen` (NumTerms reals); most data show enough in their first
  // points.
  bool EnoughDistinct(std::span<Extended> seen) const {
    std::size_t count = 0;
    for (std::int32_t i = 0; i < NumPoints; ++i) {
      if (!Counts(i)) continue;
      const Extended x = Ix::At(X, i);
      const auto known = seen.first(count);
      if (std::find(known.begin(), known.end(), x) != known.end()) continue;
      seen[count++] = x;
      if (count == seen.size()) return true;
    }
    return false;
  }

  // Every pass over the points, then the coefficients in powers of x (double-extended,
  // in Work.Next), with the given arithmetic. Returns the figures every value formed
  // flows into, the residual sum of squares last (before the nested fits' figures, with
  // kNested).
  template <class Ops, bool kNested = false>
  auto Run(const TMapping& m, const TWork& w) const {
    const auto n = static_cast<std::size_t>(NumPoints);
    // Pass 0: t, psi_0 = w (1 without weights) and the residual r = w·y; a point of zero
    // weight gets zeros, so that it adds exact zeros to every sum.
    {
      Extended g = 0, a = 0, p = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const auto ii = static_cast<std::int32_t>(i);
        Extended t = 0, psi = 1, r;
        if constexpr (kNested) w.H[i] = 0;
        if constexpr (kWeighted) {
          psi = Ix::At(W, ii);
          if (psi == 0) {
            w.T[i] = w.PsiA[i] = w.R[i] = 0;
            continue;
          }
          r = Ops::Mul(psi, Ix::At(Y, ii));
        } else {
          r = Ix::At(Y, ii);
        }
        t = Ops::Mul(Ops::Sub(Ix::At(X, ii), m.Centre), m.Scale);
        w.T[i] = t, w.PsiA[i] = psi, w.R[i] = r;
        const Extended psi2 = Ops::Mul(psi, psi);
        g = Ops::Add(g, psi2);
        a = Ops::Add(a, Ops::Mul(t, psi2));
        p = Ops::Add(p, Ops::Mul(psi, r));
      }
      w.Gamma[0] = g;
      w.Alpha[0] = Ops::Div(a, g);
      w.D[0] = Ops::Div(p, g);
      w.Beta[0] = 0;
      w.Cross[0] = 0;
    }
    // Pass k: take d_{k-1}·psi_{k-1} off the residual, form psi_k over psi_{k-2}, and sum.
    std::span<Extended> previous = w.PsiA, older = w.PsiB;
    for (std::int32_t k = 1; k < NumTerms; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      const Extended alpha = w.Alpha[kk - 1], beta = w.Beta[kk - 1], d = w.D[kk - 1];
      Extended g = 0, a = 0, p = 0, o = 0;
      // Spelt __attribute__ so that clang, too, applies it to the call operator.
      const auto pass = [&](std::size_t i) __attribute__((always_inline)) {
        const Extended psiPrev = previous[i];
        const Extended r = Ops::Sub(w.R[i], Ops::Mul(d, psiPrev));
        Extended psi = Ops::Mul(Ops::Sub(w.T[i], alpha), psiPrev);
        if (k > 1) psi = Ops::Sub(psi, Ops::Mul(beta, older[i]));
        w.R[i] = r, older[i] = psi;
        const Extended psi2 = Ops::Mul(psi, psi);
        g = Ops::Add(g, psi2);
        a = Ops::Add(a, Ops::Mul(w.T[i], psi2));
        p = Ops::Add(p, Ops::Mul(psi, r));
        if constexpr (kWeighted)
          o = Ops::Add(o, Ops::Mul(psi, Ix::At(W, static_cast<std::int32_t>(i))));
        else
          o = Ops::Add(o, psi);
      };
      if constexpr (kNested) {
        // The fit of k terms, whose residuals this pass forms.
        const Extended inverseGamma = w.InverseGamma[kk - 1] = Ops::Div(1, w.Gamma[kk - 1]);
        Extended rss = 0, press = 0;
        std::int32_t saturated = 0;
        for (std::size_t from = 0; from < n; from += kNestedBlock) {
          const std::size_t to = std::min(n, from + kNestedBlock);
          for (std::size_t i = from; i < to; ++i) pass(i);
          for (std::size_t i = from; i < to; ++i) {
            const Extended r = w.R[i];
            rss = Ops::Add(rss, Ops::Mul(r, r));
            NestedPoint<Ops>(r, previous[i], inverseGamma, w.H[i], press, saturated);
          }
        }
        w.NestedRss[kk - 1] = rss, w.NestedPress[kk - 1] = press, w.Saturated[kk - 1] = saturated;
      } else {
        for (std::size_t i = 0; i < n; ++i) pass(i);
      }
      std::swap(previous, older);
      w.Cross[kk] = o;
      const Extended gPrev = w.Gamma[kk - 1];
      w.Gamma[kk] = g;
      w.Alpha[kk] = Ops::Div(a, g);
      w.Beta[kk] = Ops::Div(g, gPrev);
      w.D[kk] = Ops::Div(p, g);
    }
    // The last projection comes off the residual, whose squares sum to the RSS.
    Extended rss = 0;
    const auto last = static_cast<std::size_t>(NumTerms - 1);
    const Extended d = w.D[last];
    if constexpr (kNested) {
      const Extended inverseGamma = w.InverseGamma[last] = Ops::Div(1, w.Gamma[last]);
      Extended press = 0;
      std::int32_t saturated = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const Extended r = Ops::Sub(w.R[i], Ops::Mul(d, previous[i]));
        rss = Ops::Add(rss, Ops::Mul(r, r));
        NestedPoint<Ops>(r, previous[i], inverseGamma, w.H[i], press, saturated);
      }
      w.NestedRss[last] = rss, w.NestedPress[last] = press, w.Saturated[last] = saturated;
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const Extended r = Ops::Sub(w.R[i], Ops::Mul(d, previous[i]));
        rss = Ops::Add(rss, Ops::Mul(r, r));
      }
    }
    ToPowersOfX<Ops>(m, w);
    const auto coefficients =
        std::span<Extended>(reinterpret_cast<Extended*>(w.Next.data()), 2 * w.Next.size());
    if constexpr (kNested)
      return std::tuple{w.Gamma,      w.Alpha, w.Beta,         w.D,         w.Cross,
                        coefficients, rss,     w.InverseGamma, w.NestedRss, w.NestedPress};
    else
      return std::tuple{w.Gamma, w.Alpha, w.Beta, w.D, w.Cross, coefficients, rss};
  }

  // sum d_k·phi_k(t) in powers of t by Clenshaw's recurrence on coefficient arrays,
  // b_k = d_k + (t - alpha_k)·b_{k+1} - beta_{k+1}·b_{k+2}, b_k of degree NumTerms-1-k;
  // then in powers of x. The result is left in w.Next.
  template <class Ops>
  void ToPowersOfX(const TMapping& m, const TWork& w) const {
    using namespace double_extended;
    const auto terms = static_cast<std::size_t>(NumTerms);
    std::span<Pair> next = w.Next, current = w.Current,
                    previous = w.Previous;  // b_k, b_{k+1}, b_{k+2}
    std::fill(current.begin(), current.end(), Pair{});
    std::fill(previous.begin(), previous.end(), Pair{});
    for (std::size_t k = terms; k-- > 0;) {
      const std::size_t degree = terms - 1 - k;
      for (std::size_t j = 0; j <= degree; ++j) {
        Pair v = j > 0 ? current[j - 1] : Pair{w.D[k], 0};
        if (j < degree) v = SubtractProduct<Ops>(v, current[j], w.Alpha[k]);
        if (j + 1 < degree && k + 1 < terms)
          v = SubtractProduct<Ops>(v, previous[j], w.Beta[k + 1]);
        next[j] = v;
      }
      // b_{k+2} := b_{k+1}, b_{k+1} := b_k.
      std::swap(previous, current);
      std::swap(current, next);
    }
    // b_0 is in `current`; t^j = 2^-e·j·(x - c)^j: scale, then shift by c.
    Extended power = 1;
    for (std::size_t j = 0; j < terms; ++j) {
      current[j] = {Ops::Mul(current[j].hi, power), Ops::Mul(current[j].lo, power)};
      power = Ops::Mul(power, m.Scale);
    }
    for (std::size_t i = 0; i + 1 < terms; ++i)
      for (std::size_t j = terms - 1; j-- > i;)
        current[j] = SubtractProduct<Ops>(current[j], current[j + 1], m.Centre);
    std::copy(current.begin(), current.end(), w.Next.begin());
  }
};

// The growth K of the expected digits over the error model below, set on the corpus of
// bench/trust_study.cpp: with 4 no estimate there says more than 0.6 digits too many
// (12,000 random problems of six seeds, NIST's and R's).
constexpr Extended kExpectedErrorGrowth = 4;

// The error of the projection d_k, divided by the unit roundoff, of three parts over
// ||psi_k|| = sqrt(gamma_k): the residual it is taken from, rho_k = ||w·y - sum_{i<k}
// d_i·psi_i||; the fitted values of the polynomials of degree 1 and more, which carry
// rounding errors of their own (psi_0 = w is exact), F = ||sum_{i>=1} d_i·psi_i||; and
// what the polynomials lost of their orthogonality, which their products with psi_0 show:
// sum_{i>=1} |d_i·<psi_i, psi_0>| / ||psi_0||, in units of u. rho_k² = RSS + sum_{i>=k}
// d_i²·gamma_i, summed from the top degree down so that nothing cancels.
//
// The same parts bound the error of the residual the passes leave, which every update
// r := r - d_k·psi_k rounds: sum_k rho_k + F (in units of u), returned. TermSums[k] =
// d_k²·gamma_k.
Extended ProjectionErrors(std::span<const Extended> D, std::span<const Extended> Gamma,
                          std::span<const Extended> Cross, Extended ResidualSumOfSquares,
                          std::span<Extended> Errors, std::span<Extended> TermSums) {
  using Ops = checked::CheckedOps;
  const std::size_t terms = D.size();
  const Extended u = std::ldexp(1.0L, -64);
  for (std::size_t k = 0; k < terms; ++k) TermSums[k] = Ops::Mul(Ops::Mul(D[k], D[k]), Gamma[k]);
  Extended fitted = 0, lost = 0;
  for (std::size_t k = 1; k < terms; ++k) {
    fitted = Ops::Add(fitted, TermSums[k]);
    lost = Ops::Add(lost, std::fabs(Ops::Mul(D[k], Cross[k])));
  }
  fitted = Ops::Add(checked::Sqrt(fitted), Ops::Div(Ops::Div(lost, checked::Sqrt(Gamma[0])), u));
  Extended tail = ResidualSumOfSquares, residuals = fitted;
  for (std::size_t k = terms; k-- > 0;) {
    tail = Ops::Add(tail, TermSums[k]);
    const Extended rho = checked::Sqrt(tail);
    residuals = Ops::Add(residuals, rho);
    Errors[k] = Ops::Div(Ops::Add(rho, fitted), checked::Sqrt(Gamma[k]));
  }
  return residuals;
}

// phi_k in powers of x, column k of A (Phi = V·A for V[i][j] = x_i^j), for each k in turn,
// by the recurrence in powers of t and the change to x, in double-extended arithmetic and
// checked. With it:
//  - the diagonal of (V^T diag(w²) V)^-1: V^T diag(w²) V = A^-T diag(gamma) A^-1, so the
//    inverse is A diag(1/gamma) A^T and its diagonal sum_k A[j][k]² / gamma_k, a sum of
//    squares, never negative;
//  - the error bound of each coefficient a_j = sum_k A[j][k]·d_k: sum_k |A[j][k]|·Errors[k].
void CoefficientAnalysis(const TMapping& m, std::span<const Extended> Alpha,
                         std::span<const Extended> Beta, std::span<const Extended> Gamma,
                         std::span<const Extended> Errors, std::span<Extended> Diagonal,
                         std::span<Extended> Bounds, std::span<Pair> Phi, std::span<Pair> PhiPrev,
                         std::span<Pair> Shifted) {
  using namespace double_extended;
  using Ops = checked::CheckedOps;
  const std::size_t terms = Diagonal.size();
  std::fill(Diagonal.begin(), Diagonal.end(), 0);
  std::fill(Bounds.begin(), Bounds.end(), 0);
  std::fill(Phi.begin(), Phi.end(), Pair{});
  std::fill(PhiPrev.begin(), PhiPrev.end(), Pair{});
  Phi[0] = {1, 0};
  for (std::size_t k = 0; k < terms; ++k) {
    if (k > 0) {
      // phi_k = (t - alpha_{k-1})·phi_{k-1} - beta_{k-1}·phi_{k-2}, over phi_{k-2}.
      for (std::size_t j = k + 1; j-- > 0;) {
        Pair v = j > 0 ? Phi[j - 1] : Pair{};
        if (j < k) v = SubtractProduct<Ops>(v, Phi[j], Alpha[k - 1]);
        if (k > 1 && j + 1 < k) v = SubtractProduct<Ops>(v, PhiPrev[j], Beta[k - 1]);
        PhiPrev[j] = v;
      }
      std::swap(Phi, PhiPrev);
    }
    Extended power = 1;
    for (std::size_t j = 0; j <= k; ++j) {
      Shifted[j] = {Ops::Mul(Phi[j].hi, power), Ops::Mul(Phi[j].lo, power)};
      power = Ops::Mul(power, m.Scale);
    }
    for (std::size_t i = 0; i < k; ++i)
      for (std::size_t j = k; j-- > i;)
        Shifted[j] = SubtractProduct<Ops>(Shifted[j], Shifted[j + 1], m.Centre);
    for (std::size_t j = 0; j <= k; ++j) {
      const Extended a = Ops::Add(Shifted[j].hi, Shifted[j].lo);
      Diagonal[j] = Ops::Add(Diagonal[j], Ops::Div(Ops::Mul(a, a), Gamma[k]));
      Bounds[j] = Ops::Add(Bounds[j], Ops::Mul(std::fabs(a), Errors[k]));
    }
  }
}

// The expected digits of the worst coefficient (TOrthogonalFitStatistics): the smallest
// over j of the digits of an error ErrorBounds[j] in a_j, each coefficient judged against
// its size by <quillon/Digits.h>; 19 where every bound is 0 (y = 0).
Extended ExpectedDigits(std::span<const Extended> Coefs, std::span<const Extended> ErrorBounds,
                        Extended Reach) {
  const std::vector<Extended> sizes = digits::JudgedSizes(Coefs, Reach);
  Extended worst = kExtendedDigits;
  for (std::size_t j = 0; j < Coefs.size(); ++j)
    worst = std::min(worst, digits::DigitsOf(ErrorBounds[j], sizes[j]));
  return worst;
}

// The leading block of checks; returns whether weights are given.
bool CheckArguments(std::span<const Extended> X, std::span<const Extended> Y,
                    std::span<const Extended> W, std::span<const Extended> Coefs,
                    std::int32_t NumPoints, std::int32_t NumTerms) {
  if (NumTerms < 1) throw EMathError("OrthogonalPolyFit called with less than one term");
  if (NumPoints < NumTerms)
    throw EMathError("OrthogonalPolyFit called with fewer points than terms");
  const bool weighted = !W.empty();
  if (!checked::Covers(X.size(), NumPoints) || !checked::Covers(Y.size(), NumPoints) ||
      !checked::Covers(Coefs.size(), NumTerms) ||
      (weighted && !checked::Covers(W.size(), NumPoints)))
    checked::RaiseRangeError();
  if (!weighted) return false;
  std::int32_t counted = 0;
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    const Extended w = Ix::At(W, i);
    if (!(w >= 0 && checked::IsFinite(w)))
      throw EMathError("OrthogonalPolyFit: W[" + std::to_string(i) +
                       "] is negative, infinite or not a number");
    if (w != 0) ++counted;
  }
  if (counted < NumTerms)
    throw EMathError("OrthogonalPolyFit: fewer points with non-zero weight than terms");
  return true;
}

template <bool kWeighted, bool kNested>
void Solve(std::span<const Extended> X, std::span<const Extended> Y, std::span<const Extended> W,
           std::span<Extended> Coefs, TOrthogonalFitStatistics* Statistics, TNestedFits* Nested,
           std::int32_t NumPoints, std::int32_t NumTerms) {
  // The work storage, weighed before anything is allocated: four arrays of the points,
  // five of the terms and three of double-extended pairs of them.
  const std::int64_t points = NumPoints, terms = NumTerms;
  checked::WorkBudget budget;
  // The coefficients until all has succeeded; with the statistics, two more arrays of the
  // terms (the projections' errors and the coefficients' bounds), and the caller's
  // InverseDiagonal; with the nested fits, the leverages and four arrays of the terms.
  const std::int64_t termArrays = (Statistics != nullptr ? 8 : 6) + (kNested ? 4 : 0);
  const std::int64_t pointArrays = kNested ? 5 : 4;
  budget.Reserve(pointArrays * points + termArrays * terms, sizeof(Extended))
      .Reserve(3 * terms, sizeof(Pair));
  // The caller's arrays of the terms: InverseDiagonal, TermSumsOfSquares,
  // CoefficientErrorBounds and the curve's four; the nested fits' three.
  if (Statistics != nullptr) budget.Reserve(7 * terms, sizeof(Extended));
  if constexpr (kNested) budget.Reserve(3 * terms, sizeof(Extended));
  const checked::WorkArray<Extended> reals(pointArrays * points + termArrays * terms);
  const checked::WorkArray<Pair> pairs(3 * terms);
  std::span<Extended> rest = reals;
  const auto take = [&rest](std::int64_t count) {
    const std::span<Extended> part = rest.first(static_cast<std::size_t>(count));
    rest = rest.subspan(static_cast<std::size_t>(count));
    return part;
  };
  const std::span<Pair> pairSpan = pairs;
  const auto t = static_cast<std::size_t>(terms);
  TWork w;
  w.T = take(points), w.PsiA = take(points), w.PsiB = take(points), w.R = take(points);
  w.Alpha = take(terms), w.Beta = take(terms), w.Gamma = take(terms), w.D = take(terms);
  w.Cross = take(terms);
  w.Next = pairSpan.first(t), w.Current = pairSpan.subspan(t, t),
  w.Previous = pairSpan.subspan(2 * t, t);
  if constexpr (kNested) {
    w.H = take(points);
    w.InverseGamma = take(terms), w.NestedRss = take(terms), w.NestedPress = take(terms);
    w.Saturated = take(terms);
  }

  const Fit<kWeighted> fit{X, Y, W, NumPoints, NumTerms};
  if (!fit.EnoughDistinct(w.Alpha))
    throw EMathError("OrthogonalPolyFit: fewer distinct x values than terms");
  const TMapping mapping = fit.Mapping();
  // 4: every value of a pass flows into its three sums (a zero weight gives exact zeros,
  // never a product with a non-finite value), every divisor is a returned gamma (or, for
  // PRESS, 1 - h above kSaturatedLeverage), the nested fits' sums and 1 / gamma are returned,
  // and the change of basis returns every pair it forms; 5: the plain run writes only the
  // work block, which the checked run writes again, pass by pass, before it reads it.
  const auto results = checked::PlainThenChecked<false>(
      [&]<class Ops>(Ops) { return fit.template Run<Ops, kNested>(mapping, w); });
  // Nothing of the caller's is written until every figure is made: a statistic beyond the
  // extended range leaves Coefs as they were, as any other failure does.
  const std::span<Extended> coefs = take(terms);
  for (std::size_t j = 0; j < t; ++j) coefs[j] = checked::Add(w.Next[j].hi, w.Next[j].lo);
  const auto writeCoefs = [&] {
    for (std::size_t j = 0; j < t; ++j) Ix::At(Coefs, static_cast<std::int32_t>(j)) = coefs[j];
  };
  if (Statistics == nullptr) return writeCoefs();
  TOrthogonalFitStatistics statistics;
  statistics.ResidualSumOfSquares = std::get<6>(results);
  std::int32_t counted = NumPoints;
  if constexpr (kWeighted)
    counted = static_cast<std::int32_t>(
        std::count_if(W.begin(), W.begin() + NumPoints, [](Extended v) { return v != 0; }));
  statistics.WeightedPoints = counted;
  statistics.InverseDiagonal.assign(t, 0);
  statistics.TermSumsOfSquares.assign(t, 0);
  statistics.CoefficientErrorBounds.assign(t, 0);
  const std::span<Extended> errors = take(terms);
  const std::span<Extended> bounds = take(terms);
  const Extended u = std::ldexp(1.0L, -64);
  const Extended residualError = ProjectionErrors(
      w.D, w.Gamma, w.Cross, statistics.ResidualSumOfSquares, errors, statistics.TermSumsOfSquares);
  statistics.ResidualErrorBound = kExpectedErrorGrowth * u * residualError;
  CoefficientAnalysis(mapping, w.Alpha, w.Beta, w.Gamma, errors, statistics.InverseDiagonal, bounds,
                      w.Next, w.Current, w.Previous);
  for (std::size_t j = 0; j < t; ++j)
    statistics.CoefficientErrorBounds[j] = kExpectedErrorGrowth * u * bounds[j];
  statistics.Reach = mapping.Reach;
  statistics.ExpectedDigits =
      ExpectedDigits(coefs, statistics.CoefficientErrorBounds, mapping.Reach);
  TOrthogonalCurve& curve = statistics.Curve;
  curve.Centre = mapping.Centre, curve.Scale = mapping.Scale;
  curve.Alpha.assign(w.Alpha.begin(), w.Alpha.end());
  curve.Beta.assign(w.Beta.begin(), w.Beta.end());
  curve.Gamma.assign(w.Gamma.begin(), w.Gamma.end());
  curve.D.assign(w.D.begin(), w.D.end());
  TNestedFits nested;
  if constexpr (kNested) {
    nested.ResidualSumsOfSquares.assign(w.NestedRss.begin(), w.NestedRss.end());
    nested.PredictionSumsOfSquares.assign(w.NestedPress.begin(), w.NestedPress.end());
    for (const Extended count : w.Saturated)
      nested.SaturatedPoints.push_back(static_cast<std::int32_t>(count));
  }
  writeCoefs();
  *Statistics = std::move(statistics);
  if constexpr (kNested) *Nested = std::move(nested);
}

void Dispatch(std::span<const Extended> X, std::span<const Extended> Y, std::span<const Extended> W,
              std::span<Extended> Coefs, TOrthogonalFitStatistics* Statistics, TNestedFits* Nested,
              std::int32_t NumPoints, std::int32_t NumTerms) {
  const bool weighted = CheckArguments(X, Y, W, Coefs, NumPoints, NumTerms);
  if (Nested != nullptr) {
    if (weighted)
      Solve<true, true>(X, Y, W, Coefs, Statistics, Nested, NumPoints, NumTerms);
    else
      Solve<false, true>(X, Y, W, Coefs, Statistics, Nested, NumPoints, NumTerms);
  } else if (weighted) {
    Solve<true, false>(X, Y, W, Coefs, Statistics, Nested, NumPoints, NumTerms);
  } else {
    Solve<false, false>(X, Y, W, Coefs, Statistics, Nested, NumPoints, NumTerms);
  }
}

// The curve at each x, a block of x values at a time: by the recurrence of its polynomials,
// the fitted value sum_k D[k]·phi_k(t) and the factor sum_k phi_k(t)² / Gamma[k], with the
// divisions made once. The block's values and factors are its results: every value formed
// flows into one of them.
template <bool kFactors>
void EvaluateCurve(const TOrthogonalCurve& Curve, std::span<const Extended> X,
                   std::span<Extended> Values, std::span<Extended> Factors) {
  const std::size_t terms = Curve.D.size();
  std::vector<Extended> inverse(terms);
  if constexpr (kFactors)
    for (std::size_t k = 0; k < terms; ++k) inverse[k] = checked::Div(1, Curve.Gamma[k]);
  const Extended* alpha = Curve.Alpha.data();
  const Extended* beta = Curve.Beta.data();
  const Extended* d = Curve.D.data();
  constexpr std::size_t kBlock = 256;
  for (std::size_t from = 0; from < X.size(); from += kBlock) {
    const std::size_t count = std::min(kBlock, X.size() - from);
    const std::span<Extended> values = Values.subspan(from, count);
    const std::span<Extended> factors =
        kFactors ? Factors.subspan(from, count) : std::span<Extended>();
    // 4: every value formed flows into the value or the factor of its x; 5: the plain run
    // writes only this block of the outputs, which the checked run writes again.
    checked::PlainThenChecked<false>([&]<class Ops>(Ops) {
      for (std::size_t i = 0; i < count; ++i) {
        const Extended t = Ops::Mul(Ops::Sub(X[from + i], Curve.Centre), Curve.Scale);
        Extended older = 0, previous = 1, value = d[0], factor = inverse[0];
        for (std::size_t k = 1; k < terms; ++k) {
          Extended phi = Ops::Mul(Ops::Sub(t, alpha[k - 1]), previous);
          if (k > 1) phi = Ops::Sub(phi, Ops::Mul(beta[k - 1], older));
          older = previous, previous = phi;
          value = Ops::Add(value, Ops::Mul(d[k], phi));
          if constexpr (kFactors)
            factor = Ops::Add(factor, Ops::Mul(Ops::Mul(phi, phi), inverse[k]));
        }
        values[i] = value;
        if constexpr (kFactors) factors[i] = factor;
      }
      return std::tuple{values, factors};
    });
  }
}

}  // namespace

void OrthogonalPolyFit(std::span<const Extended> X, std::span<const Extended> Y,
                       std::span<Extended> Coefs, std::int32_t NumPoints, std::int32_t NumTerms) {
  Dispatch(X, Y, {}, Coefs, nullptr, nullptr, NumPoints, NumTerms);
}

void OrthogonalPolyFit(std::span<const Extended> X, std::span<const Extended> Y,
                       std::span<const Extended> W, std::span<Extended> Coefs,
                       std::int32_t NumPoints, std::int32_t NumTerms) {
  Dispatch(X, Y, W, Coefs, nullptr, nullptr, NumPoints, NumTerms);
}

void OrthogonalPolyFit(std::span<const Extended> X, std::span<const Extended> Y,
                       std::span<const Extended> W, std::span<Extended> Coefs,
                       TOrthogonalFitStatistics& Statistics, std::int32_t NumPoints,
                       std::int32_t NumTerms) {
  Dispatch(X, Y, W, Coefs, &Statistics, nullptr, NumPoints, NumTerms);
}

void OrthogonalPolyFit(std::span<const Extended> X, std::span<const Extended> Y,
                       std::span<const Extended> W, std::span<Extended> Coefs,
                       TOrthogonalFitStatistics& Statistics, TNestedFits& Nested,
                       std::int32_t NumPoints, std::int32_t NumTerms) {
  Dispatch(X, Y, W, Coefs, &Statistics, &Nested, NumPoints, NumTerms);
}

void EvaluateOrthogonalCurve(const TOrthogonalCurve& Curve, std::span<const Extended> X,
                             std::span<Extended> Values, std::span<Extended> Factors) {
  const std::size_t terms = Curve.D.size();
  if (terms == 0) throw EMathError("EvaluateOrthogonalCurve: the curve has no terms");
  if (Curve.Alpha.size() != terms || Curve.Beta.size() != terms || Curve.Gamma.size() != terms)
    throw EMathError("EvaluateOrthogonalCurve: the curve's vectors differ in length");
  if (Values.size() < X.size() || (!Factors.empty() && Factors.size() < X.size()))
    checked::RaiseRangeError();
  if (Factors.empty())
    EvaluateCurve<false>(Curve, X, Values, Factors);
  else
    EvaluateCurve<true>(Curve, X, Values, Factors);
}

}  // namespace quillon
