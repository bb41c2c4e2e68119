"""Weights (w=) as numpy.polyfit takes them, each multiplying its point's residual, with the
statistics of R's weighted regression with the weights squared."""
import numpy
import pytest

import quillon
from conftest import LONGDOUBLE, bits, longdoubles

# 30 points of a smooth curve with a ripple, weights 1 to 4, two points left out by a zero
# weight: a well-conditioned fit of 4 terms that double precision gets to about 1e-13.
X = numpy.linspace(-1, 1, 30)
Y = numpy.cos(2 * X) + 0.01 * numpy.sin(37 * X)
W = 1.0 + numpy.arange(30) % 4
W[[5, 17]] = 0
TERMS = 4


def weighted_regression_in_double(x, y, w, terms):
    """R's lm(y ~ poly(x, raw=TRUE), weights=w**2), worked in double from its formulas."""
    design = numpy.vander(x, terms, increasing=True)
    coef = numpy.linalg.lstsq(design * w[:, None], y * w, rcond=None)[0]
    v = w * w
    residuals = y - design @ coef
    ss_res = numpy.sum(v * residuals**2)
    mean = numpy.sum(v * y) / numpy.sum(v)
    ss_tot = numpy.sum(v * (y - mean) ** 2)
    m = numpy.count_nonzero(w)
    ms_res = ss_res / (m - terms)
    normal = design.T @ (design * v[:, None])
    r_squared = 1 - ss_res / ss_tot
    sd = numpy.sqrt(ms_res * numpy.diag(numpy.linalg.inv(normal)))
    return coef, {
        "coefficient_standard_deviations": sd,
        "coefficient_t_values": coef / sd,
        "residual_standard_deviation": numpy.sqrt(ms_res),
        "r_squared": r_squared,
        "adjusted_r_squared": 1 - (1 - r_squared) * (m - 1) / (m - terms),
        "regression_degrees_of_freedom": terms - 1,
        "residual_degrees_of_freedom": m - terms,
        "regression_sum_of_squares": ss_tot - ss_res,
        "residual_sum_of_squares": ss_res,
        "regression_mean_square": (ss_tot - ss_res) / (terms - 1),
        "residual_mean_square": ms_res,
        "f_statistic": (ss_tot - ss_res) / (terms - 1) / ms_res,
    }, numpy.linalg.cond(normal, 1)


def test_exact_weights_give_the_weighted_regression_of_r():
    fit = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=W)
    coef, statistics, condition = weighted_regression_in_double(X, Y, W, TERMS)
    assert fit.weighted and fit.method == "exact"
    # Double's own rounding, in a system of condition about 1e2: 1e-12 relative is ample.
    numpy.testing.assert_allclose(fit.coef.astype(float), coef, rtol=1e-12, atol=1e-13)
    ours = fit.statistics
    # The p-values come from Student's t and F distributions, which the oracle in double
    # has not; the test of the statistics checks them against R.
    assert [key for key in ours if key in statistics] == list(statistics)
    for key, expected in statistics.items():
        if isinstance(expected, int):
            assert ours[key] == expected, key
        else:
            numpy.testing.assert_allclose(numpy.array(ours[key], dtype=float), expected,
                                          rtol=1e-10, err_msg=key)
    assert abs(fit.r_squared - ours["r_squared"]) == 0
    numpy.testing.assert_allclose(float(fit.condition_number), condition, rtol=1e-10)


def test_weights_of_one_give_every_bit_of_the_unweighted_fit():
    plain = quillon.polyfit(X, Y, terms=TERMS, method="exact")
    ones = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=numpy.ones_like(X))
    for a, b in [(plain.coef, ones.coef), (plain.statistics["coefficient_standard_deviations"],
                                           ones.statistics["coefficient_standard_deviations"])]:
        assert [bits(v) for v in a] == [bits(v) for v in b]
    for key in ("residual_sum_of_squares", "f_statistic", "adjusted_r_squared"):
        assert bits(plain.statistics[key]) == bits(ones.statistics[key]), key
    assert bits(plain.condition_number) == bits(ones.condition_number)
    assert not plain.weighted and plain.w is None


def test_a_zero_weight_leaves_its_point_out():
    kept = W != 0
    weighted = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=W)
    alone = quillon.polyfit(X[kept], Y[kept], terms=TERMS, method="exact", w=W[kept])
    assert [bits(c) for c in weighted.coef] == [bits(c) for c in alone.coef]
    assert weighted.statistics["residual_degrees_of_freedom"] == 28 - TERMS
    assert weighted.points == 30


def test_decimal_weights_are_taken_exactly():
    # Weights 0.1, 0.2, ... are a tenth of 1, 2, ... exactly as decimals, and the fit does
    # not change when every weight is scaled.
    w = [str(k % 4 + 1) for k in range(30)]
    tenths = ["0." + k for k in w]
    by_tenths = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=tenths)
    by_integers = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=w)
    assert [bits(c) for c in by_tenths.coef] == [bits(c) for c in by_integers.coef]
    assert [bits(v) for v in by_tenths.w] == [bits(LONGDOUBLE(t)) for t in tenths]


@pytest.mark.parametrize("method", ["orthogonal", "exact"])
def test_the_sign_of_a_weight_does_not_matter_as_in_numpy(method):
    # numpy's rule, one for every method that takes weights: each weight multiplies a
    # residual that is squared, so -w fits as w does, to the last bit.
    signs = numpy.where(numpy.arange(len(W)) % 3 == 0, -1.0, 1.0)
    plain = quillon.polyfit(X, Y, terms=TERMS, method=method, w=W)
    for w in (W * signs, list(W * signs), -W):
        signed = quillon.polyfit(X, Y, terms=TERMS, method=method, w=w)
        assert [bits(c) for c in signed.coef] == [bits(c) for c in plain.coef]
        assert bits(signed.statistics["f_statistic"]) == bits(plain.statistics["f_statistic"])
        assert [bits(v) for v in signed.w] == [bits(v) for v in plain.w]  # the magnitudes
    texts = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=[str(-v) for v in W])
    assert [bits(c) for c in texts.coef] == [
        bits(c) for c in quillon.polyfit(X, Y, terms=TERMS, method="exact", w=[str(v) for v in W]).coef]
    assert all(v >= 0 for v in texts.w)


@pytest.mark.parametrize("method", ["orthogonal", "exact"])
@pytest.mark.parametrize("bad, text", [(numpy.nan, "NaN"), (numpy.inf, "inf"), (-numpy.inf, "-inf")])
def test_a_weight_that_is_not_finite_is_named_in_every_method(method, bad, text):
    w = W.copy()
    w[7] = bad
    with pytest.raises(ValueError) as raised:
        quillon.polyfit(X, Y, terms=TERMS, method=method, w=w)
    assert type(raised.value) is ValueError and str(raised.value) == f"w[7] is {text}"


@pytest.mark.parametrize("method", ["normal-equations", "power-sums"])
def test_the_floating_methods_refuse_weights(method):
    with pytest.raises(ValueError) as raised:
        quillon.polyfit(X, Y, terms=TERMS, method=method, w=W)
    assert str(raised.value) == f"method='{method}' takes no weights (w): method='orthogonal' and method='exact' do"


def test_weights_of_another_length_are_refused():
    with pytest.raises(TypeError) as raised:
        quillon.polyfit([1, 2, 3], [1, 2, 3], terms=2, method="exact", w=[1, 2])
    assert str(raised.value) == "x and w must have the same length, not 3 and 2"


def test_the_orthogonal_fit_with_weights_gets_the_weighted_regressions_statistics():
    # A floating method that takes weights gets the weighted least-squares statistics from
    # its own factorisation: with weights of one, the very bits of the unweighted figures;
    # with weights, the exact fit's to within a few units of extended precision's last place.
    _, x, y = quillon.data_set(10)
    unweighted = quillon.polyfit(x, y, terms=5, method="orthogonal").statistics
    ones = quillon.polyfit(x, y, terms=5, method="orthogonal", w=numpy.ones_like(x)).statistics
    for key, value in unweighted.items():
        if isinstance(value, list):
            assert [bits(v) for v in value] == [bits(v) for v in ones[key]], key
        else:
            assert value == ones[key] and bits(value) == bits(ones[key]), key
    exact = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=W).statistics
    floating = quillon.polyfit(X, Y, terms=TERMS, method="orthogonal", w=W).statistics
    for key, value in exact.items():
        if isinstance(value, int):
            assert floating[key] == value, key
        else:
            numpy.testing.assert_allclose(longdoubles(floating[key]).astype(float),
                                          longdoubles(value).astype(float), rtol=1e-15,
                                          err_msg=key)