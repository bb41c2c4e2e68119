"""Polynomial least squares in 80-bit extended precision.

The fitting units of Quillon on numpy.longdouble, with results bit-identical to the C++
units. Coefficients come lowest power first, as numpy.polynomial orders them (numpy.polyfit
puts the highest first):

    >>> import numpy, quillon
    >>> x = numpy.array([0, 1, 2, 3], dtype=numpy.longdouble)
    >>> fit = quillon.polyfit(x, 1 + 2 * x + 3 * x**2, deg=2)
    >>> fit.coef
    array([1., 2., 3.], dtype=float128)
    >>> fit.polynomial()(2)
    17.0

polyfit() runs one of four methods: "normal-equations" (PolyFit), "power-sums"
(PolynomialCurveFit), "orthogonal" (OrthogonalPolyFit: no normal equations, the accurate
floating fit, with weights if asked) and "exact" (exact rational arithmetic, each result the
nearest extended real, with weights if asked). Errors of the units raise quillon.Error and
its kinds; a normal-equation fit expected to keep fewer than 6 digits issues
quillon.AccuracyWarning.

quillon.PowerSums sums points exactly in parts (chunks, files, processes) and merges them in
any order into the very fit method="exact" gives over all of them; quillon.dask runs it on
dask arrays and dataframes.

Which degree, and how sure: quillon.degree_table() lists RSS, R², adjusted R², sigma, AIC,
BIC, the F test against a term fewer and PRESS for every number of terms from one orthogonal
fit, and picks the smallest BIC; FitResult.confint() and FitResult.predict() give R's
confint and predict intervals:

    >>> table = quillon.degree_table(x, 1 + 2 * x + 3 * x**2 + [0.1, -0.2, 0.2, -0.1], 3)
    >>> table.terms, table.chosen_terms
    (array([1, 2, 3]), 3)
"""
from quillon._quillon import (
    EXACT_MAX_TERMS,
    AccuracyWarning,
    DataError,
    DataWarning,
    DegreeTable,
    Error,
    FitResult,
    FloatOverflowError,
    IntOverflowError,
    InvalidOpError,
    MathError,
    OutOfMemoryError,
    PowerSums,
    RangeError,
    ZeroDivideError,
    __version__,
    data_set,
    degree_table,
    polyfit,
    polyfit_files,
)

__all__ = [
    "EXACT_MAX_TERMS",
    "AccuracyWarning",
    "DataError",
    "DataWarning",
    "DegreeTable",
    "Error",
    "FitResult",
    "FloatOverflowError",
    "IntOverflowError",
    "InvalidOpError",
    "MathError",
    "OutOfMemoryError",
    "PowerSums",
    "RangeError",
    "ZeroDivideError",
    "__version__",
    "data_set",
    "degree_table",
    "polyfit",
    "polyfit_files",
]
