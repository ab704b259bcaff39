"""contour_lines (marching squares with stitching) and contourf_image (banded raster)."""

import math

import numpy as np
import pytest
from PIL import Image

from _veltrano_core import contour_lines, contourf_image

NAN = math.nan
LUT3 = bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255])


def bilinear(z, x, y):
    h, w = z.shape
    c0, r0 = min(int(x), w - 2), min(int(y), h - 2)
    fx, fy = x - c0, y - r0
    top = z[r0, c0] + fx * (z[r0, c0 + 1] - z[r0, c0])
    bottom = z[r0 + 1, c0] + fx * (z[r0 + 1, c0 + 1] - z[r0 + 1, c0])
    return top + fy * (bottom - top)


def test_single_corner_gives_one_open_line():
    assert contour_lines([0, 0, 0, 1], 2, 2, [0.5]) == [(0, False, [(1.0, 0.5), (0.5, 1.0)])]


def test_peak_gives_a_closed_diamond():
    field = [0, 0, 0, 0, 1, 0, 0, 0, 0]
    [(level, closed, points)] = contour_lines(field, 3, 3, [0.5])
    assert (level, closed) == (0, True)
    assert sorted(points) == [(0.5, 1.0), (1.0, 0.5), (1.0, 1.5), (1.5, 1.0)]
    assert len(points) == 4


@pytest.mark.parametrize(
    "level, expected",
    [
        # Mean 0.5 is not below the level: TL and BR stay connected through the center.
        (0.5, [(0, False, [(0.5, 0.0), (1.0, 0.5)]), (0, False, [(0.5, 1.0), (0.0, 0.5)])]),
        # Mean below the level: TL and BR are cut off.
        (0.6, [(0, False, [(0.0, 0.4), (0.4, 0.0)]), (0, False, [(1.0, 0.6), (0.6, 1.0)])]),
    ],
)
def test_saddle_forms(level, expected):
    assert contour_lines([1, 0, 0, 1], 2, 2, [level]) == expected


def test_other_saddle_case():
    lines = contour_lines([0, 1, 1, 0], 2, 2, [0.5])
    assert [pts for _, _, pts in lines] == [[(0.0, 0.5), (0.5, 0.0)], [(1.0, 0.5), (0.5, 1.0)]]


def test_level_equal_to_a_corner_counts_it_as_high():
    # Only BR reaches the level; the crossing points sit on BR itself.
    assert contour_lines([0, 0, 0, 1], 2, 2, [1.0]) == [(0, False, [(1.0, 1.0), (1.0, 1.0)])]


def test_levels_keep_their_index_and_nan_level_is_empty():
    lines = contour_lines([0, 0, 0, 0, 1, 0, 0, 0, 0], 3, 3, [NAN, 0.25, 2.0, 0.75])
    assert [line[0] for line in lines] == [1, 3]


@pytest.mark.parametrize("w, h", [(1, 4), (4, 1), (0, 0)])
def test_no_cells(w, h):
    assert contour_lines([1.0, 2.0, 3.0, 4.0], w, h, [2.0]) == []


def test_non_finite_corners_skip_the_cell():
    field = [0, 0, 0, 0, NAN, 0, 0, 0, 0]
    assert contour_lines(field, 3, 3, [0.5]) == []
    field = [0, 1, 0, 1, 1, 1, 0, 1, math.inf]
    lines = contour_lines(field, 3, 3, [0.5])
    assert all(math.isfinite(c) for _, _, pts in lines for p in pts for c in p)
    assert not any(closed for _, closed, _ in lines)


@pytest.mark.parametrize("seed", [0, 1, 2])
def test_lines_lie_on_the_level_and_loops_close(seed):
    rng = np.random.default_rng(seed)
    h, w = 40, 53
    yy, xx = np.mgrid[0:h, 0:w]
    z = np.zeros((h, w))
    for _ in range(6):
        cx, cy, s, a = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(3, 12), rng.normal()
        z += a * np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * s * s))
    levels = np.quantile(z, [0.2, 0.5, 0.8])
    lines = contour_lines(z.ravel(), w, h, levels)
    for index, closed, points in lines:
        for x, y in points:
            assert bilinear(z, x, y) == pytest.approx(levels[index], abs=1e-9)
        if closed:
            assert len(points) >= 3 and points[0] != points[-1]
            # Consecutive points, the closing pair included, share a grid cell.
            ring = points + points[:1]
            for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
                assert abs(x1 - x0) <= 1 and abs(y1 - y0) <= 1
        else:
            # Open lines end on the grid border.
            for x, y in (points[0], points[-1]):
                assert x in (0, w - 1) or y in (0, h - 1)


def test_contour_lines_checks_the_grid():
    with pytest.raises(ValueError, match="^contour_lines: grid is 3x3 = 9 values but only 8 were given"):
        contour_lines([0.0] * 8, 3, 3, [0.5])
    with pytest.raises(ValueError, match="^contour_lines: grid shape 4294967296x4294967296 overflows$"):
        contour_lines([0.0], 2**32, 2**32, [0.5])
    # A longer array is accepted; its tail is ignored.
    assert contour_lines([0, 0, 0, 1, 99, 99], 2, 2, [0.5]) == [(0, False, [(1.0, 0.5), (0.5, 1.0)])]


def pixels(result):
    rgba, width, height = result
    assert len(rgba) == width * height * 4
    return np.frombuffer(rgba, dtype=np.uint8).reshape(height, width, 4)


def test_contourf_image_size_and_orientation():
    field = [0, 1, 2, 3, 4, 5]  # 3 x 2, row 0 = [0, 1, 2]
    rgba, width, height = contourf_image(field, 3, 2, [0, 2.5, 5], LUT3[:8], 4)
    assert (width, height) == (9, 5)
    px = pixels((rgba, width, height))
    assert px[4, 0].tolist() == [255, 0, 0, 255]  # data row 0 is the bottom row
    assert px[0, 8].tolist() == [0, 255, 0, 255]  # value 5 at the top right
    image = Image.frombytes("RGBA", (width, height), rgba)
    assert image.getpixel((0, 0)) == (0, 255, 0, 255)  # value 3 at the top left


def test_value_on_an_interior_edge_takes_the_upper_band():
    px = pixels(contourf_image([1.0, 1.0, 1.0, 1.0], 2, 2, [0, 1, 2, 3], LUT3, 1))
    assert (px[..., 1] == 255).all()


def test_outside_values_are_transparent_and_eps_joins_outer_bands():
    row = [-1.0, 0.0 - 1e-12, 2.0 + 1e-12, 3.0]
    px = pixels(contourf_image(row + row, 4, 2, [0, 1, 2], LUT3[:8], 1))
    assert px[0, 0, 3] == 0 and px[0, 3, 3] == 0
    assert px[0, 1].tolist() == [255, 0, 0, 255]
    assert px[0, 2].tolist() == [0, 255, 0, 255]


def test_non_finite_corners_leave_pixels_transparent():
    px = pixels(contourf_image([0, 0, 0, 0, NAN, 0, 0, 0, 0], 3, 3, [-1, 1], LUT3[:4], 2))
    assert px[2, 2, 3] == 0  # the NaN itself
    assert px[0, 0, 3] == 255 and px[4, 4, 3] == 255  # corners are one cell away
    assert (px[1:4, 1:4, 3] == 0).all()


@pytest.mark.parametrize(
    "args",
    [([1.0, 2.0, 3.0, 4.0], 2, 2, [0.0], 1), ([1.0, 2.0], 1, 2, [0, 5], 3), ([1.0, 2.0], 2, 1, [0, 5], 3)],
)
def test_degenerate_inputs_give_an_empty_image(args):
    values, w, h, edges, upsample = args
    assert contourf_image(values, w, h, edges, LUT3, upsample) == (b"", 0, 0)


def test_upsample_zero_behaves_as_one():
    field = [0.0, 1.0, 2.0, 3.0]
    assert contourf_image(field, 2, 2, [0, 3], LUT3[:4], 0) == contourf_image(field, 2, 2, [0, 3], LUT3[:4], 1)


def test_contourf_image_guards():
    with pytest.raises(ValueError, match="^contourf_image: grid is 2x2 = 4 values but only 3"):
        contourf_image([0.0] * 3, 2, 2, [0, 1], LUT3, 1)
    with pytest.raises(MemoryError) as info:
        contourf_image([0.0] * 4, 2, 2, [0, 1], LUT3, 50000)
    assert str(info.value) == ("contourf_image would allocate 50001 x 50001 px (20.0 GB, limit 4 GB); "
                               "reduce the resolution or the bin count")


def test_short_lut_fails_without_reading_past_it():
    with pytest.raises(BaseException) as info:
        contourf_image([0.0, 1.0, 2.0, 3.0], 2, 2, [0, 1, 2, 3], LUT3[:8], 1)
    assert not isinstance(info.value, Exception)
    assert "band_lut" in str(info.value)
    # Only bands that occur need a color.
    contourf_image([0.0, 0.1, 0.2, 0.3], 2, 2, [0, 1, 2, 3], LUT3[:4], 1)


def test_results_do_not_depend_on_how_the_work_is_split():
    yy, xx = np.mgrid[0:300, 0:200] / 20.0
    z = (np.sin(xx) * np.cos(yy)).ravel()
    levels = [-0.5, 0.0, 0.5, 0.9]
    together = contour_lines(z, 200, 300, levels)
    one_by_one = [(i, closed, pts) for i, level in enumerate(levels)
                  for _, closed, pts in contour_lines(z, 200, 300, [level])]
    assert together == one_by_one
    lut = bytes(range(16))
    rgba, width, height = contourf_image(z, 200, 300, [-1, -0.3, 0.3, 1], lut[:12], 3)
    small, sw, sh = contourf_image(z[: 200 * 2], 200, 2, [-1, -0.3, 0.3, 1], lut[:12], 3)
    # The bottom image rows come from the first two data rows.
    assert rgba[-sw * sh * 4:] == small
