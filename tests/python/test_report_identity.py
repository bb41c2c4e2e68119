"""The module's fits against quillon-report --json: every built-in data set, both fit tests
and every number of terms the report takes give the very same bits, or the same error.

The report writes each real with 21 significant digits, enough to give back its 80 bits.
Each is compared both ways: numpy.longdouble parses the report's text to the module's
bits, and the module's value printed to 21 digits is the report's text."""
import json
import subprocess

import numpy
import pytest

import quillon
from conftest import LONGDOUBLE, bits

METHOD_OF_TEST = {1: "normal-equations", 2: "power-sums"}
NO_SPREAD = "PolynomialCurveFit returned no coefficients: the x values have no spread"


class Real:
    """A JSON real, kept as the report's text."""

    def __init__(self, text):
        self.text = text


def expect_same(ours, reported, what):
    if reported is None:
        assert ours is None, what
    elif isinstance(reported, Real):
        assert isinstance(ours, LONGDOUBLE), what
        assert bits(ours) == bits(LONGDOUBLE(reported.text)), f"{what}: {ours!r} {reported.text}"
        text = numpy.format_float_scientific(ours, precision=20, unique=False)
        assert text == reported.text, what
    else:
        assert type(ours) is int and ours == reported, what


def box_message(message):
    """The report's message on standard error: a full stop is added after a character
    that sorts after it."""
    return message + "." if message and message[-1] > "." else message


def runs():
    for number in range(1, 11):
        points = len(quillon.data_set(number)[1])
        for test in (1, 2):
            # The report refuses more terms than points before any fit ("Too few sample
            # points"), so those runs have no fit to compare.
            for terms in range(2, min(15, points) + 1):
                yield pytest.param(number, test, terms, id=f"set{number}-test{test}-terms{terms}")


@pytest.mark.parametrize("number, test, terms", runs())
def test_the_fit_is_the_reports_to_the_last_bit(report_exe, number, test, terms):
    run = subprocess.run([report_exe, "--json", "--data-set", str(number), "--test", str(test),
                          "--terms", str(terms)], capture_output=True, text=True, check=False)
    _, x, y = quillon.data_set(number)
    method = METHOD_OF_TEST[test]
    if run.returncode != 0:
        assert run.returncode == 1 and run.stdout == "", run.stderr
        with pytest.raises(quillon.Error) as raised:
            quillon.polyfit(x, y, terms=terms, method=method)
        assert box_message(str(raised.value)) + "\n" == run.stderr
        return

    report = json.loads(run.stdout, parse_float=Real)
    if test == 2 and numpy.ptp(x) == 0:
        # x without spread: the unit returns without writing anything, the report shows
        # the zeros it set before the fit, and the module raises rather than hand them out.
        assert all(float(c.text) == 0 for c in report["coefficients"])
        assert float(report["coefficient_of_determination"].text) == 0
        with pytest.raises(quillon.MathError) as raised:
            quillon.polyfit(x, y, terms=terms, method=method)
        assert str(raised.value) == NO_SPREAD
        return
    fit = quillon.polyfit(x, y, terms=terms, method=method)
    assert len(fit.coef) == len(report["coefficients"]) == terms
    for k, (ours, theirs) in enumerate(zip(fit.coef, report["coefficients"])):
        expect_same(ours, theirs, f"coefficient {k}")
    expect_same(fit.correlation, report["correlation_coefficient"], "correlation")
    # The method's own determination, which to_dict() gives under the report's key (r_squared
    # is the statistics' where the method gives none).
    determination = fit.to_dict()["texts"]["coefficient_of_determination"]
    expect_same(None if determination is None else numpy.longdouble(determination),
                report["coefficient_of_determination"], "determination")
    expect_same(fit.condition_number, report["condition_number"], "condition number")
    expect_same(fit.expected_digits, report["expected_digits"], "expected digits")

    ours, theirs = fit.statistics, report["statistics"]
    if theirs is None:
        assert ours is None
        return
    assert list(ours) == list(theirs)
    for per_term in ("coefficients", "coefficient_standard_deviations", "coefficient_t_values",
                     "coefficient_p_values"):
        values, reported_values = ours.pop(per_term), theirs.pop(per_term)
        assert len(values) == len(reported_values) == terms
        for k, (value, reported) in enumerate(zip(values, reported_values)):
            expect_same(value, reported, f"{per_term} {k}")
    for key, value in ours.items():
        expect_same(value, theirs[key], key)

