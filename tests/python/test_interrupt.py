"""Ctrl+C during a long fit: KeyboardInterrupt while the fit still runs, nothing returned,
and the module as usable as before."""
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
