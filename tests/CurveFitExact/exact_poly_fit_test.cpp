#include <quillon/CurveFitExact.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/expect_error.h"
#include "common/csv_texts.h"

namespace quillon {
namespace {

using Texts = std::vector<std::string>;
using Reals = std::vector<Extended>;

TExactFit FitTexts(const Texts& X, const Texts& Y, std::int32_t NumPoints, std::int32_t NumTerms) {
  return ExactPolyFit(std::span<const std::string>(X), std::span<const std::string>(Y), NumPoints,
                      NumTerms);
}
TExactFit FitTexts(const Texts& X, const Texts& Y, std::int32_t NumTerms) {
  return FitTexts(X, Y, static_cast<std::int32_t>(X.size()), NumTerms);
}

TExactFit FitReals(const Reals& X, const Reals& Y, std::int32_t NumPoints, std::int32_t NumTerms) {
  return ExactPolyFit(std::span<const Extended>(X), std::span<const Extended>(Y), NumPoints,
                      NumTerms);
}
TExactFit FitReals(const Reals& X, const Reals& Y, std::int32_t NumTerms) {
  return FitReals(X, Y, static_cast<std::int32_t>(X.size()), NumTerms);
}

mpq_class Q(long num, long den = 1) {
  mpq_class q(num, den);
  q.canonicalize();
  return q;
}

// The exact value as "d.ddd…e<exponent>", rounded to Digits significant digits, half away
// from zero: how NIST prints its certified values, once their leading zero is moved.
std::string RoundedSignificant(const TExactReal& v, int Digits) {
  const int sign = v.Root ? v.Sign : sgn(v.Rational);
  if (sign == 0) return "0";
  const mpq_class magnitude = abs(v.Rational);  // for a root, the square of the magnitude
  mpz_class low, high;
  mpz_ui_pow_ui(low.get_mpz_t(), 10, static_cast<unsigned long>(Digits - 1));
  high = low * 10;
  long t = Digits - 1 - static_cast<long>(std::floor(std::log10(std::fabs(v.Nearest))));
  for (;;) {
    // m = round(|value|·10^t) = floor((floor(2·|value|·10^t) + 1) / 2), for a root through
    // floor(2·sqrt(s)) = floor(sqrt(4s)).
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(v.Root ? 2 * t : t)));
    mpq_class scaled = magnitude * (v.Root ? 4 : 2);
    if (t >= 0)
      scaled *= power;
    else
      scaled /= power;
    mpz_class twice = scaled.get_num() / scaled.get_den();
    if (v.Root) twice = sqrt(twice);
    const mpz_class m = (twice + 1) / 2;
    if (m >= high) {
      --t;
      continue;
    }
    if (m < low) {
      ++t;
      continue;
    }
    const std::string digits = m.get_str();
    return (sign < 0 ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + "e" +
           std::to_string(Digits - 1 - t);
  }
}

TExactReal Certified(const char* Text) {
  TExactReal v;
  v.Rational = ExactRational(std::string_view(Text));
  v.Sign = sgn(v.Rational);
  v.Nearest = NearestExtended(v.Rational);
  return v;
}

// Every figure NIST certifies for a linear regression, by the name its table gives it.
std::vector<std::pair<std::string, TExactReal>> CertifiedFigures(const TExactFit& fit) {
  std::vector<std::pair<std::string, TExactReal>> figures;
  const TExactStatistics& st = fit.Statistics;
  for (std::size_t j = 0; j < fit.Coefs.size(); ++j) {
    figures.emplace_back("B" + std::to_string(j), fit.Coefs[j]);
    figures.emplace_back("sd B" + std::to_string(j), st.CoefficientStandardDeviations[j].value());
  }
  figures.emplace_back("residual standard deviation", st.ResidualStandardDeviation.value());
  figures.emplace_back("R-squared", st.RSquared.value());
  figures.emplace_back("regression sum of squares", st.RegressionSumOfSquares);
  figures.emplace_back("regression mean square", st.RegressionMeanSquare.value());
  figures.emplace_back("F statistic", st.FStatistic.value());
  figures.emplace_back("residual sum of squares", st.ResidualSumOfSquares);
  figures.emplace_back("residual mean square", st.ResidualMeanSquare.value());
  return figures;
}

struct TCertifiedValue {
  const char* name;
  const char* value;
};

// Each certified value (15 significant digits) equals the exact value rounded to 15.
void ExpectCertified(const TExactFit& fit, const std::vector<TCertifiedValue>& certified) {
  const auto figures = CertifiedFigures(fit);
  ASSERT_EQ(figures.size(), certified.size());
  for (std::size_t i = 0; i < figures.size(); ++i) {
    SCOPED_TRACE(figures[i].first);
    ASSERT_EQ(figures[i].first, certified[i].name);
    EXPECT_EQ(RoundedSignificant(figures[i].second, 15),
              RoundedSignificant(Certified(certified[i].value), 15));
  }
}

// An oracle independent of the solver: the exact least-squares residual is orthogonal to
// every column of the design matrix, sum of x^k·(y - fitted) = 0 for k < p, and its sum of
// squares is SSres.
void ExpectNormalEquationsHold(const std::vector<mpq_class>& x, const std::vector<mpq_class>& y,
                               const TExactFit& fit) {
  const std::size_t p = fit.Coefs.size();
  std::vector<mpq_class> projection(p);
  mpq_class squares = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    mpq_class fitted = 0, power = 1;
    for (std::size_t k = 0; k < p; ++k, power *= x[i]) fitted += fit.Coefs[k].Rational * power;
    const mpq_class residual = y[i] - fitted;
    squares += residual * residual;
    power = 1;
    for (std::size_t k = 0; k < p; ++k, power *= x[i]) projection[k] += power * residual;
  }
  for (std::size_t k = 0; k < p; ++k) EXPECT_EQ(projection[k], 0) << "column " << k;
  EXPECT_EQ(squares, fit.Statistics.ResidualSumOfSquares.Rational);
}

std::vector<mpq_class> Exact(const Texts& texts) {
  std::vector<mpq_class> out;
  for (const std::string& t : texts) out.push_back(ExactRational(std::string_view(t)));
  return out;
}

std::vector<mpq_class> Exact(const Reals& reals) {
  std::vector<mpq_class> out;
  for (const Extended v : reals) out.push_back(ExactRational(v));
  return out;
}

// A NIST data set as Quillon reads a user's data file, with the decimals as written.
struct TPointTexts {
  Texts X, Y;
};

TPointTexts DataFile(const char* name, const char* header) {
  const test_data::TCsvTexts data =
      test_data::ReadCsvTexts(std::string(QUILLON_TEST_DATA) + "/" + name);
  EXPECT_EQ(data.Header, header);
  return {data.X, data.Y};
}

// Filip: https://www.itl.nist.gov/div898/strd/lls/data/Filip.shtml (NIST StRD, linear
// regression, higher difficulty; the certified values are also in the data file).
TEST(ExactPolyFit, FilipMatchesEveryCertifiedValue) {
  const auto data = DataFile("nist_filip.csv", "x,y");
  ASSERT_EQ(data.X.size(), 82u);
  const TExactFit fit = FitTexts(data.X, data.Y, 11);
  ExpectCertified(fit, {
                           {"B0", "-1467.48961422980"},
                           {"sd B0", "298.084530995537"},
                           {"B1", "-2772.17959193342"},
                           {"sd B1", "559.779865474950"},
                           {"B2", "-2316.37108160893"},
                           {"sd B2", "466.477572127796"},
                           {"B3", "-1127.97394098372"},
                           {"sd B3", "227.204274477751"},
                           {"B4", "-354.478233703349"},
                           {"sd B4", "71.6478660875927"},
                           {"B5", "-75.1242017393757"},
                           {"sd B5", "15.2897178747400"},
                           {"B6", "-10.8753180355343"},
                           {"sd B6", "2.23691159816033"},
                           {"B7", "-1.06221498588947"},
                           {"sd B7", "0.221624321934227"},
                           {"B8", "-0.670191154593408E-01"},
                           {"sd B8", "0.142363763154724E-01"},
                           {"B9", "-0.246781078275479E-02"},
                           {"sd B9", "0.535617408889821E-03"},
                           {"B10", "-0.402962525080404E-04"},
                           {"sd B10", "0.896632837373868E-05"},
                           {"residual standard deviation", "0.334801051324544E-02"},
                           {"R-squared", "0.996727416185620"},
                           {"regression sum of squares", "0.242391619837339"},
                           {"regression mean square", "0.242391619837339E-01"},
                           {"F statistic", "2162.43954511489"},
                           {"residual sum of squares", "0.795851382172941E-03"},
                           {"residual mean square", "0.112091743968020E-04"},
                       });
  EXPECT_EQ(fit.Statistics.RegressionDegreesOfFreedom, 10);
  EXPECT_EQ(fit.Statistics.ResidualDegreesOfFreedom, 71);
  ExpectNormalEquationsHold(Exact(data.X), Exact(data.Y), fit);
}

// Pontius: https://www.itl.nist.gov/div898/strd/lls/data/Pontius.shtml. Its loads are
// multiples of 150000 whose decimal exponents differ from point to point, so the running
// sums are rescaled along the way.
TEST(ExactPolyFit, PontiusFromItsDataFileMatchesEveryCertifiedValue) {
  const auto data = DataFile("nist_pontius.csv", "load,deflection");
  ASSERT_EQ(data.X.size(), 40u);
  const TExactFit fit = FitTexts(data.X, data.Y, 3);
  ExpectCertified(fit, {
                           {"B0", "0.673565789473684E-03"},
                           {"sd B0", "0.107938612033077E-03"},
                           {"B1", "0.732059160401003E-06"},
                           {"sd B1", "0.157817399981659E-09"},
                           {"B2", "-0.316081871345029E-14"},
                           {"sd B2", "0.486652849992036E-16"},
                           {"residual standard deviation", "0.205177424076185E-03"},
                           {"R-squared", "0.999999900178537"},
                           {"regression sum of squares", "15.6040343244198"},
                           {"regression mean square", "7.80201716220991"},
                           {"F statistic", "185330865.995752"},
                           {"residual sum of squares", "0.155761768796992E-05"},
                           {"residual mean square", "0.420977753505385E-07"},
                       });
  EXPECT_EQ(fit.Statistics.RegressionDegreesOfFreedom, 2);
  EXPECT_EQ(fit.Statistics.ResidualDegreesOfFreedom, 37);
  ExpectNormalEquationsHold(Exact(data.X), Exact(data.Y), fit);
}

void ExpectSameValues(const TExactFit& a, const TExactFit& b) {
  ASSERT_EQ(a.Coefs.size(), b.Coefs.size());
  for (std::size_t j = 0; j < a.Coefs.size(); ++j) {
    EXPECT_EQ(a.Coefs[j].Rational, b.Coefs[j].Rational) << "coefficient " << j;
    EXPECT_EQ(a.Statistics.CoefficientStandardDeviations[j]->Rational,
              b.Statistics.CoefficientStandardDeviations[j]->Rational)
        << "sd " << j;
  }
  EXPECT_EQ(a.RSquared->Rational, b.RSquared->Rational);
  EXPECT_EQ(a.Statistics.ResidualSumOfSquares.Rational, b.Statistics.ResidualSumOfSquares.Rational);
  EXPECT_EQ(a.Statistics.FStatistic->Rational, b.Statistics.FStatistic->Rational);
}

TEST(ExactPolyFit, PointOrderDoesNotChangeAnyValue) {
  auto data = DataFile("nist_filip.csv", "x,y");
  const TExactFit forward = FitTexts(data.X, data.Y, 11);
  std::reverse(data.X.begin(), data.X.end());
  std::reverse(data.Y.begin(), data.Y.end());
  ExpectSameValues(forward, FitTexts(data.X, data.Y, 11));
}

TEST(ExactPolyFit, EveryFigureOfASmallProblemWorkedByHand) {
  // X = (-1, -1, 1, 1), Y = (0, 2, 2, 4), two terms: XᵀX = diag(4, 4), Xᵀy = (8, 4), so
  // c = (2, 1); the residuals are -1, 1, -1, 1 (SSres = 4), SStot = 8, R² = 1/2; with
  // n - p = 2, MSres = 2, s = sqrt 2, sd(c[j]) = sqrt(2/4); SSreg = MSreg = 4, F = 2,
  // adjusted R² = 1 - (1/2)(3/2) = 1/4.
  const TExactFit fit = FitTexts({"-1", "-1", "1", "1"}, {"0", "2", "2", "4"}, 2);
  const TExactStatistics& st = fit.Statistics;
  ASSERT_EQ(fit.Coefs.size(), 2u);
  EXPECT_EQ(fit.Coefs[0].Rational, 2);
  EXPECT_EQ(fit.Coefs[1].Rational, 1);
  EXPECT_EQ(fit.RSquared->Rational, Q(1, 2));
  EXPECT_TRUE(fit.CorrCoef->Root);
  EXPECT_EQ(fit.CorrCoef->Rational, Q(1, 2));
  EXPECT_EQ(fit.CorrCoef->Nearest, std::sqrt(0.5L));
  EXPECT_EQ(st.ResidualSumOfSquares.Rational, 4);
  EXPECT_EQ(st.RegressionSumOfSquares.Rational, 4);
  EXPECT_EQ(st.RegressionMeanSquare->Rational, 4);
  EXPECT_EQ(st.ResidualMeanSquare->Rational, 2);
  EXPECT_EQ(st.FStatistic->Rational, 2);
  EXPECT_EQ(st.AdjustedRSquared->Rational, Q(1, 4));
  EXPECT_EQ(st.ResidualStandardDeviation->Rational, 2);
  EXPECT_EQ(st.ResidualStandardDeviation->Nearest, std::sqrt(2.0L));
  for (const auto& sd : st.CoefficientStandardDeviations) {
    EXPECT_TRUE(sd->Root);
    EXPECT_EQ(sd->Sign, 1);
    EXPECT_EQ(sd->Rational, Q(1, 2));
  }
  EXPECT_EQ(st.RegressionDegreesOfFreedom, 1);
  EXPECT_EQ(st.ResidualDegreesOfFreedom, 2);
}

TEST(ExactPolyFit, PointsOnAQuadraticGiveItExactlyWithNoResidual) {
  // y = 1 - 2x + 3x² at x = 0..6, as extended reals and as texts; a fourth term is 0.
  Reals X, Y;
  Texts XT, YT;
  for (int x = 0; x <= 6; ++x) {
    X.push_back(x);
    Y.push_back(1 - 2 * x + 3 * x * x);
    XT.push_back(std::to_string(x));
    YT.push_back(std::to_string(1 - 2 * x + 3 * x * x));
  }
  for (const TExactFit& fit : {FitReals(X, Y, 3), FitTexts(XT, YT, 3), FitReals(X, Y, 4)}) {
    SCOPED_TRACE(fit.Coefs.size());
    const long expected[] = {1, -2, 3, 0};
    for (std::size_t j = 0; j < fit.Coefs.size(); ++j) {
      EXPECT_EQ(fit.Coefs[j].Rational, expected[j]);
      EXPECT_EQ(fit.Coefs[j].Nearest, expected[j]);
    }
    const TExactStatistics& st = fit.Statistics;
    EXPECT_EQ(st.ResidualSumOfSquares.Rational, 0);
    EXPECT_EQ(fit.RSquared->Rational, 1);
    EXPECT_EQ(fit.CorrCoef->Nearest, 1);
    EXPECT_EQ(st.AdjustedRSquared->Rational, 1);
    EXPECT_EQ(st.ResidualMeanSquare->Rational, 0);
    EXPECT_EQ(st.ResidualStandardDeviation->Sign, 0);
    EXPECT_EQ(st.ResidualStandardDeviation->Nearest, 0);
    for (const auto& sd : st.CoefficientStandardDeviations) EXPECT_EQ(sd->Rational, 0);
    EXPECT_FALSE(st.FStatistic.has_value());  // MSres = 0
  }
}

// The exact decimal text of a rational whose denominator divides a power of ten.
std::string DecimalText(const mpq_class& q) {
  mpz_class power = 1;
  int places = 0;
  for (; mpz_divisible_p(power.get_mpz_t(), q.get_den_mpz_t()) == 0; ++places) power *= 10;
  const mpz_class scaled = q.get_num() * (power / q.get_den());
  return scaled.get_str() + "e-" + std::to_string(places);
}

TEST(ExactPolyFit, PointsOnADecimalCubicGiveItExactly) {
  // y = 0.5 - 1.25x + 0.125x³ at decimal x; the x² coefficient comes out exactly 0.
  const Texts XT = {"-1.5", "-0.25", "0.1", "0.75", "2.5", "3.05", "-2.125"};
  Texts YT;
  for (const mpq_class& x : Exact(XT))
    YT.push_back(DecimalText(Q(1, 2) - Q(5, 4) * x + Q(1, 8) * x * x * x));
  const TExactFit fit = FitTexts(XT, YT, 4);
  EXPECT_EQ(fit.Coefs[0].Rational, Q(1, 2));
  EXPECT_EQ(fit.Coefs[1].Rational, Q(-5, 4));
  EXPECT_EQ(fit.Coefs[2].Rational, 0);
  EXPECT_EQ(fit.Coefs[2].Sign, 0);
  EXPECT_EQ(fit.Coefs[3].Rational, Q(1, 8));
  EXPECT_EQ(fit.Statistics.ResidualSumOfSquares.Rational, 0);
  EXPECT_EQ(fit.RSquared->Rational, 1);
}

TEST(ExactPolyFit, UndefinedFiguresAreLeftOut) {
  {
    SCOPED_TRACE("as many points as terms: no residual degrees of freedom");
    const TExactFit fit = FitTexts({"0", "1", "3"}, {"1", "5", "2"}, 3);
    const TExactStatistics& st = fit.Statistics;
    EXPECT_EQ(fit.RSquared->Rational, 1);
    EXPECT_EQ(st.ResidualDegreesOfFreedom, 0);
    EXPECT_FALSE(st.ResidualMeanSquare || st.ResidualStandardDeviation || st.AdjustedRSquared ||
                 st.FStatistic);
    for (const auto& sd : st.CoefficientStandardDeviations) EXPECT_FALSE(sd.has_value());
    EXPECT_TRUE(st.RegressionMeanSquare.has_value());
  }
  {
    SCOPED_TRACE("all y equal: no total sum of squares");
    const TExactFit fit = FitTexts({"1", "2", "3", "4"}, {"2", "2", "2", "2"}, 2);
    EXPECT_FALSE(fit.RSquared || fit.CorrCoef || fit.Statistics.RSquared ||
                 fit.Statistics.AdjustedRSquared || fit.Statistics.FStatistic);
    EXPECT_EQ(fit.Coefs[0].Rational, 2);
    EXPECT_EQ(fit.Coefs[1].Rational, 0);
    EXPECT_EQ(fit.Statistics.RegressionSumOfSquares.Rational, 0);
  }
  {
    SCOPED_TRACE("one term: the mean, no regression mean square");
    const TExactFit fit = FitTexts({"1", "2", "3"}, {"1", "2", "6"}, 1);
    EXPECT_EQ(fit.Coefs[0].Rational, 3);
    EXPECT_EQ(fit.RSquared->Rational, 0);
    EXPECT_EQ(fit.CorrCoef->Nearest, 0);
    EXPECT_EQ(fit.Statistics.RegressionDegreesOfFreedom, 0);
    EXPECT_FALSE(fit.Statistics.RegressionMeanSquare || fit.Statistics.FStatistic);
    EXPECT_EQ(fit.Statistics.ResidualMeanSquare->Rational, 7);  // (4 + 1 + 9) / 2
  }
}

TEST(ExactPolyFit, ExtendedRealsAreTakenAtTheirBinaryValue) {
  // y = x·0.1L through (0, 0) and (1, 0.1L): the slope is the binary value of 0.1L, which
  // is not 1/10; the same points as texts give 1/10.
  const TExactFit binary = FitReals({0, 1}, {0, 0.1L}, 2);
  EXPECT_EQ(binary.Coefs[1].Rational, ExactRational(0.1L));
  EXPECT_NE(binary.Coefs[1].Rational, Q(1, 10));
  EXPECT_EQ(binary.Coefs[1].Nearest, 0.1L);
  EXPECT_EQ(FitTexts({"0", "1"}, {"0", "0.1"}, 2).Coefs[1].Rational, Q(1, 10));
}

TEST(ExactPolyFit, BinaryAndDecimalInputsOfTheSameValuesAgree) {
  // Exponents that fall along the pass (1024, then 3, then halves and eighths) make the
  // running sums rescale, in base 2 and in base 10.
  const Texts XT = {"1024", "3", "0.5", "-2.25", "0.375", "17"};
  const Texts YT = {"1", "0.125", "-7", "2.5", "1e3", "-0.0625"};
  const Reals X = {1024, 3, 0.5L, -2.25L, 0.375L, 17};
  const Reals Y = {1, 0.125L, -7, 2.5L, 1000, -0.0625L};
  ExpectSameValues(FitTexts(XT, YT, 3), FitReals(X, Y, 3));
}

TEST(ExactPolyFit, ExtendedRealsOverTheWholeRangeAreTakenExactly) {
  // The mean, the one coefficient of one term, of values from the smallest subnormal up,
  // each made a rational here from frexp's significand and exponent.
  const auto exact = [](Extended v) {
    int e = 0;
    const Extended f = std::frexp(std::fabs(v), &e);
    mpq_class q(mpz_class(static_cast<unsigned long>(std::ldexp(f, 64))));
    mpz_class power = 1;
    mpz_mul_2exp(power.get_mpz_t(), power.get_mpz_t(),
                 static_cast<unsigned long>(std::abs(e - 64)));
    q = e >= 64 ? mpq_class(q * power) : mpq_class(q / power);
    return v < 0 ? mpq_class(-q) : q;
  };
  // (The largest values stop at 10^2400: the statistics square them.)
  const Extended tiny = std::numeric_limits<Extended>::denorm_min();
  const Reals Y = {tiny,
                   -tiny * 12,
                   std::numeric_limits<Extended>::min(),
                   -1e2400L,
                   0.1L,
                   -0.0L,
                   3 * tiny * (1ULL << 40),
                   1e2400L / 3,
                   1,
                   -1e-4000L};
  mpq_class sum = 0;
  for (const Extended y : Y) sum += exact(y);
  const Reals X(Y.size(), 1);
  EXPECT_EQ(FitReals(X, Y, 1).Coefs[0].Rational, mpq_class(sum / static_cast<long>(Y.size())));
}

TEST(ExactPolyFit, ExtendedRealsFarApartInMagnitude) {
  // Integers of thousands of bits at the common scale; the oracle checks the result.
  const Reals X = {1e-300L, 0.1L, 1, 1e40L, 3, -2.5e-7L};
  const Reals Y = {1e300L, -1, 0.3L, 2, 1e-200L, -7};
  for (std::int32_t terms = 1; terms <= 3; ++terms) {
    SCOPED_TRACE(terms);
    ExpectNormalEquationsHold(Exact(X), Exact(Y), FitReals(X, Y, terms));
  }
}

TEST(ExactPolyFit, ArgumentChecksInOrder) {
  struct Case {
    std::int32_t points, terms;
    const char* message;
  } const cases[] = {
      {0, 0, "ExactPolyFit called with less than one term"},  // both bad: terms first
      {5, -3, "ExactPolyFit called with less than one term"},
      {0, 1, "ExactPolyFit called with less than one point"},
      {-1, 1, "ExactPolyFit called with less than one point"},
      {2, 3, "ExactPolyFit called with fewer points than terms"},
  };
  const Texts XT = {"1", "2"};
  const Reals X = {1, 2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_ERROR(FitTexts(XT, XT, c.points, c.terms), EMathError, c.message);
    EXPECT_ERROR(FitReals(X, X, c.points, c.terms), EMathError, c.message);
  }
}

TEST(ExactPolyFit, SpansShorterThanNumPointsRaiseRangeErrorBeforeAnyPointIsRead) {
  const Texts bad = {"not a number", "1"}, good = {"1", "2", "3"};
  EXPECT_ERROR(FitTexts(bad, good, 3, 2), ERangeError, "Range check error");
  EXPECT_ERROR(FitTexts(good, bad, 3, 2), ERangeError, "Range check error");
  const Reals two = {1, 2}, three = {1, 2, 3};
  EXPECT_ERROR(FitReals(two, three, 3, 2), ERangeError, "Range check error");
}

TEST(ExactPolyFit, ABillionTermsFailAtOnceWithOutOfMemory) {
  const std::int32_t billion = 1000000000;
  EXPECT_ERROR(FitTexts({}, {}, billion, billion), EOutOfMemory, "Out of memory");
  EXPECT_ERROR(FitReals({}, {}, billion, billion), EOutOfMemory, "Out of memory");
}

TEST(ExactPolyFit, IntegersBeyondTheWorkStorageAreRefusedBeforeTheyAreMade) {
  // Held to a gigabyte, as a program may hold the units; the machine's own bound would
  // let these run for hours.
  struct TLimit {
    TLimit() { SetWorkLimitBytes(std::uint64_t{1} << 30); }
    ~TLimit() { SetWorkLimitBytes(0); }
  } limit;
  // The minors of the solve with 300 terms. (Sums beyond the work limit are beyond their
  // own bound of 2^30 bits first: sums_consistency_test.cpp.)
  Reals X, Y;
  for (int i = 0; i < 300; ++i) {
    X.push_back(i);
    Y.push_back(i % 7);
  }
  EXPECT_ERROR(FitReals(X, Y, 300), EOutOfMemory, "Out of memory");
}

TEST(ExactPolyFit, FewerDistinctXThanTermsIsSingular) {
  const char* const kSingular =
      "ExactPolyFit: the normal equations are singular (fewer distinct x values than terms)";
  struct Case {
    const char* name;
    Reals X;
    std::int32_t terms;
  } const cases[] = {
      {"all x equal, two terms", {2, 2, 2, 2}, 2},
      {"all x zero, two terms", {0, 0, 0}, 2},
      {"two distinct x, three terms", {0, 1, 0, 1}, 3},
      {"three distinct x, five terms", {-1, 0, 1, 1, 0, -1}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reals Y(c.X.size(), 1.5L);
    EXPECT_ERROR(FitReals(c.X, Y, c.terms), EMathError, kSingular);
    Texts XT, YT;
    for (const Extended x : c.X) XT.push_back(std::to_string(static_cast<int>(x)));
    for (const Extended y : Y) YT.push_back(std::to_string(static_cast<double>(y)));
    EXPECT_ERROR(FitTexts(XT, YT, c.terms), EMathError, kSingular);
  }
}

TEST(ExactPolyFit, TextsThatAreNotDecimalNumbersAreNamedByVectorAndIndex) {
  const char* const kBad[] = {"",    "-",   "+",  ".",  "1.2.3", "1e",  "1e+",   "e5",  "0x10",
                              "inf", "nan", " 1", "1 ", "1,5",   "--1", "1e5.5", "1.5f"};
  for (const char* bad : kBad) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    Texts X = {"0", "1", "2", "3", "4"}, Y = X;
    X[3] = bad;
    EXPECT_ERROR(FitTexts(X, Y, 2), EMathError, "ExactPolyFit: X[3] is not a decimal number");
    X[3] = "3";
    Y[0] = bad;
    EXPECT_ERROR(FitTexts(X, Y, 2), EMathError, "ExactPolyFit: Y[0] is not a decimal number");
  }
  Texts X = {"0", "1", "2"}, Y = {"1", "1e-20001", "2"};
  EXPECT_ERROR(FitTexts(X, Y, 2), EMathError, "ExactPolyFit: Y[1] has an exponent out of range");
}

// A long fit can be abandoned: the flag is read between the points and the steps of the
// solve, and the fit raises ECancelled once it is set, from this thread or another.
TEST(ExactPolyFit, ACancelFlagAbandonsTheFit) {
  Texts X, Y;
  for (int i = 0; i < 400; ++i) {
    X.push_back("0." + std::string(400, static_cast<char>('1' + i % 9)) + std::to_string(i));
    Y.push_back(std::to_string(i % 13) + "." + std::string(300, '7'));
  }
  std::atomic<bool> cancel{true};
  EXPECT_ERROR(ExactPolyFit(std::span<const std::string>(X), std::span<const std::string>(Y), 400,
                            15, cancel),
               ECancelled, "ExactPolyFit: cancelled");
  const Reals R = {0, 1, 2, 3};
  EXPECT_ERROR(
      ExactPolyFit(std::span<const Extended>(R), std::span<const Extended>(R), 4, 2, cancel),
      ECancelled, "ExactPolyFit: cancelled");
  // Set while it runs: a fit of many seconds ends within moments.
  cancel = false;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  EXPECT_ERROR(ExactPolyFit(std::span<const std::string>(X), std::span<const std::string>(Y), 400,
                            15, cancel),
               ECancelled, "ExactPolyFit: cancelled");
  stopper.join();
  // Unset, the overloads give the very fit of the plain call.
  cancel = false;
  const Texts small = {"0", "0.5", "1", "1.5"}, values = {"1.1", "1.9", "3.2", "3.8"};
  std::vector<std::string_view> xv(small.begin(), small.end()), yv(values.begin(), values.end());
  const TExactFit plain = FitTexts(small, values, 2);
  EXPECT_EQ(ExactPolyFit(std::span<const std::string>(small), std::span<const std::string>(values),
                         4, 2, cancel)
                .Coefs[1]
                .Rational,
            plain.Coefs[1].Rational);
  EXPECT_EQ(ExactPolyFit(std::span<const std::string_view>(xv),
                         std::span<const std::string_view>(yv), 4, 2)
                .Coefs[0]
                .Rational,
            plain.Coefs[0].Rational);
}

// The digits of a decimal count toward the work bound before GMP is asked to hold them.
TEST(ExactPolyFit, DecimalsLongerThanTheWorkBoundAreOutOfMemory) {
  struct TLimit {
    TLimit() { SetWorkLimitBytes(std::uint64_t{1} << 20); }
    ~TLimit() { SetWorkLimitBytes(0); }
  } limit;
  Texts X = {"0", "1", "2"}, Y = {"1", "1." + std::string(2 << 20, '3'), "2"};
  EXPECT_ERROR(FitTexts(X, Y, 2), EOutOfMemory, "Out of memory");
}

TEST(ExactPolyFit, NonFiniteExtendedRealsAreInvalid) {
  const Extended kNonFinite[] = {std::numeric_limits<Extended>::quiet_NaN(),
                                 std::numeric_limits<Extended>::infinity(),
                                 -std::numeric_limits<Extended>::infinity()};
  for (const Extended bad : kNonFinite) {
    SCOPED_TRACE(static_cast<double>(bad));
    const char* const kInvalid = "Invalid floating point operation";
    EXPECT_ERROR(FitReals({0, 1, bad}, {1, 2, 3}, 2), EInvalidOp, kInvalid);
    EXPECT_ERROR(FitReals({0, 1, 2}, {bad, 2, 3}, 2), EInvalidOp, kInvalid);
  }
}

}  // namespace
}  // namespace quillon
