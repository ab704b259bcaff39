"""Pins the exact bytes our renderers produce for busy scenes (PNG, GIF, APNG, SVG text and PDF
documents), so that work on speed or structure cannot change a single pixel or byte unnoticed.

The hashes live in render_hashes.json beside this file. A deliberate change of output re-records
them with

    VELTRANO_RECORD_HASHES=1 PYTHONPATH=build/python python3 -m pytest tests/test_render_hashes.py

and the commit that does so says why the pixels changed.
"""

import hashlib
import json
import math
import os
from pathlib import Path

import pytest

import _veltrano_core as core
import gallery

HERE = Path(__file__).resolve().parent
HASH_FILE = HERE / "render_hashes.json"
RECORDING = os.environ.get("VELTRANO_RECORD_HASHES") == "1"
DPIS = (72, 150, 300, 600)


def text_labels():
    scene = core.Scene(400, 300)
    for i in range(120):
        x, y = (i * 37.7) % 360, 12 + (i * 23.3) % 280
        scene.add_text(x, y, f"label {i}: value {i * 1.25:.2f}", 6 + i % 7, color=(i % 200, 40, 90, 255))
    return scene


def text_marks():
    scene = core.Scene(300, 200)
    scene.add_text(20, 60, "x\u0301 e\u0308 n\u0303 fi ffl", 30)
    scene.add_text(20, 120, "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd \u05e2\u05d5\u05dc\u05dd", 24)
    scene.add_text(20, 180, "\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u0647", 24)
    return scene


def images():
    scene = core.Scene(400, 300)
    for i in range(60):
        w, h = 3 + i % 13, 2 + i % 7
        rgba = bytes(((x * 37 + y * 11 + i * 5) % 256) if c < 3 else (255 if (x + y) % 3 else 120)
                     for y in range(h) for x in range(w) for c in range(4))
        x, y = (i * 53.3) % 370, (i * 31.7) % 270
        scene.add_image(rgba, w, h, x, y, 8 + i % 30, 6 + i % 21, flip_x=bool(i % 2), flip_y=bool(i % 3 == 0))
    big = bytes((x ^ y) & 255 if c != 3 else 255 for y in range(64) for x in range(64) for c in range(4))
    scene.add_image(big, 64, 64, 150.3, 80.6, 21.1, 17.9)
    lut = core.colormap_rgba_lut(core.colormap_table("magma"), 0.8)
    values = [math.sin(i / 7) * math.cos(i / 29) if i % 97 else math.nan for i in range(50 * 40)]
    scene.add_colormapped_image(values, 50, 40, -1, 1, lut, True, 10, 200, 180, 90)
    return scene


def nested_groups():
    scene = core.Scene(300, 240)
    for depth in range(12):
        angle = depth * 0.05
        c, s = math.cos(angle), math.sin(angle)
        clip = (10 + depth * 4, 8 + depth * 3, 280 - depth * 9, 220 - depth * 7)
        if depth % 3 == 2:
            scene.begin_group(c, s, -s, c, 3, -2, clip_circle=(150, 120, 130 - depth * 6), opacity=0.9)
        else:
            scene.begin_group(c, s, -s, c, 3, -2, clip=clip, opacity=0.85)
        scene.add_path([(20 + depth * 9, 30), (250, 40 + depth * 11), (140, 210 - depth * 5)],
                       fill_color=(40 + depth * 15, 120, 220 - depth * 12, 160), close=True,
                       stroke_color=(0, 0, 0, 200), stroke_width=1.5)
    for _ in range(12):
        scene.end_group()
    return scene


def markers():
    scene = core.Scene(360, 260)
    xs = [i * 0.37 for i in range(90)]
    ys = [math.sin(x) for x in xs]
    for row, marker in enumerate(["o", "s", "^", "v", "D", "d", "p", "*", "+", "x"]):
        scene.add_markers_xform(xs, [y + row * 2.5 for y in ys], 10.3, 8.0, -9.7, 240.0, marker,
                                5 + row, (30 + row * 20, 100, 200, 220),
                                edge_color=(0, 0, 0, 255) if row % 2 else None, edge_width=0.7)
    colors = [(i * 9 % 256, 200 - i, i * 2, 255) for i in range(90)]
    scene.add_markers_xform_colored(xs, ys, 10.3, 8.0, -9.7, 20.0, "o", 7.5, colors,
                                    edge_color=(20, 20, 20, 255), edge_width=0.4)
    return scene


def dashes():
    scene = core.Scene(320, 240)
    caps, joins = ["butt", "round", "square"], ["miter", "round", "bevel"]
    for i in range(18):
        y = 10 + i * 12.5
        scene.add_path([(10, y), (100, y + 8), (160, y - 6), (300, y + 3)],
                       stroke_color=(200 - i * 9, 30 + i * 10, 90, 255), stroke_width=0.5 + i * 0.4,
                       dash=[1 + i % 5, 2 + i % 3, 0.5, 1.5] if i % 4 else [6, 3],
                       cap=caps[i % 3], join=joins[(i // 3) % 3])
    scene.add_path([(40, 40), (120, 200), (200, 40), (280, 200)], stroke_color=(0, 0, 0, 255),
                   stroke_width=9, join="miter")
    scene.add_path([(30, 220), (150, 120), (290, 230)], fill_color=(0, 160, 80, 90),
                   close=True, fill_rule="evenodd")
    return scene


def math_labels():
    scene = core.Scene(360, 200)
    formulas = [r"$\int_0^\infty e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2}$",
                r"$\sum_{n=1}^{N} \left(\frac{a_n}{b_n}\right)^2$", r"$\sqrt[3]{x+y}\ \alpha\beta\gamma$"]
    for i, text in enumerate(formulas):
        scene.add_math(15, 50 + i * 55, text, 16 + i * 2)
    return scene


SCENES = {make.__name__: make for make in
          [text_labels, text_marks, images, nested_groups, markers, dashes, math_labels]}
SCENES.update({f"gallery_{make.__name__}": make for make in gallery.FIGURES})


def digest(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def rendered_hashes():
    hashes = {}
    for name, make in SCENES.items():
        scene = make()
        for dpi in DPIS:
            hashes[f"{name}@{dpi}"] = digest(scene.to_png(dpi=dpi))
        hashes[f"{name}@transparent"] = digest(scene.to_png(dpi=110, transparent=True))
        for dpi in (72, 300):
            hashes[f"{name}.svg@{dpi}"] = digest(scene.to_svg(dpi=dpi).encode())
            hashes[f"{name}.pdf@{dpi}"] = digest(scene.to_pdf(dpi=dpi))
        hashes[f"{name}.pdf@tagged"] = digest(scene.to_pdf(tagged=True, title=name, alt=f"{name} figure"))
    frames = gallery.travelling_wave()
    hashes["animation_gif"] = digest(core.scenes_to_gif(frames, 100 / 72, 5))
    hashes["animation_apng"] = digest(core.scenes_to_apng(frames, 100.0, 1, 20))
    return hashes


@pytest.fixture(scope="module")
def recorded():
    if RECORDING:
        HASH_FILE.write_text(json.dumps(rendered_hashes(), indent=1, sort_keys=True) + "\n")
    return json.loads(HASH_FILE.read_text())


@pytest.fixture(scope="module")
def current():
    return rendered_hashes()


def test_every_scene_renders_to_the_recorded_bytes(recorded, current):
    assert sorted(current) == sorted(recorded)
    changed = sorted(name for name in recorded if current[name] != recorded[name])
    assert changed == []
