#include "engine/fitted_values.h"

#include <quillon/Checked.h>

namespace quillon {
namespace {

using Checked = checked::Index<true>;

inline TFittedValue Evaluate(std::span<const Extended> C, std::int32_t NumTerms, Extended x,
                             Extended y) {
  // Each product and sum is rounded to extended as it is formed. The power is advanced
  // after every term, the last one included, exactly as the loop is written.
  TFittedValue point;
  Extended power = 1;
  for (std::int32_t j = 0; j < NumTerms; ++j) {
    point.Ycalc = checked::Add(point.Ycalc, checked::Mul(Checked::At(C, j), power));
    power = checked::Mul(power, x);
  }
  point.Residual = checked::Sub(point.Ycalc, y);
  return point;
}

}  // namespace

TFittedValue EvaluateFit(std::span<const Extended> C, std::int32_t NumTerms, Extended x,
                         Extended y) {
  return Evaluate(C, NumTerms, x, y);
}

void AppendFittedPoints(std::span<const Extended> Coefs, std::int32_t NumTerms,
                        std::span<const Extended> X, std::span<const Extended> Y,
                        std::int32_t NumPoints, std::vector<TReportPoint>& Points) {
  // One loop with the evaluation inlined: a call a point passed the reals through memory.
  for (std::int32_t i = 0; i < NumPoints; ++i) {
    const Extended x = Checked::At(X, i);
    const Extended y = Checked::At(Y, i);
    const TFittedValue p = Evaluate(Coefs, NumTerms, x, y);
    // Each real stored once, straight into the vector.
    TReportPoint& point = Points.emplace_back();
    point.X = x;
    point.Y = y;
    point.Ycalc = p.Ycalc;
    point.Residual = p.Residual;
  }
}

}  // namespace quillon
