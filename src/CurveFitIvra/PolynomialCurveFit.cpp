// Polynomial least squares from power sums, elimination without pivoting.
#include <quillon/CurveFitIvra.h>

#include <quillon/Checked.h>

#include <algorithm>
#include <vector>

namespace quillon {

using checked::Add;
using checked::Div;
using checked::Mul;
using checked::Sqrt;
using checked::Sub;

namespace {

// The integer power x^k, k >= 1, by binary powering: the bits of k from the lowest up,
// multiplying the result by the current square x^(2^b) for each set bit, and squaring
// only while higher bits remain. This fixes the last bits of the power sums: x^3 is
// x·x², x^6 is x²·x⁴, x^7 is (x·x²)·x⁴. Every product is checked, so a power beyond the
// extended range raises EOverflow; no square is formed that the result does not need.
template <class Ops>
Extended IntPower(Extended x, std::int32_t k) {
  Extended result = 1;
  Extended square = x;
  bool first = true;
  for (;;) {
    if (k & 1) {
      result = first ? square : Ops::Mul(result, square);
      first = false;
    }
    k >>= 1;
    if (k == 0) return result;
    square = Ops::Mul(square, square);
  }
}

template <bool kChecked>
struct PowerSumFit {
  using Ix = checked::Index<kChecked>;

  std::span<const Extended> X, Y;
  std::span<Extended> Coefs;
  Extended& CoefDetermination;
  Extended& CorrCoef;
  std::int32_t NumPoints, N;

  // One pass over the points: S[k] = sum x^k (k = 0..2N-2), T[k] = sum x^k·y
  // (k = 0..N-1); returns Q = sum y². S and T start from zero.
  template <class Ops>
  Extended AccumulationPass(std::vector<Extended>& S, std::vector<Extended>& T) const {
    std::fill(S.begin(), S.end(), 0);
    std::fill(T.begin(), T.end(), 0);
    Ix::At(S, 0) = NumPoints;
    Extended Q = 0;
    for (std::int32_t p = 0; p < NumPoints; ++p) {
      const Extended x = Ix::At(X, p);
      const Extended y = Ix::At(Y, p);
      Q = Ops::Add(Ops::Mul(y, y), Q);
      Ix::At(T, 0) = Ops::Add(Ix::At(T, 0), y);
      for (std::int32_t k = 1; k < N; ++k) {
        const Extended u = IntPower<Ops>(x, k);
        const Extended v = IntPower<Ops>(x, N - 1 + k);
        Ix::At(S, k) = Ops::Add(Ix::At(S, k), u);
        Ix::At(S, N - 1 + k) = Ops::Add(Ix::At(S, N - 1 + k), v);
        Ix::At(T, k) = Ops::Add(Ops::Mul(u, y), Ix::At(T, k));
      }
    }
    return Q;
  }

  static bool AllFinite(const std::vector<Extended>& S, const std::vector<Extended>& T, Extended Q) {
    bool finite = checked::IsFinite(Q);
    for (const Extended s : S) finite = finite && checked::IsFinite(s);
    for (const Extended t : T) finite = finite && checked::IsFinite(t);
    return finite;
  }

  void Run() {
    // Work storage, all zero: M (N rows of N+1), S (2N), T (N); Q is a scalar.
    const std::int32_t cols = checked::AddInt(N, 1);
    checked::WorkBudget().ReserveMatrix(N, cols).Reserve(2 * std::int64_t{N}, sizeof(Extended)).Reserve(N, sizeof(Extended));
    matrix M = checked::MakeMatrix(N, cols);
    std::vector<Extended> S = checked::MakeVector(checked::MulInt(2, N));
    std::vector<Extended> T = checked::MakeVector(N);
    const Extended n = NumPoints;

    // The pass is made of sums and products only: run plain, it faulted nowhere if every
    // sum ends finite; otherwise it is run again checked and raises where it faults.
    Extended Q = 0;
    if constexpr (!kChecked) Q = AccumulationPass<checked::PlainOps>(S, T);
    if (kChecked || !AllFinite(S, T, Q)) Q = AccumulationPass<checked::CheckedOps>(S, T);

    // No spread in X: the sample variance of X is exactly zero, and nothing is written.
    // The count of pairs (n - 1)·n is formed in 64 bits: below 2^62, it converts to an
    // extended real exactly for every 32-bit NumPoints.
    const Extended pairs = static_cast<Extended>((std::int64_t{NumPoints} - 1) * NumPoints);
    const Extended D = Div(Sub(Mul(n, Ix::At(S, 2)), Mul(Ix::At(S, 1), Ix::At(S, 1))), pairs);
    if (D == 0) return;

    // Normal equations: M[i][j] = S[i+j], M[i][N] = T[i].
    for (std::int32_t i = 0; i < N; ++i) {
      for (std::int32_t j = 0; j < N; ++j) Ix::At(M, i, j) = Ix::At(S, i + j);
      Ix::At(M, i, N) = Ix::At(T, i);
    }

    // Elimination from the last row upward: no exchanges, no scaling, no pivot test.
    for (std::int32_t p = N - 1; p >= 1; --p) {
      const Extended P = Ix::At(M, p, p);
      for (std::int32_t j = 0; j <= N; ++j) Ix::At(M, p, j) = Div(Ix::At(M, p, j), P);
      for (std::int32_t k = p - 1; k >= 0; --k) {
        const Extended m = Div(Ix::At(M, k, p), Ix::At(M, p, p));
        for (std::int32_t j = 0; j <= N; ++j)
          Ix::At(M, k, j) = Sub(Ix::At(M, k, j), Mul(Ix::At(M, p, j), m));
      }
    }

    // Substitution from the first row down; each coefficient is stored the moment it is
    // formed and read back from Coefs.
    Ix::At(Coefs, 0) = Div(Ix::At(M, 0, N), Ix::At(M, 0, 0));
    for (std::int32_t i = 1; i < N; ++i) {
      Ix::At(Coefs, i) = Ix::At(M, i, N);
      for (std::int32_t j = 0; j < i; ++j)
        Ix::At(Coefs, i) = Sub(Ix::At(Coefs, i), Mul(Ix::At(M, i, j), Ix::At(Coefs, j)));
    }

    // Statistics.
    Extended SSR = 0;
    for (std::int32_t k = 0; k < N; ++k) SSR = Add(Mul(Ix::At(Coefs, k), Ix::At(T, k)), SSR);
    const Extended T0 = Ix::At(T, 0);
    SSR = Sub(SSR, Div(Mul(T0, T0), n));
    const Extended SST = Sub(Q, Div(Mul(T0, T0), n));
    if (SST == 0) {
      CoefDetermination = 1;
      return;
    }
    CoefDetermination = Div(SSR, SST);
    if (N > 2) {
      CorrCoef = Sqrt(CoefDetermination);
    } else {
      // The product-moment r, which carries the sign of the slope.
      CorrCoef = Sub(Mul(n, Ix::At(T, 1)), Mul(Ix::At(S, 1), T0));
      const Extended rootY = Sqrt(Sub(Mul(n, Q), Mul(T0, T0)));
      const Extended rootX = Sqrt(Sub(Mul(n, Ix::At(S, 2)), Mul(Ix::At(S, 1), Ix::At(S, 1))));
      CorrCoef = Div(CorrCoef, Mul(rootY, rootX));
    }
  }
};

}  // namespace

void PolynomialCurveFit(std::span<const Extended> X, std::span<const Extended> Y,
                        std::span<Extended> Coefs, Extended& CoefDetermination,
                        Extended& CorrCoef, std::int32_t NumPoints, std::int32_t NumTerms) {
  if (NumTerms < 2) throw EMathError("PolynomialCurveFit called with fewer than two terms.");
  if (NumPoints < 2) throw EMathError("PolynomialCurveFit called with fewer than two data points.");
  if (NumTerms > NumPoints)
    throw EMathError("PolynomialCurveFit called with terms greater than data points.");

  // The work arrays are sized from NumTerms, so only X, Y and Coefs need proving.
  if (checked::Covers(X.size(), NumPoints) && checked::Covers(Y.size(), NumPoints) &&
      checked::Covers(Coefs.size(), NumTerms))
    PowerSumFit<false>{X, Y, Coefs, CoefDetermination, CorrCoef, NumPoints, NumTerms}.Run();
  else
    PowerSumFit<true>{X, Y, Coefs, CoefDetermination, CorrCoef, NumPoints, NumTerms}.Run();
}

}  // namespace quillon
