// Polynomial least squares through the normal equations.
#include <quillon/CurveFit.h>

#include <quillon/Checked.h>

#include <vector>

namespace quillon {

using checked::Add;
using checked::Div;
using checked::Mul;
using checked::Sqrt;
using checked::Sub;

namespace {

template <bool kChecked>
void BuildNormalEquationsImpl(const matrix& Design, std::span<const Extended> Y, matrix& Normal,
                              std::span<Extended> RHS, std::int32_t NumPoints,
                              std::int32_t NumTerms) {
  using Ix = checked::Index<kChecked>;
  for (std::int32_t i = 0; i < NumTerms; ++i) {
    // Lower triangle and diagonal summed in point order; the upper triangle is a copy,
    // so Normal is exactly symmetric.
    for (std::int32_t j = 0; j <= i; ++j) {
      Ix::At(Normal, i, j) = 0;
      for (std::int32_t k = 0; k < NumPoints; ++k)
        Ix::At(Normal, i, j) = Add(Mul(Ix::At(Design, k, j), Ix::At(Design, k, i)), Ix::At(Normal, i, j));
      if (j != i) Ix::At(Normal, j, i) = Ix::At(Normal, i, j);
    }
    Ix::At(RHS, i) = 0;
    for (std::int32_t k = 0; k < NumPoints; ++k)
      Ix::At(RHS, i) = Add(Mul(Ix::At(Y, k), Ix::At(Design, k, i)), Ix::At(RHS, i));
  }
}

// Design[i][j] = X[i]^j, each power the previous one times X[i].
template <bool kChecked>
void FillDesign(std::span<const Extended> X, matrix& Design, std::int32_t NumPoints,
                std::int32_t NumTerms) {
  using Ix = checked::Index<kChecked>;
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    Ix::At(Design, i, 0) = 1;
    for (std::int32_t j = 1; j < NumTerms; ++j)
      Ix::At(Design, i, j) = Mul(Ix::At(Design, i, j - 1), Ix::At(X, i));
  }
}

// The correlation coefficient from the residuals of the fitted polynomial.
template <bool kChecked>
Extended Correlation(std::span<const Extended> Y, std::span<const Extended> Coefs,
                     const matrix& Design, std::int32_t NumPoints, std::int32_t NumTerms) {
  using Ix = checked::Index<kChecked>;
  Extended sRes = 0, sY = 0, sYY = 0;
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    Extended yHat = 0;
    for (std::int32_t j = 0; j < NumTerms; ++j)
      yHat = Add(Mul(Ix::At(Coefs, j), Ix::At(Design, i, j)), yHat);
    const Extended y = Ix::At(Y, i);
    const Extended r = Sub(yHat, y);
    sRes = Add(Mul(r, r), sRes);
    sY = Add(sY, y);
    sYY = Add(Mul(y, y), sYY);
  }
  const Extended n = NumPoints;
  const Extended sTot = Sub(sYY, Div(Mul(sY, sY), n));
  const Extended q = sTot != 0 ? Div(sRes, sTot) : 0;
  return q >= 1 ? 0 : Sqrt(Sub(1, q));
}

}  // namespace

void BuildNormalEquations(const matrix& Design, std::span<const Extended> Y, matrix& Normal,
                          std::span<Extended> RHS, std::int32_t NumPoints,
                          std::int32_t NumTerms) {
  if (checked::HasShape(Design, NumPoints, NumTerms) && checked::Covers(Y.size(), NumPoints) &&
      checked::HasShape(Normal, NumTerms, NumTerms) && checked::Covers(RHS.size(), NumTerms))
    BuildNormalEquationsImpl<false>(Design, Y, Normal, RHS, NumPoints, NumTerms);
  else
    BuildNormalEquationsImpl<true>(Design, Y, Normal, RHS, NumPoints, NumTerms);
}

void PolyFit(std::span<const Extended> X, std::span<const Extended> Y, std::span<Extended> Coefs,
             Extended& CorrCoef, std::int32_t NumPoints, std::int32_t NumTerms) {
  if (NumTerms < 1) throw EMathError("PolyFit called with less than one term");
  if (NumPoints < 2) throw EMathError("PolyFit called with less than two points");

  std::vector<Extended> RHS = checked::MakeVector(NumTerms);
  matrix Normal = checked::MakeMatrix(NumTerms, NumTerms);
  matrix Design = checked::MakeMatrix(NumPoints, NumTerms);

  if (checked::Covers(X.size(), NumPoints))
    FillDesign<false>(X, Design, NumPoints, NumTerms);
  else
    FillDesign<true>(X, Design, NumPoints, NumTerms);

  BuildNormalEquations(Design, Y, Normal, RHS, NumPoints, NumTerms);

  // Normal[0][0] is NumPoints, so the first elimination step always finds a pivot.
  bool Singular = false;
  GaussJordan(Normal, RHS, Coefs, NumTerms, Singular);

  // GaussJordan has written Coefs[0..NumTerms-1], so only Y remains to be proven.
  const std::span<const Extended> coefs(Coefs);
  CorrCoef = checked::Covers(Y.size(), NumPoints)
                 ? Correlation<false>(Y, coefs, Design, NumPoints, NumTerms)
                 : Correlation<true>(Y, coefs, Design, NumPoints, NumTerms);
}

}  // namespace quillon
