// The two fits against their plain long double references on set 1 with 3 terms and on
// the 82-point set 10 with 11 terms, and the orthogonal fit against PolyFit on the same
// cases and on 10^6 generated points with 8 terms. Data is prepared outside the timed loops.
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "peers.h"
#include "ratio_reporter.h"
#include "testing/reference_fits.h"
#include "engine/data_sets.h"

namespace quillon::bench {
namespace {

struct Case {
  std::int32_t set, terms;
};
constexpr Case kCases[] = {{1, 3}, {10, 11}};

std::string Name(const char* what, Case c) {
  return std::string(what) + "/set" + std::to_string(c.set) + "/terms" + std::to_string(c.terms);
}

// The outputs of one fit, kept alive across iterations.
struct Outputs {
  std::array<Extended, 16> coefs{};
  Extended det = 0, corr = 0;
};

// Times fit(data set, outputs) and names the reference its time is divided by ("" for
// none: the reference itself).
template <class Fit>
void FitBench(benchmark::State& state, Case c, Fit fit, std::string reference) {
  const TFitDataSet d = LoadDataSet(c.set);
  Outputs out;
  for (auto _ : state) {
    fit(d, c.terms, out);
    benchmark::DoNotOptimize(out);
  }
  if (!reference.empty()) state.SetLabel("ref=" + Name(reference.c_str(), c));
}

void PolyFitCall(const TFitDataSet& d, std::int32_t terms, Outputs& o) {
  PolyFit(d.X, d.Y, o.coefs, o.corr, d.NumPoints, terms);
}
void PlainPolyFitCall(const TFitDataSet& d, std::int32_t terms, Outputs& o) {
  reference::PlainPolyFit(d.X.data(), d.Y.data(), o.coefs.data(), o.corr, d.NumPoints, terms);
}
void PolynomialCurveFitCall(const TFitDataSet& d, std::int32_t terms, Outputs& o) {
  PolynomialCurveFit(d.X, d.Y, o.coefs, o.det, o.corr, d.NumPoints, terms);
}
void PlainPolynomialCurveFitCall(const TFitDataSet& d, std::int32_t terms, Outputs& o) {
  reference::PlainPolynomialCurveFit(d.X.data(), d.Y.data(), o.coefs.data(), o.det, o.corr,
                                     d.NumPoints, terms);
}

void OrthogonalPolyFitCall(const TFitDataSet& d, std::int32_t terms, Outputs& o) {
  OrthogonalPolyFit(d.X, d.Y, o.coefs, d.NumPoints, terms);
}

// n points on a cubic with x spread evenly over [-1, 1] and a small deterministic scatter
// (those of quillon_growth).
struct Points {
  std::vector<Extended> X, Y;
};

Points Generated(std::int32_t n) {
  Points p;
  for (std::int32_t i = 0; i < n; ++i) {
    const double x = -1 + 2 * static_cast<double>(i) / (n - 1);
    const std::uint32_t hash = static_cast<std::uint32_t>(i) * 2654435761u;
    const double scatter = (static_cast<double>(hash) / 4294967296.0 - 0.5) / 1000;
    p.X.push_back(x);
    p.Y.push_back(1 + x - 2 * x * x + x * x * x / 2 + scatter);
  }
  return p;
}

constexpr std::int32_t kManyPoints = 1'000'000, kManyTerms = 8;
const std::string kManyName =
    "/points" + std::to_string(kManyPoints) + "/terms" + std::to_string(kManyTerms);

template <bool kOrthogonal>
void ManyPointsBench(benchmark::State& state) {
  const Points p = Generated(kManyPoints);
  std::array<Extended, 16> coefs{};
  Extended corr = 0;
  for (auto _ : state) {
    if constexpr (kOrthogonal)
      OrthogonalPolyFit(p.X, p.Y, coefs, kManyPoints, kManyTerms);
    else
      PolyFit(p.X, p.Y, coefs, corr, kManyPoints, kManyTerms);
    benchmark::DoNotOptimize(coefs);
  }
  if (kOrthogonal) state.SetLabel("ref=PolyFit" + kManyName);
}

// Peers, each against the plain PolyFit of the same case.
void GslBench(benchmark::State& state, Case c) {
  const TFitDataSet d = LoadDataSet(c.set);
  peers::GslFit fit(d.X.data(), d.Y.data(), d.NumPoints, c.terms);
  double chisq = 0;
  for (auto _ : state) benchmark::DoNotOptimize(fit.Solve(chisq));
  state.SetLabel("ref=" + Name("PlainPolyFit", c));
}

template <class Solver>
void EigenBench(benchmark::State& state, Case c, Solver solve) {
  const TFitDataSet d = LoadDataSet(c.set);
  const peers::VectorL y = Eigen::Map<const peers::VectorL>(d.Y.data(), d.NumPoints);
  for (auto _ : state) {
    const peers::MatrixL V = peers::Vandermonde(d.X.data(), d.NumPoints, c.terms);
    benchmark::DoNotOptimize(solve(V, y));
  }
  state.SetLabel("ref=" + Name("PlainPolyFit", c));
}

const bool kRegistered = [] {
  for (const Case c : kCases) {
    using Call = void (*)(const TFitDataSet&, std::int32_t, Outputs&);
    benchmark::RegisterBenchmark(Name("PlainPolyFit", c).c_str(), FitBench<Call>, c,
                                 &PlainPolyFitCall, "");
    benchmark::RegisterBenchmark(Name("PolyFit", c).c_str(), FitBench<Call>, c, &PolyFitCall,
                                 "PlainPolyFit");
    benchmark::RegisterBenchmark(Name("PlainPolynomialCurveFit", c).c_str(), FitBench<Call>, c,
                                 &PlainPolynomialCurveFitCall, "");
    benchmark::RegisterBenchmark(Name("PolynomialCurveFit", c).c_str(), FitBench<Call>, c,
                                 &PolynomialCurveFitCall, "PlainPolynomialCurveFit");
    benchmark::RegisterBenchmark(Name("OrthogonalPolyFit", c).c_str(), FitBench<Call>, c,
                                 &OrthogonalPolyFitCall, "PolyFit");
    benchmark::RegisterBenchmark(Name("GslMultifitSvd", c).c_str(), GslBench, c);
    using Solver = peers::VectorL (*)(const peers::MatrixL&, const peers::VectorL&);
    const Solver lu = &peers::EigenNormalLU, qr = &peers::EigenQR;
    benchmark::RegisterBenchmark(Name("EigenNormalFullPivLU", c).c_str(), EigenBench<Solver>, c,
                                 lu);
    benchmark::RegisterBenchmark(Name("EigenColPivQR", c).c_str(), EigenBench<Solver>, c, qr);
  }
  benchmark::RegisterBenchmark(("PolyFit" + kManyName).c_str(), ManyPointsBench<false>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("OrthogonalPolyFit" + kManyName).c_str(), ManyPointsBench<true>)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace quillon::bench

int main(int argc, char** argv) { return quillon::bench::RunWithRatios(argc, argv); }
