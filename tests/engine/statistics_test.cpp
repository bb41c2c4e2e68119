// The fit statistics against NIST's certified values for Pontius (read from its data
// file), against GSL's covariance for set 1, and where each figure is undefined.
#include "engine/data_file.h"
#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "engine/statistics.h"

#include <gsl/gsl_multifit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace quillon {
namespace {

// NIST prints 15 significant digits; 12 must agree. Pontius's normal matrix has a
// 1-norm condition number of 2·10^26, but only because its columns differ in scale by
// 10^13; both fits keep 14.6 digits or more of every certified figure. 12 leaves room for
// the last digits NIST rounded and still catches any formula that is off.
constexpr Extended kCertifiedDigits = 12;

::testing::AssertionResult AgreesTo(const std::optional<Extended>& Value, Extended Expected,
                                    Extended Digits) {
  if (!Value)
    return ::testing::AssertionFailure() << "undefined, expected " << static_cast<double>(Expected);
  const Extended relative = std::fabs(*Value - Expected) / std::fabs(Expected);
  if (relative <= std::pow(10.0L, -Digits)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << static_cast<double>(*Value) << " against " << static_cast<double>(Expected)
         << ": relative error " << static_cast<double>(relative);
}

::testing::AssertionResult AgreesTo(const std::optional<Extended>& Value, const char* Certified,
                                    Extended Digits) {
  return AgreesTo(Value, std::strtold(Certified, nullptr), Digits);
}

// t values, their p-values and F's p-value against R's summary(lm(...)) for the data files
// of tests/data/r (reference.csv, made by reference.R there), with both fits and from the
// exact solution. R works in double; 10 digits leave room for its last ones.
TEST(Statistics, TAndPValuesAgreeWithR) {
  constexpr Extended kRDigits = 10;
  std::FILE* f = std::fopen(QUILLON_TEST_DATA "/r/reference.csv", "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);  // the header
  int checked = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    char file[64], figure[8];
    int terms = 0, term = 0;
    char value[40];
    ASSERT_EQ(std::sscanf(line, "%63[^,],%d,%7[^,],%d,%39s", file, &terms, figure, &term, value), 5)
        << line;
    const TUserData data = ReadDataFile(std::string(QUILLON_TEST_DATA "/r/") + file);
    for (const std::int32_t test : {1, 2}) {
      SCOPED_TRACE(std::string(file) + ", " + std::to_string(terms) + " terms, test " +
                   std::to_string(test) + ": " + figure + " " + std::to_string(term));
      const TFitReport report = MakeFitReport(FitDataOf(data), test, terms, {.Exact = true});
      ASSERT_TRUE(report.Statistics);
      ASSERT_TRUE(report.Exact && report.Exact->Exact);
      const TFitStatistics exact = NearestStatistics(*report.Exact->Exact);
      for (const TFitStatistics* s : {&*report.Statistics, &exact}) {
        const std::string kind = figure;
        const std::optional<Extended> ours =
            kind == "t"   ? s->CoefficientTValues.at(static_cast<std::size_t>(term))
            : kind == "p" ? s->CoefficientPValues.at(static_cast<std::size_t>(term))
                          : s->FPValue;
        EXPECT_TRUE(AgreesTo(ours, value, kRDigits));
      }
    }
    ++checked;
  }
  std::fclose(f);
  EXPECT_EQ(checked, 37);
}

// Where a t or p value has no meaning: no residual degrees of freedom, a zero deviation.
TEST(Statistics, TAndPValuesAreUndefinedWithoutResidualFreedom) {
  const TFitReport four = MakeFitReport(FitDataOf(LoadDataSet(4)), 1, 4);
  ASSERT_TRUE(four.Statistics);
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_FALSE(four.Statistics->CoefficientTValues[j]);
    EXPECT_FALSE(four.Statistics->CoefficientPValues[j]);
  }
  EXPECT_FALSE(four.Statistics->FPValue);
  EXPECT_FALSE(TwoSidedTPValue(2.5L, 0));
  EXPECT_FALSE(FPValue(std::nullopt, 2, 3));
  EXPECT_TRUE(AgreesTo(TwoSidedTPValue(0, 5), 1, 18));
}

TEST(Statistics, PontiusMeetsEveryCertifiedValue) {
  const TUserData data = ReadDataFile(QUILLON_TEST_DATA "/nist_pontius.csv");
  ASSERT_EQ(data.NumPoints(), 40);
  for (const std::int32_t test : {1, 2}) {
    SCOPED_TRACE("fit test " + std::to_string(test));
    const TFitReport report = MakeFitReport({data.Name, data.X, data.Y, data.NumPoints()}, test, 3);
    ASSERT_FALSE(report.Failed()) << report.ErrorMessage;
    ASSERT_TRUE(report.Statistics);
    const TFitStatistics& s = *report.Statistics;
    const char* const coefficients[] = {"0.673565789473684E-03", "0.732059160401003E-06",
                                        "-0.316081871345029E-14"};
    const char* const deviations[] = {"0.107938612033077E-03", "0.157817399981659E-09",
                                      "0.486652849992036E-16"};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(AgreesTo(report.Fit.Coefs[k], coefficients[k], kCertifiedDigits)) << "B" << k;
      EXPECT_TRUE(AgreesTo(s.CoefficientStandardDeviations[k], deviations[k], kCertifiedDigits))
          << "sd B" << k;
    }
    EXPECT_TRUE(AgreesTo(s.ResidualStandardDeviation, "0.205177424076185E-03", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.RSquared, "0.999999900178537", kCertifiedDigits));
    EXPECT_EQ(s.RegressionDegreesOfFreedom, 2);
    EXPECT_EQ(s.ResidualDegreesOfFreedom, 37);
    EXPECT_TRUE(AgreesTo(s.RegressionSumOfSquares, "15.6040343244198", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.RegressionMeanSquare, "7.80201716220991", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.ResidualSumOfSquares, "0.155761768796992E-05", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.ResidualMeanSquare, "0.420977753505385E-07", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.FStatistic, "185330865.995752", kCertifiedDigits));
  }
}

// Set 1 with 3 terms against an independent computation: GSL's least squares in double,
// whose covariance is s²(XᵀX)⁻¹. Double precision and a condition number near 10^3 leave
// about 13 digits to compare.
TEST(Statistics, Set1AgreesWithGslCovariance) {
  const TFitDataSet set = LoadDataSet(1);
  const TFitReport report = MakeFitReport(FitDataOf(set), 1, 3);
  ASSERT_TRUE(report.Statistics);
  const std::size_t n = set.NumPoints, p = 3;
  gsl_matrix* X = gsl_matrix_alloc(n, p);
  gsl_vector* y = gsl_vector_alloc(n);
  gsl_vector* c = gsl_vector_alloc(p);
  gsl_matrix* cov = gsl_matrix_alloc(p, p);
  gsl_multifit_linear_workspace* work = gsl_multifit_linear_alloc(n, p);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(set.X[i]);
    for (std::size_t j = 0; j < p; ++j)
      gsl_matrix_set(X, i, j, std::pow(x, static_cast<double>(j)));
    gsl_vector_set(y, i, static_cast<double>(set.Y[i]));
  }
  double chisq = 0;
  gsl_multifit_linear(X, y, c, cov, &chisq, work);
  const TFitStatistics& s = *report.Statistics;
  constexpr Extended kDigits = 12;
  const auto agrees = [&](const std::optional<Extended>& ours, double theirs) {
    return AgreesTo(ours, static_cast<Extended>(theirs), kDigits);
  };
  for (std::size_t j = 0; j < p; ++j) {
    // GSL's cov already holds s²: chisq / (n - p) times the inverse's diagonal.
    EXPECT_TRUE(agrees(s.CoefficientStandardDeviations[j], std::sqrt(gsl_matrix_get(cov, j, j))))
        << j;
  }
  EXPECT_TRUE(agrees(s.ResidualSumOfSquares, chisq));
  EXPECT_TRUE(agrees(s.ResidualStandardDeviation, std::sqrt(chisq / static_cast<double>(n - p))));
  gsl_multifit_linear_free(work);
  gsl_matrix_free(cov);
  gsl_vector_free(c);
  gsl_vector_free(y);
  gsl_matrix_free(X);
}

// A figure that is undefined stays empty: never an infinity or a NaN.
TEST(Statistics, UndefinedFiguresAreEmpty) {
  {
    SCOPED_TRACE("as many points as terms: no residual degrees of freedom");
    const TFitReport r = MakeFitReport(FitDataOf(LoadDataSet(4)), 1, 4);
    ASSERT_TRUE(r.Statistics);
    EXPECT_EQ(r.Statistics->ResidualDegreesOfFreedom, 0);
    EXPECT_FALSE(r.Statistics->ResidualMeanSquare);
    EXPECT_FALSE(r.Statistics->ResidualStandardDeviation);
    EXPECT_FALSE(r.Statistics->FStatistic);
    EXPECT_FALSE(r.Statistics->AdjustedRSquared);
    for (const auto& sd : r.Statistics->CoefficientStandardDeviations) EXPECT_FALSE(sd);
    EXPECT_TRUE(r.Statistics->RSquared);
  }
  {
    SCOPED_TRACE("identical y: no total variation");
    const TFitReport r = MakeFitReport(FitDataOf(LoadDataSet(9)), 2, 2);
    ASSERT_TRUE(r.Statistics);
    EXPECT_FALSE(r.Statistics->RSquared);
    EXPECT_FALSE(r.Statistics->AdjustedRSquared);
    EXPECT_FALSE(r.Statistics->FStatistic);
    EXPECT_EQ(*r.Statistics->ResidualSumOfSquares, 0);
  }
  {
    SCOPED_TRACE("identical x: one distinct value, so one term determined, as R's lm has it");
    const TFitReport r = MakeFitReport(FitDataOf(LoadDataSet(8)), 2, 3);
    ASSERT_TRUE(r.Statistics);
    EXPECT_EQ(r.Statistics->Rank, 1);
    EXPECT_EQ(r.Statistics->RegressionDegreesOfFreedom, 0);
    EXPECT_EQ(r.Statistics->ResidualDegreesOfFreedom, 3);
    ASSERT_TRUE(r.Statistics->CoefficientStandardDeviations[0]);  // the mean's
    for (std::size_t j : {1, 2}) {
      EXPECT_FALSE(r.Statistics->Coefficients[j]);
      EXPECT_FALSE(r.Statistics->CoefficientStandardDeviations[j]);
      EXPECT_FALSE(r.Statistics->CoefficientTValues[j]);
    }
    EXPECT_FALSE(r.Trust->ConditionNumber);
  }
  {
    SCOPED_TRACE("no fit, too few points, a failed fit: no statistics at all");
    EXPECT_FALSE(MakeFitReport(FitDataOf(LoadDataSet(1)), 3, 3).Statistics);
    EXPECT_FALSE(MakeFitReport(FitDataOf(LoadDataSet(8)), 1, 5).Statistics);
    EXPECT_FALSE(MakeFitReport(FitDataOf(LoadDataSet(8)), 1, 2).Statistics);
  }
}

}  // namespace
}  // namespace quillon
