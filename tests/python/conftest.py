"""Shared helpers of the module's tests. CTest runs them with the built module on
PYTHONPATH, QUILLON_REPORT naming quillon-report, QUILLON_TEST_DATA the data folder and
QUILLON_VERSION the package's version (pyproject.toml's)."""
import os
import pathlib

import numpy
import pytest

LONGDOUBLE = numpy.longdouble

assert numpy.finfo(LONGDOUBLE).nmant == 63, "these tests need numpy.longdouble to be x87 extended"


def bits(value):
    """The 80 bits of an extended real (the other six bytes of numpy's storage are padding)."""
    return numpy.array(value, dtype=LONGDOUBLE).tobytes()[:10]


def same_bits(a, b):
    """True when a and b are both None or both the very same extended real, sign of zero
    included."""
    if a is None or b is None:
        return a is None and b is None
    return bits(a) == bits(b)


def longdoubles(values):
    return numpy.array(values, dtype=LONGDOUBLE)


def environment(name):
    value = os.environ.get(name)
    if not value:
        pytest.skip(f"{name} is not set (the tests run through CTest set it)")
    return value


@pytest.fixture(scope="session")
def report_exe():
    return environment("QUILLON_REPORT")


@pytest.fixture(scope="session")
def data_dir():
    return pathlib.Path(environment("QUILLON_TEST_DATA"))


def pytest_configure(config):
    # Many fits here are hard on purpose; test_accuracy.py checks the warning itself.
    config.addinivalue_line("filterwarnings", "ignore::quillon.AccuracyWarning")
