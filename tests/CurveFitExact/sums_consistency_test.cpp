// Sums whose fields disagree are refused before anything is computed from them, whatever
// their checksum says; sums that pass and are still no points' are refused by the fit with
// the check that failed; merges and passes stay within the sums' bounds.
#include <quillon/ExactSums.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CurveFitExact/forged_sums.h"
#include "CurveFitExact/same_fit.h"
#include "common/expect_error.h"

namespace quillon {
namespace {

using forged::Bytes;
using forged::TFields;
using Texts = std::vector<std::string>;

// Real weighted sums of 5 points with 4 terms (decimal, every weight 1 but one of 2).
TFields WeightedFive() {
  TExactSums sums(4);
  const Texts x = {"1", "2", "3.5", "4", "5"}, y = {"2", "-1", "0.25", "3", "4"},
              w = {"1", "1", "2", "1", "1"};
  sums.Add(x, y, w);
  return forged::Read(sums.ToBytes());
}

// Real sums of 60 points with 50 terms, of extended reals in [-1, 1], written in decimal.
TFields FiftyTerms() {
  Texts x, y;
  for (int i = 0; i < 60; ++i) {
    x.push_back(std::to_string(i - 30) + "e-1");
    y.push_back(std::to_string(i % 7));
  }
  TExactSums sums(50);
  sums.Add(x, y);
  return forged::Read(sums.ToBytes());
}

// Sums of no points with Terms terms, every field as the constructor writes it.
TFields NoPoints(std::uint32_t Terms) {
  TFields f;
  f.Terms = Terms;
  f.S.resize(2 * Terms - 1);
  f.T.resize(Terms);
  return f;
}

struct TForgery {
  const char* Name;
  std::function<TFields()> Make;
  const char* Message;  // after "TExactSums::FromBytes: "
};

const TForgery kRefusedWhenRead[] = {
    {"5 weighted points counted as 2 of non-zero weight, a sum changed",
     [] {
       TFields f = WeightedFive();
       f.Count = 2;
       f.S[3] += 1;
       return f;
     },
     "the sums are not those of 2 points of non-zero weight (corrupt)"},
    {"5 weighted points counted as 2 of non-zero weight",
     [] {
       TFields f = WeightedFive();
       f.Count = 2;
       return f;
     },
     "the sums are not those of 2 points of non-zero weight (corrupt)"},
    {"1000 terms", [] { return NoPoints(1000); },
     "the number of terms, 1000, is not from 1 to 50 (corrupt)"},
    {"51 terms", [] { return NoPoints(51); },
     "the number of terms, 51, is not from 1 to 50 (corrupt)"},
    {"an x scale of 10^-2^20 on 50-term sums",
     [] {
       TFields f = FiftyTerms();
       f.Exponents[0] = -(std::int64_t{1} << 20);
       return f;
     },
     "the scale of x, 10^-1048576, is beyond any its values can have (corrupt)"},
    {"a decimal y scale above 10^20000",
     [] {
       TFields f = WeightedFive();
       f.Exponents[1] = 20001;
       return f;
     },
     "the scale of y, 10^20001, is beyond any its values can have (corrupt)"},
    {"a binary x scale below the smallest subnormal",
     [] {
       TExactSums sums(2);
       const std::vector<Extended> x = {0.5L, 1.5L}, y = {1, 2};
       sums.Add(x, y);
       TFields f = forged::Read(sums.ToBytes());
       f.Exponents[0] = -16446;
       return f;
     },
     "the scale of x, 2^-16446, is beyond any its values can have (corrupt)"},
    {"an exponent far beyond any",
     [] {
       TFields f = WeightedFive();
       f.Exponents[2] = std::int64_t{1} << 50;
       return f;
     },
     "an exponent is out of range (corrupt)"},
    {"a sum of weights below the count of weighted points",
     [] {
       TFields f = WeightedFive();
       f.S[0] = 4;
       return f;
     },
     "the sum of weights is below the count of weighted points (corrupt)"},
    {"a sum of odd powers beyond what the even ones allow",
     [] {
       TFields f = WeightedFive();
       f.S[1] *= 1000;
       return f;
     },
     "the sums of powers of x are not those of any points (corrupt)"},
    {"a sum with y beyond what the sum of squares allows",
     [] {
       TFields f = WeightedFive();
       f.T[2] *= 1000;
       return f;
     },
     "the sums with y are not those of any points (corrupt)"},
    {"an x of 2^221000 bits told by S[2] alone, with 50 terms",
     [] {
       TFields f = NoPoints(50);
       f.Base = 10;
       f.Channels = 1;
       f.Points = f.Count = 50;
       f.S[0] = 50;
       mpz_setbit(f.S[2].get_mpz_t(), 442000);
       return f;
     },
     "the sums' scales and sizes are beyond any the fit makes (corrupt)"},
};

TEST(ExactSumsConsistency, BlobsNoConstructorCouldMakeAreRefusedByTheCheckTheyFail) {
  // The forging itself loses nothing: real sums come back whole.
  const TFields real = WeightedFive();
  EXPECT_EQ(forged::Write(real), TExactSums::FromBytes(forged::Write(real)).ToBytes());
  TExactSums target(4);
  target.Add(Texts{"1", "2", "3", "4", "5"}, Texts{"1", "4", "9", "16", "25"});
  const Bytes before = target.ToBytes();
  for (const TForgery& c : kRefusedWhenRead) {
    SCOPED_TRACE(c.Name);
    const Bytes blob = forged::Write(c.Make());
    EXPECT_ERROR(TExactSums::FromBytes(blob), EMathError,
                 std::string("TExactSums::FromBytes: ") + c.Message);
    EXPECT_EQ(target.ToBytes(), before);
  }
}

// Sums that pass every check of the bytes and are still no points': the fit names the
// check, where the unchecked arithmetic divided by zero or took roots of negative numbers.
TEST(ExactSumsConsistency, SumsOfNoPointsThatPassTheChecksAreRefusedByTheFit) {
  TFields indefinite = NoPoints(3);  // [[3 1 1] [1 1 -1] [1 -1 1]]: determinant -4
  indefinite.Base = 10;
  indefinite.Channels = 1;
  indefinite.Points = indefinite.Count = 3;
  indefinite.S = {3, 1, 1, -1, 1};
  const TExactSums a = TExactSums::FromBytes(forged::Write(indefinite));
  EXPECT_ERROR(a.Fit(), EMathError,
               "TExactSums::Fit: the sums are not those of any points (a leading minor of the "
               "normal matrix is negative)");

  TFields negative = NoPoints(2);  // the augmented matrix [[4 0 2] [0 4 2] [2 2 1]]: -16
  negative.Base = 10;
  negative.Weighted = 1;
  negative.Channels = 7;
  negative.Points = negative.Count = 2;
  negative.S = {4, 0, 4};
  negative.T = {2, 2};
  negative.Q = 1;
  const TExactSums b = TExactSums::FromBytes(forged::Write(negative));
  EXPECT_ERROR(b.Fit(), EMathError,
               "TExactSums::Fit: the sums are not those of any points (the residual sum of "
               "squares is negative)");
}

// Real weighted sums with fewer points of non-zero weight than terms are read, and their
// fit is ExactPolyFit's: singular.
TEST(ExactSumsConsistency, FewerWeightedPointsThanTermsAreSingularAsExactPolyFitSays) {
  const Texts x = {"1", "2", "3", "4", "5"}, y = {"2", "-1", "0.25", "3", "4"},
              w = {"1", "0", "2", "0", "0"};
  EXPECT_ERROR(ExactPolyFit(x, y, w, 5, 4), EMathError,
               "ExactPolyFit: the normal equations are singular (fewer distinct x values than "
               "terms)");
  TExactSums sums(4);
  sums.Add(x, y, w);
  const TExactSums back = TExactSums::FromBytes(sums.ToBytes());
  EXPECT_ERROR(back.Fit(), EMathError,
               "ExactPolyFit: the normal equations are singular (fewer distinct x values than "
               "terms)");
}

// The points counter never wraps: 2^64 - 1 points of (1, 1) read back, and one more refused
// by a merge and by a pass alike.
TEST(ExactSumsConsistency, ThePointsCounterNeverWrapsAround) {
  const mpz_class most = static_cast<unsigned long>(UINT64_MAX);
  TFields f = NoPoints(2);
  f.Base = 10;
  f.Channels = 3;
  f.Points = f.Count = UINT64_MAX;
  f.S = {most, most, most};
  f.T = {most, most};
  f.Q = most;
  TExactSums full = TExactSums::FromBytes(forged::Write(f));
  TExactSums ten(2);
  ten.Add(Texts(10, "1"), Texts(10, "2"));
  EXPECT_ERROR(full.Merge(ten), EMathError,
               "TExactSums::Merge: the merged sums would count more than 18446744073709551615 "
               "points");
  EXPECT_ERROR(full.Add(Texts{"1"}, Texts{"1"}), EMathError,
               "TExactSums::Add: the merged sums would count more than 18446744073709551615 "
               "points");
  EXPECT_EQ(full.NumPoints(), UINT64_MAX);
}

TEST(ExactSumsConsistency, TermsAndSizesAreBoundedWhereverSumsAreMade) {
  EXPECT_ERROR(TExactSums(51), EMathError, "TExactSums called with more than 50 terms");
  // 30 copies of a value of 200,000 digits with 30 terms: the sums would hold about 2^30.1
  // bits; refused at the first point, before its powers are made.
  const Texts big(30, "1." + std::string(199999, '3')), y(30, "1");
  const char* const kTooMany =
      ": the power sums would hold more than 2^30 bits (values of too many digits, or of "
      "scales too far apart)";
  EXPECT_ERROR(ExactPolyFit(big, y, 30, 30), EMathError, std::string("ExactPolyFit") + kTooMany);
  TExactSums sums(30);
  EXPECT_ERROR(sums.Add(big, y), EMathError, std::string("TExactSums::Add") + kTooMany);
  EXPECT_EQ(sums.NumPoints(), 0U);
  // x 10^40000 apart with 2000 terms: the rescale would build hours of work.
  Texts X(2000, "0"), Y(2000, "0");
  X[0] = "1e20000";
  X[1] = "1e-20000";
  EXPECT_ERROR(ExactPolyFit(X, Y, 2000, 2000), EMathError, std::string("ExactPolyFit") + kTooMany);
}

// A merge whose rescaling alone would pass the bound is refused before it starts: sums with
// 50 terms whose x scale is 10^-49999 (values of 30,000 digits, as S[2] tells) and sums
// of x = 10^20000. Each is within the bound (the first about 2^29.2 bits), the two at a
// common scale would not be.
TEST(ExactSumsConsistency, AMergeOfScalesTooFarApartIsRefusedBeforeItStarts) {
  TFields f = NoPoints(50);
  f.Base = 10;
  f.Channels = 1;
  f.Points = f.Count = 50;
  f.Exponents[0] = -49999;
  f.S[0] = 50;
  mpz_setbit(f.S[2].get_mpz_t(), 200000);
  TExactSums fine = TExactSums::FromBytes(forged::Write(f)), coarse(50);
  coarse.Add(Texts{"1e20000"}, Texts{"1"});
  EXPECT_LT(fine.SizeBits(), std::uint64_t{1} << 30);
  EXPECT_GT(fine.MergedSizeBits(coarse), std::uint64_t{1} << 30);
  const Bytes before = fine.ToBytes();
  EXPECT_ERROR(fine.Merge(coarse), EMathError,
               "TExactSums::Merge: the merged power sums would hold more than 2^30 bits (their "
               "scales are too far apart)");
  EXPECT_EQ(fine.ToBytes(), before);
}

}  // namespace
}  // namespace quillon
