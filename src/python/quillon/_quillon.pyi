"""Type stubs of quillon's extension module, which the package re-exports."""
import os
from typing import Any, Iterable, Literal, Sequence, TypedDict, Union, overload

import numpy
import numpy.typing as npt
from numpy.polynomial import Polynomial

__version__: str
EXACT_MAX_TERMS: int

Method = Literal["normal-equations", "power-sums", "orthogonal", "exact"]
# What one value of x, y or w may be: numbers, and for method="exact" decimal texts.
_Value = Union[float, int, str, numpy.floating[Any], numpy.integer[Any]]
# A one-dimensional input; a numpy array of any shape is typed as one (see polyfit).
_Vector = Union[Sequence[_Value], npt.NDArray[Any]]
# A two-dimensional y as a sequence of rows: its columns are fitted one by one. A row of
# texts is a list or a tuple (a str is itself a sequence, and would make a row of a 1-D y).
_Row = Union[
    Sequence[Union[float, int, numpy.floating[Any], numpy.integer[Any]]],
    list[str],
    tuple[str, ...],
    npt.NDArray[Any],
]
_Columns = Sequence[_Row]
_LongDoubles = npt.NDArray[numpy.longdouble]

class Error(Exception): ...
class MathError(Error, ArithmeticError): ...
class ZeroDivideError(MathError): ...
class InvalidOpError(MathError): ...
class FloatOverflowError(MathError): ...
class RangeError(Error): ...
class IntOverflowError(Error): ...
class OutOfMemoryError(Error, MemoryError): ...
class DataError(Error, ValueError):
    file: str | None
    line: int | None
    column: int | None
    field: str | None

class AccuracyWarning(UserWarning): ...
class DataWarning(UserWarning): ...

class Statistics(TypedDict):
    coefficients: list[numpy.longdouble | None]
    coefficient_standard_deviations: list[numpy.longdouble | None]
    coefficient_t_values: list[numpy.longdouble | None]
    coefficient_p_values: list[numpy.longdouble | None]
    residual_standard_deviation: numpy.longdouble | None
    r_squared: numpy.longdouble | None
    adjusted_r_squared: numpy.longdouble | None
    regression_degrees_of_freedom: int
    residual_degrees_of_freedom: int
    rank: int
    regression_sum_of_squares: numpy.longdouble | None
    residual_sum_of_squares: numpy.longdouble | None
    regression_mean_square: numpy.longdouble | None
    residual_mean_square: numpy.longdouble | None
    f_statistic: numpy.longdouble | None
    f_p_value: numpy.longdouble | None

class FitResult:
    @property
    def coef(self) -> _LongDoubles: ...
    @property
    def correlation(self) -> numpy.longdouble | None: ...
    @property
    def r_squared(self) -> numpy.longdouble | None: ...
    @property
    def statistics(self) -> Statistics | None: ...
    @property
    def condition_number(self) -> numpy.longdouble | None: ...
    @property
    def expected_digits(self) -> numpy.longdouble: ...
    @property
    def x(self) -> _LongDoubles: ...
    @property
    def y(self) -> _LongDoubles: ...
    @property
    def w(self) -> _LongDoubles | None: ...
    @property
    def method(self) -> Method: ...
    @property
    def terms(self) -> int: ...
    @property
    def points(self) -> int: ...
    @property
    def weighted(self) -> bool: ...
    def polynomial(self) -> Polynomial: ...
    def to_dict(self) -> dict[str, Any]: ...
    def release_data(self) -> None: ...

@overload
def polyfit(
    x: _Vector,
    y: _Vector,
    deg: int | None = ...,
    *,
    terms: int | None = ...,
    method: Method = ...,
    w: _Vector | None = ...,
) -> FitResult: ...
@overload
def polyfit(
    x: _Vector,
    y: _Columns,
    deg: int | None = ...,
    *,
    terms: int | None = ...,
    method: Method = ...,
    w: _Vector | None = ...,
) -> list[FitResult]: ...

class PowerSums:
    def __init__(self, terms: int) -> None: ...
    def add(
        self, x: _Vector, y: _Vector, w: _Vector | None = ..., *, threads: int | None = ...
    ) -> PowerSums: ...
    def merge(self, other: PowerSums) -> PowerSums: ...
    def fit(self) -> FitResult: ...
    def to_bytes(self) -> bytes: ...
    @staticmethod
    def from_bytes(data: bytes | bytearray | memoryview) -> PowerSums: ...
    def copy(self) -> PowerSums: ...
    @property
    def terms(self) -> int: ...
    @property
    def points(self) -> int: ...
    @property
    def weighted(self) -> bool: ...

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

def polyfit_files(
    paths: _Path | Iterable[_Path],
    deg: int | None = ...,
    *,
    terms: int | None = ...,
    columns: tuple[str | int, str | int] | None = ...,
    drop_missing: bool = ...,
    threads: int | None = ...,
    sep: str | None = ...,
    decimal: str | None = ...,
    thousands: str | None = ...,
    comment: str | None = ...,
    na_values: str | int | Sequence[str | int] | None = ...,
    encoding: str | None = ...,
    skiprows: int = ...,
    header: Literal["infer"] | None = ...,
) -> FitResult: ...
def data_set(number: int) -> tuple[str, _LongDoubles, _LongDoubles]: ...
