"""Typed use of quillon, checked by mypy --strict (test_package.py): it must pass clean."""
import json

import numpy
import numpy.typing as npt

import quillon


def fit_and_report() -> str:
    name, x, y = quillon.data_set(1)
    fit: quillon.FitResult = quillon.polyfit(x, y, deg=2)
    coef: npt.NDArray[numpy.longdouble] = fit.coef
    statistics = fit.statistics
    r_squared: numpy.longdouble | None = None
    if statistics is not None:
        r_squared = statistics["r_squared"]
        degrees: int = statistics["residual_degrees_of_freedom"]
        assert degrees == 6
    exact = quillon.polyfit(["0.1", "0.2", "0.3"], ["1", "2", "3.5"], terms=2, method="exact", w=[1, 2, 1])
    columns: list[quillon.FitResult] = quillon.polyfit([0.0, 1.0, 2.0],
                                                       [[1.0, 2.0], [2.0, 3.0], [3.0, 5.0]], terms=2)
    try:
        quillon.polyfit([1], [2], terms=2)
    except quillon.MathError as error:
        message: str = str(error)
    weights = exact.w
    total = 0 if weights is None else len(weights)
    value = fit.polynomial()(2.5)
    table: quillon.DegreeTable = quillon.degree_table(x, y, max_deg=4)
    chosen: int | None = table.chosen_terms
    bic: npt.NDArray[numpy.longdouble] = table.bic
    ends: npt.NDArray[numpy.longdouble] = fit.confint(0.9)
    curve: npt.NDArray[numpy.longdouble] = fit.predict([1.5, 2.5])
    band = fit.predict([1.5], "prediction", level=0.99)
    lower: npt.NDArray[numpy.longdouble] = band[1]
    return json.dumps([name, str(coef[0]), str(r_squared), exact.to_dict(), len(columns),
                       message, total, str(value), fit.condition_number is None, chosen,
                       str(bic[0]), str(ends[0, 0]), str(curve[0]), str(lower[0])])


def fit_with_dask() -> str:
    import quillon.dask

    x = numpy.linspace(0.0, 1.0, 10)
    fit: quillon.FitResult = quillon.dask.polyfit(x, 2 * x + 1, 1)
    sums: quillon.PowerSums = quillon.dask.power_sums(x, x, terms=2, scheduler="sync")
    return json.dumps([str(fit.coef[0]), sums.terms])
