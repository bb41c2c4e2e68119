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

void WriteFitReport(const TFitDataSet& DataSet, std::int32_t TestNo, std::int32_t NumTerms,
                    TLines& Lines) {
  Lines.Clear();

  const std::int32_t NumPoints = DataSet.NumPoints;
  if (NumPoints < NumTerms) {
    Lines.Add(Format("Too few sample points (%d)", {NumPoints}));
    Lines.Add(Format("for requested terms   (%d)", {NumTerms}));
    return;
  }

  std::array<Extended, kNumCoefs> Coefs{};  // all +0
  Extended CorrCoef = 0;
  Extended CoefDetermination = 0;

  // The fits get the whole arrays: X and Y with all 101 slots, Coefs with all 16.
  const std::span<const Extended> X(DataSet.X);
  const std::span<const Extended> Y(DataSet.Y);
  if (TestNo == 1) {
    PolyFit(X, Y, Coefs, CorrCoef, NumPoints, NumTerms);
  } else if (TestNo == 2) {
    PolynomialCurveFit(X, Y, Coefs, CoefDetermination, CorrCoef, NumPoints, NumTerms);
  }
  // Any other test number fits nothing and reports the zeros.

  Lines.Add(Format("Data Set: %s, Fit Test# %d", {DataSet.DataSetName, TestNo}));
  Lines.Add(" I       X       Y   Ycalc  residual");

  const std::span<const Extended> C(Coefs);
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    const Extended x = Checked::At(X, i);
    const Extended y = Checked::At(Y, i);
    // From the constant term upward with a running power (not Horner's rule); each
    // product and sum is rounded to extended as it is formed. The power is advanced after
    // every term, the last one included, exactly as the loop is written.
    Extended Ycalc = 0;
    Extended power = 1;
    for (std::int32_t j = 0; j < NumTerms; ++j) {
      Ycalc = checked::Add(Ycalc, checked::Mul(Checked::At(C, j), power));
      power = checked::Mul(power, x);
    }
    const Extended residual = checked::Sub(Ycalc, y);
    Lines.Add(Format("%2d %7.2f %7.2f %7.2f %9.5f", {i, x, y, Ycalc, residual}));
  }

  Lines.Add("");
  Lines.Add("Coefficients");
  for (std::int32_t k = 0; k < NumTerms; ++k)
    Lines.Add(Format("%13.6f   X^%d", {Checked::At(C, k), k}));

  Lines.Add(Format("%13.10f   correlation coefficient", {ThroughDouble(CorrCoef)}));
  const Extended determination = ThroughDouble(CoefDetermination);
  if (TestNo == 2)
    Lines.Add(Format("%13.10f   coefficient of determination", {determination}));
}

}  // namespace quillon
