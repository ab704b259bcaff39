"""Line, band and marker fast paths: argument handling and bad input through the Python surface."""

import io
import math
import re
from xml.etree import ElementTree

import numpy as np
import pytest
from PIL import Image
from pypdf import PdfReader

import _veltrano_core as core

RED = (255, 0, 0, 255)
NASTY = [0.0, math.nan, math.inf, -math.inf, 1e308, -1e308, 5e-324]


@pytest.fixture
def scene():
    return core.Scene(100, 100)


def line(scene, xs, ys, **kw):
    scene.add_line_xform(xs, ys, 1.0, 0.0, 1.0, 0.0, RED, **kw)


def band(scene, seq, lo, hi, **kw):
    scene.add_band_xform(seq, lo, hi, 1.0, 0.0, 1.0, 0.0, RED, **kw)


def markers(scene, xs, ys, **kw):
    kw.setdefault("marker", "o")
    kw.setdefault("diameter", 4.0)
    scene.add_markers_xform(xs, ys, 1.0, 0.0, 1.0, 0.0, fill_color=RED, **kw)


def colored(scene, xs, ys, colors, **kw):
    kw.setdefault("marker", "o")
    kw.setdefault("diameter", 4.0)
    scene.add_markers_xform_colored(xs, ys, 1.0, 0.0, 1.0, 0.0, colors=colors, **kw)


def assert_renders_cleanly(scene):
    """Every backend writes a document its independent reader accepts, with no NaN or
    infinity leaking into the numbers."""
    png = Image.open(io.BytesIO(scene.to_png(dpi=72)))
    assert png.size == (100, 100)
    svg = scene.to_svg()
    ElementTree.fromstring(svg)
    assert not re.search(r"nan|inf", svg, re.IGNORECASE)
    assert len(PdfReader(io.BytesIO(scene.to_pdf())).pages) == 1


def build_all(scene, xs, ys):
    line(scene, xs, ys)
    band(scene, xs, ys, [y + 1 for y in ys])
    markers(scene, xs, ys)
    colored(scene, xs, ys, [RED] * len(ys))
    return scene


@pytest.mark.parametrize("xs", [
    np.linspace(0, 10, 1000),
    np.linspace(0, 10, 2000)[::2],                # strided: element-wise path
    np.linspace(0, 10, 1000).astype(np.float32),  # not float64: element-wise path
    [float(i) for i in range(1000)],
    range(1000),
])
def test_array_kinds_are_accepted(scene, xs):
    ys = np.sin(np.arange(1000))
    build_all(scene, xs, ys)
    # The same values as a list of floats draw the same document.
    reference = build_all(core.Scene(100, 100), [float(x) for x in xs], ys.tolist())
    assert scene.to_svg() == reference.to_svg()


@pytest.mark.parametrize("kind", ["line", "band", "markers", "colored"])
@pytest.mark.parametrize("xs, ys", [
    ([], []),
    ([1.0], []),
    ([1.0, 2.0, 3.0], [1.0]),
    (NASTY, list(reversed(NASTY))),
    ([math.nan] * 5, [math.nan] * 5),
])
def test_bad_data_never_raises(scene, kind, xs, ys):
    if kind == "line":
        line(scene, xs, ys, x_scale="log", y_scale="logit")
    elif kind == "band":
        band(scene, xs, ys, ys, x_scale="symlog:nope", swap_axes=True)
    elif kind == "markers":
        markers(scene, xs, ys, x_scale="symlog:0.5", edge_color=RED)
    else:
        colored(scene, xs, ys, [RED, (0, 0, 255, 128)])
    assert_renders_cleanly(scene)
    if not any(math.isfinite(x) for x in xs[:len(ys)]):
        # Nothing finite to draw: the page is blank.
        assert np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=72))).convert("RGB")).min() == 255


@pytest.mark.parametrize("value", [0.0, -3.0, math.nan, math.inf])
def test_degenerate_sizes_and_widths_are_stored(scene, value):
    for name in ["o", "^", "v", "s", "D", "+", "x", "star"]:
        markers(scene, [1, 2], [1, 2], marker=name, diameter=value, edge_color=RED,
                edge_width=value)
        colored(scene, [1, 2], [1, 2], [RED, RED], marker=name, diameter=value,
                edge_width=value)
    line(scene, [0, 1, 2], [0, 1, 0], stroke_width=value, simplify_threshold=value)
    assert_renders_cleanly(scene)
    if value == 0.0:
        # Zero-sized marks and a zero-width line leave no ink.
        assert np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=72))).convert("RGB")).min() == 255


def test_unknown_names_are_not_errors(scene):
    line(scene, [1, 2, 3], [1, 2, 3], cap="Round", join="mitre", dash=[1.0],
         x_scale="LOG", y_scale="symlog:")
    markers(scene, [1], [1], marker="<", x_scale="", y_scale="logit:3")
    # Each unknown name means its documented default.
    fallback = core.Scene(100, 100)
    line(fallback, [1, 2, 3], [1, 2, 3], cap="butt", join="round", x_scale="linear",
         y_scale="symlog:1")
    markers(fallback, [1], [1], marker="o", x_scale="linear", y_scale="linear")
    assert scene.to_svg() == fallback.to_svg()


@pytest.mark.parametrize("call, argument", [
    (lambda s: line(s, "abc", [1.0]), "xs"),
    (lambda s: line(s, [1.0], [1.0], stroke_width="wide"), "stroke_width"),
    (lambda s: band(s, [1.0], [None], [1.0]), "lo"),
    (lambda s: markers(s, [1.0], [1.0], diameter=None), "diameter"),
    (lambda s: colored(s, [1.0], [1.0], [(1, 2, 3)]), None),
    (lambda s: colored(s, [1.0], [1.0], RED), "colors"),
])
def test_conversion_errors_name_the_argument(scene, call, argument):
    with pytest.raises((TypeError, ValueError)) as info:
        call(scene)
    if argument is not None:
        assert info.type is TypeError
        assert str(info.value).startswith(f"argument '{argument}'")


def test_stroke_color_and_fill_color_are_required(scene):
    with pytest.raises(TypeError):
        scene.add_line_xform([1], [1], 1, 0, 1, 0)
    with pytest.raises(TypeError):
        scene.add_band_xform([1], [1], [1], 1, 0, 1, 0)
    with pytest.raises(TypeError):
        scene.add_markers_xform([1], [1], 1, 0, 1, 0, "o", 4)
