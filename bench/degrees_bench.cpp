// The degree table of 1 to 15 terms against one orthogonal fit of 15 terms on the same 10^6
// points, and the bands of that fit at 10^4 x values against the curve alone in powers of
// x (Horner's rule in long double, no band). Data are prepared outside the timed loops;
// the ratios come from the same run.
//
//   quillon_degrees_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <quillon/CurveFitOrthogonal.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/degree_table.h"
#include "engine/intervals.h"
#include "engine/statistics.h"
#include "ratio_reporter.h"

namespace quillon::bench {
namespace {

constexpr std::int32_t kPoints = 1'000'000, kTerms = 15, kAt = 10'000;
const std::string kCase = "/points" + std::to_string(kPoints) + "/terms" + std::to_string(kTerms);

// n points on a cubic with x spread evenly over [-1, 1] and a small deterministic scatter
// (those of quillon_bench's large case).
struct Points {
  std::vector<Extended> X, Y;
};

const Points& Generated() {
  static const Points p = [] {
    Points q;
    for (std::int32_t i = 0; i < kPoints; ++i) {
      const double x = -1 + 2 * static_cast<double>(i) / (kPoints - 1);
      const std::uint32_t hash = static_cast<std::uint32_t>(i) * 2654435761u;
      const double scatter = (static_cast<double>(hash) / 4294967296.0 - 0.5) / 1000;
      q.X.push_back(x);
      q.Y.push_back(1 + x - 2 * x * x + x * x * x / 2 + scatter);
    }
    return q;
  }();
  return p;
}

std::vector<Extended> At() {
  std::vector<Extended> at;
  for (std::int32_t i = 0; i < kAt; ++i) at.push_back(-1.1L + 2.2L * i / (kAt - 1));
  return at;
}

void OneFit(benchmark::State& state) {
  const Points& p = Generated();
  std::vector<Extended> coefs(kTerms);
  for (auto _ : state) {
    OrthogonalPolyFit(p.X, p.Y, coefs, kPoints, kTerms);
    benchmark::DoNotOptimize(coefs.data());
  }
}

void WholeTable(benchmark::State& state) {
  const Points& p = Generated();
  for (auto _ : state) benchmark::DoNotOptimize(DegreeTable(p.X, p.Y, {}, kPoints, kTerms));
  state.SetLabel("ref=OrthogonalPolyFit" + kCase);
}

// The curve alone, as numpy's polyval gives it: Horner's rule on the power-basis
// coefficients.
void Horner(benchmark::State& state) {
  const Points& p = Generated();
  std::vector<Extended> coefs(kTerms);
  OrthogonalPolyFit(p.X, p.Y, coefs, kPoints, kTerms);
  const std::vector<Extended> at = At();
  std::vector<Extended> values(at.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < at.size(); ++i) {
      Extended v = coefs[kTerms - 1];
      for (std::int32_t k = kTerms - 2; k >= 0; --k)
        v = v * at[i] + coefs[static_cast<std::size_t>(k)];
      values[i] = v;
    }
    benchmark::DoNotOptimize(values.data());
  }
}

void Bands(benchmark::State& state, std::optional<TBand> band) {
  const Points& p = Generated();
  const auto fit = LeastSquaresStatistics(p.X, p.Y, {}, kPoints, kTerms);
  const std::vector<Extended> at = At();
  std::vector<Extended> values(at.size()), lower(at.size()), upper(at.size());
  for (auto _ : state) {
    PredictCurve(*fit, at, band, 0.95L, values, lower, upper);
    benchmark::DoNotOptimize(upper.data());
  }
  state.SetLabel("ref=HornerCurve/x" + std::to_string(kAt) + "/terms" + std::to_string(kTerms));
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark(("OrthogonalPolyFit" + kCase).c_str(), OneFit)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("DegreeTable" + kCase).c_str(), WholeTable)
      ->Unit(benchmark::kMillisecond);
  const std::string at = "/x" + std::to_string(kAt) + "/terms" + std::to_string(kTerms);
  benchmark::RegisterBenchmark(("HornerCurve" + at).c_str(), Horner)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("Curve" + at).c_str(), Bands, std::nullopt)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("ConfidenceBand" + at).c_str(), Bands, TBand::Confidence)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("PredictionBand" + at).c_str(), Bands, TBand::Prediction)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace quillon::bench

int main(int argc, char** argv) { return quillon::bench::RunWithRatios(argc, argv); }
