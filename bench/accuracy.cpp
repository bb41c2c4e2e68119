// Accuracy tables.
//
// The first: correct significant digits of the three fits and two peers against the exact
// least-squares solution, computed in rational arithmetic from the data's decimals by
// ExactPolyFit, and for set 10 with 11 terms also against the certified values published
// by NIST.
//
// The second: the worst coefficient of each fit and of two peers in double precision,
// numpy's Polynomial.fit(x, y, deg).convert() (run through Debian's /usr/bin/python3 in
// the same run) and Eigen's column-pivoting QR of the design, on NIST's polynomial
// problems and on pairs of columns of R's data sets (bench/corpus.h). Every method gets
// the same binary values, the doubles nearest to the decimals, and is scored against the
// exact solution of those values. "goal" is min(16, numpy + 2), which the orthogonal fit
// is to reach.
//
// Digits are -log10(relative error), capped at 19 (about what an extended real carries)
// and floored at 0; "worst coef" is the smallest over the coefficients.
#include <quillon/CurveFit.h>
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "peers.h"
#include "engine/data_sets.h"

namespace quillon::bench {
namespace {

constexpr Extended kMaxDigits = kExtendedDigits;

// What a method is scored against: the exact coefficients, R², and the correlation
// coefficient sqrt(R²) with the sign of the slope for a straight line.
struct Truth {
  std::vector<TExactReal> coefs;
  TExactReal r2, corr;
};

Truth FromFit(const TExactFit& fit) {
  Truth t{fit.Coefs, fit.RSquared.value(), fit.CorrCoef.value()};
  if (fit.Coefs.size() == 2 && fit.Coefs[1].Sign < 0) {
    t.corr.Sign = -t.corr.Sign;
    t.corr.Nearest = -t.corr.Nearest;
  }
  return t;
}

struct Row {
  std::optional<Extended> coefs, corr, r2;
  std::string error;
};

Row Score(const std::vector<long double>& coefs, std::optional<long double> corr,
          std::optional<long double> r2, const Truth& t) {
  Row row;
  Extended worst = kMaxDigits;
  for (std::size_t j = 0; j < t.coefs.size(); ++j)
    worst = std::min(worst, CorrectDigits(coefs[j], t.coefs[j]));
  row.coefs = worst;
  if (corr) row.corr = CorrectDigits(*corr, t.corr);
  if (r2) row.r2 = CorrectDigits(*r2, t.r2);
  return row;
}

template <class F>
Row Guard(F f) {
  try {
    return f();
  } catch (const std::exception& e) {
    Row r;
    r.error = e.what();
    return r;
  }
}

std::string Cell(const std::optional<Extended>& v) {
  if (!v) return "—";
  char b[16];
  std::snprintf(b, sizeof b, "%.1Lf", *v);
  return b;
}

void Print(const char* what, const std::string& method, const Row& r) {
  if (!r.error.empty())
    std::printf("| %s | %s | error: %s | | |\n", what, method.c_str(), r.error.c_str());
  else
    std::printf("| %s | %s | %s | %s | %s |\n", what, method.c_str(), Cell(r.coefs).c_str(),
                Cell(r.corr).c_str(), Cell(r.r2).c_str());
}

// Every method on one data set and number of terms, scored against `truth`.
void Compare(const TFitDataSet& d, int terms, const Truth& truth, const char* label) {
  Print(label, "PolyFit", Guard([&] {
          std::array<Extended, 16> c{};
          Extended corr = 0;
          PolyFit(d.X, d.Y, c, corr, d.NumPoints, terms);
          return Score({c.begin(), c.end()}, corr, std::nullopt, truth);
        }));
  Print(label, "PolynomialCurveFit", Guard([&] {
          std::array<Extended, 16> c{};
          Extended det = 0, corr = 0;
          PolynomialCurveFit(d.X, d.Y, c, det, corr, d.NumPoints, terms);
          return Score({c.begin(), c.end()}, corr, det, truth);
        }));
  Print(label, "OrthogonalPolyFit", Guard([&] {
          std::array<Extended, 16> c{};
          TOrthogonalFitStatistics stats;
          OrthogonalPolyFit(d.X, d.Y, {}, c, stats, d.NumPoints, terms);
          Extended mean = 0, sst = 0;
          for (int i = 0; i < d.NumPoints; ++i) mean += d.Y[i];
          mean /= d.NumPoints;
          for (int i = 0; i < d.NumPoints; ++i) sst += (d.Y[i] - mean) * (d.Y[i] - mean);
          const Extended r2 = 1 - stats.ResidualSumOfSquares / sst;
          return Score({c.begin(), c.end()}, std::sqrt(r2) * (terms == 2 && c[1] < 0 ? -1 : 1), r2,
                       truth);
        }));
  Print(label, "GSL multifit (SVD, double)", Guard([&] {
          peers::GslFit fit(d.X.data(), d.Y.data(), d.NumPoints, terms);
          double chisq = 0;
          const std::vector<double> c = fit.Solve(chisq);
          double sy = 0, syy = 0;
          for (int i = 0; i < d.NumPoints; ++i)
            sy += static_cast<double>(d.Y[i]),
                syy += static_cast<double>(d.Y[i]) * static_cast<double>(d.Y[i]);
          const double r2 = 1 - chisq / (syy - sy * sy / d.NumPoints);
          return Score({c.begin(), c.end()}, std::sqrt(r2) * (terms == 2 && c[1] < 0 ? -1 : 1), r2,
                       truth);
        }));
  Print(label, "Eigen ColPivQR (long double)", Guard([&] {
          const peers::MatrixL V = peers::Vandermonde(d.X.data(), d.NumPoints, terms);
          const peers::VectorL y = Eigen::Map<const peers::VectorL>(d.Y.data(), d.NumPoints);
          const peers::VectorL c = peers::EigenQR(V, y);
          const long double sres = (V * c - y).squaredNorm();
          const long double mean = y.mean();
          const long double stot = (y.array() - mean).square().sum();
          const long double r2 = 1 - sres / stot;
          return Score({c.data(), c.data() + terms},
                       std::sqrt(r2) * (terms == 2 && c[1] < 0 ? -1 : 1), r2, truth);
        }));
}

// The exact least-squares fit of a data set's decimals.
TExactFit ExactFit(const TFitDataSet& d, int terms) {
  const std::vector<std::string> x = DecimalTexts(std::span(d.X).first(d.NumPoints));
  const std::vector<std::string> y = DecimalTexts(std::span(d.Y).first(d.NumPoints));
  return ExactPolyFit(std::span<const std::string>(x), std::span<const std::string>(y), d.NumPoints,
                      terms);
}

TExactReal ExactRealOf(const char* text) {
  TExactReal v;
  v.Rational = ExactRational(std::string_view(text));
  v.Sign = sgn(v.Rational);
  v.Nearest = NearestExtended(v.Rational);
  return v;
}

// NIST's certified regression results for this 82-point, degree-10 problem (Statistical
// Reference Datasets, linear regression, higher difficulty): B0 .. B10 and R².
const char* const kCertified[] = {
    "-1467.48961422980",      "-2772.17959193342",     "-2316.37108160893",
    "-1127.97394098372",      "-354.478233703349",     "-75.1242017393757",
    "-10.8753180355343",      "-1.06221498588947",     "-0.670191154593408E-01",
    "-0.246781078275479E-02", "-0.402962525080404E-04"};
const char* const kCertifiedR2 = "0.996727416185620";

// ---- The orthogonal fit against the seed fits and peers in double ---------------------

// The worst coefficient's digits; empty when the method failed.
using Digits = std::optional<Extended>;

Digits Worst(const std::vector<Extended>& coefs, const TExactFit& exact) {
  Extended worst = kMaxDigits;
  for (std::size_t j = 0; j < exact.Coefs.size(); ++j)
    worst = std::min(worst, CorrectDigits(coefs[j], exact.Coefs[j]));
  return worst;
}

template <class F>
Digits Try(F f) {
  try {
    return f();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// numpy's Polynomial.fit(...).convert() of every problem, in one run of the script; each
// coefficient read back with strtold, so no bit is lost on the way. An empty result for
// a problem numpy failed on, and for all when Python or numpy is missing.
std::vector<std::optional<std::vector<Extended>>> NumpyFits(const std::vector<TProblem>& problems) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("quillon_accuracy_" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(file);
    for (const TProblem& p : problems) {
      out << p.Terms << ' ' << p.Points();
      char b[64];
      for (const Extended v : p.X)
        std::snprintf(b, sizeof b, " %a", static_cast<double>(v)), out << b;
      for (const Extended v : p.Y)
        std::snprintf(b, sizeof b, " %a", static_cast<double>(v)), out << b;
      out << '\n';
    }
  }
  // numpy as its users run it: without this machine's settings for older OpenBLAS builds.
  const std::string command = "env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE '" QUILLON_PYTHON
                              "' '" QUILLON_ACCURACY_NUMPY "' '" +
                              file.string() + "'";
  std::vector<std::optional<std::vector<Extended>>> fits(problems.size());
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[1 << 14];
    for (std::size_t i = 0; i < problems.size() && std::fgets(line, sizeof line, pipe); ++i) {
      if (std::string_view(line).starts_with("error")) continue;
      std::vector<Extended> c;
      char* at = line;
      for (std::int32_t k = 0; k < problems[i].Terms; ++k) c.push_back(std::strtold(at, &at));
      fits[i] = c;
    }
    if (pclose(pipe) != 0)
      std::fprintf(stderr, "quillon_accuracy: numpy failed (Debian: python3-numpy)\n");
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return fits;
}

void CompareWithPeers(const std::vector<TProblem>& problems) {
  std::printf(
      "\n| data | terms | PolyFit | PolynomialCurveFit | OrthogonalPolyFit | numpy Polynomial.fit "
      "| Eigen ColPivQR (double) | goal |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|\n");
  const auto numpy = NumpyFits(problems);
  int met = 0, counted = 0;
  Extended margin = 99;
  std::string tightest;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const TProblem& p = problems[i];
    const std::int32_t n = p.Points(), m = p.Terms;
    const TExactFit exact =
        ExactPolyFit(std::span<const Extended>(p.X), std::span<const Extended>(p.Y), n, m);
    const Digits polyFit = Try([&] {
      std::vector<Extended> c(static_cast<std::size_t>(m));
      Extended corr = 0;
      PolyFit(p.X, p.Y, c, corr, n, m);
      return Worst(c, exact);
    });
    const Digits powerSums = Try([&] {
      std::vector<Extended> c(static_cast<std::size_t>(m));
      Extended det = 0, corr = 0;
      PolynomialCurveFit(p.X, p.Y, c, det, corr, n, m);
      return Worst(c, exact);
    });
    const Digits orthogonal = Try([&] {
      std::vector<Extended> c(static_cast<std::size_t>(m));
      OrthogonalPolyFit(p.X, p.Y, c, n, m);
      return Worst(c, exact);
    });
    const bool numpyFitted = numpy[i].has_value();
    const Extended numpyWorst = numpyFitted ? *Worst(*numpy[i], exact) : 0;
    const Digits numpyDigits = numpyFitted ? Digits(numpyWorst) : Digits();
    const Digits qr = Try([&] {
      Eigen::MatrixXd V(n, m);
      Eigen::VectorXd y(n);
      for (std::int32_t r = 0; r < n; ++r) {
        double power = 1;
        for (std::int32_t k = 0; k < m;
             ++k, power *= static_cast<double>(p.X[static_cast<std::size_t>(r)]))
          V(r, k) = power;
        y(r) = static_cast<double>(p.Y[static_cast<std::size_t>(r)]);
      }
      const Eigen::VectorXd c = peers::EigenQR(V, y);
      return Worst(std::vector<Extended>(c.data(), c.data() + m), exact);
    });
    Digits goal;
    if (numpyFitted) {
      goal = std::min<Extended>(16, numpyWorst + 2);
      ++counted;
      if (orthogonal && *orthogonal >= *goal) ++met;
      if (orthogonal && *orthogonal - *goal < margin) {
        margin = *orthogonal - *goal;
        tightest = p.Name + ", " + std::to_string(m) + " terms";
      }
    }
    std::printf("| %s | %d | %s | %s | %s | %s | %s | %s |\n", p.Name.c_str(), m,
                Cell(polyFit).c_str(), Cell(powerSums).c_str(), Cell(orthogonal).c_str(),
                Cell(numpyDigits).c_str(), Cell(qr).c_str(), Cell(goal).c_str());
  }
  std::printf(
      "\nOrthogonalPolyFit reaches min(16, numpy + 2) on %d of %d problems; the smallest margin is "
      "%.1Lf digits (%s).\n",
      met, counted, margin, tightest.c_str());
}

}  // namespace
}  // namespace quillon::bench

int main() {
  using namespace quillon;
  using namespace quillon::bench;
  std::printf(
      "| data | method | worst coef | corr. coef. | coef. of det. |\n|---|---|---:|---:|---:|\n");
  const std::pair<int, int> cases[] = {{1, 3}, {2, 3}, {3, 4}};
  std::vector<std::pair<int, int>> all(std::begin(cases), std::end(cases));
  for (int terms = 2; terms <= 11; ++terms) all.emplace_back(10, terms);
  for (const auto& [set, terms] : all) {
    const TFitDataSet d = LoadDataSet(set);
    const Truth t = FromFit(ExactFit(d, terms));
    const std::string label =
        "set " + std::to_string(set) + ", " + std::to_string(terms) + " terms";
    Compare(d, terms, t, label.c_str());
  }

  // Set 10 with 11 terms against the certified values.
  Truth nist;
  for (const char* c : kCertified) nist.coefs.push_back(ExactRealOf(c));
  nist.r2 = ExactRealOf(kCertifiedR2);
  nist.corr = {nist.r2.Rational, true, 1, NearestExtendedRoot(nist.r2.Rational)};
  Compare(LoadDataSet(10), 11, nist, "set 10, 11 terms, NIST certified");

  // How well the certified values (15 digits) agree with the exact solution.
  const TExactFit exact = ExactFit(LoadDataSet(10), 11);
  Extended worst = kMaxDigits;
  for (int j = 0; j < 11; ++j)
    worst = std::min(worst, CorrectDigits(nist.coefs[j].Nearest, exact.Coefs[j]));
  std::printf(
      "\nNIST certified coefficients agree with the exact rational solution to %.1Lf digits;"
      " R² to %.1Lf digits.\n",
      worst, CorrectDigits(nist.r2.Nearest, exact.RSquared.value()));

  std::vector<TProblem> problems = NistProblems(QUILLON_TEST_DATA);
  for (TProblem& p : RealProblems(QUILLON_TEST_DATA)) problems.push_back(std::move(p));
  CompareWithPeers(problems);
  return 0;
}
