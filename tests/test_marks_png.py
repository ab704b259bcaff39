"""Lines, bands and markers from the fast paths as they appear in PNG output (read by Pillow)."""

import io
import math

import numpy as np
import pytest
from PIL import Image

import _veltrano_core as core

BLACK = (0, 0, 0, 255)
RED = (255, 0, 0, 255)
BLUE = (0, 0, 255, 255)
WHITE = (255, 255, 255, 255)



def pixels(scene, dpi=72.0):
    """The rendered page as an RGBA array indexed [y, x] (one pixel per point at 72 dpi)."""
    image = Image.open(io.BytesIO(scene.to_png(dpi=dpi)))
    return np.asarray(image.convert("RGBA"))


def is_white(px):
    return tuple(px) == WHITE


def test_nan_breaks_the_line():
    scene = core.Scene(100, 20)
    scene.add_line_xform([0, 1, math.nan, 3, 4], [10] * 5, 20.0, 10.0, 1.0, 0.0, BLACK,
                         stroke_width=2.0, cap="butt")
    img = pixels(scene)
    assert tuple(img[10, 15]) == BLACK and tuple(img[10, 75]) == BLACK
    assert is_white(img[10, 50]), "the gap between x = 30 and x = 70 stays empty"


def test_log_scale_drops_non_positive_points():
    scene = core.Scene(100, 20)
    # x = −1 has no log: the line starts at log10(1) = 0, device x = bx = 10.
    scene.add_line_xform([-1, 1, 10, 100], [10] * 4, 40.0, 10.0, 1.0, 0.0, BLACK,
                         stroke_width=2.0, cap="butt", x_scale="log")
    img = pixels(scene)
    assert is_white(img[10, 5])
    assert tuple(img[10, 12]) == BLACK and tuple(img[10, 88]) == BLACK
    assert is_white(img[10, 95])


def test_band_fills_between_edges_and_swaps():
    scene = core.Scene(100, 100)
    scene.add_band_xform([10, 90], [20, 20], [40, 40], 1.0, 0.0, 1.0, 0.0, RED)
    scene.add_band_xform([10, 90], [60, 60], [80, 80], 1.0, 0.0, 1.0, 0.0, BLUE, swap_axes=True)
    img = pixels(scene)
    assert tuple(img[30, 20]) == RED  # horizontal band: y 20 … 40
    assert is_white(img[50, 20])
    assert tuple(img[20, 70]) == BLUE  # vertical band: x 60 … 80, y 10 … 90
    assert is_white(img[5, 70])


@pytest.mark.parametrize("count", [10, 63, 64, 400])
def test_markers_cover_their_squares(count):
    # Square markers of diameter 4 on whole points: stamped and path-drawn alike fill the same
    # pixels exactly.
    xs = [5 + 10 * (i % 20) for i in range(count)]
    ys = [5 + 10 * (i // 20) for i in range(count)]
    scene = core.Scene(200, 200)
    scene.add_markers_xform(xs, ys, 1.0, 0.0, 1.0, 0.0, "s", 4.0, RED)
    img = pixels(scene)
    for x, y in zip(xs, ys):
        assert tuple(img[y, x]) == RED and tuple(img[y - 2, x - 2]) == RED
        assert is_white(img[y - 3, x]) and is_white(img[y, x + 2])
    assert (img[..., 1] < 255).sum() == 16 * count


def test_colored_markers_limited_by_colors():
    xs = np.arange(100, dtype=np.float64) * 2 + 1
    colors = [BLUE] * 70
    scene = core.Scene(200, 10)
    scene.add_markers_xform_colored(xs, [5.0] * 100, 1.0, 0.0, 1.0, 0.0, "s", 1.0, colors)
    img = pixels(scene, dpi=144)
    drawn = [x for x in range(100) if tuple(img[10, int(xs[x] * 2)]) == BLUE]
    assert drawn == list(range(70))


def test_cross_without_edge_color_is_stroked_in_fill_color():
    scene = core.Scene(40, 40)
    scene.add_markers_xform([20], [20], 1.0, 0.0, 1.0, 0.0, "+", 20.0, RED, edge_width=0.5)
    img = pixels(scene, dpi=144)
    # The horizontal bar at y = 40 px, widened to 1 pt (2 px): rows 39 and 40.
    assert tuple(img[39, 30]) == RED and tuple(img[40, 30]) == RED
    assert is_white(img[37, 30]) and is_white(img[42, 30])


def test_colored_cross_without_edge_draws_nothing():
    scene = core.Scene(40, 40)
    scene.add_markers_xform_colored([20] * 80, [20] * 80, 1.0, 0.0, 1.0, 0.0, "x", 20.0, [RED] * 80)
    assert (pixels(scene) == 255).all()


def test_large_markers_fall_back_to_paths():
    # 80 pt at 2× is 160 device pixels: too large for a stamp, drawn as paths.
    scene = core.Scene(200, 200)
    scene.add_markers_xform([100] * 64, [100] * 64, 1.0, 0.0, 1.0, 0.0, "o", 80.0, BLUE)
    img = pixels(scene, dpi=144)
    assert tuple(img[200, 200]) == BLUE and tuple(img[200, 275]) == BLUE
    assert is_white(img[200, 285])


BAD = [math.nan, math.inf, -math.inf, 1e300, -1e300, 0.0]


def test_bad_input_renders_a_valid_png():
    scene = core.Scene(60, 60)
    scene.add_line_xform(BAD, BAD[::-1], 1e10, 0.0, 1.0, 0.0, BLACK, stroke_width=math.nan)
    scene.add_line_xform([], [], 1.0, 0.0, 1.0, 0.0, BLACK)
    scene.add_band_xform(BAD, BAD, BAD[::-1], 1.0, 0.0, 1.0, 0.0, RED, y_scale="log")
    for diameter in [0.0, -4.0, math.nan, math.inf, 1e5]:
        for marker in ["o", "s", "+", "x", "^"]:
            scene.add_markers_xform(BAD * 20, BAD * 20, 1.0, 0.0, 1.0, 0.0, marker, diameter, RED,
                                    edge_color=BLUE, edge_width=diameter)
            scene.add_markers_xform_colored([30.0] * 70, [30.0] * 70, 1.0, 0.0, 1.0, 0.0, marker,
                                            diameter, [RED] * 70, edge_color=BLUE, edge_width=-1.0)
    img = pixels(scene)
    assert img.shape == (60, 60, 4)
    assert (img[..., 3] == 255).all()


def test_negative_diameter_draws_the_mirrored_shape():
    # r < 0 flips the outline through the centre: a square stays the same square.
    scene = core.Scene(20, 20)
    scene.add_markers_xform([10], [10], 1.0, 0.0, 1.0, 0.0, "s", -4.0, RED)
    img = pixels(scene)
    assert tuple(img[9, 9]) == RED and tuple(img[10, 10]) == RED


def test_glyph_ink_lands_on_its_font_bounding_box():
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.ttLib import TTFont

    font = TTFont(io.BytesIO(core.body_font_bytes()))
    glyphs = font.getGlyphSet()
    pen = BoundsPen(glyphs)
    glyphs[font.getBestCmap()[ord("H")]].draw(pen)
    x_min, y_min, x_max, y_max = pen.bounds
    k = 100.0 / font["head"].unitsPerEm  # 100 pt text, one pixel per point at 72 dpi
    x0, y0 = 20.0, 120.0                 # baseline origin of the text
    scene = core.Scene(160, 160)
    scene.add_text(x0, y0, "H", 100.0, color=BLACK)
    ink = np.argwhere(pixels(scene)[..., 0] < 128)
    top, left = ink.min(axis=0)
    bottom, right = ink.max(axis=0) + 1
    assert left == pytest.approx(x0 + x_min * k, abs=1)
    assert right == pytest.approx(x0 + x_max * k, abs=1)
    assert top == pytest.approx(y0 - y_max * k, abs=1)
    assert bottom == pytest.approx(y0 - y_min * k, abs=1)


def test_space_draws_nothing():
    scene = core.Scene(40, 40)
    scene.add_text(5, 30, "   ", 20.0, color=BLACK)
    assert (pixels(scene) == 255).all()
