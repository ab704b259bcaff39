"""hist_10m: 10,000,000 normal values into 100 bins, against numpy.histogram with the same
bin count (range from the data in both). Target: at least 1x.

Run with the built module on PYTHONPATH: python bench/hist_10m.py
"""

import time

import numpy as np

import _veltrano_core as core

N = 10_000_000
BINS = 100


def best_of(fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    values = np.random.default_rng(0).normal(size=N)
    ours_s = best_of(lambda: core.histogram(values, BINS))
    theirs_s = best_of(lambda: np.histogram(values, BINS))
    print(f"hist_10m: veltrano {ours_s * 1e3:.1f} ms, numpy {theirs_s * 1e3:.1f} ms, "
          f"ratio {theirs_s / ours_s:.1f}x")


def cases():
    from harness import Case

    values = np.random.default_rng(0).normal(size=N)
    return [Case("hist_10m", ours=lambda: core.histogram(values, BINS),
                 peer=lambda: np.histogram(values, BINS), target=1.0)]


if __name__ == "__main__":
    main()
