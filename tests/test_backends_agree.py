"""Busy scenes drawn by our PNG renderer, by poppler from our PDF and by librsvg from our SVG
agree pixel by pixel, up to anti-aliasing along edges.

librsvg draws text with the host's fonts rather than the embedded ones, so only scenes without
text are compared through SVG.
"""

import math

import numpy as np
import pytest

import _veltrano_core as core
from readers import pdf_pixels, png_pixels, svg_pixels

DPI = 144
# Edges differ by up to a few pixels' worth of coverage; an element that is missing, has the
# wrong colour or is composited with its opacity twice differs by more than this over areas
# larger than an edge.
THRESHOLD = 24


def checker_rgba(width, height, alpha=255):
    return bytes(v for y in range(height) for x in range(width)
                 for v in ((x * 40) % 256, (y * 60) % 256, 200 if (x + y) % 2 else 40, alpha))


def translucent_fills_and_images(with_text=True):
    s = core.Scene(240, 180)
    s.add_path([(10, 10), (150, 10), (150, 110), (10, 110)], fill_color=(220, 40, 40, 128), close=True)
    s.add_path([(80, 50), (230, 50), (230, 170), (80, 170)], fill_color=(30, 90, 220, 90), close=True,
               stroke_color=(0, 0, 0, 200), stroke_width=2.5, join="miter")
    s.add_band_xform([0, 1, 2, 3], [0, 1, 0, 1], [2, 3, 2, 3], 60, 20, -20, 160, (0, 160, 60, 70))
    s.add_image(checker_rgba(6, 4), 6, 4, 30, 120, 90, 50)
    s.add_image(checker_rgba(3, 3, 160), 3, 3, 150, 20, 60, 60)
    if with_text:
        s.add_text(20, 40, "x\u0301 e\u0308 n\u0303 fi", 22, color=(0, 0, 0, 255))
        s.add_text(120, 150, "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd", 20, color=(90, 0, 120, 180))
    return s


def nested_groups(with_text=True):
    s = core.Scene(240, 180)
    s.add_path([(0, 90), (240, 90), (240, 180), (0, 180)], fill_color=(240, 220, 120, 255), close=True)
    for depth in range(5):
        angle = depth * 0.08
        c, si = math.cos(angle), math.sin(angle)
        if depth % 2:
            s.begin_group(c, si, -si, c, 4, -3, clip_circle=(120, 90, 85 - depth * 8), opacity=0.8)
        else:
            s.begin_group(c, si, -si, c, 4, -3, clip=(15 + depth * 6, 10 + depth * 5, 210 - depth * 12,
                                                      160 - depth * 10), opacity=0.85)
        s.add_path([(20 + depth * 15, 20), (220, 30 + depth * 20), (110, 170 - depth * 8)],
                   fill_color=(40 + depth * 40, 120, 220 - depth * 30, 170), close=True,
                   stroke_color=(0, 0, 0, 220), stroke_width=1.5)
    s.add_image(checker_rgba(4, 4), 4, 4, 100, 70, 40, 30)
    if with_text:
        s.add_text(90, 120, "\u0628\u0650\u0633\u0652\u0645\u0650", 24)
    for _ in range(5):
        s.end_group()
    return s


def markers_and_dashes(with_text=True):
    s = core.Scene(240, 180)
    xs = [i * 0.5 for i in range(24)]
    ys = [math.sin(x) for x in xs]
    s.add_line_xform(xs, ys, 18, 15, -40, 60, (31, 119, 180, 255), stroke_width=2, dash=[6, 3])
    s.add_markers_xform(xs, ys, 18, 15, -40, 60, "o", 8, (255, 127, 14, 200),
                        edge_color=(0, 0, 0, 255), edge_width=0.8)
    colors = [(i * 10 % 256, 200 - i * 5, 80, 255 - i * 4) for i in range(24)]
    s.add_markers_xform_colored(xs, ys, 18, 15, -40, 130, "s", 9, colors)
    s.add_path([(20, 160), (60, 120), (100, 165), (140, 118)], stroke_color=(150, 0, 90, 255),
               stroke_width=5, join="miter", dash=[10, 4, 2, 4])
    s.add_path([(160, 170), (175, 110), (190, 170)], stroke_color=(0, 0, 0, 255), stroke_width=6,
               join="miter")
    if with_text:
        s.add_text(150, 100, "a\u0301 \u05d0\u05b8", 18)
    return s


def opacities_out_of_range(with_text=True):
    """Group opacities below 0 hide the group, above 1 or NaN leave it opaque."""
    s = core.Scene(240, 180)
    s.add_path([(0, 0), (240, 0), (240, 180), (0, 180)], fill_color=(250, 250, 240, 255), close=True)
    for i, opacity in enumerate([-0.5, -math.inf, 0.0, 0.4, 1.5, math.inf, math.nan]):
        x = 10 + i * 32
        s.begin_group(1, 0, 0, 1, x, 40, opacity=opacity)
        s.add_path([(0, 0), (26, 0), (26, 100), (0, 100)], fill_color=(30, 90, 220, 255), close=True)
        if with_text:
            s.add_text(2, 60, "o", 20, color=(200, 30, 30, 255))
        s.end_group()
    return s


def transforms_not_finite(with_text=True):
    """Groups placed by a transform with an entry that is not finite draw nothing."""
    s = core.Scene(240, 180)
    s.add_path([(0, 0), (240, 0), (240, 180), (0, 180)], fill_color=(250, 250, 240, 255), close=True)
    nan, inf = math.nan, math.inf
    for i, transform in enumerate([(1, nan, 0, 1, 0, 0), (1, 0, 0, 1, nan, 0), (inf, 0, 0, 1, 0, 0),
                                   (1, 0, 0, 1, 0, -inf), (1, 0, 0, 1, 0, 0)]):
        s.begin_group(*transform)
        x = 10 + i * 45
        s.add_path([(x, 40), (x + 35, 40), (x + 35, 140), (x, 140)], fill_color=(30, 90, 220, 255), close=True)
        if with_text:
            s.add_text(x + 5, 80, "o", 20, color=(200, 30, 30, 255))
        s.end_group()
    return s


SCENES = [translucent_fills_and_images, nested_groups, markers_and_dashes, opacities_out_of_range,
          transforms_not_finite]


def differing_areas(ours, theirs):
    """Pixels off by more than THRESHOLD whose whole 3 × 3 neighbourhood is off too: edges
    drop out, areas stay."""
    off = np.abs(ours - theirs).max(axis=2) > THRESHOLD
    core_of = off[1:-1, 1:-1].copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            core_of &= off[1 + dy:off.shape[0] - 1 + dy, 1 + dx:off.shape[1] - 1 + dx]
    return int(core_of.sum())


def assert_agree(ours, theirs):
    assert ours.shape == theirs.shape
    assert differing_areas(ours, theirs) == 0
    assert (np.abs(ours - theirs).max(axis=2) > THRESHOLD).mean() < 0.05


@pytest.mark.parametrize("make", SCENES)
def test_poppler_draws_our_pdf_like_our_png(make, tmp_path):
    scene = make()
    png = png_pixels(scene, dpi=DPI)
    assert_agree(png, pdf_pixels(scene, tmp_path, png))


@pytest.mark.parametrize("make", SCENES)
def test_librsvg_draws_our_svg_like_our_png(make, tmp_path):
    scene = make(with_text=False)
    png = png_pixels(scene, dpi=DPI)
    assert_agree(png, svg_pixels(scene, tmp_path, png))


def with_a_change(change):
    scene = core.Scene(240, 180)
    scene.add_path([(10, 10), (230, 10), (230, 170), (10, 170)], fill_color=(250, 250, 240, 255), close=True)
    change(scene)
    return scene


# Each pair draws a scene and the same scene with one fault a backend could make.
FAULTS = {
    "missing marker": (lambda s: s.add_markers_xform([1, 2], [1, 1], 40, 0, 60, 0, "o", 8, (200, 0, 0, 255)),
                       lambda s: s.add_markers_xform([1], [1], 40, 0, 60, 0, "o", 8, (200, 0, 0, 255))),
    "wrong colour": (lambda s: s.add_path([(50, 50), (90, 50), (90, 80)], fill_color=(30, 90, 220, 255), close=True),
                     lambda s: s.add_path([(50, 50), (90, 50), (90, 80)], fill_color=(30, 130, 220, 255), close=True)),
    "doubled opacity": (lambda s: s.add_path([(50, 50), (150, 50), (150, 120)], fill_color=(30, 90, 220, 128), close=True),
                        lambda s: s.add_path([(50, 50), (150, 50), (150, 120)], fill_color=(30, 90, 220, 192), close=True)),
    "missing mark": (lambda s: s.add_text(40, 100, "x\u0301", 30), lambda s: s.add_text(40, 100, "x", 30)),
}


@pytest.mark.parametrize(("right", "wrong"), FAULTS.values(), ids=FAULTS.keys())
def test_the_comparison_catches_a_faulty_backend(right, wrong, tmp_path):
    png = png_pixels(with_a_change(right), dpi=DPI)
    assert_agree(png, pdf_pixels(with_a_change(right), tmp_path, png))
    with pytest.raises(AssertionError):
        assert_agree(png, pdf_pixels(with_a_change(wrong), tmp_path, png))
