#include <quillon/Support.h>

namespace quillon {

EZeroDivide::EZeroDivide() : EMathError("Floating point division by zero") {}
EInvalidOp::EInvalidOp() : EMathError("Invalid floating point operation") {}
EOverflow::EOverflow() : EMathError("Floating point overflow") {}
ERangeError::ERangeError() : EQuillonError("Range check error") {}
EIntOverflow::EIntOverflow() : EQuillonError("Integer overflow") {}
EOutOfMemory::EOutOfMemory() : EQuillonError("Out of memory") {}

}  // namespace quillon
