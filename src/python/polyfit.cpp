// polyfit(): its arguments as numpy spells them, the inputs converted and checked, each fit
// run interruptibly, and the FitResult made. Also data_set().
#include "convert.h"
#include "errors.h"
#include "figures.h"
#include "numpy_api.h"
#include "results.h"
#include "run.h"

#include "engine/data_sets.h"
#include "engine/fit_method.h"
#include "engine/statistics.h"

#include <quillon/Checked.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::python {
namespace {

// ---- The arguments.

struct TCall {
  py::handle X, Y, Deg, Terms, Method, W;  // null where not given; None counts as not given
};

// polyfit(x, y, deg=None, *, terms=None, method='normal-equations', w=None), numpy's order,
// with Python's own one-line messages for a call that does not fit it.
TCall ParseCall(const py::args& Args, const py::kwargs& Kwargs) {
  TCall call;
  py::handle* positional[] = {&call.X, &call.Y, &call.Deg};
  if (Args.size() > std::size(positional))
    throw py::type_error("polyfit() takes from 2 to 3 positional arguments but " +
                         std::to_string(Args.size()) +
                         " were given (terms, method and w are keyword arguments)");
  for (std::size_t i = 0; i < Args.size(); ++i) *positional[i] = Args[i];
  const std::pair<const char*, py::handle*> keywords[] = {
      {"x", &call.X},         {"y", &call.Y},           {"deg", &call.Deg},
      {"terms", &call.Terms}, {"method", &call.Method}, {"w", &call.W}};
  for (const auto& [key, value] : Kwargs) {
    const std::string name = py::str(key);
    py::handle* slot = nullptr;
    for (const auto& [keyword, target] : keywords)
      if (name == keyword) slot = target;
    if (slot == nullptr)
      throw py::type_error("polyfit() got an unexpected keyword argument '" + name + "'");
    if (*slot) throw py::type_error("polyfit() got multiple values for argument '" + name + "'");
    *slot = value;
  }
  for (const auto& [keyword, target] : {keywords[0], keywords[1]})
    if (!*target)
      throw py::type_error(std::string("polyfit() missing required argument '") + keyword + "'");
  for (py::handle* optional : {&call.Deg, &call.Terms, &call.Method, &call.W})
    if (*optional && optional->is_none()) *optional = py::handle();
  return call;
}

}  // namespace

std::int32_t TermsOfCall(const char* Function, py::handle Deg, py::handle Terms) {
  if (Deg && Deg.is_none()) Deg = py::handle();
  if (Terms && Terms.is_none()) Terms = py::handle();
  const std::string function = Function;
  if (Terms && Deg) throw py::type_error(function + "() takes deg or terms, not both");
  if (Terms) return CountOf(Terms, "terms");
  if (!Deg) throw py::type_error(function + "() missing required argument 'deg' (or terms=)");
  PyObject* index = PyNumber_Index(Deg.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error("deg must be an integer, not " + TypeName(Deg));
  }
  const py::object owned = Steal(index);
  int overflow = 0;
  const long long degree = PyLong_AsLongLongAndOverflow(index, &overflow);
  const std::string text = py::str(owned);
  if (overflow < 0 || (overflow == 0 && degree < 0))
    throw py::value_error("deg must be non-negative, not " + text);
  if (overflow > 0 || degree >= kMaxCount)  // beyond a 32-bit count of terms
    RaiseIntOverflow("deg must be at most " + std::to_string(kMaxCount - 1) + ", not " + text);
  return static_cast<std::int32_t>(degree + 1);
}

namespace {

std::string MethodText(TMethod Method) { return "method='" + std::string(NameOf(Method)) + "'"; }

// ---- The fits.

// One input of a fit as the units read it: the caller's object, the module's own copy of
// it (converted on the way where it needs converting) and its values. The fit reads the
// copy and the result keeps it, so that nothing the caller does to its arrays afterwards
// changes what the result reports.
// Weights in place as their magnitudes: numpy's rule, the sign of a weight does not matter
// (each multiplies a residual that is squared). A NaN or an infinity stays as it is, and is
// named.
void Magnitudes(const py::object& Array) {
  auto* values =
      static_cast<Extended*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(Array.ptr())));
  const auto n = PyArray_DIM(reinterpret_cast<PyArrayObject*>(Array.ptr()), 0);
  for (npy_intp i = 0; i < n; ++i)
    if (std::signbit(values[i]) && std::isfinite(values[i])) values[i] = -values[i];
}

struct TInput {
  py::handle Given;  // null for weights not given
  TName Name;
  py::object Array;
  std::span<const Extended> Values;

  // Weights are kept as their magnitudes.
  TInput(py::handle Input, const TName& InputName, bool Weights = false)
      : Given(Input), Name(InputName) {
    if (!Given) return;
    Array = ExtendedVector(Given, Name, /*Copy=*/true);
    if (Weights) Magnitudes(Array);
    Values = ValuesOf(Array);
  }

  // An input converted already: a column of a two-dimensional y's copy.
  TInput(py::handle Input, const TName& InputName, py::object Converted)
      : Given(Input), Name(InputName), Array(std::move(Converted)), Values(ValuesOf(Array)) {}
};

// x, y and the weights, converted and of one length. The columns of a two-dimensional y
// share x and w, converted once.
struct TInputs {
  TInput X, Y, W;

  TInputs(TInput XIn, TInput YIn, TInput WIn)
      : X(std::move(XIn)), Y(std::move(YIn)), W(std::move(WIn)) {
    CheckLengths();
  }

  // Converted in this order, x first.
  TInputs(py::handle XIn, py::handle YIn, py::handle WIn, const TName& YName)
      : X(XIn, TName{"x"}), Y(YIn, YName), W(WIn, TName{"w"}, true) {
    CheckLengths();
  }

  void CheckLengths() const {
    CheckSameLength(X.Values.size(), Y.Values.size());
    if (W.Given) CheckSameLength(X.Values.size(), W.Values.size(), "w");
  }

  std::int32_t NumPoints() const { return static_cast<std::int32_t>(X.Values.size()); }

  // After a unit failed: a NaN or an infinity among the inputs is named (ValueError) in
  // place of the unit's error.
  void NameNonFiniteValues() const {
    for (const TInput* input : {&X, &Y, &W})
      if (input->Given) NameNonFinite(input->Given, input->Values, input->Name);
  }

  // The arrays the result keeps for its lazy figures, read-only.
  void KeepIn(TPythonFit& Result) && {
    Result.X = ReadOnly(std::move(X.Array), true);
    Result.Y = ReadOnly(std::move(Y.Array), true);
    if (W.Given) Result.W = ReadOnly(std::move(W.Array), true);
  }
};

// The orthogonal and exact fits refuse a problem without one answer (fewer distinct x values
// of non-zero weight than terms) in the words every front end uses; the units' own messages
// say the same less plainly.
void RefuseWithoutUniqueAnswer(std::span<const Extended> X, std::span<const Extended> W,
                               std::int32_t NumPoints, std::int32_t NumTerms) {
  if (NumTerms < 1 || NumPoints < NumTerms) return;  // the unit's own checks come first
  if (const std::int32_t distinct = DistinctCount(X, W, NumPoints, NumTerms); distinct < NumTerms)
    throw EMathError(RankMessage(distinct, NumTerms));
}

py::object FloatFitPy(TMethod Method, TInputs inputs, std::int32_t NumTerms) {
  const std::int32_t numPoints = inputs.NumPoints();
  // PolyFit itself solves a system of more terms than points, whose rounding hides its
  // singularity, and returns coefficients that mean nothing; the report prints "Too few
  // sample points" there, and so does this. (Fewer than two points get PolyFit's message.)
  if (Method == TMethod::NormalEquations && numPoints >= 2 && numPoints < NumTerms)
    throw py::value_error("too few sample points (" + std::to_string(numPoints) +
                          ") for the requested terms (" + std::to_string(NumTerms) + ")");
  const auto xs = inputs.X.Values, ys = inputs.Y.Values, ws = inputs.W.Values;
  if (Method == TMethod::Orthogonal) RefuseWithoutUniqueAnswer(xs, ws, numPoints, NumTerms);
  struct TOut {
    TFloatOutputs Outputs;
    std::vector<Extended> Coefs;
  };
  TOut out;
  try {
    out = RunInterruptible<TOut>(
        FitCost(Method, numPoints, NumTerms), {inputs.X.Array, inputs.Y.Array, inputs.W.Array},
        [=](const TCancel&) {
          // Where the unit refuses its arguments before writing anything, it gets an empty
          // array and says why itself, rather than a failure to allocate one it never fills.
          const std::int32_t count = WritesCoefficients(Method, numPoints, NumTerms) ? NumTerms : 0;
          checked::ReserveWork(count, sizeof(Extended));
          TOut o;
          o.Coefs.resize(static_cast<std::size_t>(count));
          o.Outputs = RunFloatFit(Method, xs, ys, ws, o.Coefs, numPoints, NumTerms);
          return o;
        });
  } catch (const EQuillonError&) {
    inputs.NameNonFiniteValues();
    throw;
  }
  TPythonFit result;
  result.Method = Method;
  result.NumTerms = NumTerms;
  result.NumPoints = numPoints;
  result.Weighted = static_cast<bool>(inputs.W.Given);
  result.Coefs = std::move(out.Coefs);
  result.Coef = ReadOnly(VectorOf(result.Coefs), true);
  result.CorrCoef = out.Outputs.CorrCoef;
  result.RSquared = out.Outputs.RSquared;
  result.ExpectedDigits = out.Outputs.ExpectedDigits;
  std::move(inputs).KeepIn(result);
  // A normal-equation fit with no unique answer, or expected to keep few digits, says so,
  // as quillon-report does, and names the better method.
  if (!TraitsOf(Method).TakesWeights) {
    const TTrust trust = TrustOf(result);
    result.FitWarning = TrustWarning(trust, TraitsOf(Method).Routine, "method='orthogonal'");
    if (!result.FitWarning.empty()) WarnAccuracy(result.FitWarning);
  }
  return py::cast(std::move(result));
}

}  // namespace

TPythonFit FromExact(const TExactFit& Fit, std::int64_t NumPoints, std::int32_t NumTerms,
                     bool Weighted) {
  TPythonFit result;
  result.Method = TMethod::Exact;
  result.NumTerms = NumTerms;
  result.NumPoints = NumPoints;
  result.Weighted = Weighted;
  result.Coefs.reserve(Fit.Coefs.size());
  for (const TExactReal& c : Fit.Coefs) result.Coefs.push_back(c.Nearest);
  result.Coef = ReadOnly(VectorOf(result.Coefs), true);
  result.CorrCoef = NearestOf(Fit.CorrCoef);
  result.RSquared = NearestOf(Fit.RSquared);
  result.Statistics = NearestStatistics(Fit);
  result.StatisticsWarning.emplace();  // exact figures, each the nearest extended real
  return result;
}

namespace {

// The exact fit of decimal texts; a text that is no decimal number raises ValueError naming it.
py::object ExactTextFitPy(py::handle X, py::handle Y, py::handle W, std::int32_t NumTerms,
                          const TName& YName) {
  struct TInputs {
    std::vector<std::string> X, Y, W;
  };
  auto inputs = std::make_shared<TInputs>();
  inputs->X = TextsOf(X, TName{"x"});
  inputs->Y = TextsOf(Y, YName);
  CheckSameLength(inputs->X.size(), inputs->Y.size());
  if (W) {
    inputs->W = TextsOf(W, TName{"w"});
    CheckSameLength(inputs->X.size(), inputs->W.size(), "w");
  }
  const auto numPoints = static_cast<std::int32_t>(inputs->X.size());
  TExactFit fit;
  try {
    fit = RunInterruptible<TExactFit>(ExactFitCost(inputs->X, inputs->Y, inputs->W, NumTerms), {},
                                      [inputs, numPoints, NumTerms](const TCancel& Cancel) {
                                        return RunExactFit(std::span<const std::string>(inputs->X),
                                                           inputs->Y, inputs->W, numPoints,
                                                           NumTerms, &Cancel);
                                      });
  } catch (const EMathError& e) {
    if (std::string_view(e.what()).ends_with("(fewer distinct x values than terms)")) {
      std::vector<mpq_class> seen;
      for (std::size_t i = 0; i < inputs->X.size() && std::ssize(seen) < NumTerms; ++i) {
        if (!inputs->W.empty() && sgn(ExactRational(std::string_view(inputs->W[i]))) == 0) continue;
        const mpq_class x = ExactRational(std::string_view(inputs->X[i]));
        if (std::find(seen.begin(), seen.end(), x) == seen.end()) seen.push_back(x);
      }
      throw EMathError(RankMessage(static_cast<std::int32_t>(seen.size()), NumTerms));
    }
    if (const auto bad = FindBadText(inputs->X, inputs->Y, inputs->W)) {
      const TName names[] = {TName{"x"}, YName, TName{"w"}};
      const std::vector<std::string>* texts[] = {&inputs->X, &inputs->Y, &inputs->W};
      const std::string& text = (*texts[bad->Vector])[bad->Index];
      throw py::value_error(names[bad->Vector].At(bad->Index) +
                            (bad->ExponentOutOfRange ? " has an exponent out of range: "
                                                     : " is not a decimal number: ") +
                            py::repr(py::str(text)).cast<std::string>());
    }
    throw;
  }
  TPythonFit result = FromExact(fit, numPoints, NumTerms, static_cast<bool>(W));
  // The worker has ended and let go of its share: these are the only references. The
  // weights are kept as their magnitudes, as numeric ones are: each text the fit read is a
  // decimal, so without its sign it is its absolute value.
  for (std::string& w : inputs->W)
    if (!w.empty() && w.front() == '-') w.erase(0, 1);
  result.XTexts = std::make_shared<const std::vector<std::string>>(std::move(inputs->X));
  result.YTexts = std::make_shared<const std::vector<std::string>>(std::move(inputs->Y));
  if (W) result.WTexts = std::make_shared<const std::vector<std::string>>(std::move(inputs->W));
  return py::cast(std::move(result));
}

py::object ExactFitPy(TInputs inputs, std::int32_t NumTerms) {
  const std::int32_t numPoints = inputs.NumPoints();
  const auto xs = inputs.X.Values, ys = inputs.Y.Values, ws = inputs.W.Values;
  RefuseWithoutUniqueAnswer(xs, ws, numPoints, NumTerms);
  TExactFit fit;
  try {
    fit = RunInterruptible<TExactFit>(
        ExactFitCost(xs, ys, ws, NumTerms), {inputs.X.Array, inputs.Y.Array, inputs.W.Array},
        [=](const TCancel& Cancel) {
          return RunExactFit(xs, ys, ws, numPoints, NumTerms, &Cancel);
        });
  } catch (const EQuillonError&) {
    inputs.NameNonFiniteValues();
    throw;
  }
  TPythonFit result = FromExact(fit, numPoints, NumTerms, static_cast<bool>(inputs.W.Given));
  std::move(inputs).KeepIn(result);
  return py::cast(std::move(result));
}

// True where the exact fit reads the inputs as decimal texts.
bool ExactTexts(TMethod Method, py::handle X, py::handle Y, py::handle W) {
  return Method == TMethod::Exact && (HoldsText(X) || HoldsText(Y) || (W && HoldsText(W)));
}

py::object FitOne(TMethod Method, py::handle X, py::handle Y, py::handle W, std::int32_t NumTerms,
                  const TName& YName) {
  if (ExactTexts(Method, X, Y, W)) return ExactTextFitPy(X, Y, W, NumTerms, YName);
  TInputs inputs(X, Y, W, YName);
  if (Method == TMethod::Exact) return ExactFitPy(std::move(inputs), NumTerms);
  return FloatFitPy(Method, std::move(inputs), NumTerms);
}

// The fits of the columns of a two-dimensional y: x and w converted once, y copied once in
// column order, every column's result keeping a view of its column and sharing x, w and the
// analysis of their normal equations. Decimal texts, or a y numpy cannot convert whole, are
// fitted column by column from the caller's objects (which names a bad value).
py::list FitColumns(TMethod Method, py::handle X, const py::object& Columns, py::handle W,
                    std::int32_t NumTerms) {
  const auto count = PyArray_DIM(reinterpret_cast<PyArrayObject*>(Columns.ptr()), 1);
  py::list results;
  const auto oneByOne = [&] {
    for (npy_intp j = 0; j < count; ++j)
      results.append(FitOne(Method, X, ColumnOf(Columns, j), W, NumTerms, TName{"y", j}));
    return results;
  };
  if (ExactTexts(Method, X, Columns, W)) return oneByOne();
  const std::optional<py::object> copy = ColumnOrderCopy(Columns);
  if (!copy) return oneByOne();
  const TInput x(X, TName{"x"}), w(W, TName{"w"}, true);
  auto analysis = std::make_shared<std::optional<TNormalAnalysis>>();
  for (npy_intp j = 0; j < count; ++j) {
    const TName name{"y", j};
    TInput y(ColumnOf(Columns, j), name, ColumnOf(*copy, j));
    py::object fit = Method == TMethod::Exact
                         ? ExactFitPy(TInputs(x, std::move(y), w), NumTerms)
                         : FloatFitPy(Method, TInputs(x, std::move(y), w), NumTerms);
    fit.cast<TPythonFit&>().SharedAnalysis = analysis;
    results.append(std::move(fit));
  }
  return results;
}

py::object PolyFitPy(const py::args& Args, const py::kwargs& Kwargs) {
  const TCall call = ParseCall(Args, Kwargs);
  const TMethod method = call.Method ? MethodOf(call.Method) : TMethod::NormalEquations;
  const std::int32_t terms = TermsOfCall("polyfit", call.Deg, call.Terms);
  if (method == TMethod::Exact && terms > kExactMaxTerms)
    throw py::value_error("terms must be at most " + std::to_string(kExactMaxTerms) + " for " +
                          MethodText(method) + ", not " + std::to_string(terms) +
                          " (its time grows as terms**5)");
  if (call.W && !TakesWeights(method))
    throw py::value_error(MethodText(method) +
                          " takes no weights (w): method='orthogonal' and method='exact' do");
  if (const auto columns = TwoDimensional(call.Y))
    return FitColumns(method, call.X, *columns, call.W, terms);
  return FitOne(method, call.X, call.Y, call.W, terms, TName{"y"});
}

py::tuple DataSetPy(py::handle Number) {
  PyObject* index = PyNumber_Index(Number.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error("the data set number must be an integer, not " + TypeName(Number));
  }
  const py::object owned = Steal(index);
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index, &overflow);
  if (overflow != 0 || number < 1 || number > 10)
    throw py::value_error("the data set number must be 1 to 10, not " +
                          py::str(owned).cast<std::string>());
  const TFitDataSet set = LoadDataSet(static_cast<std::int32_t>(number));
  const std::span<const Extended> x(set.X.data(), set.NumPoints), y(set.Y.data(), set.NumPoints);
  return py::make_tuple(set.DataSetName, VectorOf(x), VectorOf(y));
}

constexpr const char* kPolyFitDoc =
    R"(polyfit(x, y, deg=None, *, terms=None, method='normal-equations', w=None)
--

Returns a FitResult: the least-squares polynomial with `terms` coefficients through the
points (x[i], y[i]). Its coef is in numpy.polynomial's order, lowest power first
(numpy.polyfit's is highest first): evaluate it with fit.polynomial()(x) or
numpy.polynomial.polynomial.polyval(x, fit.coef), not numpy.polyval.

x, y: array-likes of equal length (lists, numpy arrays, pandas Series), each copied into
    an array of the result's own with numpy.array(..., dtype=numpy.longdouble) (numpy
    parses str items to the nearest longdouble), so that nothing the caller does to them
    afterwards changes the result. A NaN, an infinity or a None among them raises
    ValueError naming it ("x[5] is NaN"); datetime64 values raise TypeError. For
    method="exact", when x, y or w is an array-like holding a str, each str is taken
    exactly as a decimal ("0.1" is one tenth; an optional sign, digits with at most one
    '.', an optional exponent), each int in full, and any other number at the exact value
    of its numpy.longdouble, as numeric inputs always are; a str that is no such decimal
    raises ValueError naming it; a Python int beyond 64 bits is taken in full there too.
    A two-dimensional y of shape (n, k) (a pandas DataFrame among them) fits each of its k
    columns to x, as numpy.polyfit does, and returns a list of k FitResults; numpy's
    (terms, k) array of coefficients is numpy.stack([f.coef for f in fits], axis=1).
deg: the degree as numpy.polyfit counts it, a non-negative integer: terms = deg + 1.
terms: instead of deg, the number of coefficients, a positive integer. Giving both is a
    TypeError. The units check the rest: "power-sums" needs 2 to len(x) terms, the others
    at least one term; every method needs enough points. "exact" takes at most 50
    (quillon.EXACT_MAX_TERMS): its time grows about as terms**5 and with the data's bits,
    times the points (3 s for 40 terms of 64-bit data on a 2-core machine, 128 s for 80).
method: "normal-equations" (PolyFit: design matrix, normal equations, Gauss-Jordan with
    full pivoting), "power-sums" (PolynomialCurveFit: power sums, elimination without
    pivoting), "orthogonal" (orthogonal polynomials of the data, the accurate floating
    path) or "exact" (exact rational solution, then each figure rounded to the nearest
    extended real).
w: weights as numpy.polyfit takes them, one per point, each multiplying its point's
    residual: the fit minimises sum((w[i] * (y[i] - p(x[i])))**2), so the sign of a weight
    does not matter. "orthogonal" and "exact" take them ("exact" each exactly, like x and
    y); the other methods raise ValueError. A NaN or an infinity raises ValueError naming
    it. The statistics are the weighted regression's, as R's lm(weights=w**2) gives them
    (R's weights multiply squared residuals): sums of squares weighted by w**2, the mean
    of y weighted by w**2, and degrees of freedom counting only the points of non-zero
    weight.

Raises quillon.MathError and its kinds with the units' messages (a singular system, too
few points, "Floating point overflow", ...). "power-sums" on x values without spread
raises MathError "PolynomialCurveFit returned no coefficients: the x values have no
spread", where the unit itself returns without writing anything. A count beyond 32 bits
raises IntOverflowError. A method name that is not one of the four, terms < 1 or deg < 0
raise ValueError; a deg or terms that is not an integer, a wrong keyword, inputs of more
dimensions or of different lengths raise TypeError; what numpy cannot convert raises
numpy's own error.

The GIL is released while the unit runs, and a long fit (beyond about a tenth of a
second) runs on a worker thread while this one waits: Ctrl+C raises KeyboardInterrupt
within some hundredths of a second, with nothing returned. An interrupted "exact" fit
stops at once and frees its memory; the floating methods' fits run to their end on their
own before they let go of their data.)";

}  // namespace

void InitPolyFit(py::module_& Module) {
  Module.def("polyfit", &PolyFitPy, kPolyFitDoc);
  Module.attr("EXACT_MAX_TERMS") = kExactMaxTerms;

  Module.def("data_set", &DataSetPy, py::arg("number"),
             "data_set(number)\n--\n\nReturns (name, x, y): the built-in data set of number 1 to "
             "10 of the test bench, its name and its points as numpy.longdouble arrays.");
}

}  // namespace quillon::python
