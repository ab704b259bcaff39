"""Rendering scenes to PNG: sizing, page fill, node drawing, the file layout and the borrow rules."""

import io
import math
import multiprocessing
import struct
import threading
import time
import zlib

import numpy as np
import pytest
from PIL import Image

import _veltrano_core as core

WHITE = (255, 255, 255, 255)


def decode(png: bytes) -> np.ndarray:
    image = Image.open(io.BytesIO(png))
    assert image.mode == "RGBA"
    return np.asarray(image)


def chunks(png: bytes):
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, out = 8, []
    while pos < len(png):
        (length,) = struct.unpack(">I", png[pos : pos + 4])
        kind, data = png[pos + 4 : pos + 8], png[pos + 8 : pos + 8 + length]
        (crc,) = struct.unpack(">I", png[pos + 8 + length : pos + 12 + length])
        assert crc == zlib.crc32(kind + data), kind
        out.append((kind.decode(), data))
        pos += 12 + length
    return out


def square_scene(fill=(200, 30, 30, 255)):
    scene = core.Scene(72, 72)
    scene.add_path([(18, 18), (54, 18), (54, 54), (18, 54)], fill_color=fill, close=True)
    return scene


def heavy_scene(n=3000, width=800, height=600):
    scene = core.Scene(width, height)
    for i in range(n):
        x = (i * 7.3) % width
        scene.add_path([(x, 0), (width - x, height), (x / 2, height / 2)],
                       stroke_color=(i % 256, 60, 200, 255), stroke_width=2.5)
    return scene


@pytest.mark.parametrize(
    "width, dpi, pixels",
    [(72, 72, 72), (72.2, 200, 201), (0, 72, 1), (math.nan, 72, 1), (-30, 72, 1),
     (72, 0, 72), (72, -5, 72), (72, math.inf, 72), (72, math.nan, 72)],
)
def test_raster_size(width, dpi, pixels):
    ihdr = chunks(core.Scene(width, 10).to_png(dpi=dpi))[0]
    assert ihdr[0] == "IHDR"
    assert struct.unpack(">II", ihdr[1][:8])[0] == pixels


@pytest.mark.parametrize("dpi, ppm", [(200.0, 7874), (72, 2835), (0, 2835), (-5, 2835), (math.inf, 2835)])
def test_phys_is_pixels_per_metre(dpi, ppm):
    kinds = chunks(core.Scene(10, 10).to_png(dpi=dpi))
    assert [k for k, _ in kinds] == ["IHDR", "pHYs", "IDAT", "IEND"]
    assert kinds[1][1] == struct.pack(">IIB", ppm, ppm, 1)
    assert kinds[0][1] == struct.pack(">IIBBBBB", *struct.unpack(">II", kinds[0][1][:8]), 8, 6, 0, 0, 0)
    assert kinds[3][1] == b""


def test_default_dpi_is_200():
    assert chunks(core.Scene(72, 36).to_png())[0][1][:8] == struct.pack(">II", 200, 100)


def test_one_white_pixel_inflates_to_filter_none():
    idat = chunks(core.Scene(1, 1).to_png(dpi=72))[2][1]
    assert idat[:2] == b"\x78\x9c"
    assert zlib.decompress(idat) == b"\x00\xff\xff\xff\xff"


def test_huge_raster_is_refused_with_its_size():
    with pytest.raises(ValueError) as error:
        core.Scene(40000, 30000).to_png(dpi=72)
    assert str(error.value) == (
        "raster would be 40000 x 30000 px (4.8 GB, limit 4 GB); reduce the figure size or the dpi")


def test_fill_interior_and_untouched_background():
    pixels = decode(square_scene().to_png(dpi=72))
    assert tuple(pixels[36, 36]) == (200, 30, 30, 255)
    assert tuple(pixels[5, 5]) == WHITE
    assert (pixels[..., 3] == 255).all()


def test_transparent_render_of_empty_scene_is_all_zeros():
    pixels = decode(core.Scene(30, 20).to_png(dpi=72, transparent=True))
    assert pixels.shape == (20, 30, 4)
    assert not pixels.any()


def test_transparent_render_has_straight_alpha():
    pixels = decode(square_scene(fill=(255, 0, 0, 128)).to_png(dpi=72, transparent=True))
    assert tuple(pixels[36, 36]) == (255, 0, 0, 128)
    assert tuple(pixels[2, 2]) == (0, 0, 0, 0)


def test_stroke_covers_the_line_and_keeps_the_rest_white():
    scene = core.Scene(72, 72)
    scene.add_path([(0, 36), (72, 36)], stroke_color=(0, 0, 255, 255), stroke_width=6)
    pixels = decode(scene.to_png(dpi=72))
    assert tuple(pixels[36, 10]) == (0, 0, 255, 255)
    assert tuple(pixels[20, 10]) == WHITE


def test_even_odd_leaves_a_hole_nonzero_does_not():
    def ring(rule):
        scene = core.Scene(72, 72)
        outer = [(6, 6), (66, 6), (66, 66), (6, 66), (6, 6)]
        inner = [(24, 24), (48, 24), (48, 48), (24, 48), (24, 24)]
        scene.add_path(outer + inner, fill_color=(0, 0, 0, 255), fill_rule=rule)
        return decode(scene.to_png(dpi=72))

    assert tuple(ring("evenodd")[36, 36]) == WHITE
    assert tuple(ring("nonzero")[36, 36]) == (0, 0, 0, 255)


def group_render(opacity, clip=None):
    scene = core.Scene(72, 72)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=clip, opacity=opacity)
    scene.add_path([(0, 0), (72, 0), (72, 72), (0, 72)], fill_color=(0, 0, 0, 255), close=True)
    scene.end_group()
    return decode(scene.to_png(dpi=72))


@pytest.mark.parametrize("opacity, expected", [(0.0, 255), (2.0, 0), (math.nan, 0), (0.5, 127)])
def test_group_opacity(opacity, expected):
    assert tuple(group_render(opacity)[36, 36]) == (expected, expected, expected, 255)


def test_clip_rect_limits_drawing_and_nan_clip_is_ignored():
    clipped = group_render(1.0, clip=(10, 10, 20, 20))
    assert tuple(clipped[20, 20]) == (0, 0, 0, 255)
    assert tuple(clipped[50, 50]) == WHITE
    assert tuple(group_render(1.0, clip=(10, math.nan, 20, 20))[50, 50]) == (0, 0, 0, 255)


def test_nested_clips_multiply():
    scene = core.Scene(72, 72)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 40, 72))
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=(20, 0, 52, 72))
    scene.add_path([(0, 0), (72, 0), (72, 72), (0, 72)], fill_color=(0, 0, 0, 255), close=True)
    scene.end_group()
    scene.end_group()
    row = decode(scene.to_png(dpi=72))[36]
    assert tuple(row[10]) == WHITE and tuple(row[60]) == WHITE
    assert tuple(row[30]) == (0, 0, 0, 255)


def stroke_render(dash):
    scene = core.Scene(72, 20)
    scene.add_path([(0, 10), (72, 10)], stroke_color=(0, 0, 0, 255), stroke_width=4, dash=dash)
    return decode(scene.to_png(dpi=72))


@pytest.mark.parametrize("dash", [[4, 2, 1], [4, -1], [0, 0], [math.nan, 1], [math.inf, 1]])
def test_unusable_dash_strokes_solid(dash):
    assert np.array_equal(stroke_render(dash), stroke_render(None))


def test_dash_leaves_gaps():
    row = stroke_render([6, 6])[10]
    assert tuple(row[3]) == (0, 0, 0, 255)
    assert tuple(row[9]) == WHITE


@pytest.mark.parametrize(
    "points",
    [[], [(10, 10)], [(math.nan, 5), (30, 30)], [(0, 0), (math.inf, 30)], [(1e300, 1e300), (-1e300, 0)]],
)
def test_degenerate_paths_draw_nothing(points):
    scene = core.Scene(40, 40)
    scene.add_path(points, stroke_color=(0, 0, 0, 255), fill_color=(0, 0, 0, 255), close=True)
    assert (decode(scene.to_png(dpi=72)) == 255).all()


@pytest.mark.parametrize("width", [0.0, -2.0, math.nan, math.inf])
def test_unusable_stroke_widths_draw_nothing(width):
    scene = core.Scene(40, 40)
    scene.add_path([(0, 20), (40, 20)], stroke_color=(0, 0, 0, 255), stroke_width=width)
    assert (decode(scene.to_png(dpi=72)) == 255).all()


def test_far_away_geometry_is_clipped_not_lost():
    scene = core.Scene(40, 40)
    scene.add_path([(-1e9, 20), (1e9, 20)], stroke_color=(0, 0, 0, 255), stroke_width=4)
    assert tuple(decode(scene.to_png(dpi=72))[20, 20]) == (0, 0, 0, 255)


RADIUS = 2.0**46  # a marker 1.4e14 pt across; a power of two, so its edge lands exactly


def timed_png(scene, dpi=72):
    start = time.perf_counter()
    png = scene.to_png(dpi=dpi)
    return png, time.perf_counter() - start


@pytest.mark.parametrize("dpi", [72, 300])
def test_huge_marker_costs_what_its_visible_edge_costs(dpi):
    # Centred so that its rightmost point is x = 30: the page shows a straight red edge with
    # a black rim, as a rectangle reaching far off the page draws it.
    huge = core.Scene(60, 45)
    huge.add_markers_xform([30 - RADIUS], [20], 1, 0, 1, 0, "o", 2 * RADIUS, (255, 0, 0, 255),
                           edge_color=(0, 0, 0, 255), edge_width=2)
    png, seconds = timed_png(huge, dpi)
    assert seconds < 5  # flattening the whole circle took minutes
    edge = core.Scene(60, 45)
    edge.add_path([(-1000, -1000), (30, -1000), (30, 1000), (-1000, 1000)], fill_color=(255, 0, 0, 255),
                  stroke_color=(0, 0, 0, 255), stroke_width=2, close=True)
    drawn, expected = decode(png).astype(int), decode(edge.to_png(dpi=dpi)).astype(int)
    # Doubles near 1e14 place the edge to a few hundredths of a pixel.
    assert np.abs(drawn - expected).max() <= 8
    k = dpi / 72
    assert tuple(drawn[10, int(20 * k)]) == (255, 0, 0, 255)
    assert tuple(drawn[10, int(30 * k)]) == (0, 0, 0, 255)
    assert tuple(drawn[10, int(40 * k)]) == WHITE


@pytest.mark.parametrize("diameter", [1e14, 1e15])
def test_huge_marker_around_the_page_fills_it(diameter):
    scene = core.Scene(60, 45)
    scene.add_markers_xform([30], [20], 1, 0, 1, 0, "o", diameter, (255, 0, 0, 255),
                            edge_color=(0, 0, 0, 255), edge_width=2)
    png, seconds = timed_png(scene)
    assert seconds < 5
    assert (decode(png) == (255, 0, 0, 255)).all()


def test_huge_clip_circle_and_glyphs_are_bounded_too():
    scene = core.Scene(60, 45)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(30 - RADIUS, 20, RADIUS))
    scene.add_path([(0, 0), (60, 0), (60, 45), (0, 45)], fill_color=(0, 0, 255, 255), close=True)
    scene.end_group()
    scene.add_text(-1e13, 1e13, "O", 2e13, color=(0, 128, 0, 255))
    png, seconds = timed_png(scene)
    assert seconds < 5
    pixels = decode(png)
    assert tuple(pixels[10, 20]) == (0, 0, 255, 255)
    assert tuple(pixels[10, 40]) == WHITE


def test_banded_render_decodes_to_the_same_pixels_at_every_call():
    scene = heavy_scene(800)
    first = scene.to_png(dpi=100)
    assert first == scene.to_png(dpi=100)
    assert decode(first).shape == (833, 1111, 4)


def test_add_path_during_render_is_refused_and_second_render_succeeds():
    scene = heavy_scene()
    borrowed, proceed = threading.Event(), threading.Event()
    results = {}

    class Dpi:
        # Arguments are converted once the render holds its borrow: this one holds the render
        # there until the main thread has tried the scene.
        def __float__(self):
            borrowed.set()
            assert proceed.wait(timeout=60)
            return 400.0

    thread = threading.Thread(target=lambda: results.setdefault("png", scene.to_png(dpi=Dpi())))
    thread.start()
    assert borrowed.wait(timeout=60)
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        scene.add_path([(0, 0), (1, 1)])
    concurrent = scene.to_png(dpi=10)
    proceed.set()
    thread.join()
    assert decode(concurrent).shape == (83, 111, 4)
    assert decode(results["png"]).shape == (3333, 4444, 4)
    scene.add_path([(0, 0), (1, 1)])  # the borrow ended with the render


def _render_in_child(queue):
    queue.put(heavy_scene(400).to_png(dpi=100))


def test_forked_child_renders_after_parent_used_the_pool():
    expected = heavy_scene(400).to_png(dpi=100)  # banded: the parent's pool is running
    context = multiprocessing.get_context("fork")
    queue = context.Queue()
    child = context.Process(target=_render_in_child, args=(queue,))
    child.start()
    got = queue.get(timeout=120)
    child.join(timeout=60)
    assert child.exitcode == 0
    assert got == expected


def test_dense_line_draws_the_ink_of_every_vertex():
    # 20,000 noisy vertices over 192 px are drawn from each pixel column's extremes; a
    # dash longer than the line draws the same stroke from every vertex.
    rng = np.random.default_rng(5)
    xs = np.linspace(2, 98, 20_000)
    ys = 30 + 10 * np.sin(xs / 9) + rng.normal(0, 4, xs.size)
    points = list(zip(xs.tolist(), ys.tolist()))

    def render(dash):
        scene = core.Scene(100, 60)
        scene.add_path(points, stroke_color=(0, 0, 0, 255), stroke_width=1.0, dash=dash)
        return decode(scene.to_png(dpi=144)).astype(int)

    thinned, whole = render(None), render([1e9, 0])
    assert np.abs(thinned - whole).mean() < 2
    ink = whole[..., 0] < 128
    assert ink.sum() > 5000
    assert np.count_nonzero(ink != (thinned[..., 0] < 128)) < 0.02 * ink.sum()
