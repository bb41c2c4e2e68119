// Polynomial least squares through the normal equations.
#include <quillon/CurveFit.h>

#include <quillon/Checked.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace quillon {

using checked::Add;
using checked::Div;
using checked::Mul;
using checked::Sqrt;
using checked::Sub;

namespace {

// Normal[i][j] for j = j0..j0+3 in one pass over the points: four independent sums, each
// with its own additions in point order, so each ends with the bits of its own pass.
// Returns false, with nothing stored, when a sum ends non-finite.
bool SumFourColumns(const matrix& Design, matrix& Normal, std::int32_t NumPoints, std::int32_t i,
                    std::int32_t j0) {
  Extended s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (std::int32_t k = 0; k < NumPoints; ++k) {
    const Extended* row = Design[static_cast<std::size_t>(k)].data() + j0;
    const Extended di = row[i - j0];
    s0 = row[0] * di + s0;
    s1 = row[1] * di + s1;
    s2 = row[2] * di + s2;
    s3 = row[3] * di + s3;
  }
  using checked::IsFinite;
  if (!(IsFinite(s0) && IsFinite(s1) && IsFinite(s2) && IsFinite(s3))) return false;
  Extended* out = Normal[static_cast<std::size_t>(i)].data() + j0;
  out[0] = s0, out[1] = s1, out[2] = s2, out[3] = s3;
  return true;
}

template <bool kChecked>
void BuildNormalEquationsImpl(const matrix& Design, std::span<const Extended> Y, matrix& Normal,
                              std::span<Extended> RHS, std::int32_t NumPoints,
                              std::int32_t NumTerms) {
  using Ix = checked::Index<kChecked>;
  for (std::int32_t i = 0; i < NumTerms; ++i) {
    // Lower triangle and diagonal summed in point order; the upper triangle is a copy,
    // so Normal is exactly symmetric.
    std::int32_t j = 0;
    if constexpr (!kChecked) {
      // Four entries at a time where they all lie in the lower triangle. Entries whose
      // sums go non-finite are left to the entry-by-entry path below, in their order.
      for (; j + 3 <= i && SumFourColumns(Design, Normal, NumPoints, i, j); j += 4)
        for (std::int32_t t = j; t < j + 4; ++t)
          if (t != i) Normal[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] = Normal[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)];
    }
    for (; j <= i; ++j) {
      checked::Accumulate<kChecked>(Ix::At(Normal, i, j), NumPoints, [&]<class Ops>(Ops, std::int32_t k) {
        return Ops::Mul(Ix::At(Design, k, j), Ix::At(Design, k, i));
      });
      if (j != i) Ix::At(Normal, j, i) = Ix::At(Normal, i, j);
    }
    checked::Accumulate<kChecked>(Ix::At(RHS, i), NumPoints, [&]<class Ops>(Ops, std::int32_t k) {
      return Ops::Mul(Ix::At(Y, k), Ix::At(Design, k, i));
    });
  }
}

// Design[i][j] = X[i]^j, each power the previous one times X[i]. A row of products that
// ends finite had no fault on the way; otherwise the row is formed again checked.
template <bool kChecked>
void FillDesign(std::span<const Extended> X, matrix& Design, std::int32_t NumPoints,
                std::int32_t NumTerms) {
  using Ix = checked::Index<kChecked>;
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    Ix::At(Design, i, 0) = 1;
    if constexpr (!kChecked) {
      Extended* row = Design[static_cast<std::size_t>(i)].data();
      const Extended x = X[static_cast<std::size_t>(i)];
      for (std::int32_t j = 1; j < NumTerms; ++j) row[j] = row[j - 1] * x;
      if (checked::IsFinite(row[NumTerms - 1])) [[likely]] continue;
    }
    for (std::int32_t j = 1; j < NumTerms; ++j)
      Ix::At(Design, i, j) = Mul(Ix::At(Design, i, j - 1), Ix::At(X, i));
  }
}

struct Sums {
  Extended sRes = 0, sY = 0, sYY = 0;
};

// The residual sums of the fitted polynomial, with the given arithmetic.
template <class Ix, class Ops>
Sums ResidualSums(std::span<const Extended> Y, std::span<const Extended> Coefs,
                  const matrix& Design, std::int32_t NumPoints, std::int32_t NumTerms) {
  Sums s;
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    Extended yHat = 0;
    for (std::int32_t j = 0; j < NumTerms; ++j)
      yHat = Ops::Add(Ops::Mul(Ix::At(Coefs, j), Ix::At(Design, i, j)), yHat);
    const Extended y = Ix::At(Y, i);
    const Extended r = Ops::Sub(yHat, y);
    s.sRes = Ops::Add(Ops::Mul(r, r), s.sRes);
    s.sY = Ops::Add(s.sY, y);
    s.sYY = Ops::Add(Ops::Mul(y, y), s.sYY);
  }
  return s;
}

// The correlation coefficient from the residuals of the fitted polynomial.
template <bool kChecked>
Extended Correlation(std::span<const Extended> Y, std::span<const Extended> Coefs,
                     const matrix& Design, std::int32_t NumPoints, std::int32_t NumTerms) {
  using Ix = checked::Index<kChecked>;
  Sums s;
  if constexpr (!kChecked)
    s = ResidualSums<Ix, checked::PlainOps>(Y, Coefs, Design, NumPoints, NumTerms);
  if (kChecked || !(checked::IsFinite(s.sRes) && checked::IsFinite(s.sY) && checked::IsFinite(s.sYY)))
    s = ResidualSums<Ix, checked::CheckedOps>(Y, Coefs, Design, NumPoints, NumTerms);
  const Extended n = NumPoints;
  const Extended sTot = Sub(s.sYY, Div(Mul(s.sY, s.sY), n));
  const Extended q = sTot != 0 ? Div(s.sRes, sTot) : 0;
  return q >= 1 ? 0 : Sqrt(Sub(1, q));
}


// True when the storage of a and b has an entry in common.
bool Overlaps(std::span<const Extended> a, std::span<const Extended> b) {
  if (a.empty() || b.empty()) return false;
  const std::less<const Extended*> before;
  return before(a.data(), b.data() + b.size()) && before(b.data(), a.data() + a.size());
}

// True when v has an entry in common with one of the first `rows` rows of m.
bool SharesStorage(const matrix& m, std::int32_t rows, std::span<const Extended> v) {
  const std::size_t n = std::min(m.size(), static_cast<std::size_t>(std::max(rows, 0)));
  for (std::size_t i = 0; i < n; ++i)
    if (Overlaps(m[i], v)) return true;
  return false;
}

// True when an output of BuildNormalEquations shares storage with an input or with the
// other output. Each step then reads what the steps before it stored, so the sums must
// be stored step by step: a sum kept in a register would read stale inputs. Rows of two
// different matrices never share storage, each row owning its own array.
bool OutputsShareStorage(const matrix& Design, std::span<const Extended> Y, const matrix& Normal,
                         std::span<const Extended> RHS, std::int32_t NumPoints,
                         std::int32_t NumTerms) {
  return &Normal == &Design || Overlaps(RHS, Y) || SharesStorage(Normal, NumTerms, Y) ||
         SharesStorage(Normal, NumTerms, RHS) || SharesStorage(Design, NumPoints, RHS);
}

// The normal equations of arrays whose shapes are known to cover every access and which
// share no storage: PolyFit's own work arrays.
void BuildOwnNormalEquations(const matrix& Design, std::span<const Extended> Y, matrix& Normal,
                             std::span<Extended> RHS, std::int32_t NumPoints,
                             std::int32_t NumTerms) {
  BuildNormalEquationsImpl<false>(Design, Y, Normal, RHS, NumPoints, NumTerms);
}

}  // namespace

void BuildNormalEquations(const matrix& Design, std::span<const Extended> Y, matrix& Normal,
                          std::span<Extended> RHS, std::int32_t NumPoints,
                          std::int32_t NumTerms) {
  if (checked::HasShape(Design, NumPoints, NumTerms) && checked::Covers(Y.size(), NumPoints) &&
      checked::HasShape(Normal, NumTerms, NumTerms) && checked::Covers(RHS.size(), NumTerms) &&
      !OutputsShareStorage(Design, Y, Normal, RHS, NumPoints, NumTerms))
    BuildOwnNormalEquations(Design, Y, Normal, RHS, NumPoints, NumTerms);
  else
    BuildNormalEquationsImpl<true>(Design, Y, Normal, RHS, NumPoints, NumTerms);
}

void PolyFit(std::span<const Extended> X, std::span<const Extended> Y, std::span<Extended> Coefs,
             Extended& CorrCoef, std::int32_t NumPoints, std::int32_t NumTerms) {
  if (NumTerms < 1) throw EMathError("PolyFit called with less than one term");
  if (NumPoints < 2) throw EMathError("PolyFit called with less than two points");

  // All three arrays are weighed together first, so a size that cannot be met allocates
  // nothing at all.
  checked::WorkBudget()
      .Reserve(NumTerms, sizeof(Extended))
      .ReserveMatrix(NumTerms, NumTerms)
      .ReserveMatrix(NumPoints, NumTerms);
  std::vector<Extended> RHS = checked::MakeVector(NumTerms);
  matrix Normal = checked::MakeMatrix(NumTerms, NumTerms);
  matrix Design = checked::MakeMatrix(NumPoints, NumTerms);

  if (checked::Covers(X.size(), NumPoints))
    FillDesign<false>(X, Design, NumPoints, NumTerms);
  else
    FillDesign<true>(X, Design, NumPoints, NumTerms);

  // Y is the caller's; the other arrays are this call's own and of the right shapes.
  if (checked::Covers(Y.size(), NumPoints))
    BuildOwnNormalEquations(Design, Y, Normal, RHS, NumPoints, NumTerms);
  else
    BuildNormalEquationsImpl<true>(Design, Y, Normal, RHS, NumPoints, NumTerms);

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
