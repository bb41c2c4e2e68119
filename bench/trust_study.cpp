// The trust study: how well each fit's expected digits foretell the correct digits of its
// worst coefficient, measured against the exact solution (CurveFitExact) of the same
// extended reals on a corpus of NIST's polynomial problems, R's data sets
// (bench/corpus.h) and seeded random problems of many shapes, offsets and scales.
//
// For each method it prints the share of problems whose estimate understates the digits
// reached by at most 3, the worst overstatement (estimate minus digits reached), which is
// to stay at most 1, and the false warnings: fewer than 6 digits expected (kWarnDigits),
// 6 or more reached. With --list, every problem.
//
//   quillon_trust_study [--list] [--random N] [--seed S]
#include <quillon/CurveFit.h>
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "corpus.h"
#include "engine/exact_comparison.h"
#include "engine/trust.h"

namespace quillon::bench {
namespace {

constexpr Extended kMaxDigits = kExtendedDigits;

// ---- One problem ----------------------------------------------------------------------

struct TOutcome {
  // Digits reached (worst coefficient against the exact solution), -1 for a failure.
  Extended polyFit = -1, powerSums = -1, orthogonal = -1;
  // Estimates; the old figure is the unscaled normal matrix's.
  Extended polyFitEstimate = 0, powerSumsEstimate = 0, orthogonalEstimate = 0, oldEstimate = 0;
};

// The digits of the worst coefficient, each judged against its size as the estimates judge
// it (engine/exact_comparison.h).
Extended Worst(std::span<const Extended> coefs, const TExactFit& exact, const TProblem& p) {
  return WorstCoefficientDigits(coefs, exact.Coefs, Reach(p.X, {}, p.Points()));
}

TOutcome Study(const TProblem& p) {
  TOutcome o;
  const std::int32_t n = p.Points(), m = p.Terms;
  const auto terms = static_cast<std::size_t>(m);
  const TExactFit exact =
      ExactPolyFit(std::span<const Extended>(p.X), std::span<const Extended>(p.Y), n, m);
  std::vector<Extended> c(terms);
  try {
    Extended corr = 0;
    PolyFit(p.X, p.Y, c, corr, n, m);
    o.polyFit = Worst(c, exact, p);
  } catch (const EQuillonError&) {
  }
  try {
    Extended det = 0, corr = 0;
    PolynomialCurveFit(p.X, p.Y, c, det, corr, n, m);
    o.powerSums = Worst(c, exact, p);
  } catch (const EQuillonError&) {
  }
  std::vector<Extended> orthogonal(terms);
  TOrthogonalFitStatistics stats;
  OrthogonalPolyFit(p.X, p.Y, {}, orthogonal, stats, n, m);
  o.orthogonal = Worst(orthogonal, exact, p);
  o.orthogonalEstimate = stats.ExpectedDigits;
  const TNormalAnalysis normal = AnalyseNormalEquations(p.X, n, m);
  // The estimate the report gave before: 19 - log10 of the unscaled condition number.
  o.oldEstimate = normal.ConditionNumber
                      ? std::max<Extended>(0, kExtendedDigits - std::log10(*normal.ConditionNumber))
                      : 0;
  const TMethodTrust trust = ExpectedDigitsOfEachFit(p.X, p.Y, n, m).value();
  o.polyFitEstimate = trust.PolyFit;
  o.powerSumsEstimate = trust.PolynomialCurveFit;
  if (trust.OrthogonalPolyFit != o.orthogonalEstimate) std::abort();  // one figure, two ways
  return o;
}

// ---- Statistics ---------------------------------------------------------------------------

struct TTally {
  explicit TTally(const char* name) : method(name) {}
  const char* method;
  int problems = 0, within3 = 0, overBy1 = 0, falseWarnings = 0;
  Extended worstOver = -99;
  std::string worstCase;

  void Add(Extended estimate, Extended reached, const std::string& name) {
    if (reached < 0) return;  // the fit failed: nothing to foretell
    ++problems;
    const Extended over = estimate - reached;
    if (over >= -3) ++within3;
    if (over > 1) ++overBy1;
    if (estimate < kWarnDigits && reached >= kWarnDigits) ++falseWarnings;
    if (over > worstOver) worstOver = over, worstCase = name;
  }
  void Print() const {
    std::printf("| %s | %d | %.1f %% | %+.1Lf | %d | %d | %s |\n", method, problems,
                problems ? 100.0 * within3 / problems : 0.0, worstOver, overBy1, falseWarnings,
                worstCase.c_str());
  }
};

}  // namespace
}  // namespace quillon::bench

int main(int argc, char** argv) {
  using namespace quillon;
  using namespace quillon::bench;
  const auto options = StudyOptions(argc, argv, "quillon_trust_study", 1000);
  if (!options) return 2;
  const bool list = options->List;
  const int randomCount = options->RandomCount;
  const std::uint64_t seed = options->Seed;
  std::vector<TProblem> problems = NistProblems(QUILLON_TEST_DATA);
  for (TProblem& p : RealProblems(QUILLON_TEST_DATA)) problems.push_back(std::move(p));
  // The statistics study's series too (calendar time, geophysical, biological), each fit
  // once: Nile and LakeHuron are in both lists.
  for (TProblem& p : ListedProblems(QUILLON_TEST_DATA, QUILLON_STATISTICS_DIR "/problems.csv"))
    if (std::none_of(problems.begin(), problems.end(),
                     [&](const TProblem& q) { return q.Name == p.Name && q.Terms == p.Terms; }))
      problems.push_back(std::move(p));
  const std::size_t named = problems.size();
  for (TProblem& p : RandomProblems(randomCount, seed)) problems.push_back(std::move(p));

  TTally polyFit{"PolyFit"}, powerSums{"PolynomialCurveFit"}, orthogonal{"OrthogonalPolyFit"},
      oldPolyFit{"PolyFit, unscaled normal matrix (the former expected_digits)"};
  TTally namedPolyFit{"PolyFit, NIST and R only"},
      namedPowerSums{"PolynomialCurveFit, NIST and R only"},
      namedOrthogonal{"OrthogonalPolyFit, NIST and R only"},
      namedOld{"PolyFit, NIST and R only, the former expected_digits"};
  if (list)
    std::printf(
        "problem | terms | PolyFit est/got | PolynomialCurveFit est/got | OrthogonalPolyFit "
        "est/got\n");
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const TProblem& p = problems[i];
    const TOutcome o = Study(p);
    polyFit.Add(o.polyFitEstimate, o.polyFit, p.Name + ", " + std::to_string(p.Terms) + " terms");
    powerSums.Add(o.powerSumsEstimate, o.powerSums,
                  p.Name + ", " + std::to_string(p.Terms) + " terms");
    orthogonal.Add(o.orthogonalEstimate, o.orthogonal,
                   p.Name + ", " + std::to_string(p.Terms) + " terms");
    oldPolyFit.Add(o.oldEstimate, o.polyFit, p.Name + ", " + std::to_string(p.Terms) + " terms");

    if (i < named) {
      namedPolyFit.Add(o.polyFitEstimate, o.polyFit, p.Name);
      namedPowerSums.Add(o.powerSumsEstimate, o.powerSums, p.Name);
      namedOrthogonal.Add(o.orthogonalEstimate, o.orthogonal, p.Name);
      namedOld.Add(o.oldEstimate, o.polyFit, p.Name);
    }
    if (list)
      std::printf("%s | %d | %.1Lf/%.1Lf | %.1Lf/%.1Lf | %.1Lf/%.1Lf\n", p.Name.c_str(), p.Terms,
                  o.polyFitEstimate, o.polyFit, o.powerSumsEstimate, o.powerSums,
                  o.orthogonalEstimate, o.orthogonal);
  }
  std::printf("%zu problems: %zu of NIST and R, %zu random (seed %llu)\n\n", problems.size(), named,
              problems.size() - named, static_cast<unsigned long long>(seed));
  std::printf(
      "| method | fits | understates by at most 3 | worst overstatement | overstated by more than "
      "1 "
      "| false warnings | worst case |\n|---|---:|---:|---:|---:|---:|---|\n");
  for (const TTally* t : {&polyFit, &powerSums, &orthogonal, &namedPolyFit, &namedPowerSums,
                          &namedOrthogonal, &oldPolyFit, &namedOld})
    t->Print();
  return 0;
}
