"""Colour-space conversions, CAM16-UCS, CVD simulation and the table scores, checked against
values derived independently from the published models."""

import itertools
import math

import numpy as np
import pytest

import _veltrano_core as core

SRGB_TO_XYZ = np.array([[0.4124564, 0.3575761, 0.1804375],
                        [0.2126729, 0.7151522, 0.0721750],
                        [0.0193339, 0.1191920, 0.9503041]])
WHITE = np.array([0.95047, 1.0, 1.08883])
LEVELS = [0, 1, 17, 64, 128, 200, 254, 255]
GRID = list(itertools.product(LEVELS, repeat=3))
SAMPLES = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (12, 200, 77), (90, 30, 200),
           (250, 240, 10), (128, 128, 128), (3, 4, 5), (255, 255, 255), (40, 160, 220)]
MACHADO_DEUTERANOPIA = np.array([[0.367322, 0.860646, -0.227968],
                                 [0.280085, 0.672501, 0.047413],
                                 [-0.011820, 0.042940, 0.968881]])


def decode(rgb):
    c = np.asarray(rgb, dtype=float) / 255
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def encode_bytes(linear):
    v = np.asarray(linear, dtype=float)
    s = np.where(v <= 0.0031308, 12.92 * v, 1.055 * np.abs(v) ** (1 / 2.4) - 0.055)
    return tuple(int(x) for x in np.floor(np.clip(s, 0, 1) * 255 + 0.5))


def lab_by_hand(rgb):
    t = SRGB_TO_XYZ @ decode(rgb) / WHITE
    f = np.where(t > (6 / 29) ** 3, np.cbrt(t), t / (3 * (6 / 29) ** 2) + 4 / 29)
    return min(116 * f[1] - 16, 100.0), 500 * (f[0] - f[1]), 200 * (f[1] - f[2])


def close(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def within_one_byte(a, b):
    return all(abs(x - y) <= 1 for x, y in zip(a, b))


def test_quoted_values():
    lin = core.srgb_to_linear((255, 128, 0))
    assert lin[0] == 1.0 and lin[2] == 0.0 and abs(lin[1] - 0.2158605) < 1e-7
    L, a, b = core.srgb_to_lab((255, 255, 255))
    assert L == 100.0 and abs(a) < 2e-5 and abs(b) < 2e-5
    assert close(core.srgb_to_lab((0, 0, 255)), (32.297, 79.188, -107.860), 1e-3)
    assert core.cam16ucs_to_srgb((0.0, 30.0, 120.0)) == (0, 0, 0)
    L, C, h = core.srgb_to_oklch((128, 128, 128))
    assert C < 1e-6 and h == 0.0
    assert core.oklch_to_srgb((0.6, -0.2, 40.0)) == core.oklch_to_srgb((0.6, 0.0, 40.0))


@pytest.mark.parametrize("rgb", SAMPLES)
def test_conversions_against_the_published_formulas(rgb):
    assert close(core.srgb_to_linear(rgb), decode(rgb), 1e-12)
    assert close(core.srgb_to_xyz(rgb), np.minimum(SRGB_TO_XYZ @ decode(rgb), WHITE), 1e-12)
    assert close(core.srgb_to_lab(rgb), lab_by_hand(rgb), 1e-9)


# Oklab of the sRGB primaries and white as Ottosson and CSS Color 4 publish them.
@pytest.mark.parametrize("rgb, oklab", [
    ((255, 0, 0), (0.627955, 0.224863, 0.125846)),
    ((0, 255, 0), (0.866440, -0.233888, 0.179498)),
    ((0, 0, 255), (0.452014, -0.032457, -0.311528)),
    ((255, 255, 255), (1.0, 0.0, 0.0)),
])
def test_oklab_published_values(rgb, oklab):
    assert close(core.srgb_to_oklab(rgb), oklab, 2e-5)
    L, C, h = core.srgb_to_oklch(rgb)
    assert abs(C - math.hypot(oklab[1], oklab[2])) < 2e-5
    if C > 1e-3:
        assert abs(h - math.degrees(math.atan2(oklab[2], oklab[1])) % 360) < 1e-3


@pytest.mark.parametrize("forward, back", [
    (core.srgb_to_linear, core.linear_to_srgb),
    (core.srgb_to_xyz, core.xyz_to_srgb),
    (core.srgb_to_lab, core.lab_to_srgb),
    (core.srgb_to_oklab, core.oklab_to_srgb),
    (core.srgb_to_oklch, core.oklch_to_srgb),
    (core.srgb_to_cam16ucs, core.cam16ucs_to_srgb),
], ids=lambda f: f.__name__)
def test_round_trips_within_one_byte(forward, back):
    bad = [rgb for rgb in GRID if not within_one_byte(back(forward(rgb)), rgb)]
    assert bad == []


@pytest.mark.parametrize("convert, value, expected", [
    (core.xyz_to_srgb, (2.0, 2.0, 2.0), (255, 255, 255)),
    (core.xyz_to_srgb, (-1.0, -1.0, -1.0), (0, 0, 0)),
    (core.xyz_to_srgb, (0.9, 0.2, -0.5), encode_bytes(np.array(
        [[3.2404542, -1.5371385, -0.4985314], [-0.9692660, 1.8760108, 0.0415560],
         [0.0556434, -0.2040259, 1.0572252]]) @ [0.9, 0.2, -0.5])),
    (core.linear_to_srgb, (math.nan, 2.0, -1.0), (0, 255, 0)),
    (core.oklab_to_srgb, (2.0, 0.0, 0.0), (255, 255, 255)),
    (core.lab_to_srgb, (math.nan, 0.0, 0.0), (0, 0, 0)),
])
def test_out_of_gamut_input_is_clipped_per_channel(convert, value, expected):
    assert convert(value) == expected


def test_cam16ucs_against_colour_science():
    colour = pytest.importorskip("colour")
    surround = colour.VIEWING_CONDITIONS_CAM16["Average"]
    white = np.array([95.047, 100.0, 108.883])
    for rgb in SAMPLES + GRID[::7]:
        xyz = np.array(core.srgb_to_xyz(rgb)) * 100
        appearance = colour.XYZ_to_CAM16(xyz, white, 40.0, 20.0, surround, discount_illuminant=False)
        J, a, b = colour.JMh_CAM16_to_CAM16UCS(np.array([appearance.J, appearance.M, appearance.h]))
        ours = core.srgb_to_cam16ucs(rgb)
        assert abs(ours[0] - min(J, 100.0)) < 1e-9, rgb
        assert abs(ours[1] - math.hypot(a, b)) < 1e-9, rgb
        if ours[1] > 1e-6:
            dh = (ours[2] - math.degrees(math.atan2(b, a))) % 360
            assert min(dh, 360 - dh) < 1e-7, rgb
        assert 0 <= ours[2] < 360


def test_cam16ucs_distance():
    for rgb in SAMPLES:
        assert core.cam16ucs_distance(rgb, rgb) == 0.0
    a, b = (255, 0, 0), (0, 0, 255)
    (j1, m1, h1), (j2, m2, h2) = core.srgb_to_cam16ucs(a), core.srgb_to_cam16ucs(b)
    expected = math.dist((j1, m1 * math.cos(math.radians(h1)), m1 * math.sin(math.radians(h1))),
                         (j2, m2 * math.cos(math.radians(h2)), m2 * math.sin(math.radians(h2))))
    assert core.cam16ucs_distance(a, b) == pytest.approx(expected, rel=1e-12)
    assert core.cam16ucs_distance(b, a) == core.cam16ucs_distance(a, b)


@pytest.mark.parametrize("rgb", SAMPLES)
def test_simulate_cvd_applies_the_machado_matrix(rgb):
    expected = encode_bytes(MACHADO_DEUTERANOPIA @ np.clip(decode(rgb), 0, 1))
    assert core.simulate_cvd(rgb, "deuteranopia") == expected


def test_simulate_cvd_kinds():
    red = (255, 0, 0)
    seen = {kind: core.simulate_cvd(red, kind)
            for kind in ["protanopia", "deuteranopia", "tritanopia"]}
    assert len(set(seen.values())) == 3
    for kind in ["Protanopia", "", "deuteranope"]:
        with pytest.raises(ValueError) as info:
            core.simulate_cvd(red, kind)
        assert str(info.value) == f'unknown CVD kind "{kind}"'
    with pytest.raises(ValueError, match=r'^unknown CVD kind "a\\"b\\\\"$'):
        core.cvd_safety_ratio([red], 'a"b\\')


def red_green(n):
    return [(round(255 * (1 - i / (n - 1))), round(255 * i / (n - 1)), 0) for i in range(n)]


def test_cvd_safety_ratio():
    ramp = red_green(64)
    assert core.cvd_safety_ratio(ramp, "deuteranopia") < 0.5
    assert core.cvd_safety_ratio(core.colormap_table("gray"), "protanopia") == pytest.approx(1, abs=0.05)
    assert core.cvd_safety_ratio([(1, 2, 3), (9, 9, 9), (1, 2, 3)], "tritanopia") == 1.0
    assert math.isnan(core.cvd_safety_ratio([], "protanopia"))
    assert math.isnan(core.cvd_safety_ratio([(1, 2, 3)], "protanopia"))


def test_cvd_safety_ratio_samples_sixteen_entries():
    # With 20 entries the samples are floor(19·k/15): index 4 is not among them, so repeating
    # entry 3 there changes nothing, while repeating it at a sampled index gives d0 = 0.
    ramp = red_green(20)
    skipped = ramp[:4] + [ramp[3]] + ramp[5:]
    sampled = ramp[:5] + [ramp[3]] + ramp[6:]
    base = core.cvd_safety_ratio(ramp, "deuteranopia")
    assert base < 1.0
    assert core.cvd_safety_ratio(skipped, "deuteranopia") == base
    assert core.cvd_safety_ratio(sampled, "deuteranopia") == 1.0
    samples = [ramp[19 * k // 15] for k in range(16)]
    d0 = min(core.cam16ucs_distance(p, q) for p, q in itertools.combinations(samples, 2))
    seen = [core.simulate_cvd(c, "deuteranopia") for c in samples]
    d1 = min(core.cam16ucs_distance(p, q) for p, q in itertools.combinations(seen, 2))
    assert base == pytest.approx(d1 / d0, rel=1e-12)


def test_perceptual_uniformity():
    assert core.perceptual_uniformity([(0, 0, 0), (255, 255, 255)]) == 0.0
    assert core.perceptual_uniformity([(9, 9, 9)] * 10) == 0.0
    assert core.perceptual_uniformity([]) == 0.0
    table = [(0, 0, 0), (10, 10, 10), (200, 30, 40), (210, 40, 40)]
    steps = [core.cam16ucs_distance(a, b) for a, b in zip(table, table[1:])]
    mean = sum(steps) / 3
    expected = math.sqrt(sum((d - mean) ** 2 for d in steps) / 3) / mean
    assert core.perceptual_uniformity(table) == pytest.approx(expected, rel=1e-12)
    assert (core.perceptual_uniformity(core.colormap_table("viridis"))
            < core.perceptual_uniformity(core.colormap_table("jet")))


@pytest.mark.parametrize("call, error, fragment", [
    (lambda: core.srgb_to_lab((256, 0, 0)), OverflowError, "out of range"),
    (lambda: core.srgb_to_lab([1, 2, 3]), TypeError, "argument 'rgb'"),
    (lambda: core.srgb_to_lab((1, 2)), ValueError, "expected tuple of length 3"),
    (lambda: core.lab_to_srgb((1.0, "a", 2.0)), TypeError, "argument 'lab'"),
    (lambda: core.cam16ucs_distance((0, 0, 0), (1.5, 0, 0)), TypeError, "argument 'b'"),
])
def test_argument_errors(call, error, fragment):
    with pytest.raises(error, match=fragment):
        call()
