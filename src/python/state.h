// A FitResult as plain Python values: its figures in each of Python's forms (to_dict), and
// its pickled state, from which it is made again with every bit.
#pragma once

#include "results.h"

#include <optional>

namespace quillon::python {

// A real as Python sees it in each form: a numpy.longdouble, a float, or the 21 significant
// digits the JSON report writes (enough to give back the 80 bits).
enum class TForm { LongDouble, Float, Text };

py::object RealIn(TForm Form, const std::optional<Extended>& Value);

// The statistics as a new dict under the JSON report's keys; None without them.
py::object StatisticsIn(TForm Form, const std::optional<TFitStatistics>& Statistics);

// to_dict(): method, terms, points, weighted, the figures as floats, and under "texts" the
// same figures as texts.
py::dict ToDict(TPythonFit& Result);

// The pickled state, a dict of plain values and numpy objects, and the result made from it.
py::dict State(const TPythonFit& Result);
TPythonFit FromState(const py::dict& State);

}  // namespace quillon::python
