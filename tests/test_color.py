"""Colormap and palette registry, lookup tables, stops and value mapping."""

import math
import subprocess
import sys
from pathlib import Path

import matplotlib
import numpy as np
import pytest

import _veltrano_core as core

CATEGORY_SIZES = {
    "perceptually_uniform": 5,
    "sequential": 69,
    "diverging": 27,
    "cyclic": 6,
    "miscellaneous": 20,
}
BLACK_WHITE = [(0.0, (0, 0, 0)), (1.0, (255, 255, 255))]


def ramp_lut(alpha=1.0):
    return core.colormap_rgba_lut([(i, 255 - i, 7) for i in range(256)], alpha)


def encode(v):
    """The sRGB transfer function as IEC 61966-2-1 publishes it."""
    return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055


def test_registry_listing():
    names = core.list_colormaps()
    assert len(names) == 127
    assert names[:3] == ["Blues", "BrBG", "BuGn"]
    assert names == sorted(names, key=str.encode)
    for category, size in CATEGORY_SIZES.items():
        assert len(core.list_colormaps(category)) == size
    assert sorted(sum((core.list_colormaps(c) for c in CATEGORY_SIZES), [])) == sorted(names)
    assert core.list_colormaps("cyclic") == [
        "cet_colorwheel", "cet_isolum", "cmo_phase", "hsv", "twilight", "twilight_shifted"]
    assert core.list_colormaps("Cyclic") == []
    assert core.list_colormaps(None) == names
    assert all(len(core.colormap_table(n)) == 256 for n in names)


def test_anchor_tables():
    viridis = core.colormap_table("viridis")
    assert viridis[0] == (68, 1, 84) and viridis[-1] == (253, 231, 37)
    assert core.colormap_table("gray") == [(i, i, i) for i in range(256)]
    assert core.colormap_table("grey") == core.colormap_table("gray")
    assert core.colormap_table("gray_r")[0] == (255, 255, 255)
    greys = core.colormap_table("Greys")
    assert greys[0] == (255, 255, 255) and greys[-1] == (0, 0, 0)
    assert core.colormap_table("grays") == greys == core.colormap_table("Grays")
    assert core.colormap_table("gist_grey") == core.colormap_table("gist_gray")
    assert core.colormap_table("gist_yerg") == core.colormap_table("gist_yarg")
    assert core.colormap_table("viridis_r") == viridis[::-1]


@pytest.mark.parametrize("name", ["Viridis", "_r", "viridis_r_r", "", "nope", "tab10"])
def test_unknown_colormaps_give_none(name):
    assert core.colormap_table(name) is None


@pytest.mark.parametrize("name", ["viridis", "twilight", "RdBu", "jet", "berlin", "Wistia"])
def test_tables_are_the_published_colormaps(name):
    rgba = matplotlib.colormaps[name](np.linspace(0.0, 1.0, 256))
    expected = np.floor(rgba[:, :3] * 255 + 0.5).astype(int)
    assert core.colormap_table(name) == [tuple(row) for row in expected.tolist()]


def test_generator_reproduces_the_committed_tables(tmp_path):
    root = Path(__file__).resolve().parents[1]
    out = tmp_path / "colormap_data.cpp"
    subprocess.run([sys.executable, str(root / "tools/gen_colormaps.py"), "--output", str(out)],
                   check=True)
    # The first line names the publishers' versions; the data must not depend on them.
    generated = out.read_text().split("\n", 1)[1]
    committed = (root / "src/color/colormap_data.cpp").read_text().split("\n", 1)[1]
    assert generated == committed


def test_palettes():
    names = core.list_palettes()
    assert len(names) == 25 and names == sorted(names, key=str.encode)
    assert names[0] == "Accent" and "okabe_ito" in names
    assert core.categorical_palette("tab10")[:2] == [(0x1F, 0x77, 0xB4), (0xFF, 0x7F, 0x0E)]
    assert core.categorical_palette("okabe_ito")[-1] == (0xCC, 0x79, 0xA7)
    assert len(core.categorical_palette("Paired")) == 12
    for glasbey in [n for n in names if n.startswith("cet_glasbey")]:
        colors = core.categorical_palette(glasbey)
        assert len(colors) == 256 and len(set(colors)) == 256
    assert core.categorical_palette("cet_glasbey")[0] == (0xD6, 0x00, 0x00)
    for name in ["Tab10", "tab10_r", "viridis"]:
        assert core.categorical_palette(name) is None


@pytest.mark.parametrize("alpha, byte", [(0.5, 128), (-1.0, 0), (7.0, 255), (1.0, 255),
                                         (float("nan"), 0), (0.3, 77)])
def test_rgba_lut_alpha(alpha, byte):
    lut = core.colormap_rgba_lut(core.colormap_table("viridis"), alpha)
    assert len(lut) == 1024
    assert set(lut[3::4]) == {byte}
    assert tuple(lut[:3]) == (68, 1, 84)


@pytest.mark.parametrize("length", [0, 255, 257])
def test_rgba_lut_needs_256_entries(length):
    with pytest.raises(ValueError, match="^colormap_rgba_lut needs exactly 256 entries$"):
        core.colormap_rgba_lut([(0, 0, 0)] * length, 1.0)


@pytest.mark.parametrize("table, error, fragment", [
    ([(0, 0, 256)] * 256, OverflowError, "out of range integral type"),
    ([(0, 0, -1)] * 256, OverflowError, "out of range integral type"),
    ([[0, 0, 0]] * 256, TypeError, "argument 'table'"),
    ([(0, 0)] * 256, ValueError, "expected tuple of length 3, but got tuple of length 2"),
    ("abc", TypeError, "argument 'table'"),
])
def test_table_conversion_errors(table, error, fragment):
    with pytest.raises(error, match=fragment):
        core.colormap_rgba_lut(table, 1.0)


def test_stops_black_to_white_in_each_space():
    assert core.colormap_table_from_stops(BLACK_WHITE, "srgb") == [(i, i, i) for i in range(256)]
    linear = core.colormap_table_from_stops(BLACK_WHITE, "linear")
    assert linear[128] == (188, 188, 188)
    assert linear[64] == (round(255 * encode(64 / 255)),) * 3
    # Oklab: L runs linearly, and L³ is the linear light of a gray.
    oklab = core.colormap_table_from_stops(BLACK_WHITE, "oklab")
    assert oklab[128] == (round(255 * encode((128 / 255) ** 3)),) * 3
    assert core.colormap_table_from_stops(BLACK_WHITE, "no such space") == oklab
    # CIELAB: L* runs linearly, and Y = ((L* + 16) / 116)³.
    lab = core.colormap_table_from_stops(BLACK_WHITE, "lab")
    y = ((100 * 127 / 255 + 16) / 116) ** 3
    assert len(set(lab[127])) == 1 and abs(lab[127][0] - 255 * encode(y)) <= 1
    assert lab[0] == (0, 0, 0) and lab[255] == (255, 255, 255)


@pytest.mark.parametrize("space", ["oklab", "lab", "linear", "srgb"])
def test_single_stop_fills_the_table(space):
    table = core.colormap_table_from_stops([(0.3, (10, 200, 30))], space)
    assert len(set(table)) == 1
    assert all(abs(a - b) <= 1 for a, b in zip(table[0], (10, 200, 30)))


def test_stops_are_sorted_and_may_lie_outside_the_unit_range():
    shuffled = [(1.0, (255, 255, 255)), (0.0, (0, 0, 0))]
    assert core.colormap_table_from_stops(shuffled, "srgb") == [(i, i, i) for i in range(256)]
    wide = core.colormap_table_from_stops([(2.0, (255, 255, 255)), (-1.0, (0, 0, 0))], "srgb")
    assert wide == [(round(255 * (i / 255 + 1) / 3),) * 3 for i in range(256)]


def test_stops_errors():
    with pytest.raises(BaseException, match="table_from_stops needs at least one stop") as info:
        core.colormap_table_from_stops([], "oklab")
    assert not isinstance(info.value, Exception)
    with pytest.raises(ValueError, match="expected tuple of length 2"):
        core.colormap_table_from_stops([(0.0, (0, 0, 0), 1)], "srgb")
    with pytest.raises(TypeError, match="argument 'stops'"):
        core.colormap_table_from_stops([("a", (0, 0, 0))], "srgb")


@pytest.mark.parametrize("norm, vmin, vmax, values, entries", [
    ("linear", 0.0, 1.0, [0.0, 1.0, 0.5, -3.0, 9.0], [0, 255, 128, 0, 255]),
    ("log", 1.0, 100.0, [1.0, 10.0, 100.0, 0.0, -1.0], [0, 128, 255, None, None]),
    ("logit", 0.1, 0.9, [0.1, 0.5, 0.9, 0.0, 1.0], [0, 128, 255, None, None]),
    ("symlog", -10.0, 10.0, [-10.0, 0.0, 10.0], [0, 128, 255]),
    ("symlog:0.5", 0.0, 0.5, [0.25], [128]),
    ("bogus", 0.0, 1.0, [0.5], [128]),
    ("linear", 2.0, 2.0, [2.0, 2.5, 100.0, 1.0], [0, 128, 255, 0]),
    ("linear", 0.0, 1.0, [math.nan, math.inf, -math.inf], [None, None, None]),
])
def test_map_colors_norms(norm, vmin, vmax, values, entries):
    lut = ramp_lut(0.5)
    expected = [(0, 0, 0, 0) if e is None else (e, 255 - e, 7, 128) for e in entries]
    assert core.map_colors(values, lut, vmin, vmax, norm) == expected
    assert core.map_colors(np.array(values), lut, vmin, vmax, norm) == expected


def test_map_colors_large_array_matches_the_formula():
    values = np.linspace(-0.5, 1.5, 100_001)
    colors = core.map_colors(values, ramp_lut(), 0.0, 1.0, "linear")
    t = np.clip(values, 0, 1).astype(np.float32) * np.float32(255)
    index = np.floor(t + np.float32(0.5)).astype(int)
    assert [c[0] for c in colors] == index.tolist()
    assert core.map_colors([], ramp_lut(), 0, 1, "linear") == []


@pytest.mark.parametrize("norm, vmin, vmax", [("linear", -2.0, 3.0), ("log", 0.01, 1e5)])
def test_map_colors_array_matches_one_value_at_a_time(norm, vmin, vmax):
    # Values within a few units in the last place of every boundary between two entries, and
    # random ones with zeros, negatives, subnormals and non-finite values among them.
    forward = np.log10 if norm == "log" else (lambda v: v)
    lo, hi = forward(vmin), forward(vmax)
    # Where entry k + 1 begins: halfway between the last float giving entry k and the next.
    def entry(f):
        scaled = f * np.float32(255)
        return np.trunc(scaled) + (scaled - np.trunc(scaled) >= np.float32(0.5))

    k = np.arange(255)
    f = np.nextafter(((k + 0.5) / 255).astype(np.float32), np.float32(0))
    for _ in range(4):
        f = np.where(entry(f) > k, np.nextafter(f, np.float32(0)), f)
        up = np.nextafter(f, np.float32(2))
        f = np.where(entry(up) <= k, up, f)
    assert (entry(f) == k).all() and (entry(np.nextafter(f, np.float32(2))) == k + 1).all()
    boundaries = lo + (hi - lo) * (f.astype(float) + np.nextafter(f, np.float32(2)).astype(float)) / 2
    at = 10.0 ** boundaries if norm == "log" else boundaries
    for _ in range(6):
        at = np.nextafter(at, -np.inf)
    near = []
    for _ in range(13):
        near.append(at)
        at = np.nextafter(at, np.inf)
    near = np.concatenate(near)
    rng = np.random.default_rng(4)
    values = np.concatenate([
        near, rng.uniform(vmin, vmax, 20_000), rng.lognormal(0, 4, 20_000),
        [0.0, -0.0, -1.0, 5e-324, 1e-310, np.inf, -np.inf, np.nan, 1.7e308]])
    lut = ramp_lut()
    colors = core.map_colors(values, lut, vmin, vmax, norm)
    assert colors == [core.map_colors([v], lut, vmin, vmax, norm)[0] for v in values.tolist()]


def test_map_colors_short_lut_fails_without_reading_past_it():
    lut = bytes([1, 2, 3, 4, 5, 6, 7, 8])
    assert core.map_colors([0.0, 0.001], lut, 0, 1, "linear") == [(1, 2, 3, 4)] * 2
    with pytest.raises(BaseException, match="lookup table") as info:
        core.map_colors([0.0, 1.0], lut, 0, 1, "linear")
    assert not isinstance(info.value, Exception)
