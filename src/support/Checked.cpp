#include <quillon/Checked.h>

#include <cmath>

namespace quillon::checked {

void RaiseFault(Op op, Extended a, Extended b) {
  const bool operandsFinite = IsFinite(a) && (op == Op::Sqrt || IsFinite(b));
  if (op == Op::Sqrt) throw EInvalidOp();  // a negative, NaN or infinite radicand
  if (op == Op::Div && b == 0 && !std::isnan(a)) {
    if (a == 0) throw EInvalidOp();  // 0/0
    throw EZeroDivide();
  }
  if (!operandsFinite) throw EInvalidOp();
  // Finite operands: a NaN result cannot arise from +, -, * or / of finite numbers
  // other than 0/0, so what is left is an overflow to infinity.
  throw EOverflow();
}

void ReserveWork(std::int64_t count, std::size_t bytesEach) {
  if (count < 0) throw ERangeError();
  if (static_cast<std::uint64_t>(count) > kMaxWorkBytes / bytesEach) throw EOutOfMemory();
}

matrix MakeMatrix(std::int32_t rows, std::int32_t cols) {
  ReserveWork(cols, sizeof(Extended));
  ReserveWork(rows, sizeof(std::vector<Extended>) + static_cast<std::size_t>(cols) * sizeof(Extended));
  try {
    matrix m(static_cast<std::size_t>(rows));
    for (auto& row : m) row.resize(static_cast<std::size_t>(cols));
    return m;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace quillon::checked
