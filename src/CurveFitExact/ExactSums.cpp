// TExactSums: the exact fit's power sums kept between calls, merged, and written as bytes.
#include <quillon/ExactSums.h>

#include <quillon/Checked.h>

#include <sched.h>

#include <algorithm>
#include <exception>
#include <new>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "GmpMemory.h"
#include "PowerSums.h"
#include "ScaledInteger.h"

namespace quillon {

namespace {

using exact_detail::TCancel;
using exact_detail::TGmpScope;
using exact_detail::TScaled;
using exact_detail::TSums;

// Fewer points than this a thread are summed on fewer threads: starting a thread costs
// about what summing a few hundred points does.
constexpr std::size_t kPointsPerThread = 16384;

// Storage the system refuses (std::bad_alloc from a container or from GMP) is
// EOutOfMemory, as in ExactPolyFit; a bound of the sums passed is said in Routine's name.
template <class Work>
auto Guarded(const char* Routine, Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const exact_detail::ESumsBound& e) {
    throw EMathError(std::string(Routine) + ": " + e.what());
  }
}

constexpr const char* kAdd = "TExactSums::Add";

template <class Text>
void ReadText(std::span<const Text> V, const char* name, std::size_t i, TScaled& out,
              std::string& digits) {
  const auto status = exact_detail::ParseDecimal(V[i], out, digits);
  if (status == exact_detail::TDecimalStatus::Ok) return;
  const std::string where = std::string("TExactSums::Add: ") + name + "[" + std::to_string(i) + "]";
  if (status == exact_detail::TDecimalStatus::NotDecimal)
    throw EMathError(where + " is not a decimal number");
  throw EMathError(where + " has an exponent out of range");
}

void ReadReal(std::span<const Extended> V, const char*, std::size_t i, TScaled& out, std::string&) {
  const Extended v = V[i];
  if (!checked::IsFinite(v)) throw EInvalidOp();
  exact_detail::SplitBinary(v, out);
}

// Sums of the points First..Last-1 of one part, summed on their own.
template <class Value>
void SumPart(TSums& part, std::span<const Value> X, std::span<const Value> Y,
             std::span<const Value> W, bool withWeights, std::size_t First, std::size_t Last,
             const TCancel& cancel) {
  TScaled x, y, w;
  std::string digits;
  for (std::size_t i = First; i < Last; ++i) {
    cancel.Check();
    if constexpr (std::is_same_v<Value, Extended>) {
      ReadReal(X, "X", i, x, digits);
      ReadReal(Y, "Y", i, y, digits);
      if (withWeights) ReadReal(W, "W", i, w, digits);
    } else {
      ReadText(X, "X", i, x, digits);
      ReadText(Y, "Y", i, y, digits);
      if (withWeights) ReadText(W, "W", i, w, digits);
    }
    if (withWeights)
      part.Add(x, y, w);
    else
      part.Add(x, y);
  }
}

// The sums of all the points, in contiguous parts, one a thread, merged in order. The
// first failing part holds the first bad point, so its error is raised whatever the
// threads.
template <class Value>
TSums SumAll(std::int32_t Terms, std::span<const Value> X, std::span<const Value> Y,
             std::span<const Value> W, bool withWeights, const TExactPass& Pass,
             const TGmpScope& Scope) {
  if (Pass.Threads < 0)
    throw EMathError("TExactSums::Add called with a negative number of threads");
  if (X.size() != Y.size() || (withWeights && W.size() != X.size()))
    throw EMathError("TExactSums::Add called with X, Y and W of different lengths");
  const unsigned base = std::is_same_v<Value, Extended> ? 2 : 10;
  const TCancel cancel(Pass.Cancel);
  const std::size_t n = X.size();
  const std::size_t wanted =
      static_cast<std::size_t>(Pass.Threads == 0 ? DefaultExactThreads() : Pass.Threads);
  const std::size_t parts = std::max<std::size_t>(1, std::min(wanted, n / kPointsPerThread));
  std::vector<TSums> sums(parts, TSums(Terms));
  for (TSums& s : sums) s.Begin(base, withWeights);
  std::vector<std::exception_ptr> errors(parts);
  auto run = [&](std::size_t k) {
    try {
      Guarded(kAdd, [&] {
        SumPart(sums[k], X, Y, W, withWeights, n * k / parts, n * (k + 1) / parts, cancel);
        return 0;
      });
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  // A part on a thread of its own: its GMP storage counts to the call's scope.
  auto runJoined = [&](std::size_t k) {
    const TGmpScope joined(TGmpScope::TJoin{}, Scope);
    run(k);
  };
  if (parts == 1) {
    run(0);
  } else {
    std::vector<std::jthread> threads;
    try {
      for (std::size_t k = 1; k < parts; ++k) threads.emplace_back(runJoined, k);
    } catch (const std::system_error&) {
      // No more threads to be had: the parts not started run here.
      for (std::size_t k = threads.size() + 1; k < parts; ++k) run(k);
    }
    run(0);
  }  // the threads join here
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  return Guarded(kAdd, [&] {
    for (std::size_t k = 1; k < parts; ++k) sums[0].Merge(sums[k], cancel);
    return std::move(sums[0]);
  });
}

// Adds a call's points to Sums: summed on their own, merged at the end, so that a call
// that fails adds nothing.
template <class Value>
void AddAll(TSums& Sums, std::span<const Value> X, std::span<const Value> Y,
            std::span<const Value> W, bool withWeights, const TExactPass& Pass) {
  const TGmpScope scope(Pass.Cancel);
  const TSums part = SumAll<Value>(Sums.Terms, X, Y, W, withWeights, Pass, scope);
  Guarded(kAdd, [&] {
    Sums.Merge(part, TCancel(Pass.Cancel));
    return 0;
  });
}

}  // namespace

std::int32_t DefaultExactThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

TExactSums::TExactSums(std::int32_t NumTerms) {
  if (NumTerms < 1) throw EMathError("TExactSums called with less than one term");
  if (NumTerms > kMaxExactSumsTerms)
    throw EMathError("TExactSums called with more than " + std::to_string(kMaxExactSumsTerms) +
                     " terms");
  // As ExactPolyFit: the sums and the solve's work, 2(p² + 4p) big integers.
  const std::int64_t p = NumTerms;
  checked::ReserveWork(p * (p + 4), 2 * sizeof(mpz_class));
  sums_ = Guarded("TExactSums", [&] { return std::make_unique<exact_detail::TSums>(NumTerms); });
}

TExactSums::TExactSums(std::unique_ptr<exact_detail::TSums> Sums) : sums_(std::move(Sums)) {}

TExactSums::TExactSums(const TExactSums& Other)
    : sums_(Guarded("TExactSums", [&] {
        const TGmpScope scope;
        return std::make_unique<exact_detail::TSums>(*Other.sums_);
      })) {}

TExactSums::TExactSums(TExactSums&& Other) noexcept = default;

TExactSums& TExactSums::operator=(const TExactSums& Other) {
  if (this != &Other) *this = TExactSums(Other);
  return *this;
}

TExactSums& TExactSums::operator=(TExactSums&& Other) noexcept = default;

TExactSums::~TExactSums() = default;

void TExactSums::Add(std::span<const std::string> X, std::span<const std::string> Y,
                     const TExactPass& Pass) {
  AddAll<std::string>(*sums_, X, Y, {}, false, Pass);
}

void TExactSums::Add(std::span<const std::string_view> X, std::span<const std::string_view> Y,
                     const TExactPass& Pass) {
  AddAll<std::string_view>(*sums_, X, Y, {}, false, Pass);
}

void TExactSums::Add(std::span<const Extended> X, std::span<const Extended> Y,
                     const TExactPass& Pass) {
  AddAll<Extended>(*sums_, X, Y, {}, false, Pass);
}

void TExactSums::Add(std::span<const std::string> X, std::span<const std::string> Y,
                     std::span<const std::string> W, const TExactPass& Pass) {
  AddAll<std::string>(*sums_, X, Y, W, true, Pass);
}

void TExactSums::Add(std::span<const std::string_view> X, std::span<const std::string_view> Y,
                     std::span<const std::string_view> W, const TExactPass& Pass) {
  AddAll<std::string_view>(*sums_, X, Y, W, true, Pass);
}

void TExactSums::Add(std::span<const Extended> X, std::span<const Extended> Y,
                     std::span<const Extended> W, const TExactPass& Pass) {
  AddAll<Extended>(*sums_, X, Y, W, true, Pass);
}

void TExactSums::Merge(const TExactSums& Other, const std::atomic<bool>* Cancel) {
  if (Other.sums_->Terms != sums_->Terms)
    throw EMathError("TExactSums::Merge: sums of " + std::to_string(sums_->Terms) +
                     " terms cannot take sums of " + std::to_string(Other.sums_->Terms));
  const TGmpScope scope(Cancel);
  Guarded("TExactSums::Merge", [&] {
    sums_->Merge(*Other.sums_, TCancel(Cancel));
    return 0;
  });
}

TExactFit TExactSums::Fit(const std::atomic<bool>* Cancel) const {
  if (sums_->Points == 0) throw EMathError("TExactSums::Fit called with no points");
  if (sums_->Points < static_cast<std::uint64_t>(sums_->Terms))
    throw EMathError("TExactSums::Fit called with fewer points than terms");
  const TGmpScope scope(Cancel);
  return Guarded("TExactSums::Fit",
                 [&] { return exact_detail::FitSums(*sums_, TCancel(Cancel), "TExactSums::Fit"); });
}

std::vector<std::uint8_t> TExactSums::ToBytes(const std::atomic<bool>* Cancel) const {
  const TGmpScope scope(Cancel);
  return Guarded("TExactSums::ToBytes",
                 [&] { return exact_detail::SumsToBytes(*sums_, TCancel(Cancel)); });
}

TExactSums TExactSums::FromBytes(std::span<const std::uint8_t> Bytes,
                                 const std::atomic<bool>* Cancel) {
  const TGmpScope scope(Cancel);
  return Guarded("TExactSums::FromBytes", [&] {
    return TExactSums(
        std::make_unique<exact_detail::TSums>(exact_detail::SumsFromBytes(Bytes, TCancel(Cancel))));
  });
}

std::uint64_t TExactSums::SizeBits() const { return sums_->BoundBits(); }

std::uint64_t TExactSums::MergedSizeBits(const TExactSums& Other) const {
  return Other.sums_->Terms == sums_->Terms ? sums_->MergedBoundBits(*Other.sums_) : 0;
}

std::int32_t TExactSums::NumTerms() const { return sums_->Terms; }
std::uint64_t TExactSums::NumPoints() const { return sums_->Points; }
bool TExactSums::Weighted() const { return sums_->Weighted; }
unsigned TExactSums::Base() const { return sums_->Base; }

}  // namespace quillon
