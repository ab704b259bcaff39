"""hist_10m: 10,000,000 normal values into 100 bins, against numpy.histogram with the same
bin count (range from the data in both). Target: at least 1x.

Run with the built module on PYTHONPATH: python bench/hist_10m.py (or bench/run.py)
"""

import sys

import numpy as np

import _veltrano_core as core

N = 10_000_000
BINS = 100


def cases():
    from harness import Case

    values = np.random.default_rng(0).normal(size=N)
    return [Case("hist_10m", ours=lambda: core.histogram(values, BINS),
                 peer=lambda: np.histogram(values, BINS), target=1.0)]


if __name__ == "__main__":
    import run

    sys.exit(run.main(["hist_10m"]))
