// Quillon foundation: the types and error kinds shared by the fitting units.
//
// Conventions used by every routine of the units:
//  - Every real is an Extended, the 80-bit extended type (64-bit significand).
//  - A real vector is a span indexed from 0; its High is size() - 1. A routine reads or
//    writes only the entries below the count it is given; later entries stay untouched.
//  - A matrix is an array of rows, each row its own vector, indexed [row][column].
//  - Failures are exceptions derived from EQuillonError; what() is the exact message.
//    Nothing is rolled back: outputs written before a failure stay written.
#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace quillon {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::radix == 2 &&
                  std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "Quillon needs long double to be the 80-bit extended type (64-bit significand)");

using matrix = std::vector<std::vector<Extended>>;

// The one base of every error the units raise.
class EQuillonError : public std::exception {
 public:
  explicit EQuillonError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A fitting routine's bad argument or singular system; the message names the routine.
class EMathError : public EQuillonError {
 public:
  using EQuillonError::EQuillonError;
};

// "Floating point division by zero"
class EZeroDivide : public EMathError {
 public:
  EZeroDivide();
};

// "Invalid floating point operation": 0/0, the root of a negative number, a NaN result,
// or arithmetic on an operand that is not a finite number.
class EInvalidOp : public EMathError {
 public:
  EInvalidOp();
};

// "Floating point overflow": a result beyond the extended range from finite operands.
class EOverflow : public EMathError {
 public:
  EOverflow();
};

// "Range check error": an index outside a vector's or a matrix's bounds.
class ERangeError : public EQuillonError {
 public:
  ERangeError();
};

// "Integer overflow": checked 32-bit count or index arithmetic overflowed.
class EIntOverflow : public EQuillonError {
 public:
  EIntOverflow();
};

// "Out of memory": a work array larger than kMaxWorkBytes, or one the system refused.
class EOutOfMemory : public EQuillonError {
 public:
  EOutOfMemory();
};

// Work storage one call may ask for. A larger request (NumTerms of a billion, say) fails
// with EOutOfMemory before anything is allocated, instead of exhausting the machine.
inline constexpr std::uint64_t kMaxWorkBytes = std::uint64_t{1} << 30;

}  // namespace quillon
