// The two fits against their plain long double references on set 1 with 3 terms and on
// the 82-point set 10 with 11 terms. Data is prepared outside the timed loops.
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "peers.h"
#include "ratio_reporter.h"
#include "reference.h"
#include "testbench/data_sets.h"

namespace quillon::bench {
namespace {

struct Case {
  std::int32_t set, terms;
};
constexpr Case kCases[] = {{1, 3}, {10, 11}};

std::string Name(const char* what, Case c) {
  return std::string(what) + "/set" + std::to_string(c.set) + "/terms" + std::to_string(c.terms);
}

void PolyFitBench(benchmark::State& state, Case c) {
  const TFitDataSet d = LoadDataSet(c.set);
  std::array<Extended, 16> coefs{};
  Extended corr = 0;
  for (auto _ : state) {
    PolyFit(d.X, d.Y, coefs, corr, d.NumPoints, c.terms);
    benchmark::DoNotOptimize(coefs);
    benchmark::DoNotOptimize(corr);
  }
  state.SetLabel("ref=" + Name("PlainPolyFit", c));
}

void PlainPolyFitBench(benchmark::State& state, Case c) {
  const TFitDataSet d = LoadDataSet(c.set);
  std::array<Extended, 16> coefs{};
  Extended corr = 0;
  for (auto _ : state) {
    reference::PlainPolyFit(d.X.data(), d.Y.data(), coefs.data(), corr, d.NumPoints, c.terms);
    benchmark::DoNotOptimize(coefs);
    benchmark::DoNotOptimize(corr);
  }
}

void PolynomialCurveFitBench(benchmark::State& state, Case c) {
  const TFitDataSet d = LoadDataSet(c.set);
  std::array<Extended, 16> coefs{};
  Extended det = 0, corr = 0;
  for (auto _ : state) {
    PolynomialCurveFit(d.X, d.Y, coefs, det, corr, d.NumPoints, c.terms);
    benchmark::DoNotOptimize(coefs);
    benchmark::DoNotOptimize(det);
  }
  state.SetLabel("ref=" + Name("PlainPolynomialCurveFit", c));
}

void PlainPolynomialCurveFitBench(benchmark::State& state, Case c) {
  const TFitDataSet d = LoadDataSet(c.set);
  std::array<Extended, 16> coefs{};
  Extended det = 0, corr = 0;
  for (auto _ : state) {
    reference::PlainPolynomialCurveFit(d.X.data(), d.Y.data(), coefs.data(), det, corr,
                                       d.NumPoints, c.terms);
    benchmark::DoNotOptimize(coefs);
    benchmark::DoNotOptimize(det);
  }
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
    benchmark::RegisterBenchmark(Name("PlainPolyFit", c).c_str(), PlainPolyFitBench, c);
    benchmark::RegisterBenchmark(Name("PolyFit", c).c_str(), PolyFitBench, c);
    benchmark::RegisterBenchmark(Name("PlainPolynomialCurveFit", c).c_str(),
                                 PlainPolynomialCurveFitBench, c);
    benchmark::RegisterBenchmark(Name("PolynomialCurveFit", c).c_str(), PolynomialCurveFitBench, c);
    benchmark::RegisterBenchmark(Name("GslMultifitSvd", c).c_str(), GslBench, c);
    benchmark::RegisterBenchmark(Name("EigenNormalFullPivLU", c).c_str(), EigenBench<decltype(&peers::EigenNormalLU)>, c,
                                 &peers::EigenNormalLU);
    benchmark::RegisterBenchmark(Name("EigenColPivQR", c).c_str(), EigenBench<decltype(&peers::EigenQR)>, c,
                                 &peers::EigenQR);
  }
  return true;
}();

}  // namespace
}  // namespace quillon::bench

int main(int argc, char** argv) { return quillon::bench::RunWithRatios(argc, argv); }
