#include <quillon/Checked.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/expect_error.h"

namespace quillon::checked {
namespace {

constexpr Extended kMax = std::numeric_limits<Extended>::max();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kTiny = std::numeric_limits<Extended>::denorm_min();

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(CheckedArithmetic, FormsTheSameBitsAsPlainLongDouble) {
  // 1/3 and friends are inexact: the checked result must be the plain x87 result.
  const Extended a = 1.0L / 3.0L, b = 2.0000000000000000001L;
  volatile Extended va = a, vb = b;  // keep the plain operations from folding
  EXPECT_TRUE(SameBits(Add(a, b), va + vb));
  EXPECT_TRUE(SameBits(Sub(a, b), va - vb));
  EXPECT_TRUE(SameBits(Mul(a, b), va * vb));
  EXPECT_TRUE(SameBits(Div(a, b), va / vb));
  EXPECT_TRUE(SameBits(Sqrt(b), std::sqrt(static_cast<Extended>(vb))));
  EXPECT_TRUE(SameBits(Sqrt(-0.0L), -0.0L));
}

TEST(CheckedArithmetic, UnderflowAndInexactPassSilently) {
  EXPECT_EQ(Mul(kTiny, 0.5L), 0.0L);
  EXPECT_EQ(Div(kTiny, 4.0L), 0.0L);
  EXPECT_EQ(Sub(kTiny, kTiny), 0.0L);
}

TEST(CheckedArithmetic, FaultsRaiseTheirKinds) {
  EXPECT_ERROR(Div(1, 0), EZeroDivide, "Floating point division by zero");
  EXPECT_ERROR(Div(-1, -0.0L), EZeroDivide, "Floating point division by zero");
  EXPECT_ERROR(Div(0, 0), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Sqrt(-1), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Sqrt(-kTiny), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Mul(kMax, 2), EOverflow, "Floating point overflow");
  EXPECT_ERROR(Add(kMax, kMax), EOverflow, "Floating point overflow");
  EXPECT_ERROR(Sub(-kMax, kMax), EOverflow, "Floating point overflow");
  EXPECT_ERROR(Div(kMax, 0.5L), EOverflow, "Floating point overflow");
  // Operands that are not finite numbers are invalid, never silent infinities or NaNs.
  EXPECT_ERROR(Add(kNaN, 1), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Mul(kInf, 0), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Add(kInf, 1), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Sub(kInf, kInf), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Sqrt(kInf), EInvalidOp, "Invalid floating point operation");
  EXPECT_ERROR(Sqrt(kNaN), EInvalidOp, "Invalid floating point operation");
}

TEST(CheckedArithmetic, FaultKindsShareOneHierarchy) {
  EXPECT_THROW(Div(1, 0), EMathError);
  EXPECT_THROW(Mul(kMax, 2), EQuillonError);
  EXPECT_THROW(MulInt(46341, 46342), std::exception);
}

TEST(CheckedIntegers, OverflowRaisesIntOverflow) {
  EXPECT_EQ(MulInt(46340, 46341), 2147441940);
  EXPECT_ERROR(MulInt(46341, 46342), EIntOverflow, "Integer overflow");
  EXPECT_ERROR(AddInt(std::numeric_limits<std::int32_t>::max(), 1), EIntOverflow, "Integer overflow");
}

TEST(CheckedIndex, OutsideRaisesRangeError) {
  std::vector<Extended> v(3);
  matrix m(2, std::vector<Extended>(2));
  m[1].resize(1);  // a ragged row
  EXPECT_EQ(&Index<true>::At(v, 2), &v[2]);
  EXPECT_ERROR(Index<true>::At(v, 3), ERangeError, "Range check error");
  EXPECT_ERROR(Index<true>::At(v, -1), ERangeError, "Range check error");
  EXPECT_ERROR(Index<true>::At(m, 2, 0), ERangeError, "Range check error");
  EXPECT_ERROR(Index<true>::At(m, 1, 1), ERangeError, "Range check error");
  EXPECT_TRUE(HasShape(m, 1, 2));
  EXPECT_FALSE(HasShape(m, 2, 2));
  EXPECT_TRUE(Covers(0, 0));
  EXPECT_TRUE(Covers(0, -5));
  EXPECT_FALSE(Covers(2, 3));
}

TEST(WorkArrays, AreZeroFilledAndBounded) {
  const matrix m = MakeMatrix(3, 4);
  ASSERT_EQ(m.size(), 3u);
  for (const auto& row : m) EXPECT_EQ(row, std::vector<Extended>(4, 0.0L));
  EXPECT_ERROR(MakeVector(-1), ERangeError, "Range check error");
  EXPECT_ERROR(MakeMatrix(1'000'000'000, 1'000'000'000), EOutOfMemory, "Out of memory");
}

// The bound is the machine's, lowered by the program's own limit; a call's arrays count
// together, and a request is refused before anything is allocated.
TEST(WorkArrays, ACallsArraysCountTogetherAgainstTheLimit) {
  EXPECT_GT(WorkLimitBytes(), std::uint64_t{1} << 24);
  struct RestoreLimit {
    ~RestoreLimit() { SetWorkLimitBytes(0); }
  } restore;
  SetWorkLimitBytes(std::uint64_t{1} << 20);
  EXPECT_EQ(WorkLimitBytes(), std::uint64_t{1} << 20);
  EXPECT_EQ(MakeVector(60'000).size(), 60'000u);  // 960,000 bytes
  EXPECT_ERROR(WorkBudget().Reserve(40'000, 16).Reserve(40'000, 16), EOutOfMemory, "Out of memory");
  EXPECT_ERROR(MakeMatrix(1'000, 65), EOutOfMemory, "Out of memory");  // 1,000 rows of 1,064 bytes
  EXPECT_ERROR(WorkBudget().Reserve(-1, 16), ERangeError, "Range check error");
  SetWorkLimitBytes(0);
  EXPECT_GT(WorkLimitBytes(), std::uint64_t{1} << 24);
}

}  // namespace
}  // namespace quillon::checked
