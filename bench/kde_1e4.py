"""kde_1e4: a Gaussian kernel density of 10,000 samples evaluated at 2,000 grid points,
against scipy.stats.gaussian_kde with the same bandwidth. Target: at least 2x.

Run with the built module on PYTHONPATH: python bench/kde_1e4.py (or bench/run.py)
"""

import sys

import numpy as np

import _veltrano_core as core

SAMPLES = 10_000
GRID = 2_000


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
    import run

    sys.exit(run.main(["kde_1e4"]))
