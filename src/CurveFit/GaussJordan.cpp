// Gauss-Jordan elimination with full pivoting, in place.
#include <quillon/CurveFit.h>

#include <quillon/Checked.h>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace quillon {

using checked::Div;
using checked::Mul;
using checked::Sub;

void SwapReals(Extended& a, Extended& b) {
  const Extended t = a;
  a = b;
  b = t;
}

namespace {

// PivotIndex columns: the row and column of step i's pivot, and how often column c has
// been chosen as pivot column, less one (-1 never, 0 once, 1 twice).
enum PivotColumn { kPivotRow = 0, kPivotCol = 1, kPivotCount = 2 };

// One call of the solver: the driver's parameters and work arrays, with the elimination
// (GaussJordan2) and its row exchange (SwapRows) working directly on them.
template <bool kChecked>
class GaussJordanCall {
  using Ix = checked::Index<kChecked>;

 public:
  GaussJordanCall(matrix& A, std::span<const Extended> B, std::int32_t N, bool& Singular)
      : A_(A), B_(B), N_(N), Singular_(Singular) {}

  void Run(std::span<Extended> Solution) {
    // 1. Work arrays, all zero; released on every way out. Weighed together first: Work,
    // PivotIndex and the copy of a row.
    checked::WorkBudget()
        .Reserve(N_, sizeof(Extended))
        .Reserve(N_, sizeof(std::array<std::int32_t, 3>))
        .Reserve(N_, sizeof(Extended));
    Work_ = checked::MakeVector(N_);
    PivotIndex_ = checked::MakeVector<std::array<std::int32_t, 3>>(N_);
    if constexpr (!kChecked) Saved_ = checked::MakeVector(N_);

    // 2. The elimination.
    GaussJordan2();

    // 3. Undo the column interchanges, last step first.
    for (std::int32_t r = N_ - 1; r >= 0; --r) {
      const std::int32_t row = Ix::At(PivotIndex_, r)[kPivotRow];
      const std::int32_t col = Ix::At(PivotIndex_, r)[kPivotCol];
      if (row != col)
        for (std::int32_t k = 0; k < N_; ++k) SwapReals(Ix::At(A_, k, row), Ix::At(A_, k, col));
    }

    // 4. Final check: every column must have served exactly once.
    for (std::int32_t c = 0; c < N_; ++c)
      if (Ix::At(PivotIndex_, c)[kPivotCount] != 0) Fail("Error in GaussJordan: matrix is singular");

    // 5. Copy out.
    for (std::int32_t i = 0; i < N_; ++i) Ix::At(Solution, i) = Ix::At(Work_, i);
  }

 private:
  [[noreturn]] void Fail(const char* message) {
    Singular_ = true;
    throw EMathError(message);
  }

  void GaussJordan2() {
    Singular_ = false;
    for (std::int32_t i = 0; i < N_; ++i) {
      Ix::At(Work_, i) = Ix::At(B_, i);
      Ix::At(PivotIndex_, i)[kPivotCount] = -1;
    }

    for (std::int32_t i = 0; i < N_; ++i) {
      SearchPivot();
      const std::int32_t r = pivotRow_;
      const std::int32_t c = pivotCol_;
      Ix::At(PivotIndex_, c)[kPivotCount] = checked::AddInt(Ix::At(PivotIndex_, c)[kPivotCount], 1);
      Ix::At(PivotIndex_, i)[kPivotRow] = r;
      Ix::At(PivotIndex_, i)[kPivotCol] = c;

      SwapRows();

      // Normalise the pivot row; setting the pivot to 1 first leaves 1/p in its place.
      const Extended p = Ix::At(A_, c, c);
      if (!NormalisePlain(c, p)) {
        Ix::At(A_, c, c) = 1;
        for (std::int32_t k = 0; k < N_; ++k) Ix::At(A_, c, k) = Div(Ix::At(A_, c, k), p);
      }
      Ix::At(Work_, c) = Div(Ix::At(Work_, c), p);

      // Eliminate column c from every other row; the zero set first builds the inverse.
      for (std::int32_t j = 0; j < N_; ++j) {
        if (j == c) continue;
        const Extended d = Ix::At(A_, j, c);
        if (!EliminatePlain(j, c, d)) {
          Ix::At(A_, j, c) = 0;
          for (std::int32_t k = 0; k < N_; ++k)
            Ix::At(A_, j, k) = Sub(Ix::At(A_, j, k), Mul(Ix::At(A_, c, k), d));
        }
        Ix::At(Work_, j) = Sub(Ix::At(Work_, j), Mul(Ix::At(Work_, c), d));
      }
    }
  }

  // The row operations of the unchecked instance run plain on the row in place; a copy of
  // the row taken first puts it back when a result is not finite, and the caller then
  // repeats the operation checked from the same state, raising where it faults. The test
  // reads the exponent field, which is all ones exactly for infinities and NaNs, with
  // integer instructions that run beside the x87 arithmetic.
  static bool RowFinite(const Extended* row, std::int32_t n) {
    unsigned nonFinite = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      std::uint16_t signExponent;
      std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(row + k) + 8, sizeof signExponent);
      nonFinite |= (signExponent & 0x7fffu) == 0x7fffu;
    }
    return nonFinite == 0;
  }

  // Row c := row c / p with its pivot set to 1 first; false, with row c as it was, when a
  // quotient is not finite or p itself is not (x / inf would pass as a finite 0).
  bool NormalisePlain(std::int32_t c, Extended p) {
    if constexpr (kChecked) {
      return false;
    } else {
      if (!checked::IsFinite(p)) return false;
      Extended* row = A_[static_cast<std::size_t>(c)].data();
      std::memcpy(Saved_.data(), row, static_cast<std::size_t>(N_) * sizeof(Extended));
      row[c] = 1;
      for (std::int32_t k = 0; k < N_; ++k) row[k] = row[k] / p;
      if (RowFinite(row, N_)) [[likely]] return true;
      std::memcpy(row, Saved_.data(), static_cast<std::size_t>(N_) * sizeof(Extended));
      return false;
    }
  }

  // Row j := row j - row c · d with its element in column c set to 0 first; false, with
  // row j as it was, when a result is not finite.
  bool EliminatePlain(std::int32_t j, std::int32_t c, Extended d) {
    if constexpr (kChecked) {
      return false;
    } else {
      Extended* row = A_[static_cast<std::size_t>(j)].data();
      const Extended* pivotRow = A_[static_cast<std::size_t>(c)].data();
      std::memcpy(Saved_.data(), row, static_cast<std::size_t>(N_) * sizeof(Extended));
      row[c] = 0;
      for (std::int32_t k = 0; k < N_; ++k) row[k] = row[k] - pivotRow[k] * d;
      if (RowFinite(row, N_)) [[likely]] return true;
      std::memcpy(row, Saved_.data(), static_cast<std::size_t>(N_) * sizeof(Extended));
      return false;
    }
  }

  // Largest magnitude among the open columns of the rows that have not served as pivot
  // row, first met in row-major order. Without a candidate the previous step's position
  // stays; in the very first step there is none, and the matrix has no non-zero element.
  void SearchPivot() {
    Extended largest = 0;
    for (std::int32_t j = 0; j < N_; ++j) {
      if (Ix::At(PivotIndex_, j)[kPivotCount] == 0) continue;
      for (std::int32_t k = 0; k < N_; ++k) {
        const std::int32_t count = Ix::At(PivotIndex_, k)[kPivotCount];
        if (count > 0) Fail("Error in GaussJordan2: matrix is singular");
        if (count < 0) {
          const Extended magnitude = std::fabs(Ix::At(A_, j, k));
          if (!(magnitude <= largest)) {
            // Greater, or unordered: comparing a NaN is an invalid operation.
            if (std::isnan(magnitude)) throw EInvalidOp();
            pivotRow_ = j;
            pivotCol_ = k;
            largest = magnitude;
          }
        }
      }
    }
    if (pivotRow_ < 0) Fail("Error in GaussJordan2: matrix is singular");
  }

  // Brings the pivot onto the diagonal: exchanges rows r and c of A and of Work.
  void SwapRows() {
    const std::int32_t r = pivotRow_;
    const std::int32_t c = pivotCol_;
    if (r == c) return;
    for (std::int32_t k = 0; k < N_; ++k) SwapReals(Ix::At(A_, r, k), Ix::At(A_, c, k));
    SwapReals(Ix::At(Work_, r), Ix::At(Work_, c));
  }

  matrix& A_;
  std::span<const Extended> B_;
  const std::int32_t N_;
  bool& Singular_;
  std::vector<Extended> Work_;
  std::vector<std::array<std::int32_t, 3>> PivotIndex_;
  std::vector<Extended> Saved_;  // the unchecked instance's copy of the row being changed
  std::int32_t pivotRow_ = -1;  // the current pivot position; never reset between steps
  std::int32_t pivotCol_ = -1;
};

}  // namespace

void GaussJordan(matrix& A, std::span<const Extended> B, std::span<Extended> Solution,
                 std::int32_t N, bool& Singular) {
  // When A, B and Solution cover every access, the same steps run without per-access
  // bounds checks; otherwise each access is checked and fails exactly where it falls out.
  if (checked::HasShape(A, N, N) && checked::Covers(B.size(), N) && checked::Covers(Solution.size(), N))
    GaussJordanCall<false>(A, B, N, Singular).Run(Solution);
  else
    GaussJordanCall<true>(A, B, N, Singular).Run(Solution);
}

}  // namespace quillon
