// Checked extended arithmetic, checked indexing and bounded work arrays.
//
// Each operation forms its result exactly as plain long double arithmetic does (same bits:
// x87 extended precision, rounded to nearest, no contraction) and raises at the operation
// that faults, before the result can be stored anywhere:
//   division by zero            -> EZeroDivide
//   0/0, NaN result, root of a negative number, a non-finite operand -> EInvalidOp
//     (a division by an infinity included: its quotient would be a silent 0)
//   a finite result overflowing to infinity                          -> EOverflow
// Underflow and inexact results pass silently. The hot path tests only whether the
// result is finite; which fault it was is worked out on the cold path.
#pragma once

#include <quillon/Support.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace quillon::checked {

enum class Op : std::uint8_t { Add, Sub, Mul, Div, Sqrt };

// Raises the error kind that `op` applied to `a` and `b` stands for.
[[noreturn]] void RaiseFault(Op op, Extended a, Extended b);

inline bool IsFinite(Extended v) { return __builtin_isfinite(v); }

inline Extended Add(Extended a, Extended b) {
  const Extended r = a + b;
  if (!IsFinite(r)) [[unlikely]] RaiseFault(Op::Add, a, b);
  return r;
}

inline Extended Sub(Extended a, Extended b) {
  const Extended r = a - b;
  if (!IsFinite(r)) [[unlikely]] RaiseFault(Op::Sub, a, b);
  return r;
}

inline Extended Mul(Extended a, Extended b) {
  const Extended r = a * b;
  if (!IsFinite(r)) [[unlikely]] RaiseFault(Op::Mul, a, b);
  return r;
}

inline Extended Div(Extended a, Extended b) {
  const Extended r = a / b;
  if (!(IsFinite(r) && IsFinite(b))) [[unlikely]] RaiseFault(Op::Div, a, b);
  return r;
}

// The square root; -0 gives -0, as IEEE 754 says.
inline Extended Sqrt(Extended a) {
  if (!(a >= 0 && IsFinite(a))) [[unlikely]] RaiseFault(Op::Sqrt, a, 0);
  return __builtin_sqrtl(a);
}

// Arithmetic policies with one interface: the checked operations above, and the same
// operations on plain long double. A loop made only of sums, differences and products
// cannot come back to a finite value once an intermediate is infinite or NaN (inf + x,
// inf·x and NaN·x stay non-finite for finite x; only a division can), so such a loop may
// run plain and test its results once at the end; when one is not finite, it is run
// again checked from the same start, and raises at the operation that faults.
struct CheckedOps {
  static Extended Add(Extended a, Extended b) { return checked::Add(a, b); }
  static Extended Sub(Extended a, Extended b) { return checked::Sub(a, b); }
  static Extended Mul(Extended a, Extended b) { return checked::Mul(a, b); }
};

struct PlainOps {
  static Extended Add(Extended a, Extended b) { return a + b; }
  static Extended Sub(Extended a, Extended b) { return a - b; }
  static Extended Mul(Extended a, Extended b) { return a * b; }
};

// target := 0, then target := term(k) + target for k = 0..count-1, where term(Ops, k)
// forms its value with the given arithmetic. With kChecked every step is checked and
// stored, so an error leaves target as far as the sum had got. Without it, the sum runs
// plain in a register and falls back to the checked steps only when it ends non-finite.
template <bool kChecked, class Term>
void Accumulate(Extended& target, std::int32_t count, Term term) {
  if constexpr (!kChecked) {
    Extended s = 0;
    for (std::int32_t k = 0; k < count; ++k) s = term(PlainOps{}, k) + s;
    if (IsFinite(s)) [[likely]] {
      target = s;
      return;
    }
  }
  target = 0;
  for (std::int32_t k = 0; k < count; ++k) target = Add(term(CheckedOps{}, k), target);
}

// 32-bit signed count arithmetic that raises EIntOverflow.
inline std::int32_t AddInt(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

inline std::int32_t MulInt(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

// True when indices 0..count-1 all lie inside a container of `size` entries.
inline bool Covers(std::size_t size, std::int32_t count) {
  return count <= 0 || static_cast<std::size_t>(count) <= size;
}

// True when rows 0..rows-1 exist and each has columns 0..cols-1.
inline bool HasShape(const matrix& m, std::int32_t rows, std::int32_t cols) {
  if (!Covers(m.size(), rows)) return false;
  for (std::int32_t i = 0; i < rows; ++i)
    if (!Covers(m[static_cast<std::size_t>(i)].size(), cols)) return false;
  return true;
}

// Indexing policy. The routines are written once against Index<kChecked>: the checked
// instance raises ERangeError at the very access that lies outside, the unchecked one is
// used only once the shapes of all arguments have been proven to cover every access the
// routine makes, so both run the same operations and leave the same partial writes.
template <bool kChecked>
struct Index {
  template <class T>
  static T& At(std::span<T> v, std::int32_t i) {
    if constexpr (kChecked) {
      if (i < 0 || static_cast<std::size_t>(i) >= v.size()) throw ERangeError();
    }
    return v[static_cast<std::size_t>(i)];
  }

  template <class T>
  static T& At(std::vector<T>& v, std::int32_t i) {
    return At(std::span<T>(v), i);
  }

  template <class T>
  static const T& At(const std::vector<T>& v, std::int32_t i) {
    return At(std::span<const T>(v), i);
  }

  static Extended& At(matrix& m, std::int32_t row, std::int32_t col) {
    return At(At(m, row), col);
  }

  static const Extended& At(const matrix& m, std::int32_t row, std::int32_t col) {
    return At(At(m, row), col);
  }
};

// The work storage of one call, added up before anything is allocated: Reserve raises
// ERangeError for a negative count and EOutOfMemory as soon as the total exceeds
// WorkLimitBytes(). The sums saturate, so no count can wrap them around.
class WorkBudget {
 public:
  WorkBudget& Reserve(std::int64_t count, std::uint64_t bytesEach);
  // A matrix of `rows` rows of `cols` entries, each row its own array.
  WorkBudget& ReserveMatrix(std::int64_t rows, std::int64_t cols);
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::uint64_t bytes_ = 0;
};

// One work array's own bound, as WorkBudget().Reserve(count, bytesEach).
void ReserveWork(std::int64_t count, std::size_t bytesEach);

// Bounded, zero-filled work arrays. A negative count raises ERangeError; a request beyond
// WorkLimitBytes(), or one the allocator refuses, raises EOutOfMemory.
template <class T = Extended>
std::vector<T> MakeVector(std::int32_t n, const T& fill = T{}) {
  ReserveWork(n, sizeof(T));
  try {
    return std::vector<T>(static_cast<std::size_t>(n), fill);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

matrix MakeMatrix(std::int32_t rows, std::int32_t cols);

}  // namespace quillon::checked
