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


def test_the_repr_says_what_was_fitted():
    assert repr(quillon.polyfit([0, 1, 2], [1, 3, 5], terms=2, method="power-sums")) == (
        "FitResult(method='power-sums', terms=2, points=3, "
        "coef=array([1., 2.], dtype=float128))")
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
