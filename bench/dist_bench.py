"""Throughput of the exact power sums (quillon.PowerSums, 4 terms) over 10^6 to 10^8 points
made per partition (never stored whole): on one thread, on two, and on a LocalCluster of two
worker processes through quillon.dask; beside numpy.polyfit (double) and quillon.PowerSums on
the same stored points where they fit in memory. Prints points per second, wall clock, best
and worst of --repeat runs (the machine may be shared: the range is the figure).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/dist_bench.py [--max 1e8] [--repeat 3]
"""
import argparse
import time

import numpy

import quillon

TERMS = 4
PARTITION = 1_000_000


def points(seed, size):
    """A partition's points: x uniform in [-1, 1), y a cubic of x plus noise, in double."""
    rng = numpy.random.default_rng(seed)
    x = rng.uniform(-1.0, 1.0, size)
    return x, 1 + x * (0.5 + x * (-0.25 + x * 0.125)) + 1e-3 * rng.standard_normal(size)


def sums_in_process(n, threads):
    total = quillon.PowerSums(TERMS)
    for k, start in enumerate(range(0, n, PARTITION)):
        x, y = points(k, min(PARTITION, n - start))
        total.add(x, y, threads=threads)
    return total


def sums_on_cluster(n, client):
    import dask
    import dask.array as da

    import quillon.dask as qdask

    chunks = [min(PARTITION, n - s) for s in range(0, n, PARTITION)]
    parts = [dask.delayed(points)(k, c) for k, c in enumerate(chunks)]
    x = da.concatenate([da.from_delayed(p[0], (c,), float) for p, c in zip(parts, chunks)])
    y = da.concatenate([da.from_delayed(p[1], (c,), float) for p, c in zip(parts, chunks)])
    return qdask.power_sums(x, y, terms=TERMS)


def timed_together(repeat, runs):
    """Best and worst seconds of each run, the runs taking turns in every repetition, so
    that a change in the machine's load falls on all of them alike."""
    seconds = {label: [] for label in runs}
    for _ in range(repeat):
        for label, (_, run) in runs.items():
            start = time.perf_counter()
            run()
            seconds[label].append(time.perf_counter() - start)
    return {label: (min(s), max(s)) for label, s in seconds.items()}


def row(label, n, cores, best, worst):
    print(f"{label:<34} {n:>11,} {n / worst:>14,.0f} – {n / best:>12,.0f}"
          f"   per core {n / worst / cores:>12,.0f} – {n / best / cores:>12,.0f}", flush=True)


def rows(n, repeat, runs):
    for label, (best, worst) in timed_together(repeat, runs).items():
        row(label, n, runs[label][0], best, worst)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max", type=float, default=1e8)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-cluster", action="store_true")
    args = parser.parse_args()
    sizes = [n for n in (10**6, 10**7, 10**8) if n <= args.max]
    print(f"{'points a second (wall), worst – best':<34} {'points':>11}")
    for n in sizes:
        runs = {}
        if n <= 10**7:  # stored: numpy.polyfit and the sums on the very arrays
            x, y = points(0, n)
            runs["numpy.polyfit, double"] = (1, lambda: numpy.polyfit(x, y, TERMS - 1))
            runs["PowerSums.add, stored, 1 thread"] = (
                1, lambda: quillon.PowerSums(TERMS).add(x, y, threads=1))
            runs["PowerSums.add, stored, 2 threads"] = (
                2, lambda: quillon.PowerSums(TERMS).add(x, y, threads=2))
        runs["made per partition, 1 thread"] = (1, lambda: sums_in_process(n, 1))
        runs["made per partition, 2 threads"] = (2, lambda: sums_in_process(n, 2))
        rows(n, args.repeat, runs)
    if args.no_cluster:
        return
    import distributed

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        for n in sizes:
            rows(n, args.repeat, {"LocalCluster, 2 worker processes":
                                  (2, lambda: sums_on_cluster(n, client))})
    # The bits do not depend on the way: one check at the smallest size.
    n = sizes[0]
    assert sums_in_process(n, 1).to_bytes() == sums_in_process(n, 2).to_bytes()


if __name__ == "__main__":
    main()
