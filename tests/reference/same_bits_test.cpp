// The fits' fast paths (plain sums with a checked fallback, unchecked indexing once the
// shapes are proven) against straightforward plain long double versions of the same
// algorithms: the same bits, or the same error, on every built-in data set and every
// number of terms.
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "reference.h"
#include "testbench/data_sets.h"

namespace quillon {
namespace {

std::string Bits(Extended v) {
  unsigned char b[10];
  std::memcpy(b, &v, sizeof b);
  std::string s;
  for (int i = 9; i >= 0; --i) s += "0123456789abcdef"[b[i] >> 4], s += "0123456789abcdef"[b[i] & 15];
  return s;
}

struct Outcome {
  std::array<Extended, 16> coefs{};
  Extended det = 0, corr = 0;
  std::string error;

  std::string Text(int terms) const {
    if (!error.empty()) return error;
    std::string s;
    for (int k = 0; k < terms; ++k) s += Bits(coefs[k]) + " ";
    return s + "det " + Bits(det) + " corr " + Bits(corr);
  }
};

template <class F>
Outcome Capture(F fit) {
  Outcome o;
  try {
    fit(o);
  } catch (const std::exception& e) {
    o.error = e.what();
  }
  return o;
}

TEST(SameBits, BothFitsMatchTheirPlainVersionsOnEveryDataSet) {
  int compared = 0;
  for (std::int32_t set = 1; set <= 10; ++set) {
    const TFitDataSet d = LoadDataSet(set);
    for (std::int32_t terms = 1; terms <= 15 && terms <= d.NumPoints; ++terms) {
      SCOPED_TRACE("set " + std::to_string(set) + ", terms " + std::to_string(terms));
      const Outcome fast = Capture([&](Outcome& o) { PolyFit(d.X, d.Y, o.coefs, o.corr, d.NumPoints, terms); });
      const Outcome plain = Capture([&](Outcome& o) {
        reference::PlainPolyFit(d.X.data(), d.Y.data(), o.coefs.data(), o.corr, d.NumPoints, terms);
      });
      EXPECT_EQ(fast.Text(terms), plain.Text(terms)) << "PolyFit";
      if (terms < 2) continue;
      const Outcome fast2 = Capture([&](Outcome& o) {
        PolynomialCurveFit(d.X, d.Y, o.coefs, o.det, o.corr, d.NumPoints, terms);
      });
      const Outcome plain2 = Capture([&](Outcome& o) {
        reference::PlainPolynomialCurveFit(d.X.data(), d.Y.data(), o.coefs.data(), o.det, o.corr,
                                           d.NumPoints, terms);
      });
      // The plain version cannot raise the floating-point faults; where the unit raised
      // one, the plain run must have gone non-finite.
      if (fast2.error.empty()) {
        EXPECT_EQ(fast2.Text(terms), plain2.Text(terms)) << "PolynomialCurveFit";
      } else {
        bool nonFinite = !__builtin_isfinite(plain2.det) || !__builtin_isfinite(plain2.corr);
        for (int k = 0; k < terms; ++k) nonFinite = nonFinite || !__builtin_isfinite(plain2.coefs[k]);
        EXPECT_TRUE(nonFinite) << fast2.error;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace quillon
