// Exact least squares: one pass accumulating integer power sums over a common scale, a
// fraction-free elimination of the normal equations, and the statistics as rationals.
//
// Notation: p terms, n points. Each x is X·B^sx and each y is Y·B^sy with integers X, Y,
// the base B (10 for decimal texts, 2 for extended reals) and common exponents sx, sy, the
// smallest met so far. The integer normal matrix A[i][j] = sum X^(i+j) and right-hand
// side b[i] = sum X^i·Y give the true ones as XᵀX = D·A·D and Xᵀy = B^sy·D·b with
// D = diag(B^(i·sx)), so the true coefficients are c[j] = B^(sy - j·sx)·(A⁻¹b)[j], the
// true diagonal of (XᵀX)⁻¹ is B^(-2j·sx)·(A⁻¹)jj, and sums of squares carry B^(2·sy).
#include <quillon/CurveFitExact.h>

#include <quillon/Checked.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <initializer_list>
#include <string>
#include <vector>

#include "GmpMemory.h"
#include "PowerSums.h"
#include "ScaledInteger.h"

namespace quillon {

namespace {

using checked::SaturatingAdd;
using checked::SaturatingMul;

using exact_detail::BitsOfPower;
using exact_detail::kV;
using exact_detail::kX;
using exact_detail::kY;
using exact_detail::ReserveBits;
using exact_detail::TCancel;
using exact_detail::TScaled;
using exact_detail::TSums;

const char* const kSingular =
    "ExactPolyFit: the normal equations are singular (fewer distinct x values than terms)";

// target := (piv·target - factor·pivotRow) / previous, an exact division (a minor of the
// augmented matrix, by Sylvester's identity); previous = 1 skips it.
void BareissStep(mpz_class& Target, const mpz_class& Piv, const mpz_class& Factor,
                 const mpz_class& PivotRow, const mpz_class& Previous, mpz_class& Scratch) {
  mpz_mul(Scratch.get_mpz_t(), Piv.get_mpz_t(), Target.get_mpz_t());
  mpz_submul(Scratch.get_mpz_t(), Factor.get_mpz_t(), PivotRow.get_mpz_t());
  if (Previous == 1)
    mpz_swap(Target.get_mpz_t(), Scratch.get_mpz_t());
  else
    mpz_divexact(Target.get_mpz_t(), Scratch.get_mpz_t(), Previous.get_mpz_t());
}

// The integer results of the solve, for the p×p normal matrix A (symmetric, positive
// definite when there are at least p distinct x values) and right-hand side b:
//   Det = det A; Z = Det·A⁻¹b (integers, by Cramer's rule); Fit = bᵀ·Z = Det·bᵀA⁻¹b;
//   Adjugate[j] = Det·(A⁻¹)jj.
struct TSolution {
  mpz_class Det, Fit;
  std::vector<mpz_class> Z, Adjugate;
};

// Forward fraction-free elimination of [A | b | I] without pivoting: the leading minors
// Δ1..Δp of A are positive, so no pivot is zero unless A is singular. Only the upper
// triangle of A is kept (the trailing block stays symmetric), and the identity block only
// where it is not zero: row k of it, R[k], is supported on 0..k with R[k][k] = Δk (Δ0 = 1).
// Afterwards row k of A holds U[k] = R[k]·A, with U[k][k] = Δ(k+1), and r[k] = R[k]·b.
// Since R[k]·A·R[l]ᵀ = 0 for l < k, the inverse is
//   A⁻¹ = sum over k of R[k]ᵀR[k] / (Δk·Δ(k+1)),
// and its leading parts give integer recurrences for the diagonal (see below).
// The sums no points could have made: every check that would otherwise let a corrupt blob
// reach a division by zero or the root of a negative number.
[[noreturn]] void NotOfAnyPoints(const char* Routine, const char* Why) {
  throw EMathError(std::string(Routine) + ": the sums are not those of any points (" + Why + ")");
}

// The bound on the integers of an elimination of order P over the sums (Hadamard's bound
// on its minors), held to the work limit before any is made.
void ReserveElimination(const TSums& sums, std::size_t P) {
  std::size_t entryBits = 0;
  for (const std::vector<mpz_class>* sumsOf : {&sums.S, &sums.T})
    for (const mpz_class& v : *sumsOf)
      entryBits = std::max(entryBits, mpz_sizeinbase(v.get_mpz_t(), 2));
  ReserveBits(SaturatingMul(P * P + 4 * P + 16, SaturatingMul(P, SaturatingAdd(entryBits, 32))));
}

TSolution Solve(const TSums& sums, std::int32_t p, const TCancel& cancel, const char* Routine) {
  const auto P = static_cast<std::size_t>(p);
  // Every integer of the solve is a minor of order at most p of [A | b | I], below
  // p·(e + log2 p) bits for entries of e bits (Hadamard's bound); about p² + 4p of them
  // are kept, and a few products of two in the statistics.
  ReserveElimination(sums, P);

  std::vector<mpz_class> A(P * P), R(P * P), r(sums.T);
  auto a = [&](std::size_t i, std::size_t j) -> mpz_class& { return A[i * P + j]; };
  auto rr = [&](std::size_t i, std::size_t j) -> mpz_class& { return R[i * P + j]; };
  for (std::size_t i = 0; i < P; ++i)
    for (std::size_t j = i; j < P; ++j) a(i, j) = sums.S[i + j];

  std::vector<mpz_class> delta(P + 1);  // delta[k] = Δk, the leading k×k minor
  delta[0] = 1;
  mpz_class scratch;
  for (std::size_t k = 0; k < P; ++k) {
    cancel.Check();
    const mpz_class& piv = a(k, k);
    if (piv == 0) throw EMathError(kSingular);
    // The leading minors of the normal matrix of points are never negative.
    if (piv < 0) NotOfAnyPoints(Routine, "a leading minor of the normal matrix is negative");
    delta[k + 1] = piv;
    const mpz_class& previous = delta[k];
    for (std::size_t i = k + 1; i < P; ++i) {
      cancel.Check();
      const mpz_class& factor = a(k, i);  // A[i][k], by symmetry
      for (std::size_t j = i; j < P; ++j)
        BareissStep(a(i, j), piv, factor, a(k, j), previous, scratch);
      BareissStep(r[i], piv, factor, r[k], previous, scratch);
      for (std::size_t l = 0; l < k; ++l)
        BareissStep(rr(i, l), piv, factor, rr(k, l), previous, scratch);
      rr(i, k) = -factor;  // (piv·0 - factor·R[k][k]) / Δk with R[k][k] = Δk
    }
  }

  TSolution s;
  s.Det = delta[P];
  // Back substitution on U·z = Det·r, fraction-free: z = Det·c, integers.
  s.Z.resize(P);
  for (std::size_t j = P; j-- > 0;) {
    cancel.Check();
    mpz_mul(scratch.get_mpz_t(), s.Det.get_mpz_t(), r[j].get_mpz_t());
    for (std::size_t l = j + 1; l < P; ++l)
      mpz_submul(scratch.get_mpz_t(), a(j, l).get_mpz_t(), s.Z[l].get_mpz_t());
    mpz_divexact(s.Z[j].get_mpz_t(), scratch.get_mpz_t(), a(j, j).get_mpz_t());
  }
  for (std::size_t j = 0; j < P; ++j)
    mpz_addmul(s.Fit.get_mpz_t(), s.Z[j].get_mpz_t(), sums.T[j].get_mpz_t());

  // (A⁻¹)jj summed over the leading blocks: with a(m) = Δ(m+1)·(A(m+1)⁻¹)jj, the adjugate
  // entry of the leading (m+1)×(m+1) block, a(j) = Δj and
  //   a(m) = (a(m-1)·Δ(m+1) + R[m][j]²) / Δm, exactly.
  s.Adjugate.resize(P);
  for (std::size_t j = 0; j < P; ++j) {
    cancel.Check();
    mpz_class& adj = s.Adjugate[j];
    adj = delta[j];
    for (std::size_t m = j + 1; m < P; ++m) {
      mpz_mul(scratch.get_mpz_t(), adj.get_mpz_t(), delta[m + 1].get_mpz_t());
      mpz_addmul(scratch.get_mpz_t(), rr(m, j).get_mpz_t(), rr(m, j).get_mpz_t());
      mpz_divexact(adj.get_mpz_t(), scratch.get_mpz_t(), delta[m].get_mpz_t());
    }
  }
  return s;
}

// Multiplies a fraction in lowest terms by 5^Exponent, keeping it in lowest terms: the
// factors 5 come off the other side first.
void ScaleByPowerOfFive(mpq_class& q, long Exponent) {
  if (Exponent == 0 || q == 0) return;
  mpz_class& grow = Exponent > 0 ? q.get_num() : q.get_den();
  mpz_class& shrink = Exponent > 0 ? q.get_den() : q.get_num();
  const unsigned long wanted = static_cast<unsigned long>(Exponent > 0 ? Exponent : -Exponent);
  mpz_class power;
  const mpz_class five = 5;
  const unsigned long removed =
      mpz_remove(shrink.get_mpz_t(), shrink.get_mpz_t(), five.get_mpz_t());
  if (removed > wanted) {
    mpz_ui_pow_ui(power.get_mpz_t(), 5, removed - wanted);
    shrink *= power;
  } else if (removed < wanted) {
    mpz_ui_pow_ui(power.get_mpz_t(), 5, wanted - removed);
    grow *= power;
  }
}

// Multiplies a fraction in lowest terms by Base^Exponent (Base 2 or 10), keeping it in
// lowest terms without a gcd: the power is made of the primes 2 and 5 only.
void ScaleByPowerOfBase(mpq_class& q, unsigned Base, long Exponent) {
  const mp_bitcnt_t shift = static_cast<mp_bitcnt_t>(Exponent >= 0 ? Exponent : -Exponent);
  if (Exponent >= 0)
    mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), shift);
  else
    mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), shift);
  if (Base == 10) ScaleByPowerOfFive(q, Exponent);
}

// Num/Den·Base^Exponent in lowest terms (Den > 0); the gcd is taken of Num and Den alone.
mpq_class Ratio(const mpz_class& Num, const mpz_class& Den, unsigned Base, long Exponent) {
  mpq_class q(Num, Den);
  q.canonicalize();
  ScaleByPowerOfBase(q, Base, Exponent);
  return q;
}

TExactReal Rational(mpq_class Value) {
  TExactReal v;
  v.Nearest = NearestExtended(Value);
  v.Sign = sgn(Value);
  v.Rational = std::move(Value);
  return v;
}

TExactReal Root(mpq_class Square) {
  TExactReal v;
  v.Root = true;
  v.Nearest = NearestExtendedRoot(Square);
  v.Sign = sgn(Square);
  v.Rational = std::move(Square);
  return v;
}

// The points' weights as the statistics see them: their integer sum S[0] at the scale
// B^Exponent, and how many of them are not zero. Without weights: n, 0 and n.
struct TWeighting {
  const mpz_class& Total;
  long Exponent = 0;
  std::int64_t Count = 0;
};

// Statistics from the integer results; see the notation at the top. Reducing a ratio of
// two big integers (its gcd) is the dearest step here, while a gcd with a small integer
// is cheap; so the figures are formed with few big reductions: SSres, the ratio
// u = SSres/SStot, each coefficient and each standard deviation, and all else from them
// with small integers. With G = B^(2sy), and for weights of total N = Weights.Total at the
// scale B^sv (N = n and sv = 0 without weights):
//   SSres = G·B^sv·(Q·Det - Fit)/Det,  SStot = G·B^sv·(N·Q - T[0]²)/N,  SSreg = SStot - SSres.
// The weights' scale cancels from the coefficients and from each MSres·[(XᵀVX)⁻¹]jj.
TExactFit Assemble(const TSums& sums, const TSolution& s, unsigned base, const TWeighting& Weights,
                   std::int32_t NumTerms, const TCancel& Cancel, const char* Routine) {
  const long sx = sums.Channels[kX].Exponent, sy = sums.Channels[kY].Exponent;
  const long sv = Weights.Exponent;
  static_assert(sizeof(long) == sizeof(std::int64_t));
  const mpz_class n = static_cast<long>(Weights.Count);
  const mpz_class dof = static_cast<long>(Weights.Count - NumTerms);  // n - p, at least 0
  TExactFit fit;
  for (std::int32_t j = 0; j < NumTerms; ++j)
    fit.Coefs.push_back(Rational(Ratio(s.Z[j], s.Det, base, sy - j * sx)));

  // With points, 0 <= SSres <= SStot (the constant term is among the fitted ones); sums
  // that break either have no statistics (and would divide by zero below).
  const mpz_class residual = sums.Q * s.Det - s.Fit;
  if (sgn(residual) < 0) NotOfAnyPoints(Routine, "the residual sum of squares is negative");
  Cancel.Check();
  const mpq_class ssRes = Ratio(residual, s.Det, base, 2 * sy + sv);
  const mpq_class ssTot =
      Ratio(Weights.Total * sums.Q - sums.T[0] * sums.T[0], Weights.Total, base, 2 * sy + sv);
  if (ssTot < ssRes)
    NotOfAnyPoints(Routine, "the residual sum of squares is larger than the total one");
  Cancel.Check();
  const mpq_class ssReg = ssTot - ssRes;
  TExactStatistics& st = fit.Statistics;
  st.RegressionDegreesOfFreedom = NumTerms - 1;
  st.ResidualDegreesOfFreedom = Weights.Count - NumTerms;
  st.ResidualSumOfSquares = Rational(ssRes);
  st.RegressionSumOfSquares = Rational(ssReg);
  if (NumTerms > 1) st.RegressionMeanSquare = Rational(ssReg / (NumTerms - 1));
  mpq_class u;  // SSres/SStot, when SStot is not 0
  if (ssTot != 0) {
    u = ssRes / ssTot;
    const mpq_class r2 = 1 - u;
    fit.RSquared = Rational(r2);
    fit.CorrCoef = Root(r2);
    st.RSquared = fit.RSquared;
    if (dof != 0) st.AdjustedRSquared = Rational(1 - u * (n - 1) / dof);
  }
  st.CoefficientStandardDeviations.resize(static_cast<std::size_t>(NumTerms));
  if (dof == 0) return fit;
  const mpq_class msRes = ssRes / dof;
  st.ResidualMeanSquare = Rational(msRes);
  st.ResidualStandardDeviation = Root(msRes);
  if (NumTerms > 1 && residual != 0) {
    // F = MSreg/MSres = (1/u - 1)·(n - p)/(p - 1); with u = a/b in lowest terms,
    // (b - a)/a is in lowest terms already, and only small factors are left to reduce.
    const mpq_class oddsRatio(u.get_den() - u.get_num(), u.get_num());
    st.FStatistic = Rational(oddsRatio * mpq_class(dof, NumTerms - 1));
  }
  // sd(c[j])² = MSres·((XᵀX)⁻¹)jj = G·B^(-2j·sx)·residual·Adjugate[j] / (Det²(n - p)).
  // The common factor of residual and the denominator comes out once; what is left of
  // residual is then prime to what is left below, so each term needs only the gcd of its
  // own Adjugate[j] with that (half the size of the whole numerator, a third of the time).
  mpz_class below = s.Det * s.Det * dof, common, resid, g;
  mpz_gcd(common.get_mpz_t(), residual.get_mpz_t(), below.get_mpz_t());
  mpz_divexact(resid.get_mpz_t(), residual.get_mpz_t(), common.get_mpz_t());
  mpz_divexact(below.get_mpz_t(), below.get_mpz_t(), common.get_mpz_t());
  for (std::int32_t j = 0; j < NumTerms; ++j) {
    Cancel.Check();
    const mpz_class& adj = s.Adjugate[static_cast<std::size_t>(j)];
    mpz_gcd(g.get_mpz_t(), adj.get_mpz_t(), below.get_mpz_t());
    mpq_class square;
    mpz_divexact(square.get_num_mpz_t(), adj.get_mpz_t(), g.get_mpz_t());
    square.get_num() *= resid;
    mpz_divexact(square.get_den_mpz_t(), below.get_mpz_t(), g.get_mpz_t());
    ScaleByPowerOfBase(square, base, 2 * sy - 2 * j * sx);
    st.CoefficientStandardDeviations[static_cast<std::size_t>(j)] = Root(std::move(square));
  }
  return fit;
}

// Argument checks, the storage bound and the span lengths, before anything is allocated.
void Check(std::size_t xSize, std::size_t ySize, std::int32_t NumPoints, std::int32_t NumTerms) {
  if (NumTerms < 1) throw EMathError("ExactPolyFit called with less than one term");
  if (NumPoints < 1) throw EMathError("ExactPolyFit called with less than one point");
  if (NumPoints < NumTerms) throw EMathError("ExactPolyFit called with fewer points than terms");
  // The elimination's matrix and its identity block (p² each), the sums, right-hand side,
  // solution, minors and adjugate diagonal (8p): 2(p² + 4p) big integers, counted by their
  // handles.
  const std::int64_t p = NumTerms;
  checked::ReserveWork(p * (p + 4), 2 * sizeof(mpz_class));
  if (!checked::Covers(xSize, NumPoints) || !checked::Covers(ySize, NumPoints)) throw ERangeError();
}

// The pass over the points, then the solve. Read(i, x, y) fills the point i, or
// Read(i, x, y, w) with weights. Storage that the system refuses (std::bad_alloc from a
// container or from GMP's C++ classes) is EOutOfMemory, like a work bound passed; the
// cancel flag is read between the points and the steps of the solve.
template <bool WithWeights, class ReadPoint>
TExactFit Fit(unsigned base, std::int32_t NumPoints, std::int32_t NumTerms, ReadPoint read,
              const std::atomic<bool>* Cancel) {
  const exact_detail::TGmpScope scope(Cancel);
  try {
    const TCancel cancel(Cancel);
    TSums sums(NumTerms);
    sums.Begin(base, WithWeights);
    TScaled x, y, w;
    for (std::int32_t i = 0; i < NumPoints; ++i) {
      cancel.Check();
      if constexpr (WithWeights) {
        read(i, x, y, w);
        sums.Add(x, y, w);
      } else {
        read(i, x, y);
        sums.Add(x, y);
      }
    }
    return exact_detail::FitSums(sums, cancel, "ExactPolyFit");
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const exact_detail::ESumsBound& e) {
    throw EMathError(std::string("ExactPolyFit: ") + e.what());
  }
}

template <class Text>
void ReadDecimal(std::span<const Text> V, const char* name, std::int32_t i, TScaled& out,
                 std::string& digits) {
  const auto status = exact_detail::ParseDecimal(V[static_cast<std::size_t>(i)], out, digits);
  if (status == exact_detail::TDecimalStatus::Ok) return;
  const std::string where = std::string("ExactPolyFit: ") + name + "[" + std::to_string(i) + "]";
  if (status == exact_detail::TDecimalStatus::NotDecimal)
    throw EMathError(where + " is not a decimal number");
  throw EMathError(where + " has an exponent out of range");
}

void ReadBinary(std::span<const Extended> V, std::int32_t i, TScaled& out) {
  const Extended v = V[static_cast<std::size_t>(i)];
  if (!checked::IsFinite(v)) throw EInvalidOp();
  exact_detail::SplitBinary(v, out);
}

template <class Text>
TExactFit DecimalFit(std::span<const Text> X, std::span<const Text> Y, std::int32_t NumPoints,
                     std::int32_t NumTerms, const std::atomic<bool>* Cancel) {
  Check(X.size(), Y.size(), NumPoints, NumTerms);
  std::string digits;
  return Fit<false>(
      10, NumPoints, NumTerms,
      [&](std::int32_t i, TScaled& x, TScaled& y) {
        ReadDecimal(X, "X", i, x, digits);
        ReadDecimal(Y, "Y", i, y, digits);
      },
      Cancel);
}

TExactFit BinaryFit(std::span<const Extended> X, std::span<const Extended> Y,
                    std::int32_t NumPoints, std::int32_t NumTerms,
                    const std::atomic<bool>* Cancel) {
  Check(X.size(), Y.size(), NumPoints, NumTerms);
  return Fit<false>(
      2, NumPoints, NumTerms,
      [&](std::int32_t i, TScaled& x, TScaled& y) {
        ReadBinary(X, i, x);
        ReadBinary(Y, i, y);
      },
      Cancel);
}

}  // namespace

// The solve of sums of at least as many points as terms. Fewer points of non-zero weight
// than terms are fewer distinct x values than terms: singular, as their normal matrix is.
TExactFit exact_detail::FitSums(const TSums& Sums, const TCancel& Cancel, const char* Routine) {
  if (Sums.Count < static_cast<std::uint64_t>(Sums.Terms)) throw EMathError(kSingular);
  const TSolution solution = Solve(Sums, Sums.Terms, Cancel, Routine);
  Cancel.Check();
  // The results' scales: each coefficient and standard deviation carries a power of the
  // base of up to |2sy - 2j·sx| + |sv|, bounded with the rest before it is made.
  const auto bitsOf = [&](long e) {
    return BitsOfPower(Sums.Base, static_cast<unsigned long>(e < 0 ? -e : e));
  };
  const long sx = Sums.Channels[kX].Exponent, sy = Sums.Channels[kY].Exponent;
  std::uint64_t scales = bitsOf(2 * sy + Sums.WeightExponent());
  for (long j = 0; j < Sums.Terms; ++j)
    scales = SaturatingAdd(scales, SaturatingAdd(bitsOf(sy - j * sx), bitsOf(2 * sy - 2 * j * sx)));
  ReserveBits(SaturatingMul(scales, 2));
  return Assemble(
      Sums, solution, Sums.Base,
      TWeighting{Sums.S[0], Sums.WeightExponent(), static_cast<std::int64_t>(Sums.Count)},
      Sums.Terms, Cancel, Routine);
}

mpz_class exact_detail::LeadingMinor(const TSums& Sums, std::size_t Order, const TCancel& Cancel) {
  ReserveElimination(Sums, Order);
  std::vector<mpz_class> A(Order * Order);
  auto a = [&](std::size_t i, std::size_t j) -> mpz_class& { return A[i * Order + j]; };
  for (std::size_t i = 0; i < Order; ++i)
    for (std::size_t j = i; j < Order; ++j) a(i, j) = Sums.S[i + j];
  mpz_class previous = 1, scratch;
  for (std::size_t k = 0; k < Order; ++k) {
    Cancel.Check();
    if (a(k, k) == 0) return 0;
    for (std::size_t i = k + 1; i < Order; ++i)
      for (std::size_t j = i; j < Order; ++j)
        BareissStep(a(i, j), a(k, k), a(k, i), a(k, j), previous, scratch);
    previous = a(k, k);
  }
  return previous;
}

ECancelled::ECancelled() : EQuillonError("ExactPolyFit: cancelled") {}

TExactFit ExactPolyFit(std::span<const std::string> X, std::span<const std::string> Y,
                       std::int32_t NumPoints, std::int32_t NumTerms) {
  return DecimalFit(X, Y, NumPoints, NumTerms, nullptr);
}

TExactFit ExactPolyFit(std::span<const std::string> X, std::span<const std::string> Y,
                       std::int32_t NumPoints, std::int32_t NumTerms,
                       const std::atomic<bool>& Cancel) {
  return DecimalFit(X, Y, NumPoints, NumTerms, &Cancel);
}

TExactFit ExactPolyFit(std::span<const std::string_view> X, std::span<const std::string_view> Y,
                       std::int32_t NumPoints, std::int32_t NumTerms,
                       const std::atomic<bool>* Cancel) {
  return DecimalFit(X, Y, NumPoints, NumTerms, Cancel);
}

TExactFit ExactPolyFit(std::span<const Extended> X, std::span<const Extended> Y,
                       std::int32_t NumPoints, std::int32_t NumTerms) {
  return BinaryFit(X, Y, NumPoints, NumTerms, nullptr);
}

TExactFit ExactPolyFit(std::span<const Extended> X, std::span<const Extended> Y,
                       std::int32_t NumPoints, std::int32_t NumTerms,
                       const std::atomic<bool>& Cancel) {
  return BinaryFit(X, Y, NumPoints, NumTerms, &Cancel);
}

TExactFit ExactPolyFit(std::span<const std::string> X, std::span<const std::string> Y,
                       std::span<const std::string> W, std::int32_t NumPoints,
                       std::int32_t NumTerms) {
  Check(X.size(), Y.size(), NumPoints, NumTerms);
  if (!checked::Covers(W.size(), NumPoints)) throw ERangeError();
  std::string digits;
  return Fit<true>(
      10, NumPoints, NumTerms,
      [&](std::int32_t i, TScaled& x, TScaled& y, TScaled& w) {
        ReadDecimal(X, "X", i, x, digits);
        ReadDecimal(Y, "Y", i, y, digits);
        ReadDecimal(W, "W", i, w, digits);
      },
      nullptr);
}

TExactFit ExactPolyFit(std::span<const Extended> X, std::span<const Extended> Y,
                       std::span<const Extended> W, std::int32_t NumPoints, std::int32_t NumTerms) {
  Check(X.size(), Y.size(), NumPoints, NumTerms);
  if (!checked::Covers(W.size(), NumPoints)) throw ERangeError();
  return Fit<true>(
      2, NumPoints, NumTerms,
      [&](std::int32_t i, TScaled& x, TScaled& y, TScaled& w) {
        ReadBinary(X, i, x);
        ReadBinary(Y, i, y);
        ReadBinary(W, i, w);
      },
      nullptr);
}

}  // namespace quillon
