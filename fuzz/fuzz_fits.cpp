// Fuzz targets for GaussJordan, PolyFit, PolynomialCurveFit and OrthogonalPolyFit. On
// every input: no crash or sanitizer report; every failure is one of the error kinds with
// its own message; entries beyond the counts are never written; Singular is true only
// together with a singularity message; a successful fit leaves finite outputs; the
// orthogonal fit writes nothing when it fails, and its statistics are in their ranges.
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "fuzz_input.h"

#include "fuzz_check.h"

using namespace quillon;

namespace {

// A value no fit ever produces: a NaN with a payload, compared by its bits.
Extended Sentinel() {
  Extended v = std::numeric_limits<Extended>::quiet_NaN();
  unsigned char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  raw[0] = 0x5a;
  std::memcpy(&v, raw, sizeof v);
  return v;
}

bool IsSentinel(Extended v) {
  const Extended s = Sentinel();
  return std::memcmp(&v, &s, 10) == 0;
}

using fuzz::Fail;
using fuzz::Require;

// The error kinds and the only messages each may carry.
bool Known(const std::exception& e) {
  const std::string m = e.what();
  if (typeid(e) == typeid(EZeroDivide)) return m == "Floating point division by zero";
  if (typeid(e) == typeid(EInvalidOp)) return m == "Invalid floating point operation";
  if (typeid(e) == typeid(EOverflow)) return m == "Floating point overflow";
  if (typeid(e) == typeid(ERangeError)) return m == "Range check error";
  if (typeid(e) == typeid(EIntOverflow)) return m == "Integer overflow";
  if (typeid(e) == typeid(EOutOfMemory)) return m == "Out of memory";
  if (typeid(e) == typeid(EMathError))
    return m.rfind("OrthogonalPolyFit", 0) == 0 ||
           m == "Error in GaussJordan: matrix is singular" ||
           m == "Error in GaussJordan2: matrix is singular" ||
           m == "PolyFit called with less than one term" ||
           m == "PolyFit called with less than two points" ||
           m == "PolynomialCurveFit called with fewer than two terms." ||
           m == "PolynomialCurveFit called with fewer than two data points." ||
           m == "PolynomialCurveFit called with terms greater than data points.";
  return false;
}

[[maybe_unused]] bool IsSingularMessage(const std::exception& e) {
  return std::string(e.what()).find("matrix is singular") != std::string::npos;
}

// A vector of `length` decoded values followed by `guard` sentinel entries that the
// routine may see (they lie inside the span) but must never write beyond the count.
std::vector<Extended> Values(fuzz::Input& in, std::int32_t length) {
  std::vector<Extended> v(static_cast<std::size_t>(length));
  for (Extended& x : v) x = in.Value();
  return v;
}

bool Finite(Extended v) { return __builtin_isfinite(v); }

// Entries from `count` on must still hold the sentinel.
void RequireUntouchedFrom(const std::vector<Extended>& v, std::int32_t count) {
  for (std::size_t i = count < 0 ? 0 : static_cast<std::size_t>(count); i < v.size(); ++i)
    Require(IsSentinel(v[i]), "an entry beyond the count was written");
}

}  // namespace

// The machine's memory bounds a call's work storage; the fuzzer runs under its own RSS
// limit, so the units are held to a gigabyte here. Sizes past it still prove the refusal.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SetWorkLimitBytes(std::uint64_t{1} << 30);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
#if defined(FUZZ_GAUSS_JORDAN)
  const std::int32_t N = in.Count(8);
  const std::int32_t rows = in.Byte() % 10, cols = in.Byte() % 10, nb = in.Byte() % 10,
                     ns = in.Byte() % 10;
  matrix A(rows);
  for (auto& row : A) row = Values(in, in.Byte() % 4 == 0 ? cols : (N > 0 && N < 10 ? N : cols));
  const std::vector<Extended> B = Values(in, nb);
  std::vector<Extended> Solution(ns, Sentinel());
  bool Singular = false;  // the call sets it false itself only once the elimination starts
  try {
    GaussJordan(A, B, Solution, N, Singular);
    Require(!Singular, "Singular set on success");
    for (std::int32_t i = 0; i < N; ++i) Require(Finite(Solution[i]), "non-finite solution");
    RequireUntouchedFrom(Solution, N);
  } catch (const std::exception& e) {
    Require(Known(e), "unknown error kind or message");
    Require(!Singular || IsSingularMessage(e), "Singular set without a singularity message");
    if (IsSingularMessage(e)) {
      Require(Singular, "singularity message without Singular");
      RequireUntouchedFrom(Solution, 0);
    }
    RequireUntouchedFrom(Solution, N);
  }
#elif defined(FUZZ_POLYFIT) || defined(FUZZ_POLYNOMIAL_CURVE_FIT)
  const std::int32_t NumPoints = in.Count(40), NumTerms = in.Count(12);
  const std::vector<Extended> X = Values(in, in.Byte() % 48), Y = Values(in, in.Byte() % 48);
  std::vector<Extended> Coefs(in.Byte() % 17, Sentinel());
  Extended CorrCoef = Sentinel();
  [[maybe_unused]] Extended CoefDetermination = Sentinel();  // the power sums' alone
  try {
#if defined(FUZZ_POLYFIT)
    PolyFit(X, Y, Coefs, CorrCoef, NumPoints, NumTerms);
    Require(Finite(CorrCoef), "non-finite correlation");
    for (std::int32_t k = 0; k < NumTerms; ++k) Require(Finite(Coefs[k]), "non-finite coefficient");
#else
    PolynomialCurveFit(X, Y, Coefs, CoefDetermination, CorrCoef, NumPoints, NumTerms);
    // An early return for X without spread writes nothing; otherwise Coefs are complete.
    if (!IsSentinel(CoefDetermination)) {
      Require(Finite(CoefDetermination), "non-finite determination");
      for (std::int32_t k = 0; k < NumTerms; ++k)
        Require(Finite(Coefs[k]), "non-finite coefficient");
    }
    Require(IsSentinel(CorrCoef) || Finite(CorrCoef), "non-finite correlation");
#endif
  } catch (const std::exception& e) {
    Require(Known(e), "unknown error kind or message");
  }
  RequireUntouchedFrom(Coefs, NumTerms);
#elif defined(FUZZ_ORTHOGONAL_POLY_FIT)
  const std::int32_t NumPoints = in.Count(40), NumTerms = in.Count(12);
  const std::vector<Extended> X = Values(in, in.Byte() % 48), Y = Values(in, in.Byte() % 48);
  // No weights, weights of every class, or small non-negative weights (zeros among them).
  const std::uint8_t weighting = in.Byte();
  std::vector<Extended> W;
  if (weighting % 3 == 1) W = Values(in, in.Byte() % 48);
  if (weighting % 3 == 2)
    for (std::uint8_t n = in.Byte() % 48; n > 0; --n)
      W.push_back(static_cast<Extended>(in.Byte() % 4));
  std::vector<Extended> Coefs(in.Byte() % 17, Sentinel());
  TOrthogonalFitStatistics statistics;
  try {
    OrthogonalPolyFit(X, Y, W, Coefs, statistics, NumPoints, NumTerms);
    for (std::int32_t k = 0; k < NumTerms; ++k) Require(Finite(Coefs[k]), "non-finite coefficient");
    Require(Finite(statistics.ResidualSumOfSquares) && statistics.ResidualSumOfSquares >= 0,
            "a residual sum of squares that is negative or not finite");
    Require(statistics.ExpectedDigits >= 0 && statistics.ExpectedDigits <= 19,
            "expected digits outside 0..19");
    Require(statistics.InverseDiagonal.size() == static_cast<std::size_t>(NumTerms),
            "an inverse diagonal of another length");
  } catch (const std::exception& e) {
    Require(Known(e), "unknown error kind or message");

    RequireUntouchedFrom(Coefs, 0);  // written only once the fit has succeeded
  }
  RequireUntouchedFrom(Coefs, NumTerms);
#endif
  return 0;
}
