"""The accurate method and the honest figures: method="orthogonal" gives the bits of the
unit (as quillon-report --compare reports them), its statistics and its own expected digits;
a normal-equation fit expected to keep few digits issues AccuracyWarning naming it, and one
with more terms than points returns no coefficients."""
import json
import subprocess
import warnings

import numpy
import pytest
import quillon

from conftest import LONGDOUBLE, bits, longdoubles


def read_csv(path):
    rows = [line.split(",") for line in path.read_text().splitlines()
            if line and not line.startswith("#")][1:]
    return (longdoubles([LONGDOUBLE(r[-2].strip('"')) for r in rows]),
            longdoubles([LONGDOUBLE(r[-1].strip('"')) for r in rows]))


def test_the_orthogonal_fit_is_the_units_to_the_last_bit(report_exe):
    _, x, y = quillon.data_set(10)
    fit = quillon.polyfit(x, y, terms=11, method="orthogonal")
    run = subprocess.run([report_exe, "--data-set", "10", "--terms", "11", "--compare",
                          "--json", "--no-warn"], capture_output=True, text=True, check=True)
    reported = json.loads(run.stdout, parse_float=LONGDOUBLE)["comparison"]["orthogonal"]
    assert [bits(c) for c in fit.coef] == [bits(c) for c in reported["coefficients"]]
    assert bits(fit.expected_digits) == bits(reported["expected_digits"])
    assert fit.expected_digits > 15 and fit.correlation is None
    # Filip's certified coefficients, 15 digits of which NIST prints.
    assert abs(fit.coef[0] / LONGDOUBLE("-1467.48961422980") - 1) < 1e-13
    statistics = fit.statistics
    assert statistics["residual_degrees_of_freedom"] == 71
    assert abs(statistics["residual_standard_deviation"] / LONGDOUBLE("0.334801051324544E-02")
               - 1) < 1e-12


def test_orthogonal_weights_drop_a_point_of_weight_zero():
    _, x, y = quillon.data_set(1)
    w = numpy.ones(len(x), dtype=LONGDOUBLE)
    w[4] = 0
    weighted = quillon.polyfit(x, y, terms=3, method="orthogonal", w=w)
    dropped = quillon.polyfit(numpy.delete(x, 4), numpy.delete(y, 4), terms=3, method="orthogonal")
    assert [bits(c) for c in weighted.coef] == [bits(c) for c in dropped.coef]
    assert weighted.statistics["residual_degrees_of_freedom"] == 5


@pytest.mark.parametrize("case, call, warns", [
    ("set 1, 3 terms", lambda d: quillon.polyfit(*quillon.data_set(1)[1:], terms=3), False),
    ("Filip, 11 terms", lambda d: quillon.polyfit(*quillon.data_set(10)[1:], terms=11), True),
    ("Filip, power-sums", lambda d: quillon.polyfit(*quillon.data_set(10)[1:], terms=11,
                                                    method="power-sums"), True),
    ("Filip, orthogonal", lambda d: quillon.polyfit(*quillon.data_set(10)[1:], terms=11,
                                                    method="orthogonal"), False),
    ("Pontius, whose x is large", lambda d: quillon.polyfit(*read_csv(d / "nist_pontius.csv"), terms=3),
     False),
    ("R's women, 6 terms", lambda d: quillon.polyfit(*read_csv(d / "r/women.csv"), terms=6), True),
])
def test_an_accuracy_warning_where_few_digits_are_expected(data_dir, case, call, warns):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        fit = call(data_dir)
    accuracy = [w for w in caught if issubclass(w.category, quillon.AccuracyWarning)]
    assert len(accuracy) == (1 if warns else 0), [str(w.message) for w in caught]
    if warns:
        message = str(accuracy[0].message)
        assert message.startswith(("PolyFit is expected", "PolynomialCurveFit is expected"))
        assert "the orthogonal fit, about 1" in message and "method='orthogonal'" in message
        assert fit.expected_digits < 6
        assert issubclass(quillon.AccuracyWarning, UserWarning)


def test_the_warning_can_be_made_an_error():
    _, x, y = quillon.data_set(10)
    with warnings.catch_warnings():
        warnings.simplefilter("error", quillon.AccuracyWarning)
        with pytest.raises(quillon.AccuracyWarning):
            quillon.polyfit(x, y, terms=11)


def test_more_terms_than_points_returns_no_coefficients():
    with pytest.raises(ValueError) as raised:
        quillon.polyfit([0, 1, 2], [1, 2, 4], terms=5)
    assert str(raised.value) == "too few sample points (3) for the requested terms (5)"
    for method in ("power-sums", "orthogonal", "exact"):
        with pytest.raises(quillon.MathError):
            quillon.polyfit([0, 1, 2], [1, 2, 4], terms=5, method=method)


@pytest.mark.parametrize("method", ["normal-equations", "power-sums", "orthogonal", "exact"])
@pytest.mark.parametrize("x, y, terms", [
    ([1, 2, 3, 4], [2, 4, 6, 8], 2),                          # y = 2x
    (list(range(10)), [3 * v * v + 1 for v in range(10)], 3),  # y = 3x² + 1
    ([1, 2, 3, 4], [2, 2, 2, 2], 3),                          # set 9: y = 2
], ids=["y=2x", "y=3x2+1", "set 9"])
def test_exact_data_issue_no_warning(method, x, y, terms):
    # The first sanity check a newcomer runs: every method reproduces the data, and nothing
    # is said of its digits, its statistics included (their exact zeros judged against the
    # fit's scale).
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        fit = quillon.polyfit(numpy.array(x, dtype=LONGDOUBLE), numpy.array(y, dtype=LONGDOUBLE),
                              terms=terms, method=method)
        fit.statistics
    assert fit.expected_digits >= 6


def test_orthogonal_statistics_on_calendar_time_agree_with_the_exact_ones(data_dir):
    # Monthly data indexed by time (x = 1949.0, 1949.083, ...) with 10 terms: the power-basis
    # polynomial cancels to its last digit at those x, the statistics from the factorisation
    # keep their digits.
    x, y = read_csv(data_dir / "r/AirPassengers.csv")
    for method in ("orthogonal", "normal-equations"):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", quillon.AccuracyWarning)  # the normal equations' own
            ours = quillon.polyfit(x, y, terms=10, method=method).statistics
        exact = quillon.polyfit(x, y, terms=10, method="exact").statistics
        for key, value in exact.items():
            if isinstance(value, int):
                assert ours[key] == value, key
                continue
            values = value if isinstance(value, list) else [value]
            mine = ours[key] if isinstance(value, list) else [ours[key]]
            for a, b in zip(mine, values):
                if b is None:
                    assert a is None, key
                    continue
                least = 9 if "p_value" in key else 10
                assert abs(a / b - 1) < 10.0**-least, (method, key, a, b)


def test_fewer_distinct_x_than_terms_is_named_in_the_same_words_by_every_method():
    x, y = [1.0, 1.0, 2.0, 2.0, 3.0, 3.0], [1.0, 2.0, 2.0, 4.0, 3.0, 5.0]
    words = "x has 3 distinct values; 4 terms cannot be determined"
    for method in ("normal-equations", "power-sums"):
        # The units' rounding hides the singular system: arbitrary coefficients, and the
        # warning that says why.
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            quillon.polyfit(x, y, terms=4, method=method)
        assert [str(w.message) for w in caught] == [words], method
    for method in ("orthogonal", "exact"):
        with pytest.raises(quillon.MathError) as raised:
            quillon.polyfit(x, y, terms=4, method=method)
        assert str(raised.value) == words
    statistics = quillon.polyfit(x, y, terms=3, method="orthogonal").statistics
    assert statistics["rank"] == 3
