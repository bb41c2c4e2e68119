"""The units' error kinds as Python exceptions: each from inputs that make a unit raise it,
with its exact message, in a hierarchy that mirrors the C++ kinds."""
import builtins

import numpy
import pytest

import quillon
from quillon import _testing
from conftest import LONGDOUBLE, longdoubles

HUGE = LONGDOUBLE("1e3000")  # its square is beyond the extended range
BEYOND_32_BITS = 2**31

# (name, call, kind, message): each kind raised by the unit, or the module, that owns it.
CASES = [
    ("polyfit refuses one point",
     lambda: quillon.polyfit([1], [2], terms=1),
     quillon.MathError, "PolyFit called with less than two points"),
    ("polyfit of equal x is singular",
     lambda: quillon.polyfit([3, 3, 3], [1, 2, 3], terms=2),
     quillon.MathError, "Error in GaussJordan: matrix is singular"),
    ("power sums refuse one term",
     lambda: quillon.polyfit([1, 2, 3], [1, 2, 3], terms=1, method="power-sums"),
     quillon.MathError, "PolynomialCurveFit called with fewer than two terms."),
    ("power sums refuse one point",
     lambda: quillon.polyfit([1], [1], terms=2, method="power-sums"),
     quillon.MathError, "PolynomialCurveFit called with fewer than two data points."),
    ("power sums refuse more terms than points",
     lambda: quillon.polyfit([1, 2, 3], [1, 2, 3], terms=4, method="power-sums"),
     quillon.MathError, "PolynomialCurveFit called with terms greater than data points."),
    ("power sums of x without spread write nothing",
     lambda: quillon.polyfit([2, 2, 2], [1, 2, 3], terms=2, method="power-sums"),
     quillon.MathError, "PolynomialCurveFit returned no coefficients: the x values have no spread"),
    ("exact refuses no point",
     lambda: quillon.polyfit([], [], terms=1, method="exact"),
     quillon.MathError, "ExactPolyFit called with less than one point"),
    ("exact refuses fewer points than terms",
     lambda: quillon.polyfit([1, 2], [1, 2], terms=3, method="exact"),
     quillon.MathError, "ExactPolyFit called with fewer points than terms"),
    ("exact of too few distinct x is singular",
     lambda: quillon.polyfit([1, 1, 2], [1, 2, 3], terms=3, method="exact"),
     quillon.MathError,
     "x has 2 distinct values; 3 terms cannot be determined"),
    # The elimination meets a zero pivot under a non-zero entry.
    ("power sums divide by a zero pivot",
     lambda: quillon.polyfit([-2, -2, 1], [0, 1, 2], terms=3, method="power-sums"),
     quillon.ZeroDivideError, "Floating point division by zero"),
    ("polyfit divides by a zero pivot",
     lambda: quillon.polyfit([-2, -2, -2, 1, 1], [0, 1, 2, 3, 4], terms=5),
     quillon.ZeroDivideError, "Floating point division by zero"),
    ("power sums meet 0/0",
     lambda: quillon.polyfit([-2, -2, 0], [0, 1, 2], terms=3, method="power-sums"),
     quillon.InvalidOpError, "Invalid floating point operation"),
    ("polyfit of a square beyond the range",
     lambda: quillon.polyfit(longdoubles([1, HUGE, 3]), [1, 2, 3], terms=2),
     quillon.FloatOverflowError, "Floating point overflow"),
    ("power sums of a square beyond the range",
     lambda: quillon.polyfit(longdoubles([1, HUGE, 3]), [1, 2, 3], terms=2, method="power-sums"),
     quillon.FloatOverflowError, "Floating point overflow"),
    ("exact result beyond the range",
     lambda: quillon.polyfit(["0", "1e-4000"], ["0", "1e2000"], terms=2, method="exact"),
     quillon.FloatOverflowError, "Floating point overflow"),
    ("terms beyond 32 bits",
     lambda: quillon.polyfit([1, 2], [1, 2], terms=BEYOND_32_BITS),
     quillon.IntOverflowError, "Integer overflow: terms must be at most 2147483647, not 2147483648"),
    # A broadcast array of 2^31 points takes no memory; it is refused before conversion.
    ("points beyond 32 bits",
     lambda: quillon.polyfit(numpy.broadcast_to(LONGDOUBLE(1), (BEYOND_32_BITS,)),
                             numpy.broadcast_to(LONGDOUBLE(1), (BEYOND_32_BITS,)), terms=2),
     quillon.IntOverflowError,
     "Integer overflow: x has 2147483648 values; at most 2147483647 are taken"),
    ("exact texts beyond 32 bits",
     lambda: quillon.polyfit(["1"], numpy.broadcast_to(LONGDOUBLE(1), (BEYOND_32_BITS,)), terms=1,
                             method="exact"),
     quillon.IntOverflowError,
     "Integer overflow: y has 2147483648 values; at most 2147483647 are taken"),
    ("exact of terms beyond its deg",
     lambda: quillon.polyfit([1, 2], [1, 2], deg=2**31 - 1, method="exact"),
     quillon.IntOverflowError, "Integer overflow: deg must be at most 2147483646, not 2147483647"),
    # A design and normal matrix of 10^5 points and terms is beyond any machine's memory.
    ("polyfit of more terms than memory holds",
     lambda: quillon.polyfit(numpy.arange(100_000), numpy.zeros(100_000), terms=100_000),
     quillon.OutOfMemoryError, "Out of memory"),
]


@pytest.mark.parametrize("call, kind, message", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_each_error_has_its_kind_and_the_units_message(call, kind, message):
    with pytest.raises(quillon.Error) as raised:
        call()
    assert type(raised.value) is kind
    assert str(raised.value) == message


# Inputs the units cannot take, refused before any fit with ValueError naming them.
METHODS = ["normal-equations", "power-sums", "exact"]
INPUTS = [
    ("x[1] is NaN", dict(x=[1, numpy.nan, 3])),
    ("y[2] is inf", dict(y=[1, 2, numpy.inf])),
    ("y[0] is -inf", dict(y=longdoubles([-numpy.inf, 2, 3]))),
    ("x[2] is None", dict(x=[1, 2, None])),
    ("y[1] is None", dict(y=(1, None, 3))),
    ("x[1] is NaN", dict(x=longdoubles([1, numpy.nan, 3]))),  # the caller's own array
    ("y[1, 1] is NaN", dict(y=[[1, 1], [2, numpy.nan], [3, 3]])),
]


@pytest.mark.parametrize("method", METHODS)
@pytest.mark.parametrize("message, inputs", INPUTS, ids=[i[0] for i in INPUTS])
def test_a_missing_or_non_finite_value_is_named(message, inputs, method):
    arguments = dict(x=[1, 2, 3], y=[1, 2, 4]) | inputs
    with pytest.raises(ValueError) as raised:
        quillon.polyfit(arguments["x"], arguments["y"], terms=2, method=method)
    assert type(raised.value) is ValueError and str(raised.value) == message


@pytest.mark.parametrize("method", METHODS)
def test_every_non_finite_value_anywhere_is_named(method):
    # The module looks for one only once the unit has failed: every unit must fail on a
    # NaN or an infinity, wherever it lies and whatever the number of terms.
    for terms in (2, 3):
        for name in ("x", "y"):
            for i in range(5):
                for bad, text in [(numpy.nan, "NaN"), (numpy.inf, "inf"), (-numpy.inf, "-inf")]:
                    arguments = dict(x=longdoubles([-2, 0.5, 1, 3, 4]),
                                     y=longdoubles([1, -1, 2, 0.25, 5]))
                    arguments[name][i] = bad
                    with pytest.raises(ValueError) as raised:
                        quillon.polyfit(arguments["x"], arguments["y"], terms=terms, method=method)
                    assert str(raised.value) == f"{name}[{i}] is {text}"


# The exact method's texts: every value that is no decimal number it reads is named, with
# the text; numbers beside texts are checked as numbers are.
TEXTS = [
    ("x[1] is not a decimal number: 'two'", ["1", "two", "3"], ["1", "2", "3"], None),
    ("y[2] is not a decimal number: '4e'", ["1", "2", "3"], ["1", "2", "4e"], None),
    ("x[1] has an exponent out of range: '1e30000'", ["1", "1e30000", "3"], ["3", "4", "5"], None),
    ("w[0] is not a decimal number: ' 1'", ["1", "2", "3"], ["1", "2", "3"], [" 1", "1", "1"]),
    ("y[1] is -inf", ["1", "2", "3"], [1, -numpy.inf, 3], None),
    ("w[2] is NaN", ["1", "2", "3"], ["1", "2", "3"], ["1", 1.0, numpy.nan]),
    ("y[0] is None", ["1", "2", "3"], [None, "2", "3"], None),
]


@pytest.mark.parametrize("message, x, y, w", TEXTS, ids=[t[0] for t in TEXTS])
def test_exact_names_a_text_that_is_no_decimal(message, x, y, w):
    with pytest.raises(ValueError) as raised:
        quillon.polyfit(x, y, terms=2, method="exact", w=w)
    assert type(raised.value) is ValueError and str(raised.value) == message


def test_exact_refuses_more_terms_than_it_can_finish():
    x = list(range(60))
    with pytest.raises(ValueError) as raised:
        quillon.polyfit(x, x, terms=quillon.EXACT_MAX_TERMS + 1, method="exact")
    assert str(raised.value) == (f"terms must be at most {quillon.EXACT_MAX_TERMS} for "
                                 f"method='exact', not {quillon.EXACT_MAX_TERMS + 1} (its time "
                                 "grows as terms**5)")
    # The floating methods have no such bound.
    assert quillon.polyfit(x, x, terms=quillon.EXACT_MAX_TERMS + 1, method="power-sums").terms == 51


# Every C++ kind, raised as it is, through the translation the fits' errors take: the kinds
# no input of polyfit reaches (a range check, an error of the engine) included.
KINDS = [
    ("EQuillonError", "a data file error", quillon.Error, "a data file error"),
    ("EMathError", "PolyFit called with less than one term", quillon.MathError,
     "PolyFit called with less than one term"),
    ("EZeroDivide", "", quillon.ZeroDivideError, "Floating point division by zero"),
    ("EInvalidOp", "", quillon.InvalidOpError, "Invalid floating point operation"),
    ("EOverflow", "", quillon.FloatOverflowError, "Floating point overflow"),
    ("ERangeError", "", quillon.RangeError, "Range check error"),
    ("EIntOverflow", "", quillon.IntOverflowError, "Integer overflow"),
    ("EOutOfMemory", "", quillon.OutOfMemoryError, "Out of memory"),
    ("EDataError", "a.csv: no data points", quillon.DataError, "a.csv: no data points"),
    ("std::bad_alloc", "", quillon.OutOfMemoryError, "Out of memory"),
]


@pytest.mark.parametrize("cpp, text, kind, message", KINDS, ids=[k[0] for k in KINDS])
def test_every_cpp_kind_becomes_its_python_kind(cpp, text, kind, message):
    with pytest.raises(quillon.Error) as raised:
        _testing._raise_error(cpp, text)
    assert type(raised.value) is kind
    assert str(raised.value) == message


HIERARCHY = {
    "Error": (Exception,),
    "MathError": (quillon.Error, ArithmeticError),
    "ZeroDivideError": (quillon.MathError,),
    "InvalidOpError": (quillon.MathError,),
    "FloatOverflowError": (quillon.MathError,),
    "RangeError": (quillon.Error,),
    "IntOverflowError": (quillon.Error,),
    "OutOfMemoryError": (quillon.Error, MemoryError),
    "DataError": (quillon.Error, ValueError),
}


@pytest.mark.parametrize("name, bases", HIERARCHY.items(), ids=list(HIERARCHY))
def test_the_hierarchy_mirrors_the_cpp_kinds(name, bases):
    kind = getattr(quillon, name)
    assert kind.__bases__ == bases
    assert kind.__module__ == "quillon" and kind.__name__ == name
    assert not hasattr(builtins, name)  # shadows no built-in exception


def test_the_kinds_are_all_the_module_has():
    names = {n for n in dir(quillon) if isinstance(getattr(quillon, n), type)
             and issubclass(getattr(quillon, n), BaseException)}
    assert names == set(HIERARCHY) | {"AccuracyWarning", "DataWarning"}
    assert quillon.AccuracyWarning.__bases__ == (UserWarning,)
    assert quillon.DataWarning.__bases__ == (UserWarning,)


def test_math_errors_are_caught_as_arithmetic_errors_and_memory_as_memory_errors():
    with pytest.raises(ArithmeticError):
        quillon.polyfit(longdoubles([1, HUGE, 3]), [1, 2, 3], terms=2)
    with pytest.raises(MemoryError):
        quillon.polyfit(numpy.arange(100_000), numpy.zeros(100_000), terms=100_000)
    # but not as Python's own division error
    with pytest.raises(quillon.ZeroDivideError) as raised:
        quillon.polyfit([-2, -2, 1], [0, 1, 2], terms=3, method="power-sums")
    assert not isinstance(raised.value, ZeroDivisionError)


def test_a_failed_fit_leaves_the_module_usable():
    for _, call, _, _ in CASES:
        with pytest.raises(quillon.Error):
            call()
    fit = quillon.polyfit([0, 1, 2], [1, 3, 5], terms=2, method="exact")
    assert list(fit.coef) == [1, 2]


# A limit on the address space set once the module has read its work bound (so the unit's
# own estimates let the fit start) leaves GMP itself to meet refused storage: it is
# OutOfMemoryError, never an abort ("GNU MP: Cannot allocate memory", exit 134 before), and
# the module fits again afterwards.
OUT_OF_MEMORY_SCRIPT = """
import resource, sys
import quillon
x = ["1." + "7" * 3000000, "3", "5", "6"]
y = ["2", "4", "7", "1"]
quillon.polyfit(["1", "2"], ["1", "2"], terms=2, method="exact")  # the work bound, read now
with open("/proc/self/statm") as statm:
    held = int(statm.read().split()[0]) * resource.getpagesize()
limit = held + int(sys.argv[1]) * 2**20
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
try:
    quillon.polyfit(x, y, terms=2, method="exact")
    print("fitted")
except quillon.OutOfMemoryError as e:
    print("refused:", e)
print(quillon.polyfit(["1", "2", "3"], ["1", "2", "3"], terms=2, method="exact").coef[1])
"""


def test_storage_refused_inside_gmp_is_out_of_memory_never_an_abort():
    import subprocess
    import sys
    outcomes = []
    for megabytes in (12, 40):
        run = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY_SCRIPT, str(megabytes)],
                             capture_output=True, text=True, timeout=600, check=False)
        assert run.returncode == 0, (megabytes, run.returncode, run.stderr[-2000:])
        outcome, slope = run.stdout.split("\n")[:2]
        assert outcome in ("fitted", "refused: Out of memory") and float(slope) == 1.0
        outcomes.append(outcome)
    assert "refused: Out of memory" in outcomes
