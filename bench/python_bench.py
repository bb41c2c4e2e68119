"""What quillon.polyfit costs over the bare C++ call, and against numpy.polyfit.

In one process: quillon.polyfit timed with timeit, the same unit called from C++ in a loop
(quillon._testing._cpp_seconds, which converts nothing and allocates its coefficient array
once),
and numpy.polyfit on the same data in double. Every figure is the best of several repeats
of the mean over many calls, in microseconds per call. The overhead is the difference of
the first two: argument parsing and checks (the inputs' scan for NaN and infinities
included), the result object, the coefficient array.

Cases: the test bench's set 1 (9 points) with 3 terms, and 10^6 points with 3 terms. At
10^6 points a call takes milliseconds, so the overhead there is below what a noisy
machine can resolve. Every input is copied into the result's own array, and that copy is
in the overhead. Then, as ratios to numpy.polyfit timed in the same run: the exact method
at 10^6 points with 4 and 8 terms, and a two-dimensional y (many columns sharing x) per
column.

Usage: python3 bench/python_bench.py [--quick], with quillon installed (docs/guide/python.md),
       or
       PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py [--quick]
"""
import argparse
import os
import signal
import threading
import time
import timeit

import numpy

import quillon
from quillon import _testing

METHODS = ("normal-equations", "power-sums")


def best_per_call(function, number, repeat):
    return min(timeit.repeat(function, number=number, repeat=repeat)) / number


def best_cpp(x, y, terms, method, number, repeat):
    return min(_testing._cpp_seconds(x, y, terms, method, number) for _ in range(repeat))


def microseconds(seconds):
    return f"{seconds * 1e6:12.3f}"


def compare(label, x, y, terms, number, repeat, methods):
    print(f"\n{label}: {len(x)} points, {terms} terms (µs per call)")
    print(f"{'method':<18}{'polyfit':>12}{'C++ call':>12}{'overhead':>12}"
          f"{'from list':>12}{'statistics':>12}{'× numpy':>10}")
    xd, yd = x.astype(numpy.float64), y.astype(numpy.float64)
    theirs = best_per_call(lambda: numpy.polyfit(xd, yd, terms - 1), number, repeat)
    for method in methods:
        ours = best_per_call(lambda: quillon.polyfit(x, y, terms=terms, method=method), number, repeat)
        bare = best_cpp(x, y, terms, method, number, repeat)
        listed = "" if len(x) > 1000 else microseconds(best_per_call(
            lambda: quillon.polyfit(list(x), list(y), terms=terms, method=method), number, repeat))
        extras = best_per_call(
            lambda: quillon.polyfit(x, y, terms=terms, method=method).statistics, max(1, number // 10), repeat)
        print(f"{method:<18}{microseconds(ours)}{microseconds(bare)}"
              f"{microseconds(ours - bare)}{listed:>12}{microseconds(extras)}"
              f"{ours / theirs:10.2f}")
    print(f"{'numpy.polyfit':<18}{microseconds(theirs)}   (float64 inputs, degree {terms - 1})")


def exact_against_numpy(x, y, terms_list, repeat):
    """The exact method against numpy.polyfit (double) on the same points, best of
    `repeat` calls each, the two taking turns."""
    print(f"\nexact against numpy.polyfit on {len(x)} points (ms per call)")
    print(f"{'terms':<8}{'exact':>12}{'numpy':>12}{'× numpy':>10}")
    xd, yd = x.astype(numpy.float64), y.astype(numpy.float64)
    for terms in terms_list:
        ours, theirs = [], []
        for _ in range(repeat):
            ours.append(best_per_call(
                lambda: quillon.polyfit(x, y, terms=terms, method="exact"), 1, 1))
            theirs.append(best_per_call(lambda: numpy.polyfit(xd, yd, terms - 1), 1, 1))
        print(f"{terms:<8}{min(ours) * 1e3:12.1f}{min(theirs) * 1e3:12.1f}"
              f"{min(ours) / min(theirs):10.2f}")


def columns_against_numpy(points, count, terms, number, repeat):
    """A two-dimensional y of `count` columns sharing x, per column, against numpy.polyfit
    of the same (points, count) array in double."""
    x = numpy.linspace(-1, 1, points, dtype=numpy.longdouble)
    rng = numpy.random.default_rng(2)
    y = (numpy.outer(1 + x + x**2, numpy.ones(count))
         + rng.normal(0, 1e-3, (points, count))).astype(numpy.longdouble)
    xd, yd = x.astype(numpy.float64), y.astype(numpy.float64)
    print(f"\ntwo-dimensional y: {points} points, {count} columns, {terms} terms "
          f"(µs per column)")
    print(f"{'method':<18}{'polyfit':>12}{'numpy':>12}{'× numpy':>10}")
    theirs = best_per_call(lambda: numpy.polyfit(xd, yd, terms - 1), number, repeat) / count
    for method in ("normal-equations", "orthogonal"):
        ours = best_per_call(lambda: quillon.polyfit(x, y, terms=terms, method=method),
                             number, repeat) / count
        print(f"{method:<18}{microseconds(ours)}{microseconds(theirs)}{ours / theirs:10.2f}")


def threads(x, y, terms):
    """Python keeps running while a fit runs in another thread, the GIL being released
    during the unit: the main thread's loop iterations during five fits, against the same
    loop alone for as long. Then two fits one after the other against the same two in two
    threads, which take less wall time only where two cores are free."""
    def fits(count):
        for _ in range(count):
            quillon.polyfit(x, y, terms=terms, method="power-sums")

    worker = threading.Thread(target=fits, args=(5,))
    start = time.perf_counter()
    worker.start()
    during = 0
    while worker.is_alive():
        during += 1
    elapsed = time.perf_counter() - start
    # The same loop beside a thread that only sleeps for as long.
    sleeper = threading.Thread(target=time.sleep, args=(elapsed,))
    sleeper.start()
    alone = 0
    while sleeper.is_alive():
        alone += 1
    print(f"\nwhile a thread makes five power-sum fits of {len(x)} points "
          f"({elapsed * 1e3:.0f} ms), the main thread's loop runs {during} times "
          f"({100 * during / alone:.0f}% of alone)")

    start = time.perf_counter()
    fits(2)
    sequential = time.perf_counter() - start
    workers = [threading.Thread(target=fits, args=(1,)) for _ in range(2)]
    start = time.perf_counter()
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    parallel = time.perf_counter() - start
    print(f"two such fits: {sequential * 1e3:.1f} ms one after the other, "
          f"{parallel * 1e3:.1f} ms in two threads")


def interrupt_latency(terms, repeat):
    """How soon Ctrl+C stops a long fit: SIGINT sent to this process 0.2 s into an exact fit
    of `terms` terms through as many points (seconds of work), the time from the signal
    to KeyboardInterrupt, and how long the abandoned fit's worker takes to stop on its
    cancel flag."""
    x = numpy.linspace(-1, 1, terms, dtype=numpy.longdouble)
    y = numpy.cos(3 * x)
    latencies, stops = [], []
    for _ in range(repeat):
        sent = []

        def interrupt():
            sent.append(time.perf_counter())
            os.kill(os.getpid(), signal.SIGINT)

        threading.Timer(0.2, interrupt).start()
        try:
            quillon.polyfit(x, y, terms=terms, method="exact")
            print("the fit ended before the signal; no latency measured")
            return
        except KeyboardInterrupt:
            latencies.append(time.perf_counter() - sent[0])
        while _testing._abandoned_workers():
            time.sleep(0.001)
        stops.append(time.perf_counter() - sent[0])
    print(f"\nCtrl+C during an exact fit of {terms} terms: KeyboardInterrupt "
          f"{min(latencies) * 1e3:.1f} to {max(latencies) * 1e3:.1f} ms after the signal, "
          f"its worker gone {min(stops) * 1e3:.1f} to {max(stops) * 1e3:.1f} ms after it "
          f"({repeat} times)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="one short pass (for the test script)")
    quick = parser.parse_args().quick

    name, x, y = quillon.data_set(1)
    compare(f"set 1, {name}", x, y, 3, 200 if quick else 20000, 2 if quick else 7,
            METHODS + ("exact",))

    n = 10**4 if quick else 10**6
    big_x = numpy.linspace(-1, 1, n, dtype=numpy.longdouble)
    noise = numpy.random.default_rng(1).normal(0, 1e-3, n).astype(numpy.longdouble)
    big_y = 0.5 - 2 * big_x + 3 * big_x**2 + noise
    compare("a parabola with noise on [-1, 1]", big_x, big_y, 3, 1 if quick else 5,
            2 if quick else 5, METHODS)
    exact_against_numpy(big_x, big_y, (4, 8), 1 if quick else 5)
    columns_against_numpy(100, 10 if quick else 1000, 3, 1 if quick else 5, 2 if quick else 5)
    threads(big_x, big_y, 3)
    interrupt_latency(30 if quick else 40, 1 if quick else 5)


if __name__ == "__main__":
    main()
