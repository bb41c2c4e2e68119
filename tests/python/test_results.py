"""FitResult as a value: read-only arrays, pickling with every bit (and so multiprocessing),
to_dict() for json under the report's keys with its texts, its repr, and release_data()."""
import json
import multiprocessing
import pickle
import subprocess

import numpy
import pytest

import quillon
from conftest import bits

_, X1, Y1 = quillon.data_set(1)

# One result of each kind: each method, converted inputs, decimal texts, weights.
KINDS = {
    "normal-equations": lambda: quillon.polyfit(X1.copy(), Y1.copy(), terms=3),
    "power-sums of lists": lambda: quillon.polyfit(list(X1), list(Y1), terms=3, method="power-sums"),
    "exact of texts": lambda: quillon.polyfit(["0.1", "0.2", "0.3", "0.5"],
                                              ["1", "2", "3.5", "4"], terms=2, method="exact"),
    "exact weighted": lambda: quillon.polyfit(X1.copy(), Y1.copy(), terms=3, method="exact",
                                              w=numpy.arange(1.0, 10.0)),
    "no residual degrees of freedom": lambda: quillon.polyfit([1, 2, 3], [1, 4, 8], terms=3, method="exact"),
}


def b(value):
    return None if value is None else bits(value)


def figures(fit):
    """Every figure of a result, as bits."""
    statistics = fit.statistics
    if statistics is not None:
        statistics = {key: [b(v) for v in value] if isinstance(value, list)
                      else value if isinstance(value, int) else b(value)
                      for key, value in statistics.items()}
    return dict(method=fit.method, terms=fit.terms, points=fit.points, weighted=fit.weighted,
                coef=[b(c) for c in fit.coef], correlation=b(fit.correlation),
                r_squared=b(fit.r_squared), condition=b(fit.condition_number),
                digits=b(fit.expected_digits), statistics=statistics)


def data(fit):
    return [[b(v) for v in a] for a in (fit.x, fit.y, fit.w if fit.weighted else [])]


@pytest.mark.parametrize("kind", KINDS)
def test_every_array_a_result_hands_out_is_read_only(kind):
    fit = KINDS[kind]()
    arrays = [fit.coef, fit.x, fit.y] + ([fit.w] if fit.weighted else [])
    for array in arrays:
        assert not array.flags.writeable
        with pytest.raises(ValueError):
            array[0] = 0
        with pytest.raises(ValueError):
            array.flags.writeable = True
    assert fit.polynomial().coef.flags.writeable  # the Polynomial's own copy


@pytest.mark.parametrize("protocol", [2, pickle.HIGHEST_PROTOCOL])
@pytest.mark.parametrize("kind", KINDS)
def test_a_result_pickles_with_every_bit(kind, protocol):
    # Pickled before its lazy figures are computed, and after.
    fresh = KINDS[kind]()
    copy_of_fresh = pickle.loads(pickle.dumps(fresh, protocol))
    expected = figures(fresh)
    assert figures(copy_of_fresh) == expected
    assert figures(pickle.loads(pickle.dumps(fresh, protocol))) == expected
    assert data(copy_of_fresh) == data(fresh)
    assert type(copy_of_fresh) is quillon.FitResult


def fit_data_set(number):
    _, x, y = quillon.data_set(number)
    return quillon.polyfit(x, y, terms=2, method="power-sums")


def test_results_cross_multiprocessing():
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        results = pool.map(fit_data_set, range(1, 6))
    assert [figures(r) for r in results] == [figures(fit_data_set(n)) for n in range(1, 6)]


FIGURE_KEYS = ["coefficients", "correlation_coefficient", "coefficient_of_determination",
               "condition_number", "expected_digits", "statistics"]


@pytest.mark.parametrize("test, method", [(1, "normal-equations"), (2, "power-sums")])
def test_to_dict_is_json_under_the_reports_keys_with_its_texts(report_exe, test, method):
    run = subprocess.run([report_exe, "--json", "--data-set", "10", "--test", str(test),
                          "--terms", "5"], capture_output=True, text=True, check=True)
    report = json.loads(run.stdout, parse_float=str)  # the report's own texts
    _, x, y = quillon.data_set(10)
    d = quillon.polyfit(x, y, terms=5, method=method).to_dict()
    assert json.loads(json.dumps(d)) == d
    assert list(d) == ["method", "terms", "points", "weighted"] + FIGURE_KEYS + ["texts"]
    assert (d["method"], d["terms"], d["points"], d["weighted"]) == (method, 5, 82, False)
    assert {key: d["texts"][key] for key in FIGURE_KEYS} == {key: report[key] for key in FIGURE_KEYS}

    def floats(value):
        if isinstance(value, dict):
            return {k: floats(v) for k, v in value.items()}
        if isinstance(value, list):
            return [floats(v) for v in value]
        return float(value) if isinstance(value, str) else value

    assert {key: d[key] for key in FIGURE_KEYS} == floats(d["texts"])
    assert all(type(c) is float for c in d["coefficients"])


def test_the_repr_says_what_was_fitted_and_the_order_of_coef():
    assert repr(quillon.polyfit([0, 1, 2], [1, 3, 5], terms=2, method="power-sums")) == (
        "FitResult(method='power-sums', terms=2, points=3, "
        "coef=array([1., 2.], dtype=float128), lowest power first)")
    weighted = quillon.polyfit([0, 1, 2], [1, 3, 5], terms=2, method="exact", w=[1, 1, 2])
    assert repr(weighted).startswith("FitResult(method='exact', terms=2, points=3, weighted=True, ")


@pytest.mark.parametrize("kind", KINDS)
def test_release_data_keeps_every_figure_and_lets_the_data_go(kind):
    fit = KINDS[kind]()
    expected = figures(fit)
    size = len(pickle.dumps(fit))
    fresh = KINDS[kind]()
    fresh.release_data()  # computes what was still to be computed
    assert figures(fresh) == expected
    fit.release_data()
    for name in ("x", "y"):
        with pytest.raises(ValueError, match=r"data were released \(release_data\)"):
            getattr(fit, name)
    copy = pickle.loads(pickle.dumps(fit))
    assert figures(copy) == expected
    assert len(pickle.dumps(fit)) < size


def test_numpy_asarray_gives_numpy_polyfits_order():
    # A port that keeps numpy.polyval(p, x) after numpy.polyfit gets the same numbers.
    fit = quillon.polyfit(X1, Y1, 2)
    p = numpy.asarray(fit)
    assert p.dtype == numpy.longdouble and [bits(c) for c in p] == [bits(c) for c in fit.coef[::-1]]
    assert bits(numpy.polyval(fit, X1[3])) == bits(numpy.polyval(p, X1[3]))
    assert abs(numpy.polyval(fit, X1[3]) - fit.polynomial()(X1[3])) < 1e-15
    numpy.testing.assert_allclose(numpy.asarray(fit, dtype=float),
                                  numpy.polyfit(X1.astype(float), Y1.astype(float), 2), rtol=1e-12)
    # A list of results stays a list of objects (a pandas Series of them, say).
    assert numpy.array([fit, fit], dtype=object).shape == (2,)


# R 4.2's summary(lm(y ~ x + I(x^2))) of set 1 and of y ~ x + I(x^2) + I(x^3) through
# x = 1, 1, 2, 2, 3, 3, y = 1, 2, 3, 4, 5, 7 (the cubic term aliased), as R prints them.
R_SUMMARY = {
    "set 1": (lambda: quillon.polyfit(X1, Y1, 2), [
        ["(Intercept)", "-7.827", "1.298", "-6.03", "0.00094", "***"],
        ["x", "10.59", "0.596", "17.77", "2.04e-06", "***"],
        ["x^2", "-1.083", "0.05813", "-18.63", "1.54e-06", "***"]],
        ["-1.406", "-0.4216", "0.2231", "0.5056", "1.233"],
        "Residual standard error: 1.02 on 6 degrees of freedom<br>Multiple R-squared: 0.9832,"
        "&nbsp;&nbsp;Adjusted R-squared: 0.9776<br>F-statistic: 175.2 on 2 and 6 DF,&nbsp;&nbsp;"
        "p-value: 4.771e-06"),
    "aliased": (lambda: quillon.polyfit([1, 1, 2, 2, 3, 3], [1, 2, 3, 4, 5, 7], 3), [
        ["x", "1.25", "3.5", "0.3571", "0.745", ""],
        ["x^2", "0.25", "0.866", "0.2887", "0.792", ""],
        ["x^3", "NA", "NA", "NA", "NA", ""]],
        ["-1", "-0.5", "0", "0.5", "1"],
        "Residual standard error: 1 on 3 degrees of freedom<br>Multiple R-squared: 0.8714,"
        "&nbsp;&nbsp;Adjusted R-squared: 0.7857<br>F-statistic: 10.17 on 2 and 3 DF,&nbsp;&nbsp;"
        "p-value: 0.0461"),
}


def table_rows(text):
    import re
    return [[re.sub("<.*?>", "", cell) for cell in re.findall(r"<t[hd]>(.*?)</t[hd]>", row)]
            for row in re.findall(r"<tr>(.*?)</tr>", text)]


@pytest.mark.parametrize("case", R_SUMMARY)
def test_the_notebook_table_is_rs_summary(case):
    make, coefficients, quantiles, lines = R_SUMMARY[case]
    html = make()._repr_html_()
    rows = table_rows(html)
    assert rows[1] == quantiles  # Min, 1Q, Median, 3Q, Max of the residuals
    assert rows[2] == ["", "Estimate", "Std. Error", "t value", "Pr(&gt;|t|)", ""]
    for expected in coefficients:
        assert expected in rows[3:], expected
    assert lines in html
    assert ("(1 not defined because of singularities)" in html) == (case == "aliased")


def test_the_notebook_table_ends_with_the_trust_line():
    _, x, y = quillon.data_set(10)
    warned = quillon.polyfit(x, y, 10)
    assert warned.warnings[0].startswith("PolyFit is expected to keep ")
    assert "AccuracyWarning: " + warned.warnings[0].replace("'", "&#x27;") in warned._repr_html_()
    assert "p-value: &lt; 2.2e-16" in quillon.polyfit(x, y, 10, method="orthogonal")._repr_html_()
    assert quillon.polyfit(X1, Y1, 2).warnings == []
    assert "Trust: about 17 correct digits" in quillon.polyfit(X1, Y1, 2)._repr_html_()
    copy = pickle.loads(pickle.dumps(warned))
    assert copy.warnings == warned.warnings
    exact = quillon.polyfit(X1, Y1, 2, method="exact")
    exact.release_data()
    assert "Trust: exact" in exact._repr_html_() and "Residuals" not in exact._repr_html_()


def test_plot_draws_the_points_the_curve_and_the_residuals():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot
    fit = quillon.polyfit(X1, Y1, 2)
    figure, ax = pyplot.subplots()
    assert fit.plot(ax) is ax
    points, curve = [line for line in ax.lines if line.get_label() == "points"], [
        line for line in ax.lines if line.get_label().startswith("fit")]
    assert len(points) == 1 and len(curve) == 1
    assert list(points[0].get_xdata()) == list(X1.astype(float))
    residuals = ax.collections[0]
    assert len(residuals.get_segments()) == len(X1)
    assert fit.plot() is pyplot.gca()
    pyplot.close("all")
    fit.release_data()
    with pytest.raises(ValueError, match="plot"):
        fit.plot()
