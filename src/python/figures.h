// The figures of a FitResult that are computed on first use: the arrays made from decimal
// texts, the analysis of the normal equations, the statistics of the least-squares problem
// and the trust figures. Each is computed with the GIL released (on a worker thread when
// large, so that Ctrl+C stops it), then kept unless another thread kept the same first.
#pragma once

#include "results.h"

#include <optional>

namespace quillon::python {

// Raises ValueError: the result's data were let go (release_data).
[[noreturn]] void RaiseReleased();

// Array, made from Texts when it is not there yet. Once there, it is never replaced.
const py::object& ArrayOf(py::object& Array, const TTexts& Texts);

const TNormalAnalysis& AnalysisOf(TPythonFit& Result);
std::optional<Extended> ConditionNumber(TPythonFit& Result);

// The statistics of the least-squares problem (the exact fit's own for "exact"); a figure
// expected to keep few digits is named in an AccuracyWarning when they are first computed.
const std::optional<TFitStatistics>& StatisticsOf(TPythonFit& Result);

// The least-squares fit those statistics come from (the orthogonal factorisation's, for
// "exact" too), kept in Result.LeastSquares: null where a sum of squares leaves the
// extended range.
const std::shared_ptr<const TLeastSquaresStatistics>& LeastSquaresOf(TPythonFit& Result);

// The digits of the worst coefficient to trust: 19 for the exact fit, the orthogonal
// fit's own estimate, or the normal-equation fit's measured against the orthogonal fit.
Extended ExpectedDigits(TPythonFit& Result);

// The trust figures of a normal-equation fit (the orthogonal fit's estimate too), without
// the condition number (ConditionNumber gives it); the fit's own expected digits are kept
// in Result.
TTrust TrustOf(TPythonFit& Result);

// Computes every figure still to be computed, then lets the arrays and texts go.
void ReleaseData(TPythonFit& Result);

}  // namespace quillon::python
