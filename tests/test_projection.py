"""project3d and cube_screen_bbox: the orthographic camera and the data-box normalisation."""

import math

import numpy as np
import pytest

from _veltrano_core import cube_screen_bbox, project3d

UNIT_BOX = dict(xmin=0, xspan=1, ymin=0, yspan=1, zmin=0, zspan=1)
IDENTITY_VIEW = dict(ccx=0, ccy=0, scx=0, scy=0, scale=1)


def camera(elev, azim):
    """The camera vectors written out independently with NumPy."""
    el, az = np.radians(elev), np.radians(azim)
    w = np.array([np.cos(az) * np.cos(el), np.sin(az) * np.cos(el), np.sin(el)])
    w /= np.linalg.norm(w)
    r = np.array([-w[1], w[0], 0.0])
    r = np.array([1.0, 0, 0]) if r @ r < 1e-12 else r / np.linalg.norm(r)
    return w, r, np.cross(w, r)


def test_front_view_projects_y_and_z():
    assert cube_screen_bbox(0, 0) == (-0.5, 0.5, -0.5, 0.5)
    xs, ys, zs = [0.0, 1.0, 0.25], [0.0, 0.5, 0.75], [1.0, 0.0, 0.5]
    dx, dy, depth = project3d(xs, ys, zs, 0, 0, **UNIT_BOX, **IDENTITY_VIEW)
    assert dx == [y - 0.5 for y in ys]
    assert dy == [-(z - 0.5) for z in zs]
    assert depth == [x - 0.5 for x in xs]


@pytest.mark.parametrize("azim", [0, 30, 123.4, -90])
def test_top_view_falls_back_to_the_x_axis_as_right(azim):
    assert cube_screen_bbox(90, azim) == pytest.approx((-0.5, 0.5, -0.5, 0.5), abs=1e-12)
    dx, dy, _ = project3d([1.0], [0.5], [0.5], 90, azim, **UNIT_BOX, **IDENTITY_VIEW)
    assert dx[0] == pytest.approx(0.5) and dy[0] == pytest.approx(0, abs=1e-12)


@pytest.mark.parametrize("elev, azim", [(30, -60), (10, 200), (-45, 15)])
def test_matches_an_independent_camera(elev, azim):
    rng = np.random.default_rng(1)
    pts = rng.uniform(-3, 7, size=(3, 50))
    box = dict(xmin=-3, xspan=10, ymin=-3, yspan=10, zmin=-3, zspan=10)
    view = dict(ccx=200, ccy=150, scx=0.1, scy=-0.05, scale=300)
    dx, dy, depth = project3d(*pts, elev, azim, **box, **view)
    w, r, u = camera(elev, azim)
    cube = (pts + 3) / 10 - 0.5
    np.testing.assert_allclose(dx, (r @ cube - 0.1) * 300 + 200, rtol=1e-12)
    np.testing.assert_allclose(dy, 150 - (u @ cube + 0.05) * 300, rtol=1e-12)
    np.testing.assert_allclose(depth, w @ cube, rtol=1e-12, atol=1e-15)
    corners = np.array([[x, y, z] for x in (-0.5, 0.5) for y in (-0.5, 0.5) for z in (-0.5, 0.5)]).T
    expected = ((r @ corners).min(), (r @ corners).max(), (u @ corners).min(), (u @ corners).max())
    np.testing.assert_allclose(cube_screen_bbox(elev, azim), expected, rtol=1e-12)


def test_data_box_corner_maps_to_the_cube_corner():
    _, _, depth = project3d([2.0], [5.0], [-1.0], 0, 0, xmin=2, xspan=4, ymin=5, yspan=3,
                            zmin=-1, zspan=9, **IDENTITY_VIEW)
    dx, dy, _ = project3d([2.0], [5.0], [-1.0], 0, 0, xmin=2, xspan=4, ymin=5, yspan=3,
                          zmin=-1, zspan=9, **IDENTITY_VIEW)
    assert (dx[0], dy[0], depth[0]) == (-0.5, 0.5, -0.5)


def test_box_center_lands_on_the_device_center():
    elev, azim = 25, -70
    x0, x1, y0, y1 = cube_screen_bbox(elev, azim)
    dx, dy, _ = project3d([5.0], [0.0], [10.0], elev, azim, xmin=0, xspan=10, ymin=-4, yspan=8,
                          zmin=0, zspan=20, ccx=320, ccy=240, scx=(x0 + x1) / 2,
                          scy=(y0 + y1) / 2, scale=400)
    assert dx[0] == pytest.approx(320, abs=1e-9) and dy[0] == pytest.approx(240, abs=1e-9)


def test_shortest_array_sets_the_length_and_nonfinite_propagates():
    out = project3d([1.0, math.nan, 3.0], [1.0] * 5, [1.0] * 4, 30, 40, **UNIT_BOX, **IDENTITY_VIEW)
    assert [len(a) for a in out] == [3, 3, 3]
    assert all(math.isnan(a[1]) for a in out)


def test_zero_span_propagates_non_finite_values():
    dx, dy, depth = project3d([1.0], [0.0], [0.0], 30, 40, xmin=0, xspan=0, ymin=0, yspan=1,
                              zmin=0, zspan=1, **IDENTITY_VIEW)
    assert not math.isfinite(depth[0])


def test_array_argument_errors_name_the_argument():
    with pytest.raises(TypeError, match="argument 'zs'"):
        project3d([1.0], [1.0], "abc", 0, 0, **UNIT_BOX, **IDENTITY_VIEW)
