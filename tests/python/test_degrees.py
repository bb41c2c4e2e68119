"""degree_table(), FitResult.confint() and FitResult.predict(): against R's figures for
nested lm fits, confint and predict (tests/data/r/degrees_reference.csv, made by
degrees_reference.R there), against quillon-report --degrees, --level and --predict to the
last bit, the degree of a known polynomial, and the calls they refuse."""
import csv
import json
import subprocess
from collections import defaultdict

import numpy
import pytest

import quillon
from conftest import LONGDOUBLE, bits

FIGURES = ["rss", "r_squared", "adj_r_squared", "sigma", "aic", "bic", "f", "f_p_value", "press"]
# The fixture's cases: data file, x and y columns, weighted, the fit's terms and level.
CASES = {
    "women": ("women.csv", "height", "weight", False, 3, 0.95),
    "cars": ("cars.csv", "speed", "dist", False, 3, 0.9),
    "cars-weighted": ("cars.csv", "speed", "dist", True, 3, 0.99),
}


def read_columns(path, *names):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    return [numpy.array([row[name] for row in rows], dtype=LONGDOUBLE) for name in names]


@pytest.fixture(scope="module")
def reference(data_dir):
    """case -> (terms, figure, index) -> R's value."""
    table = defaultdict(dict)
    with open(data_dir / "r" / "degrees_reference.csv", newline="") as f:
        for row in csv.DictReader(f):
            figure = "f_p_value" if row["figure"] == "f_p" else row["figure"]
            table[row["case"]][(int(row["terms"]), figure, int(row["index"]))] = float(row["value"])
    return table


def case_data(data_dir, case):
    file, xname, yname, weighted, _, _ = CASES[case]
    x, y = read_columns(data_dir / "r" / file, xname, yname)
    # numpy's w, one a residual: R's lm weights are their squares.
    w = 1 + numpy.arange(len(x)) % 4 / LONGDOUBLE(4) if weighted else None
    return x, y, w


def close(ours, r, digits, what):
    assert numpy.isfinite(ours), what
    assert abs(float(ours) - r) <= 10.0**-digits * abs(r), f"{what}: {ours!r} against R's {r!r}"


@pytest.mark.parametrize("case", CASES)
def test_degree_table_agrees_with_rs_nested_fits(data_dir, reference, case):
    x, y, w = case_data(data_dir, case)
    ref = reference[case]
    top = max(terms for terms, _, _ in ref if terms)
    table = quillon.degree_table(x, y, top, w=w)
    assert list(table.terms) == list(range(1, top + 1))
    assert table.weighted == (w is not None) and table.points == len(x)
    for i, terms in enumerate(table.terms):
        assert table.df[i] == ref[(terms, "df", 0)]
        for figure in FIGURES:
            ours = getattr(table, figure)[i]
            if (terms, figure, 0) not in ref:  # F of the first row
                assert numpy.isnan(ours), f"{terms} terms: {figure}"
                continue
            r = ref[(terms, figure, 0)]
            if figure == "r_squared" and r == 0:
                assert ours == 0
                continue
            # R's double fits of women's heights (58 to 72) keep about 9 digits from 5 terms
            # on; the C++ tests check those rows against the exact values.
            close(ours, r, 9 if case == "women" and terms >= 5 else 10, f"{terms} terms: {figure}")
    # The smallest BIC, marked.
    assert table.chosen_terms == int(table.terms[numpy.nanargmin(table.bic.astype(float))])
    # max_deg counts as numpy counts a degree.
    same = quillon.degree_table(x, y, max_deg=top - 1, w=w)
    assert all(bits(a) == bits(b) for a, b in zip(same.rss, table.rss))


@pytest.mark.parametrize("case", CASES)
def test_confint_and_predict_agree_with_r(data_dir, reference, case):
    x, y, w = case_data(data_dir, case)
    _, _, _, _, terms, level = CASES[case]
    ref = reference[case]
    fit = quillon.polyfit(x, y, terms=terms, method="orthogonal", w=w)
    ends = fit.confint(level)
    assert ends.shape == (terms, 2) and ends.dtype == LONGDOUBLE
    for j in range(terms):
        close(ends[j, 0], ref[(terms, "confint_lower", j)], 10, f"confint lower {j}")
        close(ends[j, 1], ref[(terms, "confint_upper", j)], 10, f"confint upper {j}")
    at = numpy.array([ref[(terms, "x", i)] for i in range(4)], dtype=LONGDOUBLE)
    values = fit.predict(at)
    fit_c, lower_c, upper_c = fit.predict(at, "confidence", level)
    fit_p, lower_p, upper_p = fit.predict(at, interval="prediction", level=level)
    for i in range(4):
        assert bits(values[i]) == bits(fit_c[i]) == bits(fit_p[i])
        close(values[i], ref[(terms, "fit", i)], 10, f"fit at {at[i]}")
        for ours, name in [(lower_c, "conf_lower"), (upper_c, "conf_upper"),
                           (lower_p, "pred_lower"), (upper_p, "pred_upper")]:
            close(ours[i], ref[(terms, name, i)], 10, f"{name} at {at[i]}")


class Real:
    """A JSON real, kept as the report's text."""

    def __init__(self, text):
        self.text = text


def same_as_reported(ours, reported, what):
    if reported is None:
        assert numpy.isnan(ours), what
    else:
        assert bits(ours) == bits(LONGDOUBLE(reported.text)), f"{what}: {ours!r} {reported.text}"


def test_the_same_bits_as_quillon_report(report_exe, data_dir, tmp_path):
    cars = str(data_dir / "r" / "cars.csv")
    at = tmp_path / "at.csv"
    at.write_text("speed\n4\n12.5\n25\n30\n")
    run = subprocess.run([report_exe, "--input", cars, "--terms", "4", "--degrees", "7",
                          "--level", "0.9", "--predict", str(at), "--json", "--no-points"],
                         capture_output=True, text=True, check=True)
    doc = json.loads(run.stdout, parse_float=Real)
    x, y, _ = case_data(data_dir, "cars")
    table = quillon.degree_table(x, y, 7)
    assert table.chosen_terms == doc["chosen_terms"]
    for i, row in enumerate(doc["degrees"]):
        assert table.terms[i] == row["terms"] and table.df[i] == row["df"]
        for figure in FIGURES:
            same_as_reported(getattr(table, figure)[i], row[figure], f"row {i}: {figure}")
    fit = quillon.polyfit(x, y, terms=4, method="orthogonal")
    intervals = doc["intervals"]
    ends = fit.confint(0.9)
    for j in range(4):
        same_as_reported(ends[j, 0], intervals["lower"][j], f"lower {j}")
        same_as_reported(ends[j, 1], intervals["upper"][j], f"upper {j}")
    xs = [LONGDOUBLE(p["x"].text) for p in intervals["predictions"]]
    for band in ("confidence", "prediction"):
        values, lower, upper = fit.predict(xs, band, 0.9)
        for i, p in enumerate(intervals["predictions"]):
            same_as_reported(values[i], p["fit"], f"fit {i}")
            same_as_reported(lower[i], p[f"{band}_lower"], f"{band} lower {i}")
            same_as_reported(upper[i], p[f"{band}_upper"], f"{band} upper {i}")


@pytest.mark.parametrize("seed", range(5))
def test_the_smallest_bic_finds_a_known_cubic(seed):
    # Off centre like calendar years: the powers of x alone would lose the cubic's digits.
    rng = numpy.random.default_rng(seed)
    x = numpy.linspace(1950, 2020, 200).astype(LONGDOUBLE)
    t = (x - 1985) / 35
    y = 3 - 2 * t + 0.5 * t**2 + 4 * t**3 + rng.normal(0, 0.2, x.size)
    table = quillon.degree_table(x, y, 10)
    assert table.chosen_terms == 4
    assert numpy.nanargmin(table.bic.astype(float)) == 3


def test_undefined_figures_are_nan_and_the_table_stops_at_the_distinct_x():
    x = numpy.array([0, 1, 2, 2, 3], dtype=LONGDOUBLE)
    y = numpy.array([1, 3, 2, 4, 7], dtype=LONGDOUBLE)
    table = quillon.degree_table(x, y)  # 15 asked for, 4 distinct x values
    assert len(table) == 4 and list(table.df) == [4, 3, 2, 1]
    assert numpy.isnan(table.f[0]) and numpy.isnan(table.f_p_value[0])
    # Four terms through four distinct x: a point of leverage 1, no PRESS.
    assert numpy.isnan(table.press[3]) and numpy.isfinite(table.sigma[3])
    # A fit through every point: no band, no interval.
    fit = quillon.polyfit(x[:3], y[:3], terms=3, method="orthogonal")
    assert numpy.isnan(fit.confint()).all()
    values, lower, upper = fit.predict([0.5], "prediction")
    assert numpy.isfinite(values[0]) and numpy.isnan(lower[0]) and numpy.isnan(upper[0])


def test_predict_survives_release_and_pickling_but_needs_the_data():
    import pickle
    name, x, y = quillon.data_set(1)
    fit = quillon.polyfit(x, y, terms=3, method="orthogonal")
    before = fit.predict([2.5, 7.5], "prediction", level=0.9)
    fit.release_data()
    after = pickle.loads(pickle.dumps(fit)).predict([2.5, 7.5], "prediction", level=0.9)
    for a, b in zip(before, after):
        assert [bits(v) for v in a] == [bits(v) for v in b]
    sums = quillon.PowerSums(3).add(x, y).fit()
    assert numpy.isfinite(sums.confint()).all()
    with pytest.raises(ValueError, match="predict\\(\\) needs the fitted data"):
        sums.predict([1.0])


def test_to_pandas_holds_the_columns_and_the_choice():
    pandas = pytest.importorskip("pandas")
    name, x, y = quillon.data_set(3)
    table = quillon.degree_table(x, y, 5)
    frame = table.to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == ["terms", "df"] + FIGURES
    assert frame.attrs["chosen_terms"] == table.chosen_terms
    assert list(frame["terms"]) == list(table.terms)
    assert "DegreeTable(rows=5" in repr(table)


@pytest.mark.parametrize("call, kind, message", [
    (lambda f: quillon.degree_table([1, 2], [1, 2], 3, max_deg=2), TypeError,
     "degree_table() takes max_terms or max_deg, not both"),
    (lambda f: quillon.degree_table([1, 2], [1, 2], 0), ValueError, "max_terms"),
    (lambda f: quillon.degree_table([1, 2], [1, 2], max_deg=-1), ValueError,
     "max_deg must be non-negative, not -1"),
    (lambda f: quillon.degree_table([1, 2], [1], 2), TypeError,
     "x and y must have the same length, not 2 and 1"),
    (lambda f: quillon.degree_table([1, numpy.inf], [1, 2], 2), ValueError, "x[1] is inf"),
    (lambda f: f.confint(1), ValueError, "level must be above 0 and below 1, not 1"),
    (lambda f: f.predict([1], "confidence", level=0), ValueError,
     "level must be above 0 and below 1, not 0"),
    (lambda f: f.predict([1], "band"), ValueError,
     "interval must be None, 'confidence' or 'prediction', not 'band'"),
    (lambda f: f.predict([1, numpy.nan]), ValueError, "x[1] is NaN"),
])
def test_refused_calls_name_the_keyword(call, kind, message):
    fit = quillon.polyfit([0, 1, 2, 3], [1, 2, 2, 5], terms=2, method="orthogonal")
    with pytest.raises(kind) as error:
        call(fit)
    assert message in str(error.value)
