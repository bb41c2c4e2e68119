"""Exact fits of dask arrays and dataframes, the same to the last bit however they are chunked.

Each chunk (or partition) becomes a quillon.PowerSums on the worker that holds it, the sums
are merged in a tree (split_every at a time), and the client solves. Only the sums travel:
a few hundred bytes to a few kilobytes a chunk, whatever the chunk's size. The result is
bit for bit quillon.polyfit(x, y, deg, method="exact") on the gathered arrays, for any
chunking and any number of workers, on the threaded scheduler or a distributed cluster
(whichever dask.compute would use; pass scheduler= or other dask.compute arguments to
choose).

The arguments are quillon.polyfit's, numpy's order: the third positional is the degree,
terms= counts coefficients instead, and the weights are a keyword. x, y and w may be dask
arrays (chunk sizes known or not), dask Series, or anything dask.array.asarray takes. A
value the exact fit cannot take is named by its position in the whole array
("y[654321] is NaN"), as quillon.polyfit names it; inputs that do not fit raise the
TypeError or ValueError quillon.polyfit raises.

This module imports without dask; its functions raise ImportError when dask is missing
(Debian: python3-dask, and python3-distributed for a cluster).
"""
from __future__ import annotations

import importlib
import operator
import re
from typing import Any, Callable, Optional, Sequence

from quillon._quillon import FitResult, IntOverflowError, PowerSums

__all__ = ["polyfit", "polyfit_dataframe", "power_sums", "power_sums_dataframe"]

_MISSING = (
    "quillon.dask needs dask (Debian: python3-dask; pip: 'dask[array]', and "
    "'dask[dataframe]' for dataframes)"
)

# The position a message of PowerSums.add names: "y[12] is NaN", "x[3] is not a decimal ...".
_POSITION = re.compile(r"^(x|y|w)\[(\d+)\](.*)$", re.DOTALL)


def _dask() -> Any:
    try:
        import dask  # noqa: F401 (the package first, for a clear message)
        import dask.array
    except ImportError as error:
        raise ImportError(_MISSING) from error
    return dask


def _terms_of(function: str, deg: Optional[int], terms: Optional[int]) -> int:
    """The terms of numpy's deg or of terms=, with quillon.polyfit's messages."""
    if deg is not None and terms is not None:
        raise TypeError(f"{function}() takes deg or terms, not both")
    if terms is not None:
        return PowerSums(terms).terms  # PowerSums checks it as polyfit checks terms
    if deg is None:
        raise TypeError(f"{function}() missing required argument 'deg' (or terms=)")
    try:
        degree = operator.index(deg)
    except TypeError:
        raise TypeError(f"deg must be an integer, not {type(deg).__name__}") from None
    if degree < 0:
        raise ValueError(f"deg must be non-negative, not {degree}")
    if degree >= 2**31 - 1:
        raise IntOverflowError(f"Integer overflow: deg must be at most {2**31 - 2}, not {degree}")
    return PowerSums(degree + 1).terms


class _ChunkFault(ValueError):
    """A chunk's value that the sums refuse, with where the chunk lies; the client names
    the value by its position in the whole input."""

    def __init__(self, chunk: int, message: str) -> None:
        super().__init__(chunk, message)
        self.chunk, self.message = chunk, message


class _Misaligned(Exception):
    """Chunks of unknown size paired one to one that turn out of different lengths."""


def _chunk_sums(terms: int, chunk: int, x: Any, y: Any, w: Any = None) -> PowerSums:
    # One chunk's sums; the scheduler runs chunks side by side, so one thread each.
    if len(x) != len(y) or (w is not None and len(w) != len(x)):
        raise _Misaligned()
    try:
        return PowerSums(terms).add(x, y, w, threads=1)
    except ValueError as error:
        raise _ChunkFault(chunk, str(error)) from None


def _frame_sums(terms: int, chunk: int, frame: Any, xcol: Any, ycol: Any,
                wcol: Any) -> PowerSums:
    w = None if wcol is None else frame[wcol].to_numpy()
    return _chunk_sums(terms, chunk, frame[xcol].to_numpy(), frame[ycol].to_numpy(), w)


def _merge(first: PowerSums, *rest: PowerSums) -> PowerSums:
    total = first.copy()
    for sums in rest:
        total.merge(sums)
    return total


def _reduce(dask: Any, collections: Sequence[Any], tasks: Sequence[tuple[Any, ...]], terms: int,
            split_every: int, compute_kwargs: dict[str, Any],
            offsets: Callable[[], list[int]], names: dict[str, str]) -> PowerSums:
    """Computes the merge of the sums of tasks (one task a chunk, reading the chunks of
    collections), split_every at a time. The graph is written out once, so that it grows
    linearly with the chunks (delayed calls on each chunk would merge the whole graph into
    every one of them). A value refused in chunk k is named at offsets()[k] on."""
    if not tasks:
        return PowerSums(terms)
    # Through Any: dask's graph functions carry no types.
    base: Any = importlib.import_module("dask.base")
    delayed: Any = importlib.import_module("dask.delayed")
    highlevelgraph: Any = importlib.import_module("dask.highlevelgraph")

    name = "quillon-power-sums-" + base.tokenize(*collections, terms, split_every)
    graph: dict[Any, Any] = {(name, 0, k): task for k, task in enumerate(tasks)}
    level, count = 0, len(tasks)
    while count > 1:
        merged = (count + split_every - 1) // split_every
        for j in range(merged):
            parts = range(j * split_every, min(count, (j + 1) * split_every))
            graph[(name, level + 1, j)] = (_merge,) + tuple((name, level, k) for k in parts)
        level, count = level + 1, merged
    layers = highlevelgraph.HighLevelGraph.from_collections(name, graph,
                                                            dependencies=list(collections))
    try:
        (total,) = dask.compute(delayed.Delayed((name, level, 0), layers, layer=name),
                                **compute_kwargs)
    except _ChunkFault as fault:
        raise ValueError(_named(fault, offsets()[fault.chunk], names)) from None
    assert isinstance(total, PowerSums)
    return total


def _named(fault: _ChunkFault, offset: int, names: dict[str, str]) -> str:
    """The chunk's message with the value's position in the whole input."""
    found = _POSITION.match(fault.message)
    if not found:
        return fault.message
    vector, index, rest = found.groups()
    return f"{names[vector]}[{offset + int(index)}]{rest}"


def _check_split(split_every: int) -> None:
    if split_every < 2:
        raise ValueError(f"split_every must be at least 2, not {split_every}")


def _vector(dask: Any, value: Any, name: str) -> Any:
    """value as a one-dimensional dask array; a dask Series by its partitions, whose
    lengths are not known before they are computed."""
    if hasattr(value, "to_dask_array") and getattr(value, "ndim", None) == 1:
        value = value.to_dask_array()
    array = dask.array.asarray(value)
    if array.ndim != 1:
        raise TypeError(f"{name} must be one-dimensional, not {array.ndim}-dimensional")
    return array


def _known(array: Any) -> bool:
    return all(size == size for size in array.chunks[0])  # no NaN


def _lengths(dask: Any, array: Any) -> list[int]:
    """The lengths of the chunks of array, computed where they are not known."""
    if _known(array):
        return [int(size) for size in array.chunks[0]]
    import numpy

    sizes = array.map_blocks(lambda block: numpy.array([len(block)]),
                             chunks=((1,) * array.numblocks[0],), dtype=int)
    return [int(size) for size in dask.compute(sizes)[0]]


def _offsets(lengths: Sequence[int]) -> list[int]:
    offsets, total = [], 0
    for length in lengths:
        offsets.append(total)
        total += length
    return offsets


def _aligned(dask: Any, arrays: list[Any]) -> list[Any]:
    """The arrays with x's chunks, their lengths checked: rechunked where every length is
    known, else computed first."""
    arrays = [a if _known(a) else a.compute_chunk_sizes() for a in arrays]
    for name, array in zip(("y", "w"), arrays[1:]):
        if array.shape[0] != arrays[0].shape[0]:
            raise TypeError(f"x and {name} must have the same length, not {arrays[0].shape[0]} "
                            f"and {array.shape[0]}")
    return [arrays[0]] + [a.rechunk(arrays[0].chunks) for a in arrays[1:]]


def _sums(function: str, x: Any, y: Any, deg: Optional[int], terms: Optional[int], w: Any,
          split_every: int, compute_kwargs: dict[str, Any]) -> PowerSums:
    dask = _dask()
    count = _terms_of(function, deg, terms)
    _check_split(split_every)
    arrays = [_vector(dask, x, "x"), _vector(dask, y, "y")]
    if w is not None:
        arrays.append(_vector(dask, w, "w"))
    paired = not all(_known(a) for a in arrays) and len({a.numblocks for a in arrays}) == 1
    if not paired:
        arrays = _aligned(dask, arrays)
    keys = [a.__dask_keys__() for a in arrays]
    tasks = [(_chunk_sums, count, k) + chunk for k, chunk in enumerate(zip(*keys))]
    names = {"x": "x", "y": "y", "w": "w"}
    try:
        return _reduce(dask, arrays, tasks, count, split_every, compute_kwargs,
                       lambda: _offsets(_lengths(dask, arrays[0])), names)
    except _Misaligned:
        # Chunks of unknown size that do not pair: their sizes, then as known.
        arrays = _aligned(dask, arrays)
        keys = [a.__dask_keys__() for a in arrays]
        tasks = [(_chunk_sums, count, k) + chunk for k, chunk in enumerate(zip(*keys))]
        return _reduce(dask, arrays, tasks, count, split_every, compute_kwargs,
                       lambda: _offsets(_lengths(dask, arrays[0])), names)


def power_sums(x: Any, y: Any, deg: Optional[int] = None, *, terms: Optional[int] = None,
               w: Any = None, split_every: int = 8, **compute_kwargs: Any) -> PowerSums:
    """The quillon.PowerSums of the points (x[i], y[i]) of dask arrays (or dask Series, or
    anything dask.array.asarray takes), weighted by w if given: one PowerSums a chunk of x,
    y and w, merged split_every at a time. Computes.

    The chunks of y and w are brought to x's. Where a chunk size is unknown (a dask Series,
    .to_dask_array(), a boolean selection), inputs of as many chunks are paired chunk by
    chunk, as dask pairs them; otherwise their sizes are computed first."""
    return _sums("power_sums", x, y, deg, terms, w, split_every, compute_kwargs)


def polyfit(x: Any, y: Any, deg: Optional[int] = None, *, terms: Optional[int] = None,
            w: Any = None, split_every: int = 8, **compute_kwargs: Any) -> FitResult:
    """The exact least-squares polynomial of degree deg (or of terms coefficients) through
    the points of the dask arrays x and y, weighted by w: a quillon.FitResult bit for bit
    that of quillon.polyfit(x, y, deg, method="exact", w=w) on the gathered arrays. It keeps
    no data (see PowerSums.fit). The inputs are power_sums()'."""
    return _sums("polyfit", x, y, deg, terms, w, split_every, compute_kwargs).fit()


def _frame(function: str, df: Any, xcol: Any, ycol: Any, deg: Optional[int],
           terms: Optional[int], wcol: Any, split_every: int,
           compute_kwargs: dict[str, Any]) -> PowerSums:
    dask = _dask()
    try:
        import dask.dataframe  # noqa: F401
    except ImportError as error:
        raise ImportError(_MISSING) from error
    count = _terms_of(function, deg, terms)
    _check_split(split_every)
    tasks = [(_frame_sums, count, k, key, xcol, ycol, wcol)
             for k, key in enumerate(df.__dask_keys__())]

    def offsets() -> list[int]:
        return _offsets([int(n) for n in df.map_partitions(len).compute()])

    names = {"x": str(xcol), "y": str(ycol), "w": str(wcol)}
    return _reduce(dask, [df], tasks, count, split_every, compute_kwargs, offsets, names)


def power_sums_dataframe(df: Any, xcol: Any, ycol: Any, deg: Optional[int] = None, *,
                         terms: Optional[int] = None, wcol: Any = None, split_every: int = 8,
                         **compute_kwargs: Any) -> PowerSums:
    """The quillon.PowerSums of the columns xcol and ycol (weights wcol) of a dask
    dataframe, one PowerSums a partition. Computes. A refused value is named by its column
    and its row in the whole dataframe, counted from 0 ("temp[654321] is NaN")."""
    return _frame("power_sums_dataframe", df, xcol, ycol, deg, terms, wcol, split_every,
                  compute_kwargs)


def polyfit_dataframe(df: Any, xcol: Any, ycol: Any, deg: Optional[int] = None, *,
                      terms: Optional[int] = None, wcol: Any = None, split_every: int = 8,
                      **compute_kwargs: Any) -> FitResult:
    """The exact fit of the columns xcol and ycol (weights wcol) of a dask dataframe, as
    polyfit() fits arrays."""
    return _frame("polyfit_dataframe", df, xcol, ycol, deg, terms, wcol, split_every,
                  compute_kwargs).fit()
