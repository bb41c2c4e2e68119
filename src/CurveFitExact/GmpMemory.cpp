// The exact unit's allocation functions for GMP; see GmpMemory.h for what they promise.
#include "GmpMemory.h"

#include <quillon/CurveFitExact.h>

#include <gmp.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>

// GMP's own functions, exported by libgmp: the unit's replace them only where they are the
// ones in place.
extern "C" {
void* __gmp_default_allocate(std::size_t);
void* __gmp_default_reallocate(void*, std::size_t, std::size_t);
void __gmp_default_free(void*, std::size_t);
}

namespace quillon::exact_detail {
namespace {

// A thread's state, trivially destructible so that it stays usable while the thread ends.
struct TThread {
  std::uint64_t Scope = 0;                    // the scope of the call running here, or 0
  const std::atomic<bool>* Cancel = nullptr;  // its cancel flag
  // The blocks GMP freed on this thread since its last allocation that succeeded: an
  // integer may still point to one of them if the next allocation throws.
  void* Freed[2] = {nullptr, nullptr};
  int FreedCount = 0;
};
thread_local TThread tThread;

// The blocks allocated in scopes, and the freed blocks kept aside after a failed
// allocation (by address: the second free of each is not passed on), each with its scope.
// Never destroyed: a worker thread may free GMP storage while the program ends.
struct TRegistry {
  std::mutex Mutex;
  std::unordered_map<void*, std::uint64_t> Blocks;
  std::unordered_map<void*, std::uint64_t> Held;
};

TRegistry& Registry() {
  alignas(TRegistry) static unsigned char storage[sizeof(TRegistry)];
  static TRegistry* const registry = ::new (static_cast<void*>(storage)) TRegistry();
  return *registry;
}

// Their sizes, read without the lock: while both are 0 a free costs nothing more.
std::atomic<std::size_t> gRecorded{0}, gHeld{0};
std::atomic<std::uint64_t> gNextScope{1};

// An allocation failed or is abandoned: the blocks freed just before may be still pointed
// to by the integer being written, and each will be freed once more when it is destroyed.
void KeepFreedAside() {
  TThread& t = tThread;
  if (t.FreedCount == 0) return;
  TRegistry& r = Registry();
  const std::lock_guard lock(r.Mutex);
  for (int i = 0; i < t.FreedCount; ++i) {
    try {
      if (r.Held.emplace(t.Freed[i], t.Scope).second) gHeld.fetch_add(1);
    } catch (...) {
      // No room to note it: the block stays unfreed instead (its second free frees it).
    }
  }
  t.FreedCount = 0;
}

[[noreturn]] void Refuse() {
  KeepFreedAside();
  throw std::bad_alloc();
}

void CheckCancel() {
  const TThread& t = tThread;
  if (t.Cancel != nullptr && t.Cancel->load(std::memory_order_relaxed)) {
    KeepFreedAside();
    throw ECancelled();
  }
}

void Record(void* Block) {
  TThread& t = tThread;
  t.FreedCount = 0;  // an allocation succeeded: the blocks freed before it are no one's
  if (t.Scope == 0) return;
  TRegistry& r = Registry();
  try {
    const std::lock_guard lock(r.Mutex);
    r.Blocks.emplace(Block, t.Scope);
    gRecorded.store(r.Blocks.size());
  } catch (...) {
    std::free(Block);
    Refuse();
  }
}

void* Allocate(std::size_t Size) {
  CheckCancel();
  void* block = std::malloc(Size);
  if (block == nullptr) Refuse();
  Record(block);
  return block;
}

void* Reallocate(void* Block, std::size_t, std::size_t Size) {
  CheckCancel();
  void* moved = std::realloc(Block, Size);  // on failure Block is left as it was
  if (moved == nullptr) Refuse();
  tThread.FreedCount = 0;
  if (moved != Block && gRecorded.load(std::memory_order_relaxed) != 0) {
    TRegistry& r = Registry();
    const std::lock_guard lock(r.Mutex);
    if (const auto at = r.Blocks.find(Block); at != r.Blocks.end()) {
      const std::uint64_t scope = at->second;
      r.Blocks.erase(at);
      try {
        r.Blocks.emplace(moved, scope);
      } catch (...) {
        // Unrecorded, it is only not released by a failing scope.
      }
      gRecorded.store(r.Blocks.size());
    }
  }
  return moved;
}

void Free(void* Block, std::size_t) {
  if (Block == nullptr) return;
  if (gHeld.load(std::memory_order_relaxed) != 0 ||
      gRecorded.load(std::memory_order_relaxed) != 0) {
    TRegistry& r = Registry();
    const std::lock_guard lock(r.Mutex);
    if (const auto at = r.Held.find(Block); at != r.Held.end()) {
      r.Held.erase(at);  // the second free of a block freed before a failed allocation
      gHeld.store(r.Held.size());
      return;
    }
    if (r.Blocks.erase(Block) != 0) gRecorded.store(r.Blocks.size());
  }
  TThread& t = tThread;
  if (t.FreedCount == 2) {
    t.Freed[0] = t.Freed[1];
    t.FreedCount = 1;
  }
  t.Freed[t.FreedCount++] = Block;  // by address only: the block is returned at once
  std::free(Block);
}

// Installed when the unit is loaded, before it makes any GMP object.
const bool gInstalled = (InstallGmpMemory(), true);

}  // namespace

void InstallGmpMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* (*allocate)(std::size_t) = nullptr;
    void* (*reallocate)(void*, std::size_t, std::size_t) = nullptr;
    void (*release)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(&allocate, &reallocate, &release);
    // GMP's own functions take storage from malloc and give it back to free, as these
    // do: storage either got stays valid with the other.
    if (allocate == &__gmp_default_allocate && reallocate == &__gmp_default_reallocate &&
        release == &__gmp_default_free)
      mp_set_memory_functions(&Allocate, &Reallocate, &Free);
  });
}

TGmpScope::TGmpScope(const std::atomic<bool>* Cancel)
    : id_(gNextScope.fetch_add(1)), cancel_(Cancel), outerId_(tThread.Scope),
      outerCancel_(tThread.Cancel), exceptions_(std::uncaught_exceptions()), owner_(true) {
  static_cast<void>(gInstalled);
  InstallGmpMemory();
  tThread.Scope = id_;
  tThread.Cancel = Cancel;
}

TGmpScope::TGmpScope(TJoin, const TGmpScope& Parent)
    : id_(Parent.id_), cancel_(Parent.cancel_), outerId_(tThread.Scope),
      outerCancel_(tThread.Cancel), exceptions_(std::uncaught_exceptions()), owner_(false) {
  tThread.Scope = id_;
  tThread.Cancel = cancel_;
}

TGmpScope::~TGmpScope() {
  tThread.Scope = outerId_;
  tThread.Cancel = outerCancel_;
  if (!owner_) return;
  const bool failed = std::uncaught_exceptions() > exceptions_;
  if (gRecorded.load() == 0 && gHeld.load() == 0) return;
  TRegistry& r = Registry();
  const std::lock_guard lock(r.Mutex);
  // The call's own objects are gone: a block of its scope still held was lost inside GMP
  // (its temporary space, or an integer a GMP function made for itself) when it failed,
  // and is owned, after a success, by what the call returned (then by the caller's scope).
  for (auto at = r.Blocks.begin(); at != r.Blocks.end();) {
    if (at->second != id_) {
      ++at;
    } else if (failed) {
      std::free(at->first);
      at = r.Blocks.erase(at);
    } else if (outerId_ != 0) {
      at->second = outerId_;
      ++at;
    } else {
      at = r.Blocks.erase(at);
    }
  }
  gRecorded.store(r.Blocks.size());
  // A block kept aside whose integer was destroyed has had its second free; any other was
  // freed by a GMP function that finished with it, and no free of it is to come.
  std::erase_if(r.Held, [&](const auto& held) { return held.second == id_; });
  gHeld.store(r.Held.size());
}

std::size_t RecordedGmpBlocks() { return gRecorded.load(); }
std::size_t HeldGmpBlocks() { return gHeld.load(); }

}  // namespace quillon::exact_detail
