"""How a FitResult shows itself: the notebook table (FitResult._repr_html_) laid out as R's
summary() of a linear model, and FitResult.plot() with matplotlib. The extension binds both
methods and calls these; their docstrings are the methods' own."""
from __future__ import annotations

import html
from typing import Any, Optional

import numpy

# R's format.pval: p-values below the double's epsilon are shown as a bound.
_EPS = 2.220446049250313e-16


def _number(value: Any, digits: int = 4) -> str:
    return "NA" if value is None else f"{float(value):.{digits}g}"


def _p_value(value: Any, digits: int = 3) -> str:
    if value is None:
        return "NA"
    return "&lt; 2.2e-16" if float(value) < _EPS else f"{float(value):.{digits}g}"


def _stars(value: Any) -> str:
    if value is None:
        return ""
    p = float(value)
    for bound, mark in ((0.001, "***"), (0.01, "**"), (0.05, "*"), (0.1, ".")):
        if p < bound:
            return mark
    return ""


def _term(k: int) -> str:
    return "(Intercept)" if k == 0 else "x" if k == 1 else f"x^{k}"


def _residual_quantiles(fit: Any) -> Optional[str]:
    try:
        x, y = fit.x, fit.y
    except ValueError:  # released
        return None
    if len(x) < 5:
        return None
    residuals = (y - fit.polynomial()(x)).astype(float)
    q = numpy.quantile(residuals, [0, 0.25, 0.5, 0.75, 1])
    cells = "".join(f"<td>{_number(v)}</td>" for v in q)
    return ("<p><b>Residuals:</b></p><table><tr><th>Min</th><th>1Q</th><th>Median</th>"
            f"<th>3Q</th><th>Max</th></tr><tr>{cells}</tr></table>")


def repr_html(fit: Any) -> str:
    weighted = ", weighted" if fit.weighted else ""
    parts = [f"<p><b>FitResult</b>: method='{html.escape(fit.method)}', {fit.terms} terms, "
             f"{fit.points} points{weighted}; coef lowest power first</p>"]
    quantiles = _residual_quantiles(fit)
    if quantiles:
        parts.append(quantiles)
    s = fit.statistics
    if s is None:
        coef = ", ".join(_number(c, 8) for c in fit.coef)
        parts.append(f"<p>Coefficients: {coef}</p><p>No statistics: a sum of squares leaves "
                     "the extended range.</p>")
    else:
        aliased = sum(c is None for c in s["coefficients"])
        note = f" ({aliased} not defined because of singularities)" if aliased else ""
        rows = []
        for k in range(fit.terms):
            p = s["coefficient_p_values"][k]
            rows.append(
                f"<tr><th>{_term(k)}</th><td>{_number(s['coefficients'][k])}</td>"
                f"<td>{_number(s['coefficient_standard_deviations'][k])}</td>"
                f"<td>{_number(s['coefficient_t_values'][k])}</td>"
                f"<td>{_p_value(p)}</td><td>{_stars(p)}</td></tr>")
        parts.append(
            f"<p><b>Coefficients:</b>{note}</p><table><tr><th></th><th>Estimate</th>"
            "<th>Std. Error</th><th>t value</th><th>Pr(&gt;|t|)</th><th></th></tr>"
            + "".join(rows) + "</table>"
            "<p><small>Signif. codes: 0 '***' 0.001 '**' 0.01 '*' 0.05 '.' 0.1 ' ' 1</small>"
            "</p>")
        df1, df2 = s["regression_degrees_of_freedom"], s["residual_degrees_of_freedom"]
        lines = [f"Residual standard error: {_number(s['residual_standard_deviation'])} on "
                 f"{df2} degrees of freedom",
                 f"Multiple R-squared: {_number(s['r_squared'])},&nbsp;&nbsp;Adjusted "
                 f"R-squared: {_number(s['adjusted_r_squared'])}",
                 f"F-statistic: {_number(s['f_statistic'])} on {df1} and {df2} DF,&nbsp;&nbsp;"
                 f"p-value: {_p_value(s['f_p_value'], 4)}"]
        parts.append("<p>" + "<br>".join(lines) + "</p>")
    warnings = fit.warnings
    if warnings:
        trust = "<br>".join("AccuracyWarning: " + html.escape(w) for w in warnings)
    elif fit.method == "exact":
        trust = "Trust: exact, each figure the extended real nearest to its exact value"
    else:
        trust = (f"Trust: about {int(fit.expected_digits)} correct digits expected of the worst "
                 "coefficient; no figure expected to keep fewer than 6")
    parts.append(f"<p>{trust}</p>")
    return "<div>" + "".join(parts) + "</div>"


def plot(fit: Any, ax: Any = None) -> Any:
    try:
        x, y = fit.x, fit.y
    except ValueError as error:
        raise ValueError(f"{error}: plot() needs its points") from None
    try:
        import matplotlib.pyplot as pyplot
    except ImportError as error:
        raise ImportError("FitResult.plot() needs matplotlib (Debian: python3-matplotlib; "
                          "pip: matplotlib)") from error
    if ax is None:
        ax = pyplot.gca()
    polynomial = fit.polynomial()
    xs = x.astype(float)
    grid = numpy.linspace(float(x.min()), float(x.max()), 400) if len(x) else xs
    curve = polynomial(grid.astype(numpy.longdouble)).astype(float)
    fitted = polynomial(x).astype(float)
    ax.vlines(xs, fitted, y.astype(float), colors="tab:red", linewidth=0.8, label="residuals")
    ax.plot(grid, curve, color="tab:blue", label=f"fit ({fit.method}, degree {fit.terms - 1})")
    ax.plot(xs, y.astype(float), "o", color="black", markersize=3, label="points")
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    ax.legend()
    return ax
