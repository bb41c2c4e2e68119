// The exact fit's running sums, one pass over points at a time, and how two of them merge.
//
// Notation as in ExactPolyFit.cpp: each x is X·B^sx, each y Y·B^sy and each weight squared
// V·B^sv, with integers X, Y, V, the base B (10 for decimal texts, 2 for extended reals)
// and the common exponents sx, sy, sv, the smallest met so far. The sums are
// S[k] = Σ V·X^k (k = 0..2p-2), T[k] = Σ V·X^k·Y (k = 0..p-1) and Q = Σ V·Y²; without
// weights V = 1 and sv = 0, so S[0] is the number of points. A value whose exponent is
// below the common one rescales the sums first, so each sum is always exact at the
// current scale, and the sums of a set of points do not depend on their order.
#pragma once

#include "ScaledInteger.h"

#include <quillon/CurveFitExact.h>
#include <quillon/Support.h>

#include <gmpxx.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace quillon::exact_detail {

// The caller's cancel flag, read between steps: a relaxed load, so a pass over the points
// costs nothing more.
class TCancel {
 public:
  explicit TCancel(const std::atomic<bool>* Flag) : flag_(Flag) {}
  void Check() const {
    if (flag_ != nullptr && flag_->load(std::memory_order_relaxed)) throw ECancelled();
  }

 private:
  const std::atomic<bool>* flag_;
};

// Raises EOutOfMemory when big integers of Bits bits in all would pass WorkLimitBytes().
// Sizes that depend on the data are bounded from above before GMP is asked for them, so
// that a request the machine could never meet fails at once, touching no memory (storage
// refused all the same is raised from GMP's allocation call: GmpMemory.h).
void ReserveBits(std::uint64_t Bits);

// The most bits the sums of one fit may hold in all (128 MiB), whatever the memory: a
// bound on the time of the pass, of a merge and of the solve. Sums of 10 points of
// 10^6-digit decimals with 10 terms hold about 2^29.5; extended reals in [-1, 1] (down to
// 2^-20) with 50 terms about 2^19.
inline constexpr std::uint64_t kMaxSumsBits = std::uint64_t{1} << 30;

// Raised when sums would pass kMaxSumsBits, or count more points than a 64-bit counter
// holds; the entry point (ExactPolyFit, TExactSums::Add, ::Merge) puts its name before
// the message.
class ESumsBound : public EMathError {
 public:
  using EMathError::EMathError;
};

// Multiplies Value by Base^Count in place (Count >= 0).
void ScaleUp(mpz_class& Value, unsigned Base, unsigned long Count, mpz_class& Scratch);

// The bits that Base^Count adds to an integer, rounded up (log2 10 < 3.322).
std::uint64_t BitsOfPower(unsigned Base, unsigned long Count);

enum TChannelIndex : std::size_t { kX = 0, kY = 1, kV = 2 };

// One kind of value: x, y or the weights squared.
struct TChannel {
  bool Set = false;        // a non-zero value has been seen
  long Exponent = 0;       // the common exponent, the smallest seen (0 while not Set)
  std::uint64_t Bits = 0;  // a bound on the bits of every integer of the channel so far
};

class TSums {
 public:
  explicit TSums(std::int32_t NumTerms);

  // A part of no points, to be summed in Base (2 or 10), with weights or without.
  void Begin(unsigned PartBase, bool WithWeights) {
    Base = PartBase;
    Weighted = WithWeights;
  }

  // One point; the first form for sums without weights, the second for weighted ones.
  void Add(const TScaled& x, const TScaled& y);
  void Add(const TScaled& x, const TScaled& y, const TScaled& w);

  // Adds Other's points, rescaling exactly where the scales, the bases or the weighting
  // differ; on any error (EOutOfMemory, ESumsBound, ECancelled) this object is left as it
  // was. Same terms only (the caller checks). The flag is read between the sums.
  void Merge(const TSums& Other, const TCancel& Cancel = TCancel(nullptr));

  // The weights' common exponent as the statistics see it: 0 without weights.
  long WeightExponent() const { return Weighted ? Channels[kV].Exponent : 0; }

  // A bound on the sums' size once every value is within the channels' bits, passed to
  // ReserveBits and held to kMaxSumsBits (ESumsBound).
  void ReserveSums() const;

  // The bound ReserveSums holds to, for these sums, and for these merged with Other
  // (the same terms), before anything is computed.
  std::uint64_t BoundBits() const;
  std::uint64_t MergedBoundBits(const TSums& Other) const;

  std::int32_t Terms;
  unsigned Base = 0;  // 0 before the first point
  bool Weighted = false;
  std::uint64_t Points = 0;  // every point added
  std::uint64_t Count = 0;   // those of non-zero weight (all of them without weights)
  TChannel Channels[3];
  std::vector<mpz_class> S, T;
  mpz_class Q;

 private:
  const mpz_class* Align(const TScaled& v, TChannelIndex c);
  // The channel c's scale drops by Base^d.
  void Rescale(unsigned long d, TChannelIndex c, const TCancel& Cancel);
  // Brings channel c to the exponent Exponent (not above its own), exactly.
  void Lower(TChannelIndex c, long Exponent, const TCancel& Cancel);
  // Multiplies every sum by Factor to the power of its channel c's degree in it.
  void Multiply(TChannelIndex c, const mpz_class& Factor, const TCancel& Cancel);
  // Binary sums as decimal ones, exactly.
  void ToDecimal(const TCancel& Cancel);
  // Sums without weights as sums with every weight 1.
  void MakeWeighted();

  mpz_class power_, product_, scratch_;
  mpz_class aligned_[3];
  TScaled square_;
};

// The exact fit of the sums (their points counted before: at least one, and at least as
// many as terms); ExactPolyFit.cpp. Sums with fewer points of non-zero weight than terms
// are singular, as they are when their points are real. Sums no points could have (a
// leading minor of the normal matrix below 0, a residual sum of squares below 0 or above
// the total one) raise EMathError "Routine: the sums are not those of any points (...)";
// ExactPolyFit's own sums never do.
TExactFit FitSums(const TSums& Sums, const TCancel& Cancel, const char* Routine);

// The sums as bytes and back (the format of <quillon/ExactSums.h>); PowerSums.cpp. Every
// field is checked against the others before any is used (see ExactSums.h).
std::vector<std::uint8_t> SumsToBytes(const TSums& Sums, const TCancel& Cancel);
TSums SumsFromBytes(std::span<const std::uint8_t> Bytes, const TCancel& Cancel);

// The largest leading minor of the normal matrix (S[i + j]) of order Order (at most
// Terms) by fraction-free elimination, stopping at a zero pivot (then 0); ExactPolyFit.cpp.
mpz_class LeadingMinor(const TSums& Sums, std::size_t Order, const TCancel& Cancel);

}  // namespace quillon::exact_detail
