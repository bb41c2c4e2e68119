"""Hooks of quillon's tests and benchmark (bench/python_bench.py): no part of the package's
interface, and never imported by it. They live in the extension's submodule _testing,
beside the state they reach."""
from typing import Any

from quillon import _quillon

_hooks: Any = getattr(_quillon, "_testing")

__all__ = ["_abandoned_workers", "_cpp_seconds", "_raise_error", "_workers_stopped_by_cancel"]


def _raise_error(kind: str, message: str = "") -> None:
    """Raises the C++ error kind of that name ('EMathError', 'EZeroDivide', ...,
    'std::bad_alloc'; message for EQuillonError, EMathError and EDataError) through the
    translation every fit's errors take."""
    _hooks._raise_error(kind, message)


def _cpp_seconds(x: Any, y: Any, terms: int, method: str = "normal-equations",
                 repeats: int = 1) -> float:
    """Seconds per call of the bare C++ unit on x and y (converted as polyfit converts
    them), averaged over `repeats` calls, the GIL released."""
    return float(_hooks._cpp_seconds(x, y, terms, method, repeats))


def _abandoned_workers() -> int:
    """How many fits abandoned by an interrupt are still running."""
    return int(_hooks._abandoned_workers())


def _workers_stopped_by_cancel() -> int:
    """How many fits on a worker thread have ended on their cancel flag."""
    return int(_hooks._workers_stopped_by_cancel())
