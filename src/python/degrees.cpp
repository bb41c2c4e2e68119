// degree_table() and DegreeTable, and FitResult's confint() and predict(): the engine's
// degree table and intervals (engine/degree_table.h, engine/intervals.h) on numpy's
// extended type, every figure the one quillon-report --degrees, --level and --predict
// print, to the bit.
#include "convert.h"
#include "figures.h"
#include "numpy_api.h"
#include "results.h"
#include "run.h"

#include "engine/degree_table.h"
#include "engine/intervals.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon::python {
namespace {

// The most terms degree_table takes without max_terms or max_deg, as quillon-report
// --degrees without MAX.
constexpr std::int32_t kDefaultMaxTerms = 15;

// The table as Python holds it: one array a figure, one entry a row.
struct TPythonDegreeTable {
  // Each figure is a read-only one-dimensional numpy array with one entry per row of the table.
  // Terms and Df are int64 arrays built by Integers; the rest are numpy.longdouble arrays. The
  // order of these fields matches kColumns and the pointer array in Column.
  py::object Terms, Df, Rss, RSquared, AdjRSquared, Sigma, Aic, Bic, F, FPValue, Press;
  // Empty where the engine's table chose no row; it is handed to Python as None.
  std::optional<std::int32_t> ChosenTerms;
  std::int32_t Points = 0;
  bool Weighted = false;
};

// The names of the figures, in the order of the JSON report's "degrees" rows.
constexpr const char* kColumns[] = {"terms", "df",  "rss", "r_squared", "adj_r_squared", "sigma",
                                    "aic",   "bic", "f",   "f_p_value", "press"};

// Pairs index i of kColumns with its field, so the array below must list the fields in kColumns'
// order. Both the properties and to_pandas look a figure up by that index. i must be below the 11
// entries; it is not checked.
py::object Column(const TPythonDegreeTable& t, std::size_t i) {
  const py::object* columns[] = {&t.Terms, &t.Df,  &t.Rss, &t.RSquared, &t.AdjRSquared, &t.Sigma,
                                 &t.Aic,   &t.Bic, &t.F,   &t.FPValue,  &t.Press};
  return *columns[i];
}

// The values of a new array of NewVector's, to be written.
std::span<Extended> Writable(py::handle Array) {
  // Expects a one-dimensional C-contiguous numpy.longdouble array, as NewVector makes. The span
  // lets the unit write straight into the array's memory.
  auto* a = reinterpret_cast<PyArrayObject*>(Array.ptr());
  return {static_cast<Extended*>(PyArray_DATA(a)), static_cast<std::size_t>(PyArray_DIM(a, 0))};
}

// An array of extended reals, NaN where a figure is undefined: numpy's missing value.
py::object Optionals(const std::vector<std::optional<Extended>>& Values) {
  // Makes a contiguous copy first, because VectorOf takes a span. ReadOnly with Owned true clears
  // the writeable flag on the new array itself, since nothing else holds it.
  std::vector<Extended> values;
  values.reserve(Values.size());
  for (const auto& v : Values)
    values.push_back(v ? *v : std::numeric_limits<Extended>::quiet_NaN());
  return ReadOnly(VectorOf(values), true);
}

// Goes through a Python list and numpy.array with dtype "int64"; numpy is imported on each call.
// Clearing flags.writeable makes these arrays read-only like the longdouble ones.
py::object Integers(const std::vector<std::int64_t>& Values) {
  py::list list;
  for (const std::int64_t v : Values) list.append(v);
  py::object array = py::module_::import("numpy").attr("array")(list, "int64");
  array.attr("flags").attr("writeable") = false;
  return array;
}

// An input array converted and checked as polyfit converts it.
struct TArray {
  // Given is set to a null handle for an absent or None input, so "if (input->Given)" tests
  // whether the argument was passed. Array then stays empty and Values is an empty span. Otherwise
  // Values points into Array's data, and Array keeps that data alive.
  py::handle Given;
  TName Name;
  py::object Array;
  std::span<const Extended> Values;
  TArray(py::handle Input, const TName& InputName) : Given(Input), Name(InputName) {
    if (!Given || Given.is_none()) {
      Given = py::handle();
      return;
    }
    Array = ExtendedVector(Given, Name);
    Values = ValuesOf(Array);
  }
};

// max_terms, or max_deg + 1; 15 without either.
std::int32_t MaxTermsOf(py::handle MaxTerms, py::handle MaxDeg) {
  // Example: max_deg=3 gives 4 terms; max_terms=4 gives the same table.
  if (!MaxTerms.is_none() && !MaxDeg.is_none())
    throw py::type_error("degree_table() takes max_terms or max_deg, not both");
  if (!MaxTerms.is_none()) return CountOf(MaxTerms, "max_terms");
  if (MaxDeg.is_none()) return kDefaultMaxTerms;
  // PyNumber_Index returns null with a Python error set for a non-integer. That error is cleared
  // so the TypeError raised names max_deg.
  const py::object degree = py::reinterpret_steal<py::object>(PyNumber_Index(MaxDeg.ptr()));
  if (!degree) {
    PyErr_Clear();
    throw py::type_error("max_deg must be an integer, not " + TypeName(MaxDeg));
  }
  const auto value = degree.cast<long long>();
  if (value < 0)
    throw py::value_error("max_deg must be non-negative, not " + std::to_string(value));
  // max_deg = 2147483647 would need 2^31 terms, one beyond a 32-bit count.
  if (value >= kMaxCount) throw EIntOverflow();
  return static_cast<std::int32_t>(value + 1);
}

TPythonDegreeTable DegreeTablePy(py::handle X, py::handle Y, py::handle MaxTerms, py::handle MaxDeg,
                                 py::handle W) {
  // The term limit is read before any array is converted, so a bad max_terms or max_deg raises
  // before x, y or w is looked at.
  const std::int32_t maxTerms = MaxTermsOf(MaxTerms, MaxDeg);
  // Without w, w.Values is empty and w.Array is an empty object, and the unweighted table is made.
  const TArray x(X, TName{"x"}), y(Y, TName{"y"}), w(W, TName{"w"});
  CheckSameLength(x.Values.size(), y.Values.size());
  if (w.Given) CheckSameLength(x.Values.size(), w.Values.size(), "w");
  // The cast cannot overflow: ExtendedVector's CheckCount has already capped each length at
  // kMaxCount.
  const auto n = static_cast<std::int32_t>(x.Values.size());
  TDegreeTable table;
  try {
    // The cost is that of an orthogonal fit whose terms are capped at n. Example: maxTerms 15 and
    // 10 points are costed as 10 terms. The lambda holds the spans by value, pointing into the
    // arrays passed alongside.
    table = RunInterruptible<TDegreeTable>(
        FitCost(TMethod::Orthogonal, n, std::min(maxTerms, n)), {x.Array, y.Array, w.Array},
        [xs = x.Values, ys = y.Values, ws = w.Values, n, maxTerms](const TCancel&) {
          return DegreeTable(xs, ys, ws, n, maxTerms);
        });
  } catch (const EQuillonError&) {
    // A NaN or an infinity among the inputs is named in place of the unit's error.
    for (const TArray* input : {&x, &y, &w})
      if (input->Given) NameNonFinite(input->Given, input->Values, input->Name);
    throw;
  }
  // The rows are turned into one vector per figure, keeping the row order, to become one array per
  // figure.
  std::vector<std::int64_t> terms, df;
  std::vector<Extended> rss;
  std::vector<std::optional<Extended>> r2, adj, sigma, aic, bic, f, p, press;
  for (const TDegreeRow& row : table.Rows) {
    terms.push_back(row.Terms);
    df.push_back(row.DegreesOfFreedom);
    rss.push_back(row.ResidualSumOfSquares);
    r2.push_back(row.RSquared);
    adj.push_back(row.AdjustedRSquared);
    sigma.push_back(row.Sigma);
    aic.push_back(row.Aic);
    bic.push_back(row.Bic);
    f.push_back(row.F);
    p.push_back(row.FPValue);
    press.push_back(row.Press);
  }
  TPythonDegreeTable out;
  out.Terms = Integers(terms);
  out.Df = Integers(df);
  // rss is defined on every row, so it needs no NaN filling.
  out.Rss = ReadOnly(VectorOf(rss), true);
  out.RSquared = Optionals(r2);
  out.AdjRSquared = Optionals(adj);
  out.Sigma = Optionals(sigma);
  out.Aic = Optionals(aic);
  out.Bic = Optionals(bic);
  out.F = Optionals(f);
  out.FPValue = Optionals(p);
  out.Press = Optionals(press);
  out.ChosenTerms = table.ChosenTerms;
  out.Points = table.Points;
  out.Weighted = table.Weighted;
  return out;
}

// pandas is imported only here, so the rest of the module works without it. Only an ImportError is
// replaced by the message below; any other failure while importing passes unchanged.
py::object ToPandas(const TPythonDegreeTable& t) {
  py::module_ pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (const py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    throw py::import_error("DegreeTable.to_pandas() needs pandas, which is not installed");
  }
  py::dict columns;
  // The dict keeps kColumns' order, which becomes the DataFrame's column order.
  for (std::size_t i = 0; i < std::size(kColumns); ++i) columns[kColumns[i]] = Column(t, i);
  py::object frame = pandas.attr("DataFrame")(columns);
  frame.attr("attrs")["chosen_terms"] = t.ChosenTerms ? py::cast(*t.ChosenTerms) : py::none();
  frame.attr("attrs")["weighted"] = t.Weighted;
  return frame;
}

// ---- Intervals.

// level as an extended real above 0 and below 1; TypeError or ValueError naming the keyword
// otherwise.
Extended LevelOf(py::handle Level) {
  // A str is refused here because ExtendedVector would otherwise parse it as a number. None is
  // refused before conversion could turn it into a NaN.
  if (py::isinstance<py::str>(Level) || Level.is_none())
    throw py::type_error("level must be a number, not " + TypeName(Level));
  // A float is taken as the decimal it prints as (0.9 is 0.9, not the double nearest to
  // it), as quillon-report reads --level.
  const py::object array = ExtendedVector(
      py::make_tuple(PyFloat_CheckExact(Level.ptr()) ? py::object(py::repr(Level))
                                                     : py::reinterpret_borrow<py::object>(Level)),
      TName{"level"});
  // The one-item tuple converts to an array of length 1, whose only entry is the level. Example:
  // the float 0.9 is converted through its repr "0.9", giving the extended value nearest to nine
  // tenths.
  const Extended level = ValuesOf(array)[0];
  // Written as a negation so that a NaN, for which both comparisons are false, is refused as well
  // as 0 and 1.
  if (!(level > 0 && level < 1))
    throw py::value_error("level must be above 0 and below 1, not " +
                          py::str(Level).cast<std::string>());
  return level;
}

// The lower and upper ends of term j go to ends[2j] and ends[2j+1], read as row j after the
// reshape. Example: with 3 terms, row 1 is ends[2] and ends[3]. The NaN fill stays wherever there
// are no statistics, an end is empty, or c has fewer entries than the terms.
py::object ConfintPy(TPythonFit& r, py::handle Level) {
  const Extended level = LevelOf(Level);
  const std::optional<TFitStatistics>& statistics = StatisticsOf(r);
  const auto terms = static_cast<std::size_t>(r.NumTerms);
  std::vector<Extended> ends(2 * terms, std::numeric_limits<Extended>::quiet_NaN());
  if (statistics) {
    const TCoefficientIntervals c = CoefficientIntervals(*statistics, level);
    for (std::size_t j = 0; j < terms && j < c.Lower.size(); ++j) {
      if (c.Lower[j]) ends[2 * j] = *c.Lower[j];
      if (c.Upper[j]) ends[2 * j + 1] = *c.Upper[j];
    }
  }
  // reshape gives a (terms, 2) view of the new array, and the view is the one made read-only.
  py::object array = VectorOf(ends).attr("reshape")(static_cast<py::ssize_t>(terms), 2);
  array.attr("flags").attr("writeable") = false;
  return array;
}

// interval is parsed first, then level, then x, so a bad interval is reported before anything
// else.
py::object PredictPy(TPythonFit& r, py::handle X, py::handle Interval, py::handle Level) {
  std::optional<TBand> band;
  if (!Interval.is_none()) {
    // A non-str interval becomes an empty name and falls through to the ValueError, which shows
    // its repr.
    const std::string name =
        py::isinstance<py::str>(Interval) ? Interval.cast<std::string>() : std::string();
    if (name == "confidence")
      band = TBand::Confidence;
    else if (name == "prediction")
      band = TBand::Prediction;
    else
      throw py::value_error("interval must be None, 'confidence' or 'prediction', not " +
                            py::repr(Interval).cast<std::string>());
  }
  // level is checked even with interval=None, when no band uses it.
  const Extended level = LevelOf(Level);
  const TArray x(X, TName{"x"});
  if (!x.Given) throw py::type_error("predict() missing required argument 'x'");
  // The curve needs the fitted data in one of these three forms; without any of them there is
  // nothing to evaluate.
  if (!r.LeastSquares && !r.X && !r.XTexts)
    throw py::value_error(
        "predict() needs the fitted data, which this FitResult does not hold (a result of "
        "PowerSums.fit(), or of method='exact' after release_data())");
  const std::shared_ptr<const TLeastSquaresStatistics> fit = LeastSquaresOf(r);
  // LeastSquaresOf gives null here, and that is raised as the unit's overflow error.
  if (!fit) throw EOverflow();  // a sum of squares beyond the extended range: no curve to evaluate
  const auto count = static_cast<std::int32_t>(x.Values.size());
  // Without a band, lower and upper stay empty objects and lo and up stay empty spans, which
  // PredictCurve receives as they are.
  py::object values = NewVector(count), lower, upper;
  std::span<Extended> v = Writable(values), lo, up;
  if (band) {
    lower = NewVector(count);
    upper = NewVector(count);
    lo = Writable(lower);
    up = Writable(upper);
  }
  bool written = false;
  try {
    // The cost is taken as 4 per point and term. Example: 1000 points of a 5-term fit cost 20000.
    // The unit writes through the spans into the three new arrays.
    written = RunInterruptible<bool>(4.0 * count * r.NumTerms, {x.Array, values, lower, upper},
                                     [fit, xs = x.Values, band, level, v, lo, up](const TCancel&) {
                                       return PredictCurve(*fit, xs, band, level, v, lo, up);
                                     });
  } catch (const EQuillonError&) {
    // The fit's own data was checked when it was fitted, so only the new x is scanned for a NaN or
    // infinity.
    NameNonFinite(x.Given, x.Values, x.Name);
    throw;
  }
  // The arrays are new and held by no one else, so their own writeable flag is cleared rather than
  // a view made.
  values = ReadOnly(values, true);
  if (!band) return values;
  // NewVector leaves its arrays uninitialised, so when PredictCurve writes no band both band
  // arrays must be filled with NaN here.
  if (!written)  // no residual degrees of freedom: no band
    for (std::size_t i = 0; i < lo.size(); ++i)
      lo[i] = up[i] = std::numeric_limits<Extended>::quiet_NaN();
  return py::make_tuple(values, ReadOnly(lower, true), ReadOnly(upper, true));
}

// The first lines, the signature and "--", follow CPython's text-signature convention, which lets
// inspect.signature read the parameters.
constexpr const char* kDegreeTableDoc =
    R"(degree_table(x, y, max_terms=None, *, max_deg=None, w=None)
--

The least-squares fits of 1 up to max_terms terms (max_deg + 1; 15 without either) side by
side, as quillon-report --degrees prints them, to the bit: a DegreeTable.

All the rows come from one orthogonal fit of the most terms, whose nested fits are the
smaller ones. The table stops at as many terms as x has distinct values (of non-zero
weight). With weights w (numpy's: each residual times w, R's lm weights w**2) every figure
is the weighted fit's, and AIC and BIC carry R's -sum(log(w**2)).

The chosen number of terms (chosen_terms) is the one of the smallest BIC, the fewer terms on
a tie; where a fit with residual degrees of freedom leaves no residual at all, the first
such.)";

constexpr const char* kDegreeTableClassDoc =
    R"(The degree table of quillon.degree_table(): one entry a row, the fit of terms[i] terms.

terms and df are int64 arrays; rss, r_squared, adj_r_squared, sigma, aic, bic, f, f_p_value
and press are read-only numpy.longdouble arrays with NaN where a figure is undefined (f and
f_p_value of the first row, every figure but rss, r_squared and df of a fit through every
point, AIC, BIC and F where the fit leaves no residual, PRESS where a point has leverage 1).

  rss            sum of the squared (weighted) residuals
  r_squared      1 - rss / total sum of squares about the (weighted) mean
  adj_r_squared  1 - (rss / df) / (total / (n - 1))
  sigma          sqrt(rss / df), the residual standard error
  aic, bic       R's AIC(lm) and BIC(lm): n*(log(2*pi) + 1 + log(rss / n)) - sum(log(w**2))
                 + 2*(terms + 1), or log(n)*(terms + 1) for BIC
  f, f_p_value   the F test of the fit against the one of a term fewer (R's anova of the
                 two), on 1 and df degrees of freedom, and its upper-tail p-value
  press          the sum of the squared leave-one-out prediction errors

chosen_terms is the number of terms the table picks (the smallest BIC), None where no row
has a BIC; points is n, the points of non-zero weight; weighted whether w was given.)";

}  // namespace

// FitResult must already be registered on Module before this runs, since its confint and predict
// are added below.
void InitDegrees(py::module_& Module) {
  py::class_<TPythonDegreeTable> table(Module, "DegreeTable", kDegreeTableClassDoc);
  // One read-only property per entry of kColumns; the lambda captures the index by value.
  for (std::size_t i = 0; i < std::size(kColumns); ++i)
    table.def_property_readonly(
        kColumns[i], [i](const TPythonDegreeTable& t) { return Column(t, i); },
        (std::string("The ") + kColumns[i] + " of each row, a read-only numpy array.").c_str());
  table
      .def_property_readonly(
          "chosen_terms",
          [](const TPythonDegreeTable& t) -> py::object {
            return t.ChosenTerms ? py::cast(*t.ChosenTerms) : py::none();
          },
          "The number of terms of the smallest BIC (None where no row has one).")
      .def_property_readonly(
          "points", [](const TPythonDegreeTable& t) { return t.Points; },
          "n, the points of non-zero weight.")
      .def_property_readonly(
          "weighted", [](const TPythonDegreeTable& t) { return t.Weighted; },
          "Whether the table was made with weights (w=).")
      .def("__len__", [](const TPythonDegreeTable& t) { return py::len(t.Terms); })
      .def("to_pandas", &ToPandas,
           "to_pandas($self)\n--\n\nThe table as a new pandas.DataFrame, one column a figure in "
           "the order of quillon-report --json's rows, with chosen_terms and weighted in its "
           "attrs. ImportError where pandas is not installed.")
      .def("__repr__", [](const TPythonDegreeTable& t) {
        // Example: "DegreeTable(rows=4, points=10, weighted=True, chosen_terms=3)". The weighted
        // part appears only for a weighted table.
        return py::str("DegreeTable(rows={}, points={}{}, chosen_terms={})")
            .format(py::len(t.Terms), t.Points, t.Weighted ? ", weighted=True" : "",
                    t.ChosenTerms ? py::cast(*t.ChosenTerms) : py::none());
      });
  // Sets the class's __module__ so it presents itself as quillon.DegreeTable.
  Module.attr("DegreeTable").attr("__module__") = "quillon";

  // max_terms may be given by position or by keyword; max_deg and w are keyword-only.
  Module.def("degree_table", &DegreeTablePy, py::arg("x"), py::arg("y"),
             py::arg("max_terms") = py::none(), py::kw_only(), py::arg("max_deg") = py::none(),
             py::arg("w") = py::none(), kDegreeTableDoc);

  // Borrows the class object already registered as FitResult, so methods can be added to it from
  // here.
  auto result = py::reinterpret_borrow<py::class_<TPythonFit>>(Module.attr("FitResult"));
  result
      .def("confint", &ConfintPy, py::arg("level") = 0.95,
           R"(confint($self, level=0.95)
--

The confidence intervals of the coefficients at level (R's confint): a read-only
numpy.longdouble array of shape (terms, 2), row k the lower and upper end for coef[k]'s term,
coefficient ± t·sd with t Student's quantile at (1 + level) / 2 on the residual degrees of
freedom. The coefficients and their standard deviations are those of statistics (for a
floating method the orthogonal factorisation's, for 'exact' its own). NaN where undefined:
every row where the fit passes through every point, a term the data cannot determine.)")
      .def("predict", &PredictPy, py::arg("x"), py::arg("interval") = py::none(),
           py::arg("level") = 0.95,
           R"(predict($self, x, interval=None, level=0.95)
--

The least-squares curve at each of x (R's predict): with interval=None, a read-only
numpy.longdouble array of the fitted values; with interval='confidence' or 'prediction', a
tuple (fit, lower, upper) of such arrays, the band at level:

  confidence  fit ± t·s·sqrt(f(x))      where the curve lies
  prediction  fit ± t·s·sqrt(1 + f(x))  where a new point of weight 1 lies

s the residual standard deviation, t Student's quantile at (1 + level) / 2 on the residual
degrees of freedom and f(x) the variance of the fitted value over s². The values and f(x)
come from the fit's orthogonal basis (as quillon-report --predict), not from coef in powers
of x, so they keep their digits where x is a calendar year. For a weighted fit s is the
residual scale of a point of weight 1, as R's predict.lm takes new points by default. NaN
bands where the fit has no residual degrees of freedom.)");
}

}  // namespace quillon::python
