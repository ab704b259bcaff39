"""histogram, hist2d, hexbin and gaussian_kde, with their allocation and grid guards."""

import math
import os
import subprocess
import sys

import numpy as np
import pytest

from _veltrano_core import gaussian_kde, hexbin, hist2d, histogram

NAN, INF = math.nan, math.inf


@pytest.mark.parametrize(
    "values, bins, range_, edges, counts",
    [
        ([0, 1, 2, 3], 3, None, [0, 1, 2, 3], [1, 1, 2]),
        ([5, 5], 2, None, [5, 5.5, 6], [2, 0]),
        ([], 4, None, [0, 0.25, 0.5, 0.75, 1], [0, 0, 0, 0]),
        ([0, 1], 2, (0.5, 2), [0.5, 1.25, 2], [1, 0]),
        ([1, 2, 3], 0, None, [1, 3], [3]),
        ([NAN, INF, -INF, 2.0], 2, None, [2, 2.5, 3], [1, 0]),
        ([1, 2], 2, (NAN, 3), [0, 0.5, 1], [0, 1]),  # falls back to (0, 1)
        ([0.5, 7], 1, (3, 1), [3, 1], [0]),
    ],
)
def test_histogram(values, bins, range_, edges, counts):
    assert histogram(values, bins, range_) == (edges, counts)


@pytest.mark.parametrize("seed", [0, 1])
def test_histogram_matches_numpy(seed):
    rng = np.random.default_rng(seed)
    values = rng.normal(size=20000)
    values[::97] = np.nan
    finite = values[np.isfinite(values)]
    edges, counts = histogram(values, 37)
    ref_counts, ref_edges = np.histogram(finite, bins=37)
    np.testing.assert_allclose(edges, ref_edges, rtol=1e-14)
    # Rounding may move a value sitting on an inner edge; the totals always agree.
    assert np.abs(np.array(counts) - ref_counts).sum() <= 2
    assert sum(counts) == finite.size
    edges, counts = histogram(values, 50, (-1.0, 1.0))
    assert counts == np.histogram(finite, bins=50, range=(-1.0, 1.0))[0].tolist()


def test_density_integrates_to_one():
    rng = np.random.default_rng(5)
    edges, dens = histogram(rng.uniform(2, 9, size=1000), 13, density=True)
    widths = np.diff(edges)
    assert float(np.sum(np.array(dens) * widths)) == pytest.approx(1.0)
    assert histogram([], 3, density=True)[1] == [0, 0, 0]
    assert histogram([10.0], 2, (0, 1), density=True)[1] == [0, 0]


def test_histogram_refuses_absurd_bin_counts():
    with pytest.raises(MemoryError, match="histogram would allocate"):
        histogram([1.0], 10**12)


# The guards count what a call holds at once, the Python result included (a float in a list
# costs 32 bytes, a tuple of three 168 beside the native value), so each of these is refused
# at once with its message. The child process may not reach 2.5 GB: a guard that let the call
# through would end in a bare MemoryError instead.
GUARDED_CALLS = {
    "histogram([1.0], 2**27)":
        "histogram would allocate 134217728 bins (10.7 GB, limit 4 GB)",
    "hist2d([], [], 12000, 12000, 0, 1, 0, 1)":
        "hist2d would allocate 12000 x 12000 bins (5.8 GB, limit 4 GB)",
    "hexbin([], [], 9000, 0, 1, 0, 1)":
        "hexbin would allocate 9000 x 5196 hexagons (15.7 GB, limit 4 GB)",
    "contourf_image([0.0] * 4, 2, 2, [0, 1], bytes(4), 40000)":
        "contourf_image would allocate 40001 x 40001 px (12.8 GB, limit 4 GB)",
    # Sides beyond 64 bits are printed as they are.
    "contourf_image([0.0] * 4, 2, 2, [0, 1], bytes(4), 2**64 - 1)":
        "contourf_image would allocate 18446744073709551616 x 18446744073709551616 px "
        "(2722258935367507877253615714304.0 GB, limit 4 GB)",
}

GUARD_CHILD = """
import resource, sys, time
if not {sanitized}:
    limit = 2_500_000_000
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
from _veltrano_core import contourf_image, hexbin, hist2d, histogram
for call in {calls!r}:
    start = time.monotonic()
    try:
        eval(call)
        print("no error")
    except MemoryError as e:
        print(repr(str(e)), time.monotonic() - start)
"""


def test_guards_count_the_python_result_and_refuse_before_allocating():
    code = GUARD_CHILD.format(sanitized=bool(os.environ.get("VELTRANO_SANITIZED")),
                              calls=list(GUARDED_CALLS))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert len(lines) == len(GUARDED_CALLS)
    for line, message in zip(lines, GUARDED_CALLS.values()):
        text, seconds = line.rsplit(" ", 1)
        assert text == repr(message + "; reduce the resolution or the bin count")
        assert float(seconds) < 1.0


def test_hist2d_grid_and_bounds():
    xs = [0.0, 1.0, 0.49, 0.5, 2.0, NAN, 0.2]
    ys = [0.0, 1.0, 0.9, 0.1, 0.5, 0.5, INF]
    counts = hist2d(xs, ys, 2, 3, 0, 1, 0, 1)
    grid = np.array(counts).reshape(3, 2)
    # (0,0)->row 0 col 0; (1,1)->last row/col; (0.49,0.9)->row 2 col 0; (0.5,0.1)->row 0 col 1.
    assert grid.tolist() == [[1, 1], [0, 0], [1, 1]]


@pytest.mark.parametrize("n", [5000, 2_100_000])
def test_hist2d_matches_numpy_inside_the_box(n):
    rng = np.random.default_rng(2)
    x, y = rng.uniform(-1, 1, size=(2, n))
    counts = np.array(hist2d(x, y, 8, 5, -1, 1, -1, 1)).reshape(5, 8)
    ref, _, _ = np.histogram2d(x, y, bins=(8, 5), range=((-1, 1), (-1, 1)))
    np.testing.assert_array_equal(counts, ref.T)


def test_hist2d_degenerate_x_range_uses_column_zero():
    counts = hist2d([3.0, 3.0, 4.0], [0.5, 0.5, 0.5], 4, 1, 3, 3, 0, 1)
    assert counts == [2, 0, 0, 0]


def test_hist2d_guards():
    with pytest.raises(ValueError, match="^hist2d needs at least one bin on each axis; got nx=0 or ny=0$"):
        hist2d([], [], 0, 3, 0, 1, 0, 1)
    with pytest.raises(MemoryError) as info:
        hist2d([], [], 100000, 100000, 0, 1, 0, 1)
    assert str(info.value) == ("hist2d would allocate 100000 x 100000 bins (400.0 GB, limit 4 GB); "
                               "reduce the resolution or the bin count")
    with pytest.raises(MemoryError, match=r"40000 x 20000 bins \(32.0 GB"):
        hist2d([], [], 40000, 20000, 0, 1, 0, 1)


def test_hexbin_cells_and_order():
    cells = hexbin([], [], 10, 0, 10, 0, 5)
    assert len(cells) == 11 * 6 + 10 * 5
    pad = 10 * 1e-9
    sx = ((pad + 10) - (-pad)) / 10
    assert cells[0] == (-pad, 0.0, 0.0)
    assert cells[1][0] == pytest.approx(sx - pad) and cells[11][1] == 1.0
    assert cells[66][:2] == pytest.approx((0.5 * sx - pad, 0.5))
    assert all(c[2] == 0 for c in cells)


def test_hexbin_counts_go_to_the_nearest_center():
    cells = hexbin([0.0, 0.5, 10.0, 20.0, NAN], [0.0, 0.5, 5.0, 1.0, 1.0], 10, 0, 10, 0, 5)
    by_center = {(round(x, 6), round(y, 6)): n for x, y, n in cells}
    assert by_center[(0.0, 0.0)] == 1
    assert by_center[(0.5, 0.5)] == 1
    assert by_center[(10.0, 5.0)] == 1
    assert sum(n for *_, n in cells) == 3  # the point at x = 20 is outside both lattices


def test_hexbin_tie_goes_to_lattice_one():
    # Find an x whose scaled coordinate is exactly 0.25 with y at 0.25: both centers are at the
    # same distance.
    pad = 10 * 1e-9
    x0 = 0 - pad
    sx = ((pad + 10) - x0) / 10
    x = 0.25 * sx + x0
    while (x - x0) / sx != 0.25:
        x = math.nextafter(x, 1.0 if (x - x0) / sx < 0.25 else -1.0)
    cells = hexbin([x], [0.25], 10, 0, 10, 0, 5)
    assert cells[0][2] == 1
    assert sum(c[2] for c in cells) == 1


@pytest.mark.parametrize(
    "lo, hi, expected",
    [(0, 0, (-0.1, 0.1)), (4, 4, (3.6, 4.4)), (-4, -4, (-4.4, -3.6)), (8, 2, (2, 8))],
)
def test_hexbin_widens_degenerate_bounds(lo, hi, expected):
    cells = hexbin([], [], 1, 0, 1, lo, hi)
    # ny = 1; lattice 1 rows start at ymin and step by ymax - ymin.
    ys = sorted({c[1] for c in cells[:4]})
    assert ys == pytest.approx([expected[0], expected[1]])


def test_hexbin_refuses_absurd_grids():
    with pytest.raises(MemoryError, match="hexbin would allocate"):
        hexbin([], [], 10**10, 0, 1, 0, 1)


def kde_reference(samples, grid, bw):
    samples, grid = np.asarray(samples, float), np.asarray(grid, float)
    d = (grid[:, None] - samples[None, :]) / bw
    return np.exp(-0.5 * d * d).sum(axis=1) / (samples.size * bw * math.sqrt(2 * math.pi))


def test_gaussian_kde_matches_numpy():
    rng = np.random.default_rng(9)
    samples = rng.normal(1.0, 2.0, size=300)
    grid = np.linspace(-6, 8, 57)
    np.testing.assert_allclose(gaussian_kde(samples, grid, 0.7), kde_reference(samples, grid, 0.7),
                               rtol=1e-12)
    scott = samples.std() * samples.size ** -0.2
    np.testing.assert_allclose(gaussian_kde(samples.tolist(), grid.tolist(), -1),
                               kde_reference(samples, grid, scott), rtol=1e-12)


def test_gaussian_kde_degenerate_inputs():
    assert gaussian_kde([1, 1, 1], [1.0], 0) == pytest.approx([1 / math.sqrt(2 * math.pi)])
    assert gaussian_kde([], [0.0, 1.0, 2.0], 0.5) == [0, 0, 0]
    assert gaussian_kde([1.0], [], 0.5) == []
    [value] = gaussian_kde([NAN, 1.0], [0.0], 1.0)
    assert math.isnan(value)


@pytest.mark.parametrize(
    "call, argument",
    [
        (lambda: histogram([1.0], -1), OverflowError),
        (lambda: histogram([1.0], 3, [0, 1]), TypeError),
        (lambda: histogram("abc", 3), TypeError),
        (lambda: hist2d([1.0], [1.0], 2, -2, 0, 1, 0, 1), OverflowError),
        (lambda: gaussian_kde("12", [1.0], 1), TypeError),
    ],
)
def test_conversion_errors(call, argument):
    with pytest.raises(argument):
        call()


def test_gaussian_kde_far_tails_follow_exp_into_subnormals():
    grid = [math.sqrt(2 * x) for x in (0.5, 30, 700, 740, 745, 800)]
    norm = 1 / (1 * 1.0 * 2.5066282746310002)
    expected = [norm * math.exp(-0.5 * g * g) for g in grid]
    got = gaussian_kde([0.0], grid, 1.0)
    for value, ref in zip(got, expected):
        assert value == pytest.approx(ref, rel=1e-15, abs=4 * 5e-324)


def test_hexbin_matches_a_vectorised_assignment():
    rng = np.random.default_rng(13)
    x, y = rng.uniform(-1, 3, size=(2, 5000))
    gridsize, (xlo, xhi, ylo, yhi) = 12, (-1.0, 3.0, -1.0, 3.0)
    cells = hexbin(x, y, gridsize, xlo, xhi, ylo, yhi)
    nx, ny = gridsize, int(gridsize / math.sqrt(3))
    pad = (xhi - xlo) * 1e-9
    sx, sy = ((pad + xhi) - (xlo - pad)) / nx, (yhi - ylo) / ny
    hx, hy = (x - (xlo - pad)) / sx, (y - ylo) / sy
    rx, ry = np.floor(hx + 0.5), np.floor(hy + 0.5)  # no negative halves here
    fx, fy = np.floor(hx), np.floor(hy)
    first = (hx - rx) ** 2 + 3 * (hy - ry) ** 2 <= (hx - fx - 0.5) ** 2 + 3 * (hy - fy - 0.5) ** 2
    lattice1 = np.zeros((ny + 1, nx + 1))
    np.add.at(lattice1, (ry[first].astype(int), rx[first].astype(int)), 1)
    lattice2 = np.zeros((ny, nx))
    keep = ~first & (fx < nx) & (fy < ny)
    np.add.at(lattice2, (fy[keep].astype(int), fx[keep].astype(int)), 1)
    counts = [c for *_, c in cells]
    assert counts == lattice1.ravel().tolist() + lattice2.ravel().tolist()


def test_gaussian_kde_values_do_not_depend_on_how_the_grid_is_split():
    rng = np.random.default_rng(11)
    samples = rng.normal(size=3000)
    grid = np.linspace(-5, 5, 4001)
    together = gaussian_kde(samples, grid, 0.3)
    for j in (0, 1234, 4000):
        assert gaussian_kde(samples, [grid[j]], 0.3) == [together[j]]


def test_long_histogram_counts_every_value_once():
    values = np.random.default_rng(12).uniform(0, 1, size=3_000_001)
    _, counts = histogram(values, 64, (0.0, 1.0))
    assert counts == np.histogram(values, 64, (0.0, 1.0))[0].tolist()


def grid_values(rng, n, lo, hi, step):
    """Multiples of `step` in [lo, hi] (every bin edge among them) with NaN, inf and -inf mixed
    in; bin widths are powers of two, so every quotient is exact for NumPy and for us."""
    values = rng.integers(round(lo / step), round(hi / step) + 1, size=n) * step
    pick = rng.random(n)
    values[pick < 0.01] = np.nan
    values[(pick >= 0.01) & (pick < 0.02)] = np.inf
    values[(pick >= 0.02) & (pick < 0.03)] = -np.inf
    return values


@pytest.mark.parametrize("n", [1001, 700_003])
def test_binning_matches_numpy_on_edges_and_non_finite_values(n):
    rng = np.random.default_rng(n)
    values = grid_values(rng, n, -0.25, 1.25, 1 / 256)
    finite = values[np.isfinite(values)]
    _, counts = histogram(values, 64, (0.0, 1.0))
    assert counts == np.histogram(finite, 64, (0.0, 1.0))[0].tolist()
    # The range from the data: min and max are set so that bins are 1/64 wide.
    values[:2] = [-0.25, 1.75]
    edges, counts = histogram(values, 128)
    ref_counts, ref_edges = np.histogram(values[np.isfinite(values)], 128)
    assert edges == ref_edges.tolist()
    assert counts == ref_counts.tolist()

    xs, ys = values, grid_values(rng, n, -0.5, 2.0, 1 / 128)
    both = np.isfinite(xs) & np.isfinite(ys)
    counts = np.array(hist2d(xs, ys, 32, 16, 0.0, 1.0, 0.0, 2.0)).reshape(16, 32)
    ref, _, _ = np.histogram2d(xs[both], ys[both], bins=(32, 16), range=((0, 1), (0, 2)))
    np.testing.assert_array_equal(counts, ref.T)
