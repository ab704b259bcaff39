"""hist_10m: 10,000,000 normal values into 100 bins, and hist2d_10m: 10,000,000 normal pairs
into 100 x 100 bins.

Peers, all timed in full from the same arrays:
- numpy.histogram with the same bin count, range from the data in both (target 1x);
- fast-histogram histogram1d / histogram2d; it takes a range, so for 1-D the range comes from
  values.min() and values.max(), inside the timing. It treats every bin as half-open, so the
  one value equal to the maximum is not counted there (we count it in the last bin);
- boost-histogram with threads=2: a Regular axis built from values.min()/values.max() (1-D) or
  the fixed box (2-D), filled, and its counts read, all inside the timing. It also treats the
  top edge as open.
The counts are compared once before timing, up to that top-edge difference.

Run with the built module on PYTHONPATH: python bench/hist_10m.py (or bench/run.py)
"""

import sys

import numpy as np

import _veltrano_core as core

N = 10_000_000
BINS = 100
BINS_2D = 100
BOX = (-3.0, 3.0, -3.0, 3.0)


def fast_histogram_1d(values):
    from fast_histogram import histogram1d

    lo, hi = values.min(), values.max()
    return histogram1d(values, BINS, (lo, hi))


def boost_histogram_1d(values):
    import boost_histogram as bh

    lo, hi = values.min(), values.max()
    h = bh.Histogram(bh.axis.Regular(BINS, lo, hi))
    h.fill(values, threads=2)
    return h.values()


def fast_histogram_2d(xs, ys):
    from fast_histogram import histogram2d

    xlo, xhi, ylo, yhi = BOX
    return histogram2d(xs, ys, (BINS_2D, BINS_2D), ((xlo, xhi), (ylo, yhi)))


def boost_histogram_2d(xs, ys):
    import boost_histogram as bh

    xlo, xhi, ylo, yhi = BOX
    h = bh.Histogram(bh.axis.Regular(BINS_2D, xlo, xhi), bh.axis.Regular(BINS_2D, ylo, yhi))
    h.fill(xs, ys, threads=2)
    return h.values()


def ours_2d(xs, ys):
    return core.hist2d(xs, ys, BINS_2D, BINS_2D, *BOX)


def check_same_counts(values, xs, ys):
    """Our counts against each peer's; only the maximum (on the top edge) may differ."""
    ours = np.array(core.histogram(values, BINS)[1])
    top = np.zeros(BINS)
    top[-1] = 1
    for name, theirs in [("fast-histogram", fast_histogram_1d(values)),
                         ("boost-histogram", boost_histogram_1d(values))]:
        if not np.array_equal(ours, np.asarray(theirs) + top):
            raise AssertionError(f"hist_10m counts differ from {name}")
    # Our flat grid is row-major in y; the peers index [x][y].
    grid = np.array(ours_2d(xs, ys)).reshape(BINS_2D, BINS_2D).T
    for name, theirs in [("fast-histogram", fast_histogram_2d(xs, ys)),
                         ("boost-histogram", boost_histogram_2d(xs, ys))]:
        if not np.array_equal(grid, np.asarray(theirs)):
            raise AssertionError(f"hist2d_10m counts differ from {name}")


def cases():
    from harness import Case

    values = np.random.default_rng(0).normal(size=N)
    xy = np.random.default_rng(3).normal(size=(2, N))
    xs, ys = xy[0].copy(), xy[1].copy()
    checked = []

    def checked_once(fn):
        def run():
            if not checked:
                check_same_counts(values, xs, ys)
                checked.append(True)
            return fn()
        return run

    return [
        Case("hist_10m", ours=lambda: core.histogram(values, BINS),
             peer=lambda: np.histogram(values, BINS), target=1.0),
        Case("hist_10m_fast_histogram", ours=checked_once(lambda: core.histogram(values, BINS)),
             peer=lambda: fast_histogram_1d(values), target=1.3),
        Case("hist_10m_boost_histogram", ours=checked_once(lambda: core.histogram(values, BINS)),
             peer=lambda: boost_histogram_1d(values), target=1.3),
        Case("hist2d_10m_fast_histogram", ours=checked_once(lambda: ours_2d(xs, ys)),
             peer=lambda: fast_histogram_2d(xs, ys), target=1.3),
        Case("hist2d_10m_boost_histogram", ours=checked_once(lambda: ours_2d(xs, ys)),
             peer=lambda: boost_histogram_2d(xs, ys), target=1.3),
    ]


if __name__ == "__main__":
    import run

    sys.exit(run.main(["hist_10m", "hist2d_10m"]))
