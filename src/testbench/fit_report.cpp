#include "testbench/fit_report.h"

#include "testbench/format.h"

#include <quillon/Checked.h>
#include <quillon/CurveFit.h>
#include <quillon/CurveFitIvra.h>

#include <array>
#include <cmath>
#include <span>

namespace quillon {
namespace {

using Checked = checked::Index<true>;

// A statistic is printed by way of the nearest double. A value beyond the double range
// would be an overflow of that rounding, which raises like any other.
Extended ThroughDouble(Extended Value) {
  const double rounded = static_cast<double>(Value);
  if (std::isinf(rounded) && std::isfinite(Value)) throw EOverflow();
  return rounded;
}

}  // namespace

TFitResult RunFit(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms) {
  TFitResult fit;  // all +0
  // The fits get the whole arrays: X and Y with all 101 slots, Coefs with all 16.
  const std::int32_t NumPoints = DataSet.NumPoints;
  if (TestNo == 1)
    PolyFit(DataSet.X, DataSet.Y, fit.Coefs, fit.CorrCoef, NumPoints, NumTerms);
  else if (TestNo == 2)
    PolynomialCurveFit(DataSet.X, DataSet.Y, fit.Coefs, fit.CoefDetermination, fit.CorrCoef,
                       NumPoints, NumTerms);
  // Any other test number fits nothing and reports the zeros.
  return fit;
}

TFitPoint EvaluateFit(const TFitResult& Fit, std::int32_t NumTerms, Extended x, Extended y) {
  // Each product and sum is rounded to extended as it is formed. The power is advanced
  // after every term, the last one included, exactly as the loop is written.
  const std::span<const Extended> C(Fit.Coefs);
  TFitPoint point;
  Extended power = 1;
  for (std::int32_t j = 0; j < NumTerms; ++j) {
    point.Ycalc = checked::Add(point.Ycalc, checked::Mul(Checked::At(C, j), power));
    power = checked::Mul(power, x);
  }
  point.Residual = checked::Sub(point.Ycalc, y);
  return point;
}

void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines) {
  Lines.Clear();

  const std::int32_t NumPoints = DataSet.NumPoints;
  if (NumPoints < NumTerms) {
    Lines.Add(Format("Too few sample points (%d)", {NumPoints}));
    Lines.Add(Format("for requested terms   (%d)", {NumTerms}));
    return;
  }

  const TFitResult fit = RunFit(DataSet, TestNo, NumTerms);

  Lines.Add(Format("Data Set: %s, Fit Test# %d", {DataSet.DataSetName, TestNo}));
  Lines.Add(" I       X       Y   Ycalc  residual");

  const std::span<const Extended> X(DataSet.X);
  const std::span<const Extended> Y(DataSet.Y);
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    const Extended x = Checked::At(X, i);
    const Extended y = Checked::At(Y, i);
    const TFitPoint p = EvaluateFit(fit, NumTerms, x, y);
    Lines.Add(Format("%2d %7.2f %7.2f %7.2f %9.5f", {i, x, y, p.Ycalc, p.Residual}));
  }

  Lines.Add("");
  Lines.Add("Coefficients");
  for (std::int32_t k = 0; k < NumTerms; ++k)
    Lines.Add(Format("%13.6f   X^%d", {Checked::At(std::span<const Extended>(fit.Coefs), k), k}));

  Lines.Add(Format("%13.10f   correlation coefficient", {ThroughDouble(fit.CorrCoef)}));
  const Extended determination = ThroughDouble(fit.CoefDetermination);
  if (TestNo == 2)
    Lines.Add(Format("%13.10f   coefficient of determination", {determination}));
}

}  // namespace quillon
