"""quillon.polyfit's interface: what it takes, what it returns, and what it does not copy."""
import concurrent.futures
import inspect

import numpy
import pytest
from numpy.polynomial import Polynomial

import quillon
from conftest import LONGDOUBLE, bits, environment, longdoubles, same_bits

METHODS = ["normal-equations", "power-sums", "exact"]

STATISTICS_KEYS = [
    "coefficients", "coefficient_standard_deviations", "coefficient_t_values",
    "coefficient_p_values", "residual_standard_deviation", "r_squared",
    "adjusted_r_squared", "regression_degrees_of_freedom", "residual_degrees_of_freedom", "rank",
    "regression_sum_of_squares", "residual_sum_of_squares", "regression_mean_square",
    "residual_mean_square", "f_statistic", "f_p_value",
]

# The first built-in set, Morvel Data: 9 points.
NAME, X1, Y1 = quillon.data_set(1)


def test_version_is_the_projects():
    assert quillon.__version__ == environment("QUILLON_VERSION")


@pytest.mark.parametrize("method", METHODS)
def test_an_exact_polynomial_is_recovered(method):
    # y = 3 - 2x + x^2/4 at x = -4..4: integers and quarters, exact in every method's sums.
    x = longdoubles(range(-4, 5))
    y = 3 - 2 * x + x * x / 4
    fit = quillon.polyfit(x, y, terms=3, method=method)
    # The floating methods round while they eliminate; a few units in the last place of
    # the largest coefficient, 3, is all the error 9 points and 3 terms leave.
    tolerance = 0 if method == "exact" else 16 * numpy.finfo(LONGDOUBLE).eps * 3
    numpy.testing.assert_allclose(fit.coef, longdoubles([3, -2, 0.25]), rtol=0, atol=tolerance)
    assert fit.coef.dtype == LONGDOUBLE and fit.coef.shape == (3,)
    assert fit.method == method and fit.terms == 3


def test_numpy_polyfit_agrees_on_a_well_conditioned_fit():
    # 41 points on [-1, 1], degree 4: the Vandermonde matrix is well conditioned, so
    # numpy's double result is good to about 1e-15 of the largest coefficient.
    x = numpy.linspace(-1, 1, 41)
    y = numpy.cos(3 * x) + 0.5 * x
    expected = numpy.polyfit(x, y, 4)[::-1]  # numpy: highest power first
    for method in METHODS:
        fit = quillon.polyfit(x, y, terms=5, method=method)
        numpy.testing.assert_allclose(fit.coef.astype(float), expected, rtol=0, atol=1e-12)


def test_result_figures_have_numpys_types():
    fit = quillon.polyfit(X1, Y1, terms=3)
    assert isinstance(fit.correlation, LONGDOUBLE)
    assert isinstance(fit.condition_number, LONGDOUBLE)
    assert isinstance(fit.expected_digits, LONGDOUBLE)
    statistics = fit.statistics
    assert list(statistics) == STATISTICS_KEYS
    sds = statistics["coefficient_standard_deviations"]
    assert isinstance(sds, list) and len(sds) == 3
    assert all(isinstance(sd, LONGDOUBLE) for sd in sds)
    assert statistics["regression_degrees_of_freedom"] == 2
    assert statistics["residual_degrees_of_freedom"] == 6
    assert all(type(statistics[k]) is int for k in STATISTICS_KEYS
               if k.endswith("freedom") or k == "rank")
    assert all(isinstance(statistics[k], LONGDOUBLE) for k in STATISTICS_KEYS
               if not k.startswith("coefficient") and not k.endswith("freedom") and k != "rank")


@pytest.mark.parametrize("method, own", [
    ("normal-equations", False), ("power-sums", True), ("orthogonal", False), ("exact", True)])
def test_r_squared_is_the_methods_own_else_the_statistics(method, own):
    fit = quillon.polyfit(X1, Y1, terms=3, method=method)
    assert isinstance(fit.r_squared, LONGDOUBLE)
    assert (fit.to_dict()["coefficient_of_determination"] is not None) == own
    if own and method != "orthogonal":
        # The determination is the square of the correlation for more than two terms.
        assert abs(fit.r_squared - fit.correlation**2) < 1e-17
    else:
        assert same_bits(fit.r_squared, fit.statistics["r_squared"])


def test_statistics_are_a_new_mapping_each_time():
    fit = quillon.polyfit(X1, Y1, terms=3)
    first = fit.statistics
    first["r_squared"] = None
    first["coefficient_standard_deviations"].clear()
    again = fit.statistics
    assert again["r_squared"] is not None and len(again["coefficient_standard_deviations"]) == 3


def test_undefined_figures_are_none():
    # As many points as terms: no residual degrees of freedom, so no mean square, no
    # standard deviations, no F; y without spread: no R².
    fit = quillon.polyfit(longdoubles([1, 2, 3]), longdoubles([5, 5, 5]), terms=3, method="exact")
    s = fit.statistics
    assert s["residual_degrees_of_freedom"] == 0
    for key in ("residual_standard_deviation", "adjusted_r_squared", "residual_mean_square",
                "f_statistic", "r_squared"):
        assert s[key] is None, key
    assert s["coefficient_standard_deviations"] == [None, None, None]
    assert fit.correlation is None and fit.r_squared is None


def test_polynomial_carries_the_coefficients_in_extended_precision():
    fit = quillon.polyfit(X1, Y1, terms=4)
    p = fit.polynomial()
    assert isinstance(p, Polynomial)
    assert p.coef.dtype == LONGDOUBLE
    assert [bits(c) for c in p.coef] == [bits(c) for c in fit.coef]
    # Evaluated in extended precision: the residuals agree with the statistics' sum.
    residuals = p(fit.x) - fit.y
    assert abs(numpy.sum(residuals**2) / fit.statistics["residual_sum_of_squares"] - 1) < 1e-15


@pytest.mark.parametrize("method", METHODS + ["orthogonal"])
def test_a_result_owns_its_data_and_leaves_the_callers_arrays_alone(method):
    # The fit reads copies of its own, which the result keeps and hands out read-only; the
    # caller's arrays stay as writable as they were, and share no memory with the result.
    x, y, w = X1.copy(), Y1.copy(), numpy.ones(len(X1), dtype=LONGDOUBLE)
    fit = quillon.polyfit(x, y, 2, method=method,
                          w=w if method in ("orthogonal", "exact") else None)
    for mine, kept in [(x, fit.x), (y, fit.y)] + ([(w, fit.w)] if fit.weighted else []):
        assert not numpy.shares_memory(mine, kept) and mine.flags.writeable
        assert [bits(a) for a in mine] == [bits(b) for b in kept]
        with pytest.raises(ValueError):
            kept.flags.writeable = True


# Inputs holding the values of set 1 that need a conversion; each gives the very same fit.
CONVERTED = {
    "list of floats": lambda v: [float(a) for a in v],
    "tuple of longdoubles": lambda v: tuple(v),
    "float64 array": lambda v: v.astype(numpy.float64),
    "strided view": lambda v: numpy.repeat(v, 2)[::2],
    "big-endian longdouble": lambda v: v.astype(v.dtype.newbyteorder(">")),
    "unaligned longdouble": lambda v: numpy.frombuffer(
        b"\0" + v.tobytes(), dtype=LONGDOUBLE, offset=1),
    "reversed view": lambda v: v[::-1].copy()[::-1],
}


@pytest.mark.parametrize("kind", CONVERTED)
def test_other_inputs_are_converted_to_the_same_fit(kind):
    # The set's x are integers and its y have two decimals that float64 does not hold
    # exactly, so y goes through float64 only where the values already are float64.
    convert = CONVERTED[kind]
    y = Y1.astype(numpy.float64).astype(LONGDOUBLE)
    expected = quillon.polyfit(X1, y, terms=3)
    x_in, y_in = convert(X1), convert(y)
    fit = quillon.polyfit(x_in, y_in, terms=3)
    assert fit.x.dtype == LONGDOUBLE and fit.x.flags.c_contiguous
    assert fit.x.flags.aligned
    assert [bits(c) for c in fit.coef] == [bits(c) for c in expected.coef]


def figures(fit):
    """Every figure a result reports, as bits, the lazy ones computed now."""
    def b(value):
        if isinstance(value, list):
            return [b(v) for v in value]
        return value if value is None or isinstance(value, int) else bits(value)
    return [b(list(fit.coef)), b(fit.correlation), b(fit.r_squared), b(fit.condition_number),
            b(fit.expected_digits), {k: b(v) for k, v in fit.statistics.items()},
            b(list(fit.x)), b(list(fit.y)), b(list(fit.w)) if fit.weighted else None,
            fit.to_dict()]


@pytest.mark.parametrize("method", METHODS + ["orthogonal"])
def test_a_result_is_unchanged_after_its_input_arrays_are_overwritten(method):
    # A script that reuses one buffer in a loop: each result asked for its figures only
    # after the buffer held the next data reports its own data's figures.
    weighted = method in ("orthogonal", "exact")
    x, y, w = (numpy.empty(len(X1), dtype=LONGDOUBLE) for _ in range(3))
    x[:] = X1
    fits, expected = [], []
    for k in range(3):
        y[:] = Y1 * (k + 1) + X1**k
        w[:] = 1 + (numpy.arange(len(X1)) % (k + 2))
        fits.append(quillon.polyfit(x, y, 2, method=method, w=w if weighted else None))
        expected.append(quillon.polyfit(x.copy(), y.copy(), 2, method=method,
                                        w=w.copy() if weighted else None))
    x[:], y[:], w[:] = numpy.nan, -1, 0
    for fit, alone in zip(fits, expected):
        assert figures(fit) == figures(alone)
    # A column of a two-dimensional y, and a view of the caller's array, alike.
    y2 = numpy.stack([Y1, 2 * Y1], axis=1)
    columns = quillon.polyfit(X1, y2, 2, method=method)
    view = y2[:, 0]
    from_view = quillon.polyfit(X1, view, 2, method=method)
    before = [figures(f) for f in columns] + [figures(from_view)]
    y2[:] = 0
    assert [figures(f) for f in columns] + [figures(from_view)] == before


@pytest.mark.parametrize("terms", [3, numpy.int64(3), numpy.uint8(3)])
def test_terms_takes_any_integer(terms):
    assert quillon.polyfit(X1, Y1, terms=terms).terms == 3


@pytest.mark.parametrize("terms, error, message", [
    (0, ValueError, "terms must be positive, not 0"),
    (-2, ValueError, "terms must be positive, not -2"),
    (-(2**70), ValueError, f"terms must be positive, not {-(2**70)}"),
    (3.0, TypeError, "terms must be an integer, not float"),
    ("3", TypeError, "terms must be an integer, not str"),
])
def test_terms_that_is_not_a_positive_integer_is_refused(terms, error, message):
    with pytest.raises(error) as raised:
        quillon.polyfit(X1, Y1, terms=terms)
    assert type(raised.value) is error and str(raised.value) == message


@pytest.mark.parametrize("method", METHODS)
def test_the_third_positional_argument_is_numpys_degree(method):
    # numpy.polyfit(x, x**2, 2) fits a parabola, and so does this: y = 1 + 2x + 3x² at 2 is
    # 17, and numpy.polynomial's polyval reads coef in quillon's order (numpy.polyval,
    # highest power first, would give 11).
    x = longdoubles([0, 1, 2, 3])
    y = 1 + 2 * x + 3 * x**2
    fit = quillon.polyfit(x, y, 2, method=method)
    assert fit.terms == 3
    numpy.testing.assert_allclose(fit.coef.astype(float), [1, 2, 3], atol=1e-12)
    for same in (quillon.polyfit(x, y, deg=2, method=method),
                 quillon.polyfit(x, y, terms=3, method=method),
                 quillon.polyfit(x, y, numpy.int64(2), method=method)):
        assert [bits(c) for c in same.coef] == [bits(c) for c in fit.coef]
    assert abs(numpy.polynomial.polynomial.polyval(LONGDOUBLE(2), fit.coef) - 17) < 1e-15
    assert abs(fit.polynomial()(2) - 17) < 1e-15


@pytest.mark.parametrize("call, error, message", [
    (lambda: quillon.polyfit(X1, Y1, 2, terms=3), TypeError,
     "polyfit() takes deg or terms, not both"),
    (lambda: quillon.polyfit(X1, Y1, terms=3, deg=2), TypeError,
     "polyfit() takes deg or terms, not both"),
    (lambda: quillon.polyfit(X1, Y1), TypeError,
     "polyfit() missing required argument 'deg' (or terms=)"),
    (lambda: quillon.polyfit(X1, Y1, None, terms=None), TypeError,
     "polyfit() missing required argument 'deg' (or terms=)"),
    (lambda: quillon.polyfit(X1, Y1, -1), ValueError, "deg must be non-negative, not -1"),
    (lambda: quillon.polyfit(X1, Y1, deg=2.0), TypeError, "deg must be an integer, not float"),
    (lambda: quillon.polyfit(X1, Y1, 2**31 - 1), quillon.IntOverflowError,
     "Integer overflow: deg must be at most 2147483646, not 2147483647"),
    (lambda: quillon.polyfit(X1, Y1, deg=2**80), quillon.IntOverflowError,
     f"Integer overflow: deg must be at most 2147483646, not {2**80}"),
    (lambda: quillon.polyfit(X1, Y1, terms=2**31), quillon.IntOverflowError,
     "Integer overflow: terms must be at most 2147483647, not 2147483648"),
    (lambda: quillon.polyfit(X1, Y1, degree=2), TypeError,
     "polyfit() got an unexpected keyword argument 'degree'"),
    (lambda: quillon.polyfit(X1, Y1, 2, deg=2), TypeError,
     "polyfit() got multiple values for argument 'deg'"),
    # The order of quillon 1.0, polyfit(x, y, terms, method), is refused rather than read.
    (lambda: quillon.polyfit(X1, Y1, 3, "exact"), TypeError,
     "polyfit() takes from 2 to 3 positional arguments but 4 were given (terms, method and w "
     "are keyword arguments)"),
    (lambda: quillon.polyfit(X1, deg=2), TypeError, "polyfit() missing required argument 'y'"),
])
def test_a_call_that_does_not_fit_gets_one_line_without_the_arrays(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error and str(raised.value) == message


def test_every_argument_can_be_given_by_keyword():
    fit = quillon.polyfit(y=Y1, x=X1, method="power-sums", deg=1, w=None)
    assert fit.method == "power-sums" and fit.terms == 2
    assert [bits(c) for c in fit.coef] == [
        bits(c) for c in quillon.polyfit(X1, Y1, terms=2, method="power-sums").coef]


@pytest.mark.parametrize("method", METHODS)
def test_each_column_of_a_two_dimensional_y_is_fitted_as_alone(method):
    # numpy.polyfit's shape: y of shape (n, k) gives k fits, here a list of results.
    _, x, y = quillon.data_set(10)
    columns = numpy.stack([y, 2 * y - x, -y], axis=1)
    fits = quillon.polyfit(x, columns, terms=4, method=method)
    assert isinstance(fits, list) and len(fits) == 3
    for j, fit in enumerate(fits):
        alone = quillon.polyfit(x, numpy.ascontiguousarray(columns[:, j]), terms=4, method=method)
        assert [bits(c) for c in fit.coef] == [bits(c) for c in alone.coef]
        assert same_bits(fit.statistics["f_statistic"], alone.statistics["f_statistic"])
    # A list of rows is the same y; numpy's (terms, k) coefficients are a stack away.
    as_rows = quillon.polyfit(list(x), [list(row) for row in columns], terms=4, method=method)
    assert [[bits(c) for c in f.coef] for f in as_rows] == [[bits(c) for c in f.coef] for f in fits]
    assert numpy.stack([f.coef for f in fits], axis=1).shape == (4, 3)


def test_a_two_dimensional_y_of_texts_is_read_exactly():
    fits = quillon.polyfit(["0", "1", "2"], [["0.1", "1"], ["0.2", "3"], ["0.3", "5"]], terms=2, method="exact")
    assert [[bits(c) for c in f.coef] for f in fits] == [
        [bits(LONGDOUBLE("0.1")), bits(LONGDOUBLE("0.1"))], [bits(1), bits(2)]]
    assert quillon.polyfit([0, 1], numpy.empty((2, 0)), terms=1) == []


class Column:
    """What a pandas Series of str gives numpy: an object array through __array__."""

    def __init__(self, values):
        self.values = values

    def __len__(self):
        return len(self.values)

    def __array__(self, dtype=None):
        return numpy.array(self.values, dtype=object if dtype is None else dtype)


def test_an_array_like_of_texts_is_read_exactly_like_a_list():
    # The slope through (0.1, 1), (0.2, 2), (0.3, 3) is 10 exactly from the decimals; the
    # nearest longdoubles to the x values are not evenly spaced, and give another slope.
    x = ["0.1", "0.2", "0.3"]
    from_list = quillon.polyfit(x, ["1", "2", "3"], terms=2, method="exact")
    assert list(from_list.coef) == [0, 10]
    assert list(quillon.polyfit(Column(x), ["1", "2", "3"], terms=2, method="exact").coef) == [0, 10]
    assert list(quillon.polyfit(longdoubles(x), [1, 2, 3], terms=2, method="exact").coef) != [0, 10]
    pandas = pytest.importorskip("pandas")
    assert list(quillon.polyfit(pandas.Series(x), pandas.Series(["1", "2", "3"]), terms=2,
                                method="exact").coef) == [0, 10]


@pytest.mark.parametrize("method", METHODS + ["orthogonal"])
def test_pandas_series_and_dataframes_go_where_arrays_go(method):
    pandas = pytest.importorskip("pandas")
    _, x, y = quillon.data_set(10)
    frame = pandas.DataFrame({"y": y.astype(float), "twice": 2 * y.astype(float),
                              "shifted": y.astype(float) - x.astype(float)},
                             index=numpy.arange(100, 100 + len(x)))  # positions, not labels
    xs = pandas.Series(x.astype(float), index=frame.index)
    fits = quillon.polyfit(xs, frame, 3, method=method)
    assert isinstance(fits, list) and len(fits) == 3
    for fit, column in zip(fits, frame.columns):
        alone = quillon.polyfit(x.astype(float), frame[column].to_numpy(), 3, method=method)
        assert [bits(c) for c in fit.coef] == [bits(c) for c in alone.coef]
        assert [bits(c) for c in quillon.polyfit(xs, frame[column], 3, method=method).coef] == [
            bits(c) for c in alone.coef]
    # A missing value of a DataFrame or of a nullable Series is named by its position.
    holed = frame.copy()
    holed.iloc[5, 1] = numpy.nan
    with pytest.raises(ValueError) as raised:
        quillon.polyfit(xs, holed, 3, method=method)
    assert str(raised.value) == "y[5, 1] is NaN"
    nullable = pandas.Series([1, 2, None, 4], dtype="Int64")
    with pytest.raises(ValueError) as raised:
        quillon.polyfit([0, 1, 2, 3], nullable, 1, method=method)
    assert str(raised.value) == "y[2] is NA"


@pytest.mark.parametrize("times", [
    lambda: numpy.array(["2024-01-01", "2024-01-02", "2024-01-04"], dtype="datetime64[D]"),
    lambda: [numpy.datetime64("2024-01-01"), numpy.datetime64("2024-01-02"),
             numpy.datetime64("2024-01-04")],
    lambda: numpy.array([1, 2, 4], dtype="timedelta64[s]"),
    lambda: pytest.importorskip("pandas").Series(
        pytest.importorskip("pandas").to_datetime(["2024-01-01", "2024-01-02", "2024-01-04"])),
])
@pytest.mark.parametrize("method", ["normal-equations", "exact"])
def test_times_are_refused_not_taken_as_counts_of_their_unit(times, method):
    with pytest.raises(TypeError) as raised:
        quillon.polyfit(times(), [1.0, 2.0, 3.0], 1, method=method)
    assert str(raised.value).startswith("x holds ")
    assert str(raised.value).endswith(
        "values, which fit as no number: convert them first, e.g. (x - x[0]) / "
        "numpy.timedelta64(1, 'D') for days")


def test_exact_takes_python_ints_beyond_64_bits_in_full():
    # 2^70 + 1 and -(2^70) have no extended real: rounded, their mean would be 0.
    assert quillon.polyfit(["1", "2"], [2**70 + 1, -(2**70)], 0, method="exact").coef[0] == 0.5
    assert quillon.polyfit([1, 2], [2**70 + 1, -(2**70)], 0, method="exact").coef[0] == 0.5
    assert quillon.polyfit([1, 2], numpy.array([2**70 + 1, -(2**70)], dtype=object), 0,
                           method="exact").coef[0] == 0.5


@pytest.mark.parametrize("method, error, message", [
    ("gauss", ValueError,
     "method must be 'normal-equations', 'power-sums', 'orthogonal' or 'exact', not 'gauss'"),
    ("Exact", ValueError,
     "method must be 'normal-equations', 'power-sums', 'orthogonal' or 'exact', not 'Exact'"),
    (1, TypeError, "method must be a str, not int"),
])
def test_an_unknown_method_is_refused(method, error, message):
    with pytest.raises(error) as raised:
        quillon.polyfit(X1, Y1, terms=3, method=method)
    assert str(raised.value) == message


@pytest.mark.parametrize("x, y, error, message", [
    ([1, 2, 3], [1, 2], TypeError, "x and y must have the same length, not 3 and 2"),
    ([[1, 2], [3, 4]], [1, 2], TypeError, "x must be one-dimensional, not 2-dimensional"),
    ([1, 2], 5, TypeError, "y must be one- or two-dimensional, not 0-dimensional"),
    ([1, 2], numpy.ones((2, 1, 1)), TypeError, "y must be one- or two-dimensional, not 3-dimensional"),
    # numpy's own conversion errors pass unchanged.
    ([1j, 2], [1, 2], TypeError, None),
    ([{}, 2], [1, 2], TypeError, None),
])
@pytest.mark.parametrize("method", METHODS)
def test_inputs_numpy_cannot_take_are_refused_as_numpy_refuses_them(x, y, error, message, method):
    with pytest.raises(error) as raised:
        quillon.polyfit(x, y, terms=2, method=method)
    if message is not None:
        assert str(raised.value) == message


@pytest.mark.parametrize("method, error, message", [
    ("normal-equations", ValueError, "invalid literal for long double: two"),
    ("power-sums", ValueError, "invalid literal for long double: two"),
    ("exact", ValueError, "x[1] is not a decimal number: 'two'"),
])
def test_texts_are_numpys_to_convert_but_the_exact_units_to_read(method, error, message):
    with pytest.raises(error) as raised:
        quillon.polyfit(["1", "two"], [1, 2], terms=2, method=method)
    assert type(raised.value) is error and str(raised.value) == message


def test_exact_takes_decimal_texts_exactly():
    # The mean of y is the one coefficient: one tenth from the texts, the double nearest
    # to one tenth from the Python floats, each at its exact value, then rounded once.
    assert same_bits(quillon.polyfit(["1", "2"], ["0.1", "0.1"], terms=1, method="exact").coef[0],
                     LONGDOUBLE("0.1"))
    assert same_bits(quillon.polyfit(["1", "2"], [0.1, 0.1], terms=1, method="exact").coef[0],
                     LONGDOUBLE(0.1))
    # A numpy array of texts and a tuple of texts: y = x + 1/2 exactly.
    fit = quillon.polyfit(numpy.array(["0.5", "1.5", "2.5"]), ("1", "2", "3.000"), terms=2, method="exact")
    assert [bits(c) for c in fit.coef] == [bits(0.5), bits(1)]
    assert list(fit.x) == [0.5, 1.5, 2.5] and fit.x.dtype == LONGDOUBLE
    # An int beside texts is taken in full: 2^70 + 1 has no extended real, and rounded to
    # one the mean would be 0.
    assert quillon.polyfit(["1", "2"], [2**70 + 1, -(2**70)], terms=1, method="exact").coef[0] == 0.5


@pytest.mark.parametrize("value", [
    numpy.nextafter(LONGDOUBLE(0), LONGDOUBLE(1)),  # the smallest subnormal
    numpy.finfo(LONGDOUBLE).max,
    -numpy.finfo(LONGDOUBLE).tiny,
    LONGDOUBLE(1) / 3,
])
def test_exact_takes_numbers_beside_texts_at_their_exact_value(value):
    fit = quillon.polyfit(["1", "2", "3"], [value, value, value], terms=1, method="exact")
    assert same_bits(fit.coef[0], value)
    assert same_bits(fit.y[0], value)


@pytest.mark.parametrize("number", range(1, 11))
def test_data_sets_are_the_test_benchs(number):
    name, x, y = quillon.data_set(number)
    assert isinstance(name, str) and name
    assert x.dtype == LONGDOUBLE and y.dtype == LONGDOUBLE and x.shape == y.shape
    assert len(x) in (4, 9, 82)


@pytest.mark.parametrize("number, error, message", [
    (0, ValueError, "the data set number must be 1 to 10, not 0"),
    (11, ValueError, "the data set number must be 1 to 10, not 11"),
    (2**80, ValueError, f"the data set number must be 1 to 10, not {2**80}"),
    (1.0, TypeError, "the data set number must be an integer, not float"),
])
def test_data_set_numbers_outside_one_to_ten_are_refused(number, error, message):
    with pytest.raises(error) as raised:
        quillon.data_set(number)
    assert str(raised.value) == message


def test_fits_in_threads_give_the_same_bits():
    # The fits and the extras run with the GIL released; results in threads are the ones
    # one after another, the statistics asked for from several threads at once included.
    _, x, y = quillon.data_set(10)
    x = numpy.tile(x, 500)
    y = numpy.tile(y, 500)
    expected = {m: quillon.polyfit(x, y, terms=6, method=m) for m in METHODS[:2]}
    shared = quillon.polyfit(x, y, terms=6)

    def work(i):
        method = METHODS[i % 2]
        fit = quillon.polyfit(x, y, terms=6, method=method)
        return (method, [bits(c) for c in fit.coef], bits(shared.statistics["f_statistic"]),
                bits(shared.condition_number))

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        outcomes = list(pool.map(work, range(16)))
    for method, coef, f, condition in outcomes:
        assert coef == [bits(c) for c in expected[method].coef]
        assert f == bits(expected["normal-equations"].statistics["f_statistic"])
        assert condition == bits(expected["normal-equations"].condition_number)


def test_polyfits_signature_is_numpys():
    parameters = inspect.signature(quillon.polyfit).parameters
    assert list(parameters) == ["x", "y", "deg", "terms", "method", "w"]
    assert parameters["method"].default == "normal-equations"
    assert parameters["deg"].kind == inspect.Parameter.POSITIONAL_OR_KEYWORD
    assert [parameters[k].kind for k in ("terms", "method", "w")] == [
        inspect.Parameter.KEYWORD_ONLY] * 3


def test_everything_has_a_docstring():
    public = [quillon, quillon.polyfit, quillon.data_set, quillon.FitResult]
    public += [getattr(quillon.FitResult, name) for name in dir(quillon.FitResult)
               if not name.startswith("_")]
    public += [getattr(quillon, name) for name in dir(quillon) if name.endswith("Error")]
    for item in public:
        assert item.__doc__ and len(item.__doc__) > 20, item


def stub_functions():
    """The stub's functions and methods, by their qualified names, with their parameters."""
    import ast
    import pathlib

    stub = pathlib.Path(quillon._quillon.__file__).with_name("_quillon.pyi")
    tree = ast.parse(stub.read_text())
    methods = next(node for node in tree.body if isinstance(node, ast.Assign)
                   and node.targets[0].id == "Method")
    found = {}
    for node in tree.body:
        members = node.body if isinstance(node, ast.ClassDef) else [node]
        prefix = node.name + "." if isinstance(node, ast.ClassDef) else ""
        for member in members:
            if isinstance(member, ast.FunctionDef) and not member.name.startswith("_"):
                decorators = {getattr(d, "id", getattr(d, "attr", "")) for d in
                              member.decorator_list}
                if decorators & {"property", "setter"}:
                    continue
                arguments = member.args
                names = [a.arg for a in arguments.posonlyargs + arguments.args
                         + arguments.kwonlyargs if a.arg != "self"]
                found.setdefault(prefix + member.name, names)
    return [element.value for element in methods.value.slice.elts], found


def parameters_of(item, name):
    """The parameters of a function or method by its signature, or by the first line of its
    help where it has none (pybind11's methods)."""
    import re

    try:
        names = list(inspect.signature(item).parameters)
    except ValueError:
        first = re.match(rf"{name}\((.*?)\)", item.__doc__ or "")
        assert first, f"the help of {name} starts with no signature"
        names = [p.split("=")[0].split(":")[0].strip() for p in first[1].split(",")]
        names = [p for p in names if p and p not in ("*", "/")]
    return [p for p in names if p != "self"]


def test_help_and_stubs_follow_what_the_module_does():
    methods, functions = stub_functions()
    # The stub's methods are those polyfit takes, and its help describes each.
    for method in methods:
        quillon.polyfit([1.0, 2.0, 4.0], [1.0, 3.0, 2.0], 1, method=method)
        assert f'"{method}"' in quillon.polyfit.__doc__, method
    with pytest.raises(ValueError, match="must be 'normal-equations', 'power-sums'"):
        quillon.polyfit([1.0, 2.0], [1.0, 2.0], 1, method="not-a-method")
    # The help's paragraph on weights names the methods that take them, and only those.
    w_help = quillon.polyfit.__doc__.split("\nw: ")[1].split("\n\n")[0]
    for method in methods:
        try:
            quillon.polyfit([1.0, 2.0, 4.0], [1.0, 3.0, 2.0], 1, method=method, w=[1, -2, 1])
            takes = True
        except ValueError:
            takes = False
        assert (f'"{method}" take' in w_help or f'"{method}" and' in w_help) == takes, method
    # Every function and method of the stub has the parameters the module's have.
    for name, parameters in functions.items():
        owner, _, attribute = name.rpartition(".")
        item = getattr(getattr(quillon, owner) if owner else quillon, attribute)
        assert parameters_of(item, attribute) == parameters, name
