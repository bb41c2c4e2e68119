// The degree table and the intervals against R and the exact values: for every problem of
// problems.csv, unweighted and weighted (w = 1, 1.25, 1.5, 1.75 in turn), the nested fits of
// 1 to max_terms terms (DegreeTable) and, for each fit of 2 terms or more, R's confint and
// predict at 0.95 at three x values (Intervals), each figure scored in significant digits
// against the exact value (testing/exact_figures.h) and against R's (r_degrees.csv, made by
// degrees_r.R). Every value is the double nearest to its decimal, as R reads it.
//
// It prints, per figure: the fewest digits Quillon keeps against the exact values; R's;
// the fewest digits Quillon and R agree to where R keeps 11 or more (the goal: 10); and the
// fewest Quillon keeps on the figures where R keeps fewer than 11. With --list, every
// figure below 10 digits of either.
//
//   quillon_degrees_study [--list]
#include <quillon/CurveFitExact.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "statistics/r_figures.h"
#include "engine/degree_table.h"
#include "engine/intervals.h"
#include "engine/statistics.h"
#include "testing/exact_figures.h"

namespace quillon::bench {
namespace {

constexpr Extended kMaxDigits = kExtendedDigits;

// Digits of Value against Reference: -log10 of the relative error, at most 19; 19 where
// both are 0, 0 where only the reference is.
Extended Digits(Extended Value, Extended Reference) {
  if (Value == Reference) return kMaxDigits;
  if (Reference == 0 || !std::isfinite(Value)) return 0;
  return std::clamp<Extended>(-std::log10(std::fabs((Value - Reference) / Reference)), 0,
                              kMaxDigits);
}

enum EFigure {
  kRss,
  kR2,
  kAdjR2,
  kSigma,
  kAic,
  kBic,
  kF,
  kFP,
  kPress,
  kConfint,
  kFit,
  kSe,
  kConfBand,
  kPredBand,
  kFigures
};
const char* const kNames[kFigures] = {"RSS",
                                      "R²",
                                      "adjusted R²",
                                      "sigma",
                                      "AIC",
                                      "BIC",
                                      "F (anova)",
                                      "p of F",
                                      "PRESS",
                                      "confint",
                                      "predict: fit",
                                      "predict: se.fit",
                                      "confidence band",
                                      "prediction band"};

struct TTally {
  int figures = 0;
  Extended fewest = kMaxDigits;
  std::string worst;
  void Add(Extended d, const std::string& where) {
    ++figures;
    if (d < fewest) fewest = d, worst = where;
  }
};

// Per figure: ours against exact, R against exact, ours against R where R keeps 11, ours
// against exact where R keeps fewer than 11 (or none).
struct TTallies {
  std::array<TTally, kFigures> ours, r, agree, rest;
};

struct TScorer {
  TTallies& t;
  const TRFigures& r;
  std::string key;  // "file,x,y,weighted,"
  bool list = false;

  void Score(EFigure f, std::int32_t Terms, const char* RName, std::int32_t Index,
             const std::optional<Extended>& Ours, const std::optional<Extended>& Exact) {
    if (!Exact) return;  // undefined: every source agrees it is (checked in the tests)
    const std::string where =
        key + std::to_string(Terms) + "," + RName + "," + std::to_string(Index);
    const Extended ours = Ours ? Digits(*Ours, *Exact) : 0;
    t.ours[f].Add(ours, where);
    const auto at = r.find(where);
    const bool hasR = at != r.end() && !std::isnan(at->second);
    const Extended theirs = hasR ? Digits(at->second, *Exact) : 0;
    if (at != r.end()) t.r[f].Add(theirs, where);
    if (hasR && theirs >= 11)
      t.agree[f].Add(Ours ? Digits(*Ours, at->second) : 0, where);
    else
      t.rest[f].Add(ours, where);
    if (list && (ours < 10 || theirs < 10))
      std::printf("%s: ours %.1Lf, R %s\n", where.c_str(), ours,
                  hasR ? std::to_string(static_cast<double>(theirs)).c_str() : "none");
  }
};

// The problems of problems.csv, each once with its most terms.
std::vector<TProblem> Problems() {
  std::vector<TProblem> all =
      ListedProblems(QUILLON_DATA_DIR, QUILLON_STATISTICS_DIR "/problems.csv");
  std::vector<TProblem> out;
  for (TProblem& p : all) {
    if (!out.empty() && out.back().File == p.File && out.back().XName == p.XName &&
        out.back().YName == p.YName)
      out.back().Terms = std::max(out.back().Terms, p.Terms);
    else
      out.push_back(std::move(p));
  }
  return out;
}

void Print(const char* Title, const std::array<TTally, kFigures>& Tallies, bool Worst) {
  std::printf("| %s |", Title);
  for (int f = 0; f < kFigures; ++f) {
    const TTally& t = Tallies[static_cast<std::size_t>(f)];
    if (t.figures == 0)
      std::printf(" — |");
    else
      std::printf(" %.1Lf (%d) |", t.fewest, t.figures);
  }
  std::printf("\n");
  if (!Worst) return;
}

}  // namespace
}  // namespace quillon::bench

int main(int argc, char** argv) {
  using namespace quillon;
  using namespace quillon::bench;
  const bool list = argc > 1 && std::string(argv[1]) == "--list";
  const TRFigures r = bench::ReadRFigures(QUILLON_STATISTICS_DIR "/r_degrees.csv");
  TTallies tallies;
  for (const TProblem& p : Problems()) {
    const std::int32_t n = p.Points(), top = p.Terms;
    std::vector<Extended> at;
    const Extended lo = *std::min_element(p.X.begin(), p.X.end());
    const Extended hi = *std::max_element(p.X.begin(), p.X.end());
    for (const double v : {static_cast<double>(lo), static_cast<double>((lo + hi) / 2),
                           static_cast<double>(hi + (hi - lo) / 10)})
      at.push_back(v);  // the doubles R's at holds
    for (const bool weighted : {false, true}) {
      std::vector<Extended> w;
      if (weighted)
        for (std::int32_t i = 0; i < n; ++i) w.push_back(1 + static_cast<Extended>(i % 4) / 4);
      TScorer s{tallies, r, p.File + "," + p.XName + "," + p.YName + "," + (weighted ? "1," : "0,"),
                list};
      const TDegreeTable table = DegreeTable(p.X, p.Y, w, n, top);
      const auto exact = reference::ExactDegreeTable(p.X, p.Y, w, top);
      for (std::size_t m = 0; m < table.Rows.size(); ++m) {
        const TDegreeRow& o = table.Rows[m];
        const reference::TExactDegreeRow& e = exact[m];
        s.Score(kRss, o.Terms, "rss", 0, o.ResidualSumOfSquares, e.ResidualSumOfSquares);
        s.Score(kR2, o.Terms, "r_squared", 0, o.RSquared, e.RSquared);
        s.Score(kAdjR2, o.Terms, "adj_r_squared", 0, o.AdjustedRSquared, e.AdjustedRSquared);
        s.Score(kSigma, o.Terms, "sigma", 0, o.Sigma, e.Sigma);
        s.Score(kAic, o.Terms, "aic", 0, o.Aic, e.Aic);
        s.Score(kBic, o.Terms, "bic", 0, o.Bic, e.Bic);
        s.Score(kF, o.Terms, "f", 0, o.F, e.F);
        s.Score(kFP, o.Terms, "f_p", 0, o.FPValue, e.FPValue);
        s.Score(kPress, o.Terms, "press", 0, o.Press, e.Press);
      }
      for (std::int32_t terms = 2; terms <= top; ++terms) {
        const auto fit = LeastSquaresStatistics(p.X, p.Y, w, n, terms);
        if (!fit || fit->Figures.ResidualDegreesOfFreedom <= 0) continue;
        const TIntervals ours = Intervals(*fit, 0.95L, at);
        const auto e =
            reference::ExactIntervals(p.X, p.Y, w, terms, *ours.Coefficients.Quantile, at);
        for (std::int32_t j = 0; j < terms; ++j) {
          const auto k = static_cast<std::size_t>(j);
          s.Score(kConfint, terms, "confint_lower", j, ours.Coefficients.Lower[k], e.Lower[k]);
          s.Score(kConfint, terms, "confint_upper", j, ours.Coefficients.Upper[k], e.Upper[k]);
        }
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(at.size()); ++i) {
          const TPrediction& o = ours.Predictions[static_cast<std::size_t>(i)];
          const reference::TExactPrediction& x = e.Predictions[static_cast<std::size_t>(i)];
          s.Score(kFit, terms, "fit", i, o.Fit, x.Fit);
          s.Score(kSe, terms, "se_fit", i, o.StandardError, x.StandardError);
          s.Score(kConfBand, terms, "conf_lower", i, o.ConfidenceLower, x.ConfidenceLower);
          s.Score(kConfBand, terms, "conf_upper", i, o.ConfidenceUpper, x.ConfidenceUpper);
          s.Score(kPredBand, terms, "pred_lower", i, o.PredictionLower, x.PredictionLower);
          s.Score(kPredBand, terms, "pred_upper", i, o.PredictionUpper, x.PredictionUpper);
        }
      }
    }
  }
  std::printf(
      "Fewest significant digits (and the figures counted), over the problems of\n"
      "bench/statistics/problems.csv, unweighted and weighted\n\n| |");
  for (const char* name : kNames) std::printf(" %s |", name);
  std::printf("\n|---|");
  for (int f = 0; f < kFigures; ++f) std::printf("---:|");
  std::printf("\n");
  Print("Quillon against exact", tallies.ours, false);
  Print("R against exact", tallies.r, false);
  Print("Quillon against R, where R keeps 11", tallies.agree, false);
  Print("Quillon against exact, where R keeps fewer", tallies.rest, false);
  std::printf("\nWorst cases:\n");
  for (int f = 0; f < kFigures; ++f) {
    const auto k = static_cast<std::size_t>(f);
    std::printf("  %s: Quillon %.1Lf (%s); agreement %.1Lf (%s)\n", kNames[f],
                tallies.ours[k].fewest, tallies.ours[k].worst.c_str(), tallies.agree[k].fewest,
                tallies.agree[k].worst.c_str());
  }
  return 0;
}
