"""kde_1e4: a Gaussian kernel density of 10,000 samples evaluated at 2,000 grid points,
against scipy.stats.gaussian_kde with the same bandwidth. Target: at least 2x.

Run with the built module on PYTHONPATH: python bench/kde_1e4.py
"""

import time

import numpy as np

import _veltrano_core as core

SAMPLES = 10_000
GRID = 2_000


def best_of(fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    from scipy.stats import gaussian_kde

    samples = np.random.default_rng(1).normal(size=SAMPLES)
    grid = np.linspace(-4, 4, GRID)
    peer = gaussian_kde(samples)
    bandwidth = float(np.sqrt(peer.covariance[0, 0]))
    ours_s = best_of(lambda: core.gaussian_kde(samples, grid, bandwidth))
    theirs_s = best_of(lambda: peer.evaluate(grid))
    print(f"kde_1e4: veltrano {ours_s * 1e3:.1f} ms, scipy {theirs_s * 1e3:.1f} ms, "
          f"ratio {theirs_s / ours_s:.1f}x")


def cases():
    from scipy.stats import gaussian_kde

    from harness import Case

    samples = np.random.default_rng(1).normal(size=SAMPLES)
    grid = np.linspace(-4, 4, GRID)
    peer = gaussian_kde(samples)
    bandwidth = float(np.sqrt(peer.covariance[0, 0]))
    return [Case("kde_1e4", ours=lambda: core.gaussian_kde(samples, grid, bandwidth),
                 peer=lambda: peer.evaluate(grid), target=2.0)]


if __name__ == "__main__":
    main()
