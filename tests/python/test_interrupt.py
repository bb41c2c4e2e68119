"""Ctrl+C during a long fit, merge or read of sums: KeyboardInterrupt while the work still
runs, nothing returned or changed, the module as usable as before, and the exact work's
thread stops at its cancel flag and lets its storage go."""
import os
import signal
import threading
import time

import numpy
import pytest

import quillon
from quillon import _testing

# 40 terms through 40 points of 64-bit data: seconds of exact arithmetic on any machine, far
# beyond the tenth of a second after which the signal comes.
X = numpy.linspace(-1, 1, 40, dtype=numpy.longdouble)
Y = numpy.cos(3 * X)


def interrupt_after(seconds):
    timer = threading.Timer(seconds, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
def test_ctrl_c_interrupts_a_long_fit_while_it_runs():
    before = _testing._abandoned_workers()
    stopped = _testing._workers_stopped_by_cancel()
    interrupt_after(0.1)
    with pytest.raises(KeyboardInterrupt):
        quillon.polyfit(X, Y, terms=40, method="exact")
    # The call returned while the fit was still running: its worker is abandoned, not done.
    assert _testing._abandoned_workers() == before + 1
    fit = quillon.polyfit(X, Y, terms=3, method="exact")
    assert fit.terms == 3 and all(numpy.isfinite(fit.coef))
    # The worker reads the cancel flag, stops and lets its data go. Polled without a bound
    # on the time it takes: the test's own timeout is the bound.
    while _testing._abandoned_workers() > before:
        time.sleep(0.01)
    assert _testing._workers_stopped_by_cancel() == stopped + 1


def test_a_signal_that_raises_nothing_lets_the_fit_finish():
    # Another handler that returns: the fit goes on to its result.
    calls = []
    previous = signal.signal(signal.SIGUSR1, lambda *_: calls.append(1))
    try:
        timer = threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGUSR1))
        timer.start()
        fit = quillon.polyfit(X[:30], Y[:30], terms=24, method="exact")
        timer.join()
    finally:
        signal.signal(signal.SIGUSR1, previous)
    assert fit.terms == 24 and calls == [1]


def wait_for_abandoned_workers(count):
    # Polled without a bound on the time: the test's own timeout (CTest's, some minutes) is
    # the bound, far below the hour the fits below would take to run to their end.
    while _testing._abandoned_workers() > count:
        time.sleep(0.05)


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
def test_an_interrupted_exact_fit_stops_its_thread():
    # 20 points of 20,000-digit decimals with 20 terms: its solve runs for most of an hour
    # on integers of tens of millions of bits; it is abandoned in its first seconds, and
    # only its cancel flag, read inside GMP's products, ends its thread in time.
    digits = "".join(str(k * 7 % 10) for k in range(20000))
    x = [f"{i}.{digits}" for i in range(20)]
    y = [str(i % 3) for i in range(20)]
    before = _testing._abandoned_workers()
    interrupt_after(1.0)
    with pytest.raises(KeyboardInterrupt):
        quillon.polyfit(x, y, terms=20, method="exact")
    wait_for_abandoned_workers(before)
    assert quillon.polyfit(X, Y, terms=3, method="exact").terms == 3


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
def test_an_interrupted_merge_changes_nothing_and_stops_its_thread():
    # x at 10^-20000 and at 10^20000 with 50 terms: the merge rescales by 10^40000 per power
    # of x, some hundred megabytes of sums built in seconds, off the calling thread.
    fine = quillon.PowerSums(50).add(["1e-20000", "2e-20000"], ["1", "2"])
    coarse = quillon.PowerSums(50).add(["1e20000"], ["1"])
    kept = fine.to_bytes()
    before = _testing._abandoned_workers()
    interrupt_after(0.2)
    with pytest.raises(KeyboardInterrupt):
        fine.merge(coarse)
    assert fine.to_bytes() == kept and fine.points == 2
    wait_for_abandoned_workers(before)
