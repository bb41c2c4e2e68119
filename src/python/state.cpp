/*
 * Moves FitResult's figures between C++ and Python. RealIn renders one extended real as
 * numpy.longdouble, float or a 21-significant-digit text, and StatisticsIn does so for every
 * statistic through ForEachStatistic. State writes the pickled dict and FromState reads it back,
 * so the two must agree on keys and shapes. Each lazy figure is written only once it exists, and
 * read back only where contains finds its key. Figures and ToDict give the JSON report's view,
 * computing any lazy figure still missing.
 */
#include "state.h"

#include "convert.h"
#include "figures.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillon::python {
namespace {

// None becomes unset. Any other value is wrapped in a one-element tuple, goes through the same
// ExtendedVector conversion as whole arrays, and its only element is taken.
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
    // Members come in three kinds, as StatisticsIn writes them: counts as ints, single reals that
    // may be None, and otherwise per-term lists. The None entries of those lists become unset and
    // are appended to the empty vectors of the new s.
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

// Absent texts become None, not an empty list, so TextsFrom can give back the null pointer; an
// empty vector becomes [].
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

// A numpy array of the state as the result's own read-only extended array.
py::object OwnArray(py::handle Array) {
  // None gives a null object rather than py::none(), so the member tests false as it did before
  // pickling, and State writes None for it again.
  if (Array.is_none()) return py::object();
  return ReadOnly(ExtendedVector(Array, TName{}), true);
}

// The figures under the keys of quillon-report --json, in one form.
py::dict Figures(TPythonFit& r, TForm Form) {
  // ConditionNumber, ExpectedDigits and StatisticsOf compute their figure on first use and keep
  // it, so ToDict's second call finds them ready.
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

}  // namespace

py::object RealIn(TForm Form, const std::optional<Extended>& Value) {
  if (!Value) return py::none();
  switch (Form) {
    case TForm::LongDouble: return Scalar(*Value);
    case TForm::Float: return py::float_(static_cast<double>(*Value));
    case TForm::Text: break;
  }
  // Only the text form turns a non-finite value into None; the other forms have already returned
  // with it unchanged.
  if (!std::isfinite(*Value)) return py::none();  // never a figure; JSON has no spelling
  char text[64];
  // Scientific with 20 digits after the point gives 21 significant digits, as in
  // 1.23456789012345678901e+02. The 64 characters leave ample room for the sign, the point and the
  // exponent.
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
  // Statistics is set once computed, but its inner value may be empty; StatisticsIn then writes
  // None, which StatisticsFrom turns back into an empty inner value. This keeps "computed, none"
  // apart from "not computed", whose key is left out.
  if (r.Statistics) d["statistics"] = StatisticsIn(TForm::LongDouble, *r.Statistics);
  d["fit_warning"] = r.FitWarning;
  if (r.StatisticsWarning) d["statistics_warning"] = *r.StatisticsWarning;
  // What predict() needs of the least-squares fit, where it was made and the data that
  // would make it again are released: one array, for a small pickle (centre, scale, sigma
  // or NaN, then the curve's four vectors in turn), and the degrees of freedom.
  if (r.Released && r.LeastSquares && *r.LeastSquares) {
    const TLeastSquaresStatistics& f = **r.LeastSquares;
    const TOrthogonalCurve& c = f.Curve;
    std::vector<Extended> flat{
        c.Centre, c.Scale,
        f.Figures.ResidualStandardDeviation.value_or(std::numeric_limits<Extended>::quiet_NaN())};
    for (const auto* v : {&c.Alpha, &c.Beta, &c.Gamma, &c.D})
      flat.insert(flat.end(), v->begin(), v->end());
    d["curve"] = py::make_tuple(VectorOf(flat), f.Figures.ResidualDegreesOfFreedom);
  }
  return d;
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
  // The handed-out array is rebuilt from Coefs, so Coef and Coefs hold the same values as when
  // pickled.
  r.Coef = ReadOnly(VectorOf(r.Coefs), true);
  r.CorrCoef = RealOf(d["correlation"]);
  r.RSquared = RealOf(d["r_squared"]);
  r.X = OwnArray(d["x"]);
  r.Y = OwnArray(d["y"]);
  r.W = OwnArray(d["w"]);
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
  if (d.contains("fit_warning")) r.FitWarning = d["fit_warning"].cast<std::string>();
  if (d.contains("statistics_warning"))
    r.StatisticsWarning = d["statistics_warning"].cast<std::string>();
  if (d.contains("curve")) {
    const py::tuple t = d["curve"];
    const auto flat = ValuesOf(OwnArray(t[0]));
    // 15 values give (15 − 3) / 4 = 3 terms, while 14 values, or fewer than 3, raise ValueError.
    if (flat.size() < 3 || (flat.size() - 3) % 4 != 0)
      throw py::value_error("not the state of a FitResult");
    const std::size_t terms = (flat.size() - 3) / 4;
    TLeastSquaresStatistics f;
    f.Curve.Centre = flat[0];
    f.Curve.Scale = flat[1];
    // NaN, written for an unset residual standard deviation, turns back into unset.
    if (!std::isnan(flat[2])) f.Figures.ResidualStandardDeviation = flat[2];
    std::vector<Extended>* vectors[] = {&f.Curve.Alpha, &f.Curve.Beta, &f.Curve.Gamma, &f.Curve.D};
    for (std::size_t k = 0; k < 4; ++k)
      vectors[k]->assign(flat.begin() + static_cast<std::ptrdiff_t>(3 + k * terms),
                         flat.begin() + static_cast<std::ptrdiff_t>(3 + (k + 1) * terms));
    f.Figures.ResidualDegreesOfFreedom = t[1].cast<std::int64_t>();
    // Without a curve key, LeastSquares stays unset and is made again from the restored data on
    // first use.
    r.LeastSquares = std::make_shared<const TLeastSquaresStatistics>(std::move(f));
  }
  return r;
}

// The figures appear twice: as floats at the top level beside method, terms, points and weighted,
// and as texts under "texts".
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

}  // namespace quillon::python
