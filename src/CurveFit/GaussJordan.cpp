// Gauss-Jordan elimination with full pivoting, in place.
#include <quillon/CurveFit.h>

#include <quillon/Checked.h>

#include "GaussJordanSolver.h"

namespace quillon {

void SwapReals(Extended& a, Extended& b) { checked::ExchangeReals(a, b); }

namespace {

// What the unchecked instance of GaussJordan may access: rows 0..N-1 of A with columns
// 0..N-1, B[0..N-1] and Solution[0..N-1]; its work arrays are sized from N.
bool GaussJordanShapesCover(const matrix& A, std::span<const Extended> B,
                            std::span<const Extended> Solution, std::int32_t N) {
  return checked::HasShape(A, N, N) && checked::Covers(B.size(), N) &&
         checked::Covers(Solution.size(), N);
}

template <bool kChecked>
void Solve(matrix& A, std::span<const Extended> B, std::span<Extended> Solution, std::int32_t N,
           bool& Singular) {
  // Work arrays, all zero, weighed together first; released on every way out.
  checked::WorkBudget budget;
  gauss_jordan::Reserve(budget, N);
  const checked::WorkArray<Extended> reals(2 * std::int64_t{N});
  const checked::WorkArray<gauss_jordan::PivotEntry> pivots(N);
  const std::span<Extended> all = reals;
  const auto n = static_cast<std::size_t>(N);
  gauss_jordan::Solver<kChecked, matrix>(A, B, N, Singular, {all.first(n), pivots, all.subspan(n)})
      .Run(Solution);
}

}  // namespace

void GaussJordan(matrix& A, std::span<const Extended> B, std::span<Extended> Solution,
                 std::int32_t N, bool& Singular) {
  if (GaussJordanShapesCover(A, B, Solution, N))
    Solve<false>(A, B, Solution, N, Singular);
  else
    Solve<true>(A, B, Solution, N, Singular);
}

}  // namespace quillon
