// TExactSums: points split any way and merged in any tree give ExactPolyFit's fit to the
// bit, and sums carried as bytes come back whole or not at all.
#include <quillon/ExactSums.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "CurveFitExact/same_fit.h"
#include "common/csv_texts.h"
#include "common/expect_error.h"

namespace quillon {
namespace {

using Texts = std::vector<std::string>;
using Reals = std::vector<Extended>;
using Bytes = std::vector<std::uint8_t>;

// Extended reals whose exponents spread from 2^-70 to 2^8, so that parts of the data have
// different common scales and every merge rescales one side.
Reals SpreadReals(std::size_t n, std::uint64_t seed) {
  Reals v;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto mantissa = static_cast<Extended>(static_cast<std::int64_t>(seed >> 11) | 1);
    const int exponent = static_cast<int>((seed >> 3) % 79) - 70 - 53;
    v.push_back(std::ldexp(mantissa, exponent));
  }
  return v;
}

// Part sizes of a splitting of n points.
using Splitting = std::vector<std::size_t>;

enum class Tree { LeftFold, RightFold, Balanced, ThroughBytes };

template <class T>
std::span<const T> Slice(const std::vector<T>& v, std::size_t first, std::size_t count) {
  // Parts lie end to end, so the caller's sizes must add up to at most v.size(); an empty v gets a
  // zero-length span.
  return std::span<const T>(v).subspan(first, v.empty() ? 0 : count);
}

// One TExactSums a part, merged in the given shape.
template <class T>
TExactSums SumParts(const std::vector<T>& X, const std::vector<T>& Y, const std::vector<T>& W,
                    const Splitting& parts, Tree tree, std::int32_t terms) {
  std::vector<TExactSums> sums;
  std::size_t first = 0;
  for (const std::size_t count : parts) {
    // The reference is used only in this pass of the loop, because the next emplace_back may move
    // the elements.
    TExactSums& s = sums.emplace_back(terms);
    // Each part is summed on one thread, so the splitting and the merge tree are the only things
    // that vary here; ThreadsChangeNoBit covers thread counts.
    const TExactPass oneThread{1, nullptr};
    // An empty W selects the unweighted Add, so weighted and unweighted sums are built the same
    // way.
    if (W.empty())
      s.Add(Slice(X, first, count), Slice(Y, first, count), oneThread);
    else
      s.Add(Slice(X, first, count), Slice(Y, first, count), Slice(W, first, count), oneThread);
    first += count;
  }
  switch (tree) {
    case Tree::LeftFold:
      // Part 0 takes parts 1, 2, … in order, so each merge joins a growing sum with a single part.
      for (std::size_t k = 1; k < sums.size(); ++k) sums[0].Merge(sums[k]);
      return sums[0];
    case Tree::RightFold:
      // Merges run from the end: with three parts, 2 goes into 1, then 1 into 0, so part 0 takes
      // the rest last.
      for (std::size_t k = sums.size() - 1; k > 0; --k) sums[k - 1].Merge(sums[k]);
      return sums[0];
    case Tree::Balanced:
      // Pairs at doubling distances: with five parts, step 1 merges 1 into 0 and 3 into 2, step 2
      // merges 2 into 0, and step 4 merges 4 into 0.
      for (std::size_t step = 1; step < sums.size(); step *= 2)
        for (std::size_t k = 0; k + step < sums.size(); k += 2 * step)
          sums[k].Merge(sums[k + step]);
      return sums[0];
    case Tree::ThroughBytes: {
      TExactSums total(terms);
      // Each part goes through ToBytes and FromBytes before it is merged into a fresh total with
      // the same number of terms, so the bytes must carry everything a merge needs.
      for (const TExactSums& s : sums) total.Merge(TExactSums::FromBytes(s.ToBytes()));
      return total;
    }
  }
  // Reached only for a value outside the four listed shapes.
  return sums[0];
}

struct SplitCase {
  const char* Name;
  Splitting Parts;  // sizes in units of n/82 rounded, see Scale
  Tree Shape;
};

// The splittings, for data of n points: sizes given for 82 points and stretched.
Splitting Scale(const Splitting& parts, std::size_t n) {
  Splitting out;
  std::size_t done = 0, given = 0;
  // Each part ends at n*given/total, rounded down, and its size is the gap from the previous end,
  // so the sizes always add up to n. For example, {41, 41} with n = 5 gives ends 2 and 5, so sizes
  // {2, 3}. A zero entry stays an empty part.
  const std::size_t total = std::accumulate(parts.begin(), parts.end(), std::size_t{0});
  for (const std::size_t p : parts) {
    given += p;
    const std::size_t upTo = n * given / total;
    out.push_back(upTo - done);
    done = upTo;
  }
  return out;
}

std::vector<SplitCase> Splittings() {
  // Eighty-two parts of one point each, so every merge brings in a single point.
  Splitting single(82, 1);
  return {
      {"one part", {82}, Tree::LeftFold},
      {"two halves", {41, 41}, Tree::LeftFold},
      {"uneven, an empty part among them", {1, 0, 60, 2, 19}, Tree::RightFold},
      {"a point a part, folded left", single, Tree::LeftFold},
      {"a point a part, folded right", single, Tree::RightFold},
      {"a point a part, in a balanced tree", single, Tree::Balanced},
      {"uneven, through bytes", {7, 30, 1, 44}, Tree::ThroughBytes},
  };
}

template <class T>
void ExpectEverySplittingGives(const std::vector<T>& X, const std::vector<T>& Y,
                               const std::vector<T>& W, std::int32_t terms,
                               const TExactFit& expected) {
  // The reference is all points in one part; every splitting must reproduce these bytes exactly.
  const Bytes once = SumParts(X, Y, W, {X.size()}, Tree::LeftFold, terms).ToBytes();
  for (const SplitCase& c : Splittings()) {
    SCOPED_TRACE(c.Name);
    const TExactSums sums = SumParts(X, Y, W, Scale(c.Parts, X.size()), c.Shape, terms);
    // The point count must survive every split and merge, including the empty part.
    EXPECT_EQ(sums.NumPoints(), X.size());
    EXPECT_EQ(sums.ToBytes(), once);  // the very sums, scales included
    ExpectSameFit(sums.Fit(), expected);
  }
}

TEST(ExactSums, FilipSplitAnyWayGivesExactPolyFitsFit) {
  const test_data::TCsvTexts filip =
      test_data::ReadCsvTexts(std::string(QUILLON_TEST_DATA) + "/nist_filip.csv");
  // All of Filip's points go into the reference fit, with 11 terms.
  const auto n = static_cast<std::int32_t>(filip.X.size());
  const TExactFit expected = ExactPolyFit(std::span<const std::string>(filip.X),
                                          std::span<const std::string>(filip.Y), n, 11);
  ExpectEverySplittingGives(filip.X, filip.Y, Texts{}, 11, expected);
}

TEST(ExactSums, RealsOfSpreadScalesSplitAnyWayGiveExactPolyFitsFit) {
  // Different seeds give X and Y independent streams of the same spread.
  const Reals X = SpreadReals(82, 1), Y = SpreadReals(82, 2);
  const TExactFit expected =
      ExactPolyFit(std::span<const Extended>(X), std::span<const Extended>(Y),
                   static_cast<std::int32_t>(X.size()), 4);
  ExpectEverySplittingGives(X, Y, Reals{}, 4, expected);
}

TEST(ExactSums, WeightedRealsSplitAnyWayGiveExactPolyFitsFit) {
  const Reals X = SpreadReals(82, 3), Y = SpreadReals(82, 4);
  Reals W = SpreadReals(82, 5);
  // Indices 0, 9, …, 81 get weight 0, so 10 of the 82 points carry no weight.
  for (std::size_t i = 0; i < W.size(); i += 9) W[i] = 0;  // some points left out
  const TExactFit expected =
      ExactPolyFit(std::span<const Extended>(X), std::span<const Extended>(Y),
                   std::span<const Extended>(W), static_cast<std::int32_t>(X.size()), 3);
  ExpectEverySplittingGives(X, Y, W, 3, expected);
}

TEST(ExactSums, ThreadsChangeNoBit) {
  // Gives 49157 points.
  const std::size_t n = 3 * 16384 + 5;  // enough for three threads' parts
  const Reals X = SpreadReals(n, 6), Y = SpreadReals(n, 7);
  Bytes expected;
  // The first count tried sets the reference bytes, and each later count must match them.
  for (const std::int32_t threads : {1, 2, 3, 0}) {
    SCOPED_TRACE(threads);
    TExactSums sums(3);
    sums.Add(X, Y, TExactPass{threads, nullptr});
    if (expected.empty()) expected = sums.ToBytes();
    EXPECT_EQ(sums.ToBytes(), expected);
  }
}

// Mixed parts: binary values that are short decimals, and weights of 1, give the fit of
// the same points all as decimal texts without weights.
TEST(ExactSums, BinaryAndWeightedPartsMergeWithDecimalOnesExactly) {
  // All six values are short decimals and also exact binary fractions, so the texts and the reals
  // below name the same points.
  const Texts X = {"-2", "0.5", "1.25", "3", "4.75", "6"},
              Y = {"1", "2.5", "-0.125", "8", "3", "5"};
  const Reals Xr = {-2, 0.5L, 1.25L, 3, 4.75L, 6}, Yr = {1, 2.5L, -0.125L, 8, 3, 5};
  const TExactFit expected =
      ExactPolyFit(std::span<const std::string>(X), std::span<const std::string>(Y), 6, 3);
  TExactSums decimal(3), binary(3), weighted(3);
  // The first two points go in as texts, the middle two as reals, and the last two as reals with
  // weights.
  decimal.Add(std::span(X).first(2), std::span(Y).first(2));
  binary.Add(std::span(Xr).subspan(2, 2), std::span(Yr).subspan(2, 2));
  const Reals ones = {1, -1};
  weighted.Add(std::span(Xr).last(2), std::span(Yr).last(2), std::span<const Extended>(ones));
  // A copy of the binary part takes the decimal part, then the weighted part.
  TExactSums a = binary;
  a.Merge(decimal);
  a.Merge(weighted);
  // Once a decimal part is merged in, the merged sums are in base 10.
  EXPECT_EQ(a.Base(), 10U);
  EXPECT_TRUE(a.Weighted());
  // Weights of 1 leave every figure as it was without weights.
  ExpectSameFit(a.Fit(), expected);
  // The same three parts merged in the opposite order must give the same bytes.
  TExactSums b = weighted;
  b.Merge(binary);
  b.Merge(decimal);
  EXPECT_EQ(b.ToBytes(), a.ToBytes());
}

TEST(ExactSums, ArgumentsAndFitsThatCannotBe) {
  EXPECT_ERROR(TExactSums(0), EMathError, "TExactSums called with less than one term");
  TExactSums sums(3);
  EXPECT_ERROR(sums.Fit(), EMathError, "TExactSums::Fit called with no points");
  const Reals two = {1, 2};
  // Two points are fewer than the three terms.
  sums.Add(two, two);
  EXPECT_ERROR(sums.Fit(), EMathError, "TExactSums::Fit called with fewer points than terms");
  const Reals four = {1, 1, 1, 1};
  // The four added points all have x = 1, so the six points have only two distinct x values for
  // three terms.
  sums.Add(four, four);
  EXPECT_ERROR(sums.Fit(), EMathError,
               "ExactPolyFit: the normal equations are singular (fewer distinct x values than "
               "terms)");
  // X has length 2 and Y has length 4.
  EXPECT_ERROR(sums.Add(two, four), EMathError,
               "TExactSums::Add called with X, Y and W of different lengths");
  EXPECT_ERROR(sums.Add(two, two, TExactPass{-1, nullptr}), EMathError,
               "TExactSums::Add called with a negative number of threads");
  EXPECT_ERROR(sums.Merge(TExactSums(4)), EMathError,
               "TExactSums::Merge: sums of 3 terms cannot take sums of 4");
  // A NaN in X is refused with EInvalidOp rather than EMathError.
  const Reals bad = {1, NAN};
  EXPECT_ERROR(sums.Add(bad, two), EInvalidOp, "Invalid floating point operation");
  // Six is the 2 + 4 points added before; none of the failed calls changed the count.
  EXPECT_EQ(sums.NumPoints(), 6U);  // a call that fails adds nothing
}

TEST(ExactSums, TheFirstBadTextIsNamedWhateverTheThreads) {
  // With 32778 texts, index 10000 lies in the first thread's part and 30000 in the second's.
  const std::size_t n = 2 * 16384 + 10;
  Texts X(n, "1.5"), Y(n, "2");
  X[30000] = "1.5.";     // in the second thread's part
  Y[10000] = "1e99999";  // in the first
  // The Y error has the lower index and is reported for one thread and for two, even though the X
  // error lies in another thread's part.
  for (const std::int32_t threads : {1, 2}) {
    TExactSums sums(2);
    EXPECT_ERROR(sums.Add(X, Y, TExactPass{threads, nullptr}), EMathError,
                 "TExactSums::Add: Y[10000] has an exponent out of range");
    // A failed Add leaves the sums empty.
    EXPECT_EQ(sums.NumPoints(), 0U);
  }
  // With Y repaired, the bad X text is the first one left and is the one reported.
  Y[10000] = "2";
  TExactSums sums(2);
  EXPECT_ERROR(sums.Add(X, Y, TExactPass{2, nullptr}), EMathError,
               "TExactSums::Add: X[30000] is not a decimal number");
}

// CRC-32 bit by bit (IEEE 802.3, reflected), to forge blobs whose checksum is right and
// whose fields are not.
std::uint32_t Crc32(const Bytes& b, std::size_t size) {
  // Starts from all ones and inverts at the end, as the reflected form requires.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

void Reseal(Bytes& b) {
  // The checksum covers every byte but the last four and is stored there low byte first, so a
  // spoilt field passes the checksum and reaches its own check.
  const std::uint32_t crc = Crc32(b, b.size() - 4);
  for (int i = 0; i < 4; ++i)
    b[b.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

struct BlobCase {
  const char* Name;
  void (*Spoil)(Bytes&);
  const char* Message;
};

// Offsets in the blob: tag 0, version 8, length 12, terms 20, base 24, weighted 25,
// channels 26, reserved 27, points 28, weighted points 36, exponents 44, sums from 68.
const BlobCase kBlobs[] = {
    {"empty", [](Bytes& b) { b.clear(); }, "not serialised exact sums"},
    {"another tag", [](Bytes& b) { b[3] = 'X'; }, "not serialised exact sums"},
    {"another version", [](Bytes& b) { b[8] = 2; },
     "format version 2 is not supported (this one reads 1)"},
    {"truncated", [](Bytes& b) { b.resize(b.size() - 1); },
     "the bytes are 144 long, not the 145 they state (truncated or padded)"},
    {"padded", [](Bytes& b) { b.push_back(0); },
     "the bytes are 146 long, not the 145 they state (truncated or padded)"},
    {"a bit flipped in a sum", [](Bytes& b) { b[80] ^= 4; },
     "the checksum does not match (corrupt)"},
    {"a base of 3",
     [](Bytes& b) {
       // Resealing lets the blob pass the checksum, so the base check is what refuses it.
       b[24] = 3;
       Reseal(b);
     },
     "the base is neither 2 nor 10 (corrupt)"},
    {"more weighted points than points",
     [](Bytes& b) {
       // Nine weighted points against the five points this data has.
       b[36] = 9;
       Reseal(b);
     },
     "more weighted points than points (corrupt)"},
    {"a count of points that is not the sum of weights",
     [](Bytes& b) {
       // Six points and six weighted points agree with each other, but not with the weights that
       // were summed.
       b[28] = 6;
       b[36] = 6;
       Reseal(b);
     },
     "the sum of weights is not the count of points (corrupt)"},
    {"terms that do not match the sums",
     [](Bytes& b) {
       // The blob holds sums for two terms: three S, two T and one Q. Read as one term, only one
       // S, one T and one Q are taken, and bytes are left over.
       b[20] = 1;
       Reseal(b);
     },
     "the bytes go on after the sums (corrupt)"},
};

TEST(ExactSums, BytesRoundTripAndAForeignOrCorruptBlobIsRefusedWithNothingMerged) {
  const Reals X = {0.5L, 1.25L, -3, 4, 8.5L}, Y = {1, -2, 0.75L, 3, 1e-3L};
  TExactSums part(2);
  part.Add(X, Y);
  const Bytes blob = part.ToBytes();
  ASSERT_EQ(blob.size(), 145U);  // the offsets and lengths in the table assume this data
  const TExactSums back = TExactSums::FromBytes(blob);
  EXPECT_EQ(back.ToBytes(), blob);
  // The restored sums must give the same fit as the sums they came from.
  ExpectSameFit(back.Fit(), part.Fit());

  TExactSums target(2);
  // X and Y are swapped, so the target's sums differ from the blob's.
  target.Add(Y, X);
  const Bytes before = target.ToBytes();
  for (const BlobCase& c : kBlobs) {
    SCOPED_TRACE(c.Name);
    Bytes spoilt = blob;
    c.Spoil(spoilt);
    EXPECT_ERROR(target.Merge(TExactSums::FromBytes(spoilt)), EMathError,
                 std::string("TExactSums::FromBytes: ") + c.Message);
    // FromBytes throws before Merge runs, so the target's bytes stay as they were.
    EXPECT_EQ(target.ToBytes(), before);
  }
}

}  // namespace
}  // namespace quillon
