// A fitted polynomial at the data's points: the fitted value Ycalc and the residual
// Ycalc - y, evaluated the one way the report, the statistics and the plot all use.
#pragma once

#include <quillon/Support.h>

#include <cstdint>
#include <span>
#include <vector>

namespace quillon {

// A point of the data, as the run was given it (and as a picture draws it).
struct TPoint {
  Extended X = 0, Y = 0;
};

// One point of a report: the data, the fitted value and the residual Ycalc - Y.
struct TReportPoint {
  Extended X = 0, Y = 0, Ycalc = 0, Residual = 0;
};

// The fitted value at x and the residual Ycalc - y.
struct TFittedValue {
  Extended Ycalc = 0;
  Extended Residual = 0;
};

// Coefs[0..NumTerms-1], each index checked, summed from the constant term upward with a
// running power (not Horner's rule) in checked extended arithmetic.
TFittedValue EvaluateFit(std::span<const Extended> Coefs, std::int32_t NumTerms, Extended x,
                         Extended y);

// Appends the points (X[i], Y[i]), i = 0..NumPoints-1, to Points, each with its fitted value
// and residual as EvaluateFit gives them. What EvaluateFit raises (an index outside X, Y or
// Coefs included) is raised at the point where it happens, with the points before it
// appended.
void AppendFittedPoints(std::span<const Extended> Coefs, std::int32_t NumTerms,
                        std::span<const Extended> X, std::span<const Extended> Y,
                        std::int32_t NumPoints, std::vector<TReportPoint>& Points);

}  // namespace quillon
