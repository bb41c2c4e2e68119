// The statistics study: how many digits each statistic keeps against the exact values
// (CurveFitExact), for the least-squares statistics of the orthogonal factorisation
// (LeastSquaresStatistics, what the report and Python give), for the figures the report
// gave before from PolyFit's residuals and the inverse of the normal equations, and for
// R's summary(lm(y ~ poly(x, d, raw = TRUE))) (r_summary.csv, made by statistics_r.R).
// The problems are pairs of columns of R's data sets (problems.csv): calendar-time series
// (monthly, quarterly, yearly), geophysical, biological and physical measurements, each
// with a range of terms; every value is the double nearest to its decimal, as R reads it.
//
// It prints, per figure and source, the fewest digits kept and the share of fits keeping
// 10 or more; then how the expected digits of the least-squares statistics foretell the
// digits reached (overstated by more than 1, false warnings: fewer than 6 expected, 6 or
// more reached). With --list, every fit.
//
// With --random N, also N seeded random problems of the trust study's kinds (clusters,
// offsets up to 3·10^6, noise down to 0), which have no R figures, for the expected digits.
//
//   quillon_statistics_study [--list] [--random N] [--seed S]
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitOrthogonal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "statistics/r_figures.h"
#include "engine/exact_comparison.h"
#include "engine/statistics.h"
#include "engine/trust.h"

namespace quillon::bench {
namespace {

constexpr Extended kMaxDigits = kExtendedDigits;

struct TStatProblem {
  TProblem Problem;
  bool HasR = true;  // R's figures are in r_summary.csv
};

std::vector<TStatProblem> Problems() {
  std::vector<TStatProblem> out;
  for (TProblem& p : ListedProblems(QUILLON_TEST_DATA, QUILLON_STATISTICS_DIR "/problems.csv"))
    out.push_back({std::move(p)});
  return out;
}

std::string Key(const TStatProblem& p, const std::string& Figure, std::size_t Term) {
  return p.Problem.File + "," + p.Problem.XName + "," + p.Problem.YName + "," +
         std::to_string(p.Problem.Terms) + "," + Figure + "," + std::to_string(Term);
}

// The figures compared, each a name and, per term or once, a value.
struct TFigures {
  std::vector<std::optional<Extended>> Coef, Sd, T, P;
  std::optional<Extended> Sigma, R2, AdjR2, F, FP, Rss;
};

TFigures FromStatistics(const TFitStatistics& s) {
  return {s.Coefficients,
          s.CoefficientStandardDeviations,
          s.CoefficientTValues,
          s.CoefficientPValues,
          s.ResidualStandardDeviation,
          s.RSquared,
          s.AdjustedRSquared,
          s.FStatistic,
          s.FPValue,
          s.ResidualSumOfSquares};
}

TFigures FromR(const TRFigures& r, const TStatProblem& p) {
  const auto get = [&](const std::string& figure, std::size_t term) -> std::optional<Extended> {
    const auto at = r.find(Key(p, figure, term));
    if (at == r.end() || std::isnan(at->second)) return std::nullopt;
    return at->second;
  };
  TFigures f;
  for (std::size_t j = 0; j < static_cast<std::size_t>(p.Problem.Terms); ++j) {
    f.Coef.push_back(get("coefficient", j));
    f.Sd.push_back(get("sd", j));
    f.T.push_back(get("t", j));
    f.P.push_back(get("p", j));
  }
  f.Sigma = get("sigma", 0);
  f.R2 = get("r_squared", 0);
  f.AdjR2 = get("adj_r_squared", 0);
  f.F = get("f", 0);
  f.FP = get("f_p", 0);
  return f;
}

// The exact figures: rationals and roots, with t as the root of c²/sd² and the p-values
// from the nearest exact t and F (Boost.Math in extended precision).
struct TExactFigures {
  std::vector<std::optional<TExactReal>> Coef, Sd, T;
  std::vector<std::optional<Extended>> P;
  std::optional<TExactReal> Sigma, R2, AdjR2, F, Rss;
  std::optional<Extended> FP;
};

TExactFigures Exact(const TExactFit& fit) {
  TExactFigures e;
  const TExactStatistics& s = fit.Statistics;
  for (std::size_t j = 0; j < fit.Coefs.size(); ++j) {
    e.Coef.push_back(fit.Coefs[j]);
    e.Sd.push_back(s.CoefficientStandardDeviations[j]);
    std::optional<TExactReal> t;
    if (s.CoefficientStandardDeviations[j] && sgn(s.CoefficientStandardDeviations[j]->Rational)) {
      TExactReal v;
      const mpq_class& c = fit.Coefs[j].Rational;
      v.Rational = c * c / s.CoefficientStandardDeviations[j]->Rational;
      v.Root = true;
      v.Sign = sgn(c);
      v.Nearest = NearestExtendedRoot(v.Rational) * (v.Sign < 0 ? -1 : 1);
      t = v;
    }
    e.T.push_back(t);
    e.P.push_back(t ? TwoSidedTPValue(t->Nearest, s.ResidualDegreesOfFreedom) : std::nullopt);
  }
  e.Sigma = s.ResidualStandardDeviation;
  e.R2 = s.RSquared;
  e.AdjR2 = s.AdjustedRSquared;
  e.F = s.FStatistic;
  e.Rss = s.ResidualSumOfSquares;
  e.FP = s.FStatistic ? FPValue(s.FStatistic->Nearest, s.RegressionDegreesOfFreedom,
                                s.ResidualDegreesOfFreedom)
                      : std::nullopt;
  return e;
}

// Digits of a figure against its exact value; 0 where the figure is missing but the exact
// value is not (R's aliased terms), nothing where neither is.
std::optional<Extended> Score(const std::optional<Extended>& v,
                              const std::optional<TExactReal>& e) {
  if (!e) return std::nullopt;
  if (!v) return Extended{0};
  return CorrectDigits(*v, *e);
}

std::optional<Extended> ScoreP(const std::optional<Extended>& v, const std::optional<Extended>& e) {
  if (!e) return std::nullopt;
  if (!v) return Extended{0};
  if (*e == 0) return *v == 0 ? kMaxDigits : 0;
  const Extended rel = std::fabs((*v - *e) / *e);
  return rel == 0 ? kMaxDigits : std::clamp<Extended>(-std::log10(rel), 0, kMaxDigits);
}

// The figure classes of the tables.
enum EFigure { kCoef, kSd, kT, kP, kSigma, kR2, kAdjR2, kF, kFP, kRss, kFigures };
const char* const kFigureNames[kFigures] = {"coefficients", "sd",      "t", "p",      "sigma",
                                            "R²",           "adj. R²", "F", "p of F", "RSS"};

// The worst digits of each class for one source on one fit.
using TScores = std::array<std::optional<Extended>, kFigures>;

void Worst(std::optional<Extended>& slot, const std::optional<Extended>& digits) {
  if (!digits) return;
  slot = slot ? std::min(*slot, *digits) : *digits;
}

// The coefficients are judged against their sizes, as every digit count of coefficients is
// (engine/exact_comparison.h), the other figures by their relative errors.
TScores ScoreAll(const TFigures& f, const TExactFigures& e, Extended Reach) {
  TScores s;
  const auto at = [](const std::vector<std::optional<Extended>>& v, std::size_t j) {
    return j < v.size() ? v[j] : std::nullopt;
  };
  std::vector<Extended> coefs;
  std::vector<TExactReal> exact;
  bool complete = true;
  for (std::size_t j = 0; j < e.Coef.size(); ++j) {
    complete = complete && at(f.Coef, j).has_value();
    coefs.push_back(at(f.Coef, j).value_or(0));
    exact.push_back(*e.Coef[j]);
  }
  Worst(s[kCoef], complete ? WorstCoefficientDigits(coefs, exact, Reach) : Extended{0});
  for (std::size_t j = 0; j < e.Coef.size(); ++j) {
    Worst(s[kSd], Score(at(f.Sd, j), e.Sd[j]));
    Worst(s[kT], Score(at(f.T, j), e.T[j]));
    Worst(s[kP], ScoreP(at(f.P, j), e.P[j]));
  }
  Worst(s[kSigma], Score(f.Sigma, e.Sigma));
  Worst(s[kR2], Score(f.R2, e.R2));
  Worst(s[kAdjR2], Score(f.AdjR2, e.AdjR2));
  Worst(s[kF], Score(f.F, e.F));
  Worst(s[kFP], ScoreP(f.FP, e.FP));
  if (f.Rss) Worst(s[kRss], Score(f.Rss, e.Rss));
  return s;
}

// The digits each figure of the least-squares statistics is expected to keep, worst per class.
TScores Expected(const TFitStatistics& d) {
  TScores s;
  for (const auto& v : d.Coefficients) Worst(s[kCoef], v);
  for (const auto& v : d.CoefficientStandardDeviations) Worst(s[kSd], v);
  for (const auto& v : d.CoefficientTValues) Worst(s[kT], v);
  for (const auto& v : d.CoefficientPValues) Worst(s[kP], v);
  Worst(s[kSigma], d.ResidualStandardDeviation);
  Worst(s[kR2], d.RSquared);
  Worst(s[kAdjR2], d.AdjustedRSquared);
  Worst(s[kF], d.FStatistic);
  Worst(s[kFP], d.FPValue);
  Worst(s[kRss], d.ResidualSumOfSquares);
  return s;
}

struct TTally {
  int fits = 0, atLeast10 = 0;
  Extended fewest = kMaxDigits;
  std::string worstCase;
  void Add(const std::optional<Extended>& digits, const std::string& name) {
    if (!digits) return;
    ++fits;
    if (*digits >= 10) ++atLeast10;
    if (*digits < fewest) fewest = *digits, worstCase = name;
  }
};

struct TTrustTally {
  int fits = 0, overBy1 = 0, falseWarnings = 0, warnings = 0;
  Extended worstOver = -99;
  std::string worstCase;
  void Add(const std::optional<Extended>& expected, const std::optional<Extended>& reached,
           const std::string& name) {
    if (!expected || !reached) return;
    ++fits;
    const Extended over = *expected - *reached;
    if (over > 1) ++overBy1;
    if (*expected < kWarnDigits) ++warnings;
    if (*expected < kWarnDigits && *reached >= kWarnDigits) ++falseWarnings;
    if (over > worstOver) worstOver = over, worstCase = name;
  }
};

std::string Text(const std::optional<Extended>& d) {
  if (!d) return "—";
  char t[16];
  std::snprintf(t, sizeof t, "%.1Lf", *d);
  return t;
}

}  // namespace
}  // namespace quillon::bench

int main(int argc, char** argv) {
  using namespace quillon;
  using namespace quillon::bench;
  const auto options = StudyOptions(argc, argv, "quillon_statistics_study", 0);
  if (!options) return 2;
  const bool list = options->List;
  const int randomCount = options->RandomCount;
  const std::uint64_t seed = options->Seed;
  std::vector<TStatProblem> problems = Problems();
  const std::size_t named = problems.size();
  for (TProblem& p : RandomProblems(randomCount, seed)) problems.push_back({std::move(p), false});
  const TRFigures r = bench::ReadRFigures(QUILLON_STATISTICS_DIR "/r_summary.csv");

  enum { kOurs, kOursAccurate, kOld, kOldPowerSums, kR, kSources };
  const char* const sourceNames[kSources] = {
      "least-squares statistics (orthogonal factorisation)",
      "the same, where the orthogonal coefficients keep 14 digits or more",
      "PolyFit's residuals and normal equations (the former --stats, test 1)",
      "PolynomialCurveFit's residuals and normal equations (the former --stats, test 2)",
      "R summary(lm)"};
  std::array<std::array<TTally, kFigures>, kSources> tallies{};
  std::array<TTrustTally, kFigures> trust{};
  if (list) std::printf("fit | coef sd t p sigma R² adjR² F pF RSS (ours; old; R) | expected\n");
  for (const TStatProblem& sp : problems) {
    const TProblem& p = sp.Problem;
    const std::int32_t n = p.Points(), m = p.Terms;
    const std::string name = p.Name + ", " + std::to_string(m) + " terms";
    const TExactFit exactFit =
        ExactPolyFit(std::span<const Extended>(p.X), std::span<const Extended>(p.Y), n, m);
    const TExactFigures exact = Exact(exactFit);

    std::array<TScores, kSources> scores{};
    const Extended reach = Reach(p.X, {}, n);
    const auto ours = LeastSquaresStatistics(p.X, p.Y, {}, n, m);
    TScores expected;
    if (ours) {
      scores[kOurs] = ScoreAll(FromStatistics(ours->Figures), exact, reach);
      expected = Expected(ours->ExpectedDigits);
      if (scores[kOurs][kCoef] && *scores[kOurs][kCoef] >= 14)
        scores[kOursAccurate] = scores[kOurs];
    }
    // The former figures: a normal-equation fit's own residuals and the inverse of the
    // normal matrix as GaussJordan leaves it.
    for (const int source : {kOld, kOldPowerSums}) {
      try {
        std::vector<Extended> coefs(static_cast<std::size_t>(m));
        Extended corr = 0, det = 0;
        if (source == kOld)
          PolyFit(p.X, p.Y, coefs, corr, n, m);
        else
          PolynomialCurveFit(p.X, p.Y, coefs, det, corr, n, m);
        std::vector<TReportPoint> points;
        AppendFittedPoints(coefs, m, p.X, p.Y, n, points);
        const TNormalAnalysis normal = AnalyseNormalEquations(p.X, n, m);
        scores[source] = ScoreAll(
            FromStatistics(FitStatistics(points, coefs, m, normal.InverseDiagonal)), exact, reach);
      } catch (const EQuillonError&) {
        for (auto& s : scores[source]) s = Extended{0};
      }
    }
    if (sp.HasR) scores[kR] = ScoreAll(FromR(r, sp), exact, reach);
    for (int s = 0; s < kSources; ++s)
      for (int f = 0; f < kFigures; ++f) tallies[s][f].Add(scores[s][f], name);
    for (int f = 0; f < kFigures; ++f) trust[f].Add(expected[f], scores[kOurs][f], name);
    if (list) {
      std::printf("%s |", name.c_str());
      for (const int s : {kOurs, kOld, kOldPowerSums, kR}) {
        for (int f = 0; f < kFigures; ++f) std::printf(" %s", Text(scores[s][f]).c_str());
        std::printf(" ;");
      }
      std::printf(" |");
      for (int f = 0; f < kFigures; ++f) std::printf(" %s", Text(expected[f]).c_str());
      std::printf("\n");
    }
  }
  std::printf(
      "%zu fits of R's data sets (bench/statistics/problems.csv), %zu random (seed %llu)\n\n",
      named, problems.size() - named, static_cast<unsigned long long>(seed));
  std::printf("Fewest digits kept, and the share of fits keeping 10 or more (p: 9 or more)\n\n");
  std::printf("| figure |");
  for (const char* s : sourceNames) std::printf(" %s |", s);
  std::printf("\n|---|---:|---:|---:|---:|---:|\n");
  for (int f = 0; f < kFigures; ++f) {
    if (f == kRss) continue;  // R prints no RSS
    std::printf("| %s |", kFigureNames[f]);
    for (int s = 0; s < kSources; ++s) {
      const TTally& t = tallies[s][f];
      if (t.fits == 0) {
        std::printf(" — |");
        continue;
      }
      std::printf(" %.1Lf (%.0f %%) |", t.fewest + 0.0L, 100.0 * t.atLeast10 / t.fits);
    }
    std::printf("\n");
  }
  std::printf("\nWorst cases:\n");
  for (int s = 0; s < kSources; ++s)
    for (int f = 0; f < kFigures; ++f)
      if (tallies[s][f].fits && tallies[s][f].fewest < 10)
        std::printf("  %s, %s: %.1Lf digits, %s\n", sourceNames[s], kFigureNames[f],
                    tallies[s][f].fewest, tallies[s][f].worstCase.c_str());
  std::printf("\nExpected digits of the least-squares statistics against the digits reached\n\n");
  std::printf(
      "| figure | fits | warnings | overstated by more than 1 | false warnings | worst "
      "overstatement |\n");
  std::printf("|---|---:|---:|---:|---:|---|\n");
  for (int f = 0; f < kFigures; ++f) {
    const TTrustTally& t = trust[f];
    std::printf("| %s | %d | %d | %d | %d | %+.1Lf (%s) |\n", kFigureNames[f], t.fits, t.warnings,
                t.overBy1, t.falseWarnings, t.worstOver, t.worstCase.c_str());
  }
  return 0;
}
