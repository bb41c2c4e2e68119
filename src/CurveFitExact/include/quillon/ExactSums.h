// Mergeable exact power sums: the exact least-squares fit of points split across calls,
// threads, files or machines, with the same result however they were split.
//
// TExactSums holds what the exact fit keeps of its points: for p terms, the integer power
// sums S[k] = Σ V·X^k (k = 0..2p-2), T[k] = Σ V·X^k·Y (k = 0..p-1) and Q = Σ V·Y² over a
// common scale (see ExactPolyFit.cpp), V being a point's weight squared (1 without
// weights). Integers add exactly and in any order, so points added in any order, split any
// way, and merged in any tree give the very sums, and Fit() gives the very TExactFit, to
// every bit, that one ExactPolyFit over all of them gives.
//
// Scales. Decimal texts are integers times a power of 10, extended reals integers times a
// power of 2. Each of x, y and the weights has its own common exponent: the smallest met so
// far. A part whose exponent is smaller makes the other part's sums rescale exactly when
// they merge. Decimal and binary parts: a binary value m·2^e is the decimal m·5^-e·10^e
// (e < 0) or m·2^e (e >= 0), exactly, so merging a binary part with a decimal one turns the
// binary part's sums decimal, exactly, and the merged sums are decimal: the fit is that of
// the binary values written as exact decimals, the same rational solution. Its integers are
// longer (a 64-bit significand at 2^-64 becomes an integer of about 213 bits), so merging
// the two kinds costs more than keeping to one. Weights likewise: sums without weights
// merged with weighted ones count each of their points with the weight 1.
//
// Memory: 3p big integers, whatever the number of points; each grows with log2(n) and the
// data's bits as ExactPolyFit's do (see CurveFitExact.h).
// Cost per point: about 3p big-integer multiply-adds on numbers of up to 2p·w bits for data
// of w bits (about p more with weights), the pass of ExactPolyFit; on this project's
// machine 250 to 350 ns a point on one core with 4 terms of extended reals in [-1, 1]. A
// merge costs O(p) big-integer additions (plus a rescale when the scales differ), the fit
// ExactPolyFit's solve.
//
// Threads. Add() splits a call's points into contiguous parts, one a thread, each summed on
// its own and merged at the end; the sums do not depend on the split, so neither does any
// bit of the fit. TExactPass::Threads = 0 uses every core the process may run on; fewer
// than 16,384 points a thread are not worth a thread, and go to fewer.
//
// Bounds. Sums have at most kMaxExactSumsTerms (50) terms: the solve's time grows about as
// p⁵ (50 terms of extended reals: some seconds). Sums hold at most 2^30 bits in all (128
// MiB; 10 points of 10^6-digit decimals with 10 terms hold about 2^29.5): a pass, a merge
// or a read that would build more is refused before it builds anything, so that no
// values, and no merge of sums of far apart scales, can make a merge or a fit run for
// minutes. ExactPolyFit's sums have the same bound.
//
// Errors, each leaving the sums as they were (a call adds all of its points or none):
//  - TExactSums(p) with p < 1: EMathError "TExactSums called with less than one term"; with
//    p > 50: "TExactSums called with more than 50 terms"; a p whose work storage passes
//    WorkLimitBytes(): EOutOfMemory.
//  - Add with X, Y (and W) of different lengths: EMathError "TExactSums::Add called with X,
//    Y and W of different lengths".
//  - a text that is no decimal: EMathError "TExactSums::Add: X[3] is not a decimal number",
//    or "... has an exponent out of range" (ExactPolyFit's rules; indexes count from the
//    start of the call); a NaN or an infinity: EInvalidOp. Where several points are bad,
//    the first is named, as ExactPolyFit names it, whatever the threads.
//  - Merge of sums of another number of terms: EMathError "TExactSums::Merge: sums of 3
//    terms cannot take sums of 4".
//  - the integers' size bounded from WorkLimitBytes() as ExactPolyFit bounds them, on each
//    part as it is summed and on every merge: EOutOfMemory; storage the system refuses
//    (also inside GMP): EOutOfMemory.
//  - sums that would pass 2^30 bits: EMathError "TExactSums::Add: the power sums would hold
//    more than 2^30 bits (...)", or "TExactSums::Merge: the merged power sums would hold
//    more than 2^30 bits (their scales are too far apart)"; a count of points beyond
//    2^64 - 1: "TExactSums::Merge: the merged sums would count more than
//    18446744073709551615 points".
//  - Fit() of no points: EMathError "TExactSums::Fit called with no points"; of fewer points
//    than terms: "TExactSums::Fit called with fewer points than terms"; of fewer points of
//    non-zero weight than terms, or of fewer distinct x values: ExactPolyFit's singular
//    normal equations, named as ExactPolyFit names them; then ExactPolyFit's errors. Sums
//    that pass every check of FromBytes and yet are no points' (a leading minor of their
//    normal matrix below 0, a residual sum of squares below 0 or above the total one):
//    EMathError "TExactSums::Fit: the sums are not those of any points (...)".
//  - a cancel flag set while Add, Merge, Fit, ToBytes or FromBytes runs: ECancelled "ExactPolyFit:
//    cancelled", seen between the points, the sums and the solve's steps, and at each of
//    GMP's allocations inside a step (about every 0.3 s at most on integers of 2^26 bits
//    here); the storage of the call is released before it returns.
//
// The bytes (ToBytes, FromBytes) are the same on every platform and in every version that
// reads format version 1. All numbers little-endian:
//   "QUILSUMS"            8 bytes, the tag
//   version               u32, 1
//   length                u64, the whole blob's length in bytes, checksum included
//   terms                 u32
//   base                  u8: 0 (no points yet), 2 or 10
//   weighted              u8: 0 or 1
//   channels              u8: bit 0 x, bit 1 y, bit 2 the weights: a non-zero value seen
//   reserved              u8, 0
//   points, weighted      u64 each: the points added, and those of non-zero weight
//   exponents             i64 each (two's complement), x, y and the weights' common ones
//   2p-1 + p + 1 integers S[0..2p-2], T[0..p-1], Q, each a sign u8 (0 for >= 0, 1 for < 0),
//                         a u32 byte count and the magnitude's bytes, least significant
//                         first, with no leading zero byte (zero has none)
//   checksum              u32, the CRC-32 (IEEE 802.3, as zlib's crc32) of all before it
// FromBytes refuses, with EMathError "TExactSums::FromBytes: " and what is wrong, and nothing
// made, a blob without the tag ("not serialised exact sums"), of another version ("format
// version 2 is not supported (this one reads 1)"), whose length is not the length it
// states ("... (truncated or padded)"), whose checksum does not match ("the checksum does
// not match (corrupt)"), or whose fields disagree with each other, as no sums this class
// makes do ("... (corrupt)", naming the check), every field checked before any is used:
//   - terms from 1 to 50; a base of 0 (no points), 2 or 10; flags and channels in range;
//     the integers no larger than 2^30 bits in all; nothing after them;
//   - the counts: no more weighted points than points, as many without weights; the sum of
//     weights S[0] the count of points without weights, at least the count of weighted
//     points with them (a weight's square is at least 1 at its scale); sums of no points 0;
//   - each scale against the values it can hold: a binary one from 2^-16445 to 2^16383 (a
//     weight's square twice that); a decimal one at most 10^20000 and at least 10^-20000
//     less the digits its values can have (from the sums of their squares), so that no
//     merge or fit rescales by more than the values' own digits; the sums at a common
//     scale within 2^30 bits;
//   - signs and sizes: the sums of even powers and of squares not negative, and each
//     neighbouring pair of the moment matrix's diagonal as Cauchy-Schwarz bounds it
//     (S[2i]·S[2i+2] >= S[2i+1]², S[2k]·Q >= T[k]²);
//   - the rank: m < p points of non-zero weight leave the leading minor of order m + 1 of
//     the normal matrix 0 ("the sums are not those of 2 points of non-zero weight").
// Its integers are bounded from WorkLimitBytes() before they are made, and the checks cost
// about one solve of order m + 1 at most.
#pragma once

#include <quillon/CurveFitExact.h>
#include <quillon/Support.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

namespace exact_detail {
class TSums;
}

// How a pass over points runs.
struct TExactPass {
  // The threads that share the points: 0 for every core the process may run on. Negative
  // counts are EMathError "TExactSums::Add called with a negative number of threads".
  std::int32_t Threads = 0;
  // Read between the points; once set, ECancelled.
  const std::atomic<bool>* Cancel = nullptr;
};

// The number of cores this process may run on (its CPU affinity), at least 1.
std::int32_t DefaultExactThreads();

// The most terms sums may have.
inline constexpr std::int32_t kMaxExactSumsTerms = 50;

class TExactSums {
 public:
  explicit TExactSums(std::int32_t NumTerms);
  TExactSums(const TExactSums& Other);
  TExactSums(TExactSums&& Other) noexcept;
  TExactSums& operator=(const TExactSums& Other);
  TExactSums& operator=(TExactSums&& Other) noexcept;
  ~TExactSums();

  // Adds the points (X[i], Y[i]), every one of the spans, which must be of one length:
  // decimal texts each taken exactly, or extended reals at their exact binary values.
  void Add(std::span<const std::string> X, std::span<const std::string> Y,
           const TExactPass& Pass = {});
  void Add(std::span<const std::string_view> X, std::span<const std::string_view> Y,
           const TExactPass& Pass = {});
  void Add(std::span<const Extended> X, std::span<const Extended> Y, const TExactPass& Pass = {});
  // The same with weights as ExactPolyFit takes them (each multiplying its point's
  // residual); a point of weight 0 is counted among the points and nowhere else.
  void Add(std::span<const std::string> X, std::span<const std::string> Y,
           std::span<const std::string> W, const TExactPass& Pass = {});
  void Add(std::span<const std::string_view> X, std::span<const std::string_view> Y,
           std::span<const std::string_view> W, const TExactPass& Pass = {});
  void Add(std::span<const Extended> X, std::span<const Extended> Y, std::span<const Extended> W,
           const TExactPass& Pass = {});

  // Adds Other's points (Other may be this object: its points then count twice); Cancel
  // as for Fit.
  void Merge(const TExactSums& Other, const std::atomic<bool>* Cancel = nullptr);

  // The exact least-squares fit of every point added, with its statistics: ExactPolyFit's
  // result for the same points, to every bit.
  TExactFit Fit(const std::atomic<bool>* Cancel = nullptr) const;

  // The sums as bytes, in the format above, and back.
  std::vector<std::uint8_t> ToBytes(const std::atomic<bool>* Cancel = nullptr) const;
  static TExactSums FromBytes(std::span<const std::uint8_t> Bytes,
                              const std::atomic<bool>* Cancel = nullptr);

  // A bound on the bits the sums hold in all, and on those of these sums merged with Other
  // (0 for sums of other terms): what a caller weighs the cost of a fit or a merge by.
  std::uint64_t SizeBits() const;
  std::uint64_t MergedSizeBits(const TExactSums& Other) const;

  std::int32_t NumTerms() const;
  std::uint64_t NumPoints() const;  // every point added, weight 0 included
  bool Weighted() const;            // whether any part came with weights
  unsigned Base() const;            // 10 for decimal sums, 2 for binary ones, 0 before any point

 private:
  explicit TExactSums(std::unique_ptr<exact_detail::TSums> Sums);
  std::unique_ptr<exact_detail::TSums> sums_;
};

}  // namespace quillon
