#include "results.h"

#include "convert.h"
#include "errors.h"
#include "numpy_api.h"
#include "run.h"

#include "engine/trust.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillon::python {
namespace {

// ---- The figures computed on first use. Each is computed with the GIL released (on a
// worker thread when large, so that Ctrl+C stops it), then stored unless another thread
// stored the same first.

[[noreturn]] void RaiseReleased() {
  throw py::value_error("this FitResult's data were released (release_data)");
}

// Array, made from Texts when it is not there yet. Once there, it is never replaced.
const py::object& ArrayOf(py::object& Array, const TTexts& Texts) {
  if (!Array) {
    if (!Texts) RaiseReleased();
    auto values = RunInterruptible<std::vector<Extended>>(
        8.0 * static_cast<double>(Texts->size()), {},
        [Texts](const TCancel&) { return NearestOfTexts(*Texts); });
    if (!Array) Array = ReadOnly(VectorOf(values), true);
  }
  return Array;
}

std::span<const Extended> WeightsOf(TPythonFit& Result) {
  if (!Result.Weighted) return {};
  return ValuesOf(ArrayOf(Result.W, Result.WTexts));
}

const TNormalAnalysis& AnalysisOf(TPythonFit& Result) {
  if (!Result.Analysis) {
    const py::object x = ArrayOf(Result.X, Result.XTexts), y = ArrayOf(Result.Y, Result.YTexts);
    const auto xs = ValuesOf(x), ys = ValuesOf(y);
    const auto ws = WeightsOf(Result);
    const auto n = static_cast<std::int32_t>(Result.NumPoints);
    const std::int32_t p = Result.NumTerms;
    auto analysis = RunInterruptible<TNormalAnalysis>(
        static_cast<double>(n) * p * p, {x, y, Result.W},
        [=](const TCancel&) { return AnalyseNormalEquations(xs, n, p, ws); });
    if (!Result.Analysis) Result.Analysis = std::move(analysis);
  }
  return *Result.Analysis;
}

}  // namespace

const std::shared_ptr<const TLeastSquaresStatistics>& LeastSquaresOf(TPythonFit& Result) {
  if (!Result.LeastSquares) {
    // The orthogonal factorisation, whichever method fitted.
    const py::object x = ArrayOf(Result.X, Result.XTexts);
    const py::object y = ArrayOf(Result.Y, Result.YTexts);
    const auto xs = ValuesOf(x);
    const auto ys = ValuesOf(y);
    const auto ws = WeightsOf(Result);
    auto fit = RunInterruptible<std::optional<TLeastSquaresStatistics>>(
        FitCost(TMethod::Orthogonal, static_cast<std::int32_t>(Result.NumPoints), Result.NumTerms),
        {x, y, Result.W},
        [=, n = static_cast<std::int32_t>(Result.NumPoints), p = Result.NumTerms](const TCancel&) {
          return LeastSquaresStatistics(xs, ys, ws, n, p);
        });
    if (!Result.LeastSquares)
      Result.LeastSquares =
          fit ? std::make_shared<const TLeastSquaresStatistics>(std::move(*fit)) : nullptr;
  }
  return *Result.LeastSquares;
}

const std::optional<TFitStatistics>& StatisticsOf(TPythonFit& Result) {
  if (!Result.Statistics) {
    // Those of the least-squares problem, from the orthogonal factorisation, whichever
    // floating method fitted; a figure expected to keep few digits is named in a warning.
    const std::shared_ptr<const TLeastSquaresStatistics> statistics = LeastSquaresOf(Result);
    if (!Result.Statistics) {
      if (statistics) {
        Result.Statistics = statistics->Figures;
        Result.StatisticsDigits = statistics->ExpectedDigits;
        if (const std::string w = StatisticsTrustWarning(*Result.StatisticsDigits); !w.empty())
          WarnAccuracy("statistics: " + w);
      } else {
        Result.Statistics.emplace(std::nullopt);
      }
    }
  }
  return *Result.Statistics;
}

namespace {

// ---- Figures to Python.

// A real as Python sees it in each form: a numpy.longdouble, a float, or the 21 significant
// digits quillon-report --json writes (enough to give back the 80 bits).
enum class TForm { LongDouble, Float, Text };

py::object RealIn(TForm Form, const std::optional<Extended>& Value) {
  if (!Value) return py::none();
  switch (Form) {
    case TForm::LongDouble: return Scalar(*Value);
    case TForm::Float: return py::float_(static_cast<double>(*Value));
    case TForm::Text: break;
  }
  if (!std::isfinite(*Value)) return py::none();  // never a figure; JSON has no spelling
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, *Value, std::chars_format::scientific, 20);
  return py::str(text, static_cast<std::size_t>(r.ptr - text));
}

py::object StatisticsIn(TForm Form, const std::optional<TFitStatistics>& Statistics) {
  if (!Statistics) return py::none();
  py::dict d;
  ForEachStatistic(*Statistics, [&](const char* Key, const auto& Value) {
    using T = std::decay_t<decltype(Value)>;
    if constexpr (std::is_same_v<T, std::int64_t>) {
      d[Key] = py::int_(Value);
    } else if constexpr (std::is_same_v<T, std::optional<Extended>>) {
      d[Key] = RealIn(Form, Value);
    } else {
      py::list sds;
      for (const auto& sd : Value) sds.append(RealIn(Form, sd));
      d[Key] = sds;
    }
  });
  return d;
}

std::optional<Extended> RealOf(py::handle Value) {
  if (Value.is_none()) return std::nullopt;
  return ValuesOf(ExtendedVector(py::make_tuple(Value), TName{}))[0];
}

// The statistics from the dict StatisticsIn(TForm::LongDouble) made, key by key.
std::optional<TFitStatistics> StatisticsFrom(py::handle Dict) {
  if (Dict.is_none()) return std::nullopt;
  TFitStatistics s;
  // The visitor sees each member of s as const; s itself is not, so writing through the
  // reference is sound.
  ForEachStatistic(std::as_const(s), [&](const char* Key, const auto& Value) {
    using T = std::decay_t<decltype(Value)>;
    T& member = const_cast<T&>(Value);
    const py::object item = Dict[Key];
    if constexpr (std::is_same_v<T, std::int64_t>) {
      member = item.cast<std::int64_t>();
    } else if constexpr (std::is_same_v<T, std::optional<Extended>>) {
      member = RealOf(item);
    } else {
      for (const py::handle sd : item) member.push_back(RealOf(sd));
    }
  });
  return s;
}

py::object ArrayView(TPythonFit& Result, py::object& Array, const TTexts& Texts, bool Owned) {
  if (Result.Released) RaiseReleased();
  return ReadOnly(ArrayOf(Array, Texts), Owned);
}

py::object TextsIn(const TTexts& Texts) {
  if (!Texts) return py::none();
  py::list list;
  for (const std::string& text : *Texts) list.append(py::str(text));
  return list;
}

TTexts TextsFrom(py::handle List) {
  if (List.is_none()) return nullptr;
  std::vector<std::string> texts;
  for (const py::handle text : List) texts.push_back(text.cast<std::string>());
  return std::make_shared<const std::vector<std::string>>(std::move(texts));
}

// ---- Pickling: the fit's state as a dict of plain values and numpy objects.

py::dict State(const TPythonFit& r) {
  py::dict d;
  d["method"] = std::string(NameOf(r.Method));
  d["terms"] = r.NumTerms;
  d["points"] = r.NumPoints;
  d["weighted"] = r.Weighted;
  d["coef"] = VectorOf(r.Coefs);
  d["correlation"] = RealIn(TForm::LongDouble, r.CorrCoef);
  d["r_squared"] = RealIn(TForm::LongDouble, r.RSquared);
  d["x"] = r.X ? r.X : py::none();
  d["y"] = r.Y ? r.Y : py::none();
  d["w"] = r.W ? r.W : py::none();
  d["x_texts"] = TextsIn(r.XTexts);
  d["y_texts"] = TextsIn(r.YTexts);
  d["w_texts"] = TextsIn(r.WTexts);
  d["released"] = r.Released;
  if (r.Analysis) {
    const TNormalAnalysis& a = *r.Analysis;
    py::object inverse = py::none();
    if (a.InverseDiagonal) inverse = VectorOf(*a.InverseDiagonal);
    d["analysis"] = py::make_tuple(RealIn(TForm::LongDouble, a.ConditionNumber), inverse);
  }
  if (r.ExpectedDigits) d["expected_digits"] = Scalar(*r.ExpectedDigits);
  if (r.Statistics) d["statistics"] = StatisticsIn(TForm::LongDouble, *r.Statistics);
  // What predict() needs of the least-squares fit, where it was made and the data that
  // would make it again are released: its curve in its own basis, its residual standard
  // deviation and degrees of freedom.
  if (r.Released && r.LeastSquares && *r.LeastSquares) {
    const TLeastSquaresStatistics& f = **r.LeastSquares;
    const TOrthogonalCurve& c = f.Curve;
    // One array, for a small pickle: centre, scale, sigma (NaN where undefined), then the
    // four vectors of the curve's terms in turn.
    std::vector<Extended> flat{
        c.Centre, c.Scale,
        f.Figures.ResidualStandardDeviation.value_or(std::numeric_limits<Extended>::quiet_NaN())};
    for (const auto* v : {&c.Alpha, &c.Beta, &c.Gamma, &c.D})
      flat.insert(flat.end(), v->begin(), v->end());
    d["curve"] = py::make_tuple(VectorOf(flat), f.Figures.ResidualDegreesOfFreedom);
  }
  return d;
}

// A numpy array of the state as the result's own read-only extended array.
py::object OwnArray(py::handle Array) {
  if (Array.is_none()) return py::object();
  return ReadOnly(ExtendedVector(Array, TName{}), true);
}

TPythonFit FromState(const py::dict& d) {
  TPythonFit r;
  const auto method = MethodNamed(d["method"].cast<std::string>());
  if (!method) throw py::value_error("not the state of a FitResult");
  r.Method = *method;
  r.NumTerms = d["terms"].cast<std::int32_t>();
  r.NumPoints = d["points"].cast<std::int64_t>();
  r.Weighted = d["weighted"].cast<bool>();
  const auto coefs = ValuesOf(OwnArray(d["coef"]));
  r.Coefs.assign(coefs.begin(), coefs.end());
  r.Coef = ReadOnly(VectorOf(r.Coefs), true);
  r.CorrCoef = RealOf(d["correlation"]);
  r.RSquared = RealOf(d["r_squared"]);
  r.X = OwnArray(d["x"]);
  r.Y = OwnArray(d["y"]);
  r.W = OwnArray(d["w"]);
  r.XOwned = r.YOwned = r.WOwned = true;
  r.XTexts = TextsFrom(d["x_texts"]);
  r.YTexts = TextsFrom(d["y_texts"]);
  r.WTexts = TextsFrom(d["w_texts"]);
  r.Released = d["released"].cast<bool>();
  if (d.contains("analysis")) {
    const py::tuple a = d["analysis"];
    TNormalAnalysis analysis;
    analysis.ConditionNumber = RealOf(a[0]);
    if (!a[1].is_none()) {
      const auto inverse = ValuesOf(OwnArray(a[1]));
      analysis.InverseDiagonal.emplace(inverse.begin(), inverse.end());
    }
    r.Analysis = std::move(analysis);
  }
  if (d.contains("expected_digits")) r.ExpectedDigits = RealOf(d["expected_digits"]);
  if (d.contains("statistics")) r.Statistics = StatisticsFrom(d["statistics"]);
  if (d.contains("curve")) {
    const py::tuple t = d["curve"];
    const auto flat = ValuesOf(OwnArray(t[0]));
    if (flat.size() < 3 || (flat.size() - 3) % 4 != 0)
      throw py::value_error("not the state of a FitResult");
    const std::size_t terms = (flat.size() - 3) / 4;
    TLeastSquaresStatistics f;
    f.Curve.Centre = flat[0];
    f.Curve.Scale = flat[1];
    if (!std::isnan(flat[2])) f.Figures.ResidualStandardDeviation = flat[2];
    std::vector<Extended>* vectors[] = {&f.Curve.Alpha, &f.Curve.Beta, &f.Curve.Gamma, &f.Curve.D};
    for (std::size_t k = 0; k < 4; ++k)
      vectors[k]->assign(flat.begin() + static_cast<std::ptrdiff_t>(3 + k * terms),
                         flat.begin() + static_cast<std::ptrdiff_t>(3 + (k + 1) * terms));
    f.Figures.ResidualDegreesOfFreedom = t[1].cast<std::int64_t>();
    r.LeastSquares = std::make_shared<const TLeastSquaresStatistics>(std::move(f));
  }
  return r;
}

// ---- What the result shows.

std::optional<Extended> ConditionNumber(TPythonFit& r) { return AnalysisOf(r).ConditionNumber; }

}  // namespace

TTrust TrustOf(TPythonFit& r) {
  const TNormalAnalysis analysis = AnalysisOf(r);  // a copy: the worker may outlive r
  const py::object x = ArrayOf(r.X, r.XTexts), y = ArrayOf(r.Y, r.YTexts);
  const auto xs = ValuesOf(x), ys = ValuesOf(y);
  const auto n = static_cast<std::int32_t>(r.NumPoints);
  const std::int32_t p = r.NumTerms;
  const TTrust trust = RunInterruptible<TTrust>(
      // The orthogonal fit the coefficients are measured against.
      FitCost(TMethod::Orthogonal, n, p), {x, y}, [=, coefs = r.Coefs](const TCancel&) {
        return FitTrust(xs, n, p, analysis, coefs, AccurateFit(xs, ys, {}, n, p));
      });
  if (!r.ExpectedDigits) r.ExpectedDigits = trust.ExpectedDigits;
  return trust;
}

namespace {

Extended ExpectedDigits(TPythonFit& r) {
  // The exact fit's coefficients are the nearest extended reals to exact values; the
  // orthogonal fit gives its own estimate as it fits.
  if (r.Method == TMethod::Exact) return kExtendedDigits;
  if (!r.ExpectedDigits) (void)TrustOf(r);
  return *r.ExpectedDigits;
}

// The figures under the keys of quillon-report --json, in one form.
py::dict Figures(TPythonFit& r, TForm Form) {
  py::dict d;
  py::list coefficients;
  for (const Extended c : r.Coefs) coefficients.append(RealIn(Form, c));
  d["coefficients"] = coefficients;
  d["correlation_coefficient"] = RealIn(Form, r.CorrCoef);
  d["coefficient_of_determination"] = RealIn(Form, r.RSquared);
  d["condition_number"] = RealIn(Form, ConditionNumber(r));
  d["expected_digits"] = RealIn(Form, ExpectedDigits(r));
  d["statistics"] = StatisticsIn(Form, StatisticsOf(r));
  return d;
}

py::dict ToDict(TPythonFit& r) {
  py::dict d;
  d["method"] = std::string(NameOf(r.Method));
  d["terms"] = r.NumTerms;
  d["points"] = r.NumPoints;
  d["weighted"] = r.Weighted;
  for (const auto item : Figures(r, TForm::Float)) d[item.first] = item.second;
  d["texts"] = Figures(r, TForm::Text);
  return d;
}

void ReleaseData(TPythonFit& r) {
  if (r.Released) return;
  (void)ConditionNumber(r);
  (void)ExpectedDigits(r);
  (void)StatisticsOf(r);
  r.X = r.Y = r.W = py::object();
  r.XTexts = r.YTexts = r.WTexts = nullptr;
  r.Released = true;
}

py::object Repr(const TPythonFit& r) {
  return py::str("FitResult(method='{}', terms={}, points={}{}, coef={})")
      .format(std::string(NameOf(r.Method)), r.NumTerms, r.NumPoints,
              r.Weighted ? ", weighted=True" : "", py::repr(r.Coef));
}

constexpr const char* kResultDoc = R"(The result of quillon.polyfit().

The fit runs when polyfit() is called; statistics, condition_number and expected_digits are
computed on first use from the x and y arrays the result keeps, and then kept. A caller's
numpy.longdouble array is kept without a copy: change it in between and those figures
describe the changed data. release_data() computes them at once and lets the arrays go.

Every array it hands out is read-only. It pickles (and so crosses multiprocessing) with
every bit of its figures and the data its lazy figures need; to_dict() gives its figures
as plain Python values for json.)";

}  // namespace

void InitResults(py::module_& Module) {
  py::class_<TPythonFit>(Module, "FitResult", kResultDoc)
      .def_property_readonly(
          "coef", [](const TPythonFit& r) { return r.Coef; },
          "The coefficients, a read-only numpy.longdouble array of `terms` entries, lowest "
          "power first: coef[k] multiplies x**k (numpy.polynomial's order; numpy.polyfit and "
          "numpy.polyval put the highest first).")
      .def_property_readonly(
          "correlation", [](const TPythonFit& r) { return OptionalScalar(r.CorrCoef); },
          "The unit's correlation coefficient (numpy.longdouble): PolyFit's sqrt(1 - "
          "SSres/SStot) (0 when that ratio is 1 or more); PolynomialCurveFit's signed r for "
          "two terms and sqrt of the determination above (0 where y has no spread, as the "
          "test bench reports it); for 'exact', sqrt(R²), None where y has no spread.")
      .def_property_readonly(
          "r_squared", [](const TPythonFit& r) { return OptionalScalar(r.RSquared); },
          "The coefficient of determination the method gives (numpy.longdouble): "
          "PolynomialCurveFit's SSR/SST (1 where y has no spread), the exact 1 - SSres/SStot "
          "(None where y has no spread); None for 'normal-equations', which gives none.")
      .def_property_readonly(
          "statistics",
          [](TPythonFit& r) { return StatisticsIn(TForm::LongDouble, StatisticsOf(r)); },
          "The regression statistics of the least-squares problem, a new dict on every access "
          "with the keys of the JSON report's \"statistics\": coefficients, "
          "coefficient_standard_deviations, coefficient_t_values, coefficient_p_values (lists, "
          "one per term, None for a term the data cannot determine), "
          "residual_standard_deviation, r_squared, adjusted_r_squared, "
          "regression_degrees_of_freedom, residual_degrees_of_freedom and rank (ints), "
          "regression_sum_of_squares, residual_sum_of_squares, regression_mean_square, "
          "residual_mean_square, f_statistic, f_p_value. Reals are numpy.longdouble, None where "
          "a figure is undefined. For every floating method they come from the orthogonal "
          "factorisation, as quillon-report --stats gives them (the coefficients they list "
          "are that fit's, not necessarily this method's coef); for 'exact', exactly, then "
          "rounded. None where a sum of squares leaves the extended range. A figure expected "
          "to keep fewer than 6 correct digits is named in an AccuracyWarning. A weighted "
          "fit's are the weighted regression's, with the weights squared (see polyfit).")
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
          "x", [](TPythonFit& r) { return ArrayView(r, r.X, r.XTexts, r.XOwned); },
          "The x values fitted, a read-only numpy.longdouble array: a view of the caller's "
          "own array where it needed no conversion, else numpy's conversion of it; for "
          "decimal texts, the extended reals nearest to them. ValueError after "
          "release_data().")
      .def_property_readonly(
          "y", [](TPythonFit& r) { return ArrayView(r, r.Y, r.YTexts, r.YOwned); },
          "The y values fitted, as x; for a column of a two-dimensional y, that column.")
      .def_property_readonly(
          "w",
          [](TPythonFit& r) -> py::object {
            if (!r.Weighted) return py::none();
            return ArrayView(r, r.W, r.WTexts, r.WOwned);
          },
          "The weights fitted with, as x; None for a fit without weights.")
      .def_property_readonly(
          "method", [](const TPythonFit& r) { return std::string(NameOf(r.Method)); },
          "The method that fitted: 'normal-equations', 'power-sums', 'orthogonal' or 'exact'.")
      .def_property_readonly(
          "terms", [](const TPythonFit& r) { return r.NumTerms; }, "The number of terms fitted.")
      .def_property_readonly(
          "points", [](const TPythonFit& r) { return r.NumPoints; }, "The number of points fitted.")
      .def_property_readonly(
          "weighted", [](const TPythonFit& r) { return r.Weighted; },
          "Whether the fit was made with weights (w=).")
      .def(
          "polynomial",
          [](const TPythonFit& r) {
            return py::module_::import("numpy.polynomial").attr("Polynomial")(VectorOf(r.Coefs));
          },
          "polynomial($self)\n--\n\nA numpy.polynomial.Polynomial with the fitted coefficients "
          "(numpy.longdouble), evaluated in extended precision.")
      .def("to_dict", &ToDict,
           "to_dict($self)\n--\n\nThe figures as a new dict of plain Python values, for json: "
           "method, terms, points, weighted, then under the keys of quillon-report --json "
           "coefficients, correlation_coefficient, coefficient_of_determination (r_squared), "
           "condition_number, expected_digits and statistics, each real a float (None where "
           "undefined; beyond a float's range, an infinity). Under \"texts\", the same "
           "figures as the 21-significant-digit texts the report writes, which give back "
           "every bit: numpy.longdouble(text).")
      .def("release_data", &ReleaseData,
           "release_data($self)\n--\n\nComputes every figure still to be computed, then lets "
           "the x, y and weight arrays (and texts) go, so that a result kept for long does not "
           "keep its data alive. x, y and w raise ValueError afterwards; every figure stays.")
      .def("__repr__", &Repr)
      .def(py::pickle([](const TPythonFit& r) { return State(r); },
                      [](const py::dict& d) { return FromState(d); }));
  // Shown under the package's name; pickle finds it there too.
  Module.attr("FitResult").attr("__module__") = "quillon";

  Module.def(
      "_abandoned_workers", [] { return AbandonedWorkers(); },
      "_abandoned_workers()\n--\n\nFor tests: how many fits abandoned by an "
      "interrupt are still running.");
}

}  // namespace quillon::python
