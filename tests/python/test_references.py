"""The exact method on NIST's Filip data set meets every certified value: the coefficients,
their standard deviations and the analysis of variance, each to the 15 significant digits
NIST gives."""
import decimal
import re

import pytest

import quillon

# NIST prints each value rounded to 15 significant digits.
CERTIFIED_DIGITS = 15


def read_filip(path):
    """The data as decimal texts, and the certified values by name, from the comments."""
    comments, xs, ys = [], [], []
    for line in path.read_text().splitlines():
        if line.startswith("#"):
            comments.append(line[1:])
        elif line and line != "x,y":
            x, y = line.split(",")
            xs.append(x)
            ys.append(y)
    text = " ".join(comments)
    number = r"(-?[0-9.]+(?:E[-+]?[0-9]+)?)"
    certified = {}
    for name, value, sd in re.findall(r"\b(B[0-9]+)\s+" + number + r"\s+" + number, text):
        certified[name] = value
        certified["sd " + name] = sd
    patterns = {
        "residual standard deviation": r"residual standard deviation " + number,
        "R-squared": r"R-squared " + number,
        "regression degrees of freedom": r"regression: ([0-9]+) degrees",
        "regression sum of squares": r"regression: [^,]*, sum of squares " + number,
        "regression mean square": r"regression:.*?mean square " + number,
        "F statistic": r"F statistic " + number,
        "residual degrees of freedom": r"residual: ([0-9]+) degrees",
        "residual sum of squares": r"residual: [^,]*, sum of squares " + number,
        "residual mean square": r"residual: .*?mean square " + number,
    }
    for name, pattern in patterns.items():
        certified[name] = re.search(pattern, text).group(1)
    return xs, ys, certified


def rounded(value, digits=CERTIFIED_DIGITS):
    """The exact value of an extended real rounded to `digits` significant digits, half
    away from zero, as NIST rounds."""
    with decimal.localcontext() as context:
        context.prec = 60  # an extended real's exact value has fewer significant digits
        num, den = value.as_integer_ratio()
        exact = decimal.Decimal(num) / decimal.Decimal(den)
        unit = decimal.Decimal(1).scaleb(exact.adjusted() - digits + 1)
        return exact.quantize(unit, rounding=decimal.ROUND_HALF_UP)


@pytest.fixture(scope="module")
def filip(data_dir):
    xs, ys, certified = read_filip(data_dir / "nist_filip.csv")
    return quillon.polyfit(xs, ys, terms=11, method="exact"), certified


def figures(fit):
    s = fit.statistics
    found = {}
    for k, (c, sd) in enumerate(zip(fit.coef, s["coefficient_standard_deviations"])):
        found[f"B{k}"] = c
        found[f"sd B{k}"] = sd
    found["residual standard deviation"] = s["residual_standard_deviation"]
    found["R-squared"] = s["r_squared"]
    for name in ("regression degrees of freedom", "regression sum of squares",
                 "regression mean square", "residual degrees of freedom",
                 "residual sum of squares", "residual mean square"):
        found[name] = s[name.replace(" ", "_")]
    found["F statistic"] = s["f_statistic"]
    return found


def test_filip_has_every_figure_nist_certifies(filip):
    fit, certified = filip
    assert len(certified) == 2 * 11 + 9
    assert set(figures(fit)) == set(certified)


def test_filip_meets_every_certified_value(filip):
    fit, certified = filip
    for name, ours in figures(fit).items():
        expected = certified[name]
        if name.endswith("degrees of freedom"):
            assert ours == int(expected), name
        else:
            assert rounded(ours) == decimal.Decimal(expected), f"{name}: {ours!r} {expected}"
    assert fit.r_squared == fit.statistics["r_squared"]
    assert fit.correlation**2 - fit.r_squared < 1e-18
