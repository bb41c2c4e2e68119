// FitResult's binding: its properties and methods, with their docstrings.
#include "results.h"

#include "convert.h"
#include "figures.h"
#include "state.h"

#include <string>
#include <vector>

namespace quillon::python {
namespace {

// Raises through RaiseReleased once release_data() has run, before the dropped arrays are touched.
// Array is the result's own member, passed by reference; the header says that is where the array
// made from decimal texts on first use is kept. The view returned is read-only, so Python cannot
// write into the result's copy.
py::object ArrayView(TPythonFit& Result, py::object& Array, const TTexts& Texts) {
  if (Result.Released) RaiseReleased();
  return ReadOnlyView(ArrayOf(Array, Texts));
}

// The weighted part is an empty string for an unweighted fit, so its placeholder adds nothing. A
// fit of 3 terms to 10 weighted points reads FitResult(method='name', terms=3, points=10,
// weighted=True, coef=array([...]), lowest power first), with the coefficients shown by numpy's
// repr of the handed-out array.
py::object Repr(const TPythonFit& r) {
  return py::str("FitResult(method='{}', terms={}, points={}{}, coef={}, lowest power first)")
      .format(std::string(NameOf(r.Method)), r.NumTerms, r.NumPoints,
              r.Weighted ? ", weighted=True" : "", py::repr(r.Coef));
}

// The coefficient of determination: the method's own, else the least-squares problem's.
py::object RSquared(TPythonFit& r) {
  // A method that reported its own value wins without anything being computed. Otherwise
  // StatisticsOf computes the least-squares statistics on first use. None comes back both when
  // those could not be formed and, through OptionalScalar, when their r_squared is undefined.
  if (r.RSquared) return Scalar(*r.RSquared);
  const auto& statistics = StatisticsOf(r);
  return statistics ? OptionalScalar(statistics->RSquared) : py::none();
}

// Builds a new list on each call, the fit's text first and then the statistics', so changing the
// returned list changes nothing in the result.
py::list Warnings(TPythonFit& r) {
  py::list warnings;
  if (!r.FitWarning.empty()) warnings.append(r.FitWarning);
  // StatisticsWarning is set only as the statistics are computed, so they are computed here for
  // that side effect. After release_data() the data are gone, but the statistics, computed by it
  // beforehand, have already left their warning.
  if (!r.Released) (void)StatisticsOf(r);
  // Unset means not yet computed and an empty text means no warning; in both cases nothing is
  // appended.
  if (r.StatisticsWarning && !r.StatisticsWarning->empty()) warnings.append(*r.StatisticsWarning);
  return warnings;
}

// numpy.asarray(fit): the coefficients in numpy.polyfit's order, highest power first.
py::object AsArray(const TPythonFit& r, py::handle DType, py::handle /*Copy*/) {
  // Coefs holds the lowest power first; reading it backwards gives numpy.polyfit's order. So {c0,
  // c1, c2} for c0 + c1·x + c2·x² becomes [c2, c1, c0], which numpy.polyval evaluates as the same
  // polynomial. The values come from Coefs, not from the handed-out Coef.
  std::vector<Extended> reversed(r.Coefs.rbegin(), r.Coefs.rend());
  py::object array = VectorOf(reversed);
  // A dtype numpy passes is applied with astype; without one, the array keeps the type VectorOf
  // gives it.
  if (!DType.is_none()) array = array.attr("astype")(DType);
  return array;
}

// Presentation in Python: quillon/_display.py.
py::object Display(const char* Name) { return py::module_::import("quillon._display").attr(Name); }

// Joins the names of kFitMethods in order, with commas and ' or ' before the last. For three
// methods a, b, c it gives 'a', 'b' or 'c'; for two, 'a' or 'b'; for one, just 'a'.
std::string MethodList() {
  std::string list;
  for (std::size_t k = 0; k < kFitMethods.size(); ++k) {
    // With three methods, at k = 1 the value k + 1 = 2 is below 3, so a comma; at k = 2 it is 3,
    // which is not, so ' or '.
    if (k > 0) list += k + 1 < kFitMethods.size() ? ", " : " or ";
    list += "'" + std::string(NameOf(kFitMethods[k])) + "'";
  }
  return list;
}

// The class docstring. The coefficient order it states must agree with AsArray, which reverses
// Coefs, and with polynomial(), which does not.
constexpr const char* kResultDoc = R"(The result of quillon.polyfit(): coef, lowest power first.

The fit runs when polyfit() is called; statistics, condition_number and expected_digits are
computed on first use from the x and y arrays the result keeps, and then kept. Those arrays
are the result's own copies: nothing it reports changes when the caller changes its arrays
afterwards. release_data() computes every figure at once and lets the arrays go.

coef is in numpy.polynomial's order, lowest power first (coef[k] multiplies x**k); evaluate
it with fit.polynomial()(x). numpy.asarray(fit) gives numpy.polyfit's order, highest power
first, so that numpy.polyval(fit, x) reads it as it reads numpy.polyfit's result.

Every array it hands out is read-only. It pickles (and so crosses multiprocessing) with
every bit of its figures and the data its lazy figures need; to_dict() gives its figures
as plain Python values for json. In a notebook it shows as a table of the coefficients
with their standard errors, t and p values, R², F and how far to trust it (_repr_html_);
plot() draws it with matplotlib.)";

}  // namespace

// Must run before InitDegrees, which adds confint and predict to the class bound here. The getters
// that may compute take TPythonFit by non-const reference, because StatisticsOf, ConditionNumber
// and ExpectedDigits fill the result's members on first use; those that only read take it by const
// reference.
void InitResults(py::module_& Module) {
  // Static, so that the string, and the pointer its c_str() hands the method property as
  // docstring, outlive this call. Being built from kFitMethods, the list of names keeps in step
  // with the methods.
  static const std::string methodDoc = "The method that fitted: " + MethodList() + ".";
  py::class_<TPythonFit>(Module, "FitResult", kResultDoc)
      .def_property_readonly(
          "coef", [](const TPythonFit& r) { return ReadOnlyView(r.Coef); },
          "The coefficients, a read-only numpy.longdouble array of `terms` entries, lowest "
          "power first: coef[k] multiplies x**k (numpy.polynomial's order). numpy.polyfit "
          "returns the reverse, highest power first, as numpy.asarray(fit) does; evaluate coef "
          "with fit.polynomial()(x) or numpy.polynomial.polynomial.polyval(x, fit.coef), not "
          "numpy.polyval.")
      .def_property_readonly(
          "correlation", [](const TPythonFit& r) { return OptionalScalar(r.CorrCoef); },
          "The unit's correlation coefficient (numpy.longdouble): PolyFit's sqrt(1 - "
          "SSres/SStot) (0 when that ratio is 1 or more); PolynomialCurveFit's signed r for "
          "two terms and sqrt of the determination above (0 where y has no spread, as the "
          "test bench reports it); for 'exact', sqrt(R²), None where y has no spread; None "
          "for 'orthogonal', which gives none.")
      .def_property_readonly(
          "r_squared", &RSquared,
          "The coefficient of determination (numpy.longdouble): the method's own where it "
          "gives one, PolynomialCurveFit's SSR/SST (1 where y has no spread) and the exact "
          "1 - SSres/SStot (None where y has no spread); for 'normal-equations' and "
          "'orthogonal', which give none, that of the least-squares problem, "
          "statistics['r_squared'].")
      .def_property_readonly(
          "statistics",
          [](TPythonFit& r) { return StatisticsIn(TForm::LongDouble, StatisticsOf(r)); },
          "The regression statistics of the least-squares problem, a new dict on every access "
          "with the keys of the JSON report's \"statistics\": coefficients, "
          "coefficient_standard_deviations, coefficient_t_values, coefficient_p_values (lists, "
          "one per term, lowest power first, None for a term the data cannot determine), "
          "residual_standard_deviation, r_squared, adjusted_r_squared, "
          "regression_degrees_of_freedom, residual_degrees_of_freedom and rank (ints), "
          "regression_sum_of_squares, residual_sum_of_squares, regression_mean_square, "
          "residual_mean_square, f_statistic, f_p_value. Reals are numpy.longdouble, None where "
          "a figure is undefined. For every floating method they come from the orthogonal "
          "factorisation (the coefficients they list are that fit's, not necessarily this "
          "method's coef); for 'exact', exactly, then rounded. None where a sum of squares "
          "leaves the extended range. A figure expected to keep fewer than 6 correct digits is "
          "named in an AccuracyWarning. A weighted fit's are the weighted regression's, with "
          "the weights squared (see polyfit).")
      .def_property_readonly(
          "condition_number", [](TPythonFit& r) { return OptionalScalar(ConditionNumber(r)); },
          "The 1-norm condition number of the normal equations of x (numpy.longdouble), None "
          "when they are singular or leave the extended range; for a weighted fit, of XᵀVX "
          "with the weights squared.")
      .def_property_readonly(
          "expected_digits", [](TPythonFit& r) { return Scalar(ExpectedDigits(r)); },
          "About how many significant digits of the worst coefficient to trust "
          "(numpy.longdouble, 0 to 19), each coefficient judged against the larger of its own "
          "size and a millionth of the largest term at max |x|: for 'orthogonal', from the "
          "error bounds of its factorisation; for the normal-equation methods, measured "
          "against the orthogonal fit; 19 for 'exact', whose coefficients are the extended "
          "reals nearest to the exact solution.")
      .def_property_readonly(
          "warnings", &Warnings,
          "The AccuracyWarning texts that apply to this result, a new list of str: the fit's "
          "(a normal-equation fit expected to keep fewer than 6 digits, or fewer distinct x "
          "values than terms), then the statistics' (figures expected to keep fewer than 6 "
          "digits; the statistics are computed first where they are not yet). Empty where "
          "none applies.")
      .def_property_readonly(
          "x", [](TPythonFit& r) { return ArrayView(r, r.X, r.XTexts); },
          "The x values fitted, a read-only view of the result's own numpy.longdouble copy "
          "(nothing the caller does to its arrays changes it); for decimal texts, the "
          "extended reals nearest to them. ValueError after release_data().")
      .def_property_readonly(
          "y", [](TPythonFit& r) { return ArrayView(r, r.Y, r.YTexts); },
          "The y values fitted, as x; for a column of a two-dimensional y, that column.")
      .def_property_readonly(
          "w",
          [](TPythonFit& r) -> py::object {
            // An unweighted fit answers None before ArrayView, so w never raises for it, even
            // after release_data(); a weighted one raises as x and y do.
            if (!r.Weighted) return py::none();
            return ArrayView(r, r.W, r.WTexts);
          },
          "The magnitudes of the weights fitted with (the sign of a weight does not matter), "
          "as x; None for a fit without weights.")
      .def_property_readonly(
          "method", [](const TPythonFit& r) { return std::string(NameOf(r.Method)); },
          methodDoc.c_str())
      .def_property_readonly(
          "terms", [](const TPythonFit& r) { return r.NumTerms; },
          "The number of terms fitted, deg + 1.")
      .def_property_readonly(
          "points", [](const TPythonFit& r) { return r.NumPoints; }, "The number of points fitted.")
      .def_property_readonly(
          "weighted", [](const TPythonFit& r) { return r.Weighted; },
          "Whether the fit was made with weights (w=).")
      .def(
          "polynomial",
          [](const TPythonFit& r) {
            // Built from Coefs in their own order, lowest power first, as Polynomial takes them,
            // so unlike AsArray nothing is reversed. The values stay extended, so calling the
            // Polynomial evaluates in numpy.longdouble.
            return py::module_::import("numpy.polynomial").attr("Polynomial")(VectorOf(r.Coefs));
          },
          "polynomial($self)\n--\n\nA numpy.polynomial.Polynomial of coef (lowest power first, "
          "as Polynomial takes them) in numpy.longdouble: fit.polynomial()(x) evaluates the "
          "fit in extended precision.")
      .def("to_dict", &ToDict,
           "to_dict($self)\n--\n\nThe figures as a new dict of plain Python values, for json: "
           "method, terms, points, weighted, then under the keys of the JSON report "
           "coefficients (lowest power first), correlation_coefficient, "
           "coefficient_of_determination (the method's own, None where it gives none), "
           "condition_number, expected_digits and statistics, each real a float (None where "
           "undefined; beyond a float's range, an infinity). Under \"texts\", the same "
           "figures as the 21-significant-digit texts the report writes, which give back "
           "every bit: numpy.longdouble(text).")
      .def("release_data", &ReleaseData,
           "release_data($self)\n--\n\nComputes every figure still to be computed, then lets "
           "the x, y and weight arrays (and texts) go, so that a result kept for long does not "
           "keep its data alive. x, y and w raise ValueError afterwards; every figure stays.")
      .def(
          "plot", [](py::object self, py::object ax) { return Display("plot")(self, ax); },
          py::arg("ax") = py::none(),
          "plot($self, ax=None)\n--\n\nDraws the fit with matplotlib (Debian: "
          "python3-matplotlib) into ax, or into the current axes: the points, the fitted "
          "curve over their x range, and each residual as a line from its point to the "
          "curve. Returns the axes. ValueError after release_data(), which lets the points "
          "go.")
      .def(
          "_repr_html_", [](py::object self) { return Display("repr_html")(self); },
          "_repr_html_($self)\n--\n\nThe result as notebooks show it: a table of the "
          "coefficients laid out as R's summary() lays them out (Estimate, Std. Error, t "
          "value, Pr(>|t|)), the residual standard error, R², adjusted R² and F, and how far "
          "to trust it.")
      .def("__array__", &AsArray, py::arg("dtype") = py::none(), py::arg("copy") = py::none(),
           "__array__($self, dtype=None, copy=None)\n--\n\nnumpy.asarray(fit): the "
           "coefficients as numpy.polyfit returns them, highest power first, a new array.")
      .def("__repr__", &Repr)
      .def(py::pickle([](const TPythonFit& r) { return State(r); },
                      [](const py::dict& d) { return FromState(d); }));
  // Shown under the package's name; pickle finds it there too.
  Module.attr("FitResult").attr("__module__") = "quillon";
}

}  // namespace quillon::python
