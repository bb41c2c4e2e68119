// GMP's storage as the exact unit gets it: refused storage and a cancel flag become
// exceptions raised from GMP's own allocation calls, and what such an exception leaves
// behind inside GMP is released.
//
// GMP's own allocation functions end the program (abort) when the system refuses storage,
// and GMP's manual leaves a throw from them undefined. This unit throws from them anyway,
// because no bound set beforehand can promise that the system will give what a step needs
// (a limit on the address space counts what the process already holds), and because a
// cancel flag read only between steps leaves a single multiplication of large integers
// running for seconds. What GMP does when an allocation call throws, and how it is made
// safe here:
//  - GMP calls its allocation functions from its C code only (an integer's reallocation,
//    and the heap blocks of its temporary space), never from inside the assembly kernels,
//    and Debian's libgmp carries unwind tables for that C code: the exception passes
//    through GMP's frames to the unit's code.
//  - An integer being reallocated keeps its old storage and its old size when the call
//    throws (GMP assigns both after the call returns): it stays valid.
//  - A few functions (mpz_mul, mpz_sqrt) free the result's old storage and record the new
//    size before they ask for the new storage; when that call throws, the integer points
//    to freed storage, and destroying it would free that storage twice. So a block GMP
//    frees is returned to the system only at the thread's next GMP allocation that
//    succeeds (or when the scope below ends); when an allocation throws, the blocks freed
//    since are kept aside, and the second free of such a block, when the integer is
//    destroyed, is the one that returns it.
//  - The blocks of GMP's temporary space, and the integers that a GMP function makes and
//    clears for itself, are lost when the function does not return. Every block GMP gets
//    while a scope is active (on any of its threads) is recorded with the scope, and when
//    the scope ends through an exception, after the unit's own objects of that call are
//    destroyed, the scope's blocks still held are released.
// The unit never reads an integer that a failed step was writing: every step works on
// objects of its own call, and the caller's objects are replaced only once all has
// succeeded. So an exception out of GMP leaves nothing behind but what it was told to
// raise.
#pragma once

#include <atomic>
#include <cstdint>

namespace quillon::exact_detail {

// Puts the unit's allocation functions in GMP, once; where a program has put functions of
// its own before, they are left as they are (and GMP's storage keeps their rules). Done
// when the unit is loaded, and again (doing nothing) by every scope.
void InstallGmpMemory();

// A call of the unit, on the thread that makes it: while it lives, every GMP allocation on
// this thread reads Cancel (ECancelled once it is set, from inside GMP if need be) and is
// recorded with the scope. A scope that ends through an exception releases the GMP
// storage of its allocations still held. It must be made before any GMP object of the
// call, so that it ends after all of them. Scopes nest; an inner one is a call of its own.
class TGmpScope {
 public:
  explicit TGmpScope(const std::atomic<bool>* Cancel = nullptr);
  // The same call continued on another thread (a worker of the call): its allocations
  // count to the scope of the thread that made Parent, whose end releases them. The
  // worker's scope must end before Parent does.
  struct TJoin {};
  TGmpScope(TJoin, const TGmpScope& Parent);
  ~TGmpScope();
  TGmpScope(const TGmpScope&) = delete;
  TGmpScope& operator=(const TGmpScope&) = delete;

 private:
  std::uint64_t id_;
  const std::atomic<bool>* cancel_;
  std::uint64_t outerId_;
  const std::atomic<bool>* outerCancel_;
  int exceptions_;
  bool owner_;
};

// For the tests: how many GMP blocks are recorded with scopes, and how many freed blocks
// are kept aside after a failed allocation.
std::size_t RecordedGmpBlocks();
std::size_t HeldGmpBlocks();

}  // namespace quillon::exact_detail
