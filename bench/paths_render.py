"""paths_render: 2,000 thick anti-aliased strokes and 500 filled polygons on a 3000 x 2000 px
page, rendered and encoded as PNG, against matplotlib (Agg) drawing the same primitives as a
LineCollection and a PolyCollection on a figure without axes and saving PNG. Target: 2x.

paths_render_skia: the same scene drawn by skia-python, one drawPath per primitive with the
same colours, round caps and joins, encoded as PNG. Target: 2.5x.

png_peak_memory: the peak resident memory of to_png for the same scene on a 6000 x 4000 px
page (a 96 MB raster) above the process's baseline, as a multiple of the raster's bytes,
measured in a fresh subprocess. Target: at most 1.5.
"""

import io
import subprocess
import sys
from pathlib import Path

import numpy as np

import _veltrano_core as core
from harness import Case, Measure, skia_fill, skia_png, skia_polyline, skia_stroke

PAGE_W, PAGE_H = 1080.0, 720.0  # points: 3000 x 2000 px at 200 dpi, 6000 x 4000 at 400
DPI = 200.0
STROKE_WIDTH = 2.5


def primitives(seed=11):
    rng = np.random.default_rng(seed)
    strokes = []
    for _ in range(2000):
        start = rng.uniform((0, 0), (PAGE_W, PAGE_H))
        steps = rng.normal(0, 25, (20, 2))
        strokes.append(np.clip(start + np.cumsum(steps, axis=0), 0, (PAGE_W, PAGE_H)))
    polygons = []
    for _ in range(500):
        centre = rng.uniform((0, 0), (PAGE_W, PAGE_H))
        k = int(rng.integers(5, 9))
        angles = np.sort(rng.uniform(0, 2 * np.pi, k))
        radii = rng.uniform(15, 60, k)
        polygons.append(centre + np.c_[radii * np.cos(angles), radii * np.sin(angles)])
    stroke_colors = rng.integers(0, 256, (2000, 4))
    stroke_colors[:, 3] = 220
    fill_colors = rng.integers(0, 256, (500, 4))
    fill_colors[:, 3] = 150
    return strokes, polygons, stroke_colors, fill_colors


def scene(strokes, polygons, stroke_colors, fill_colors):
    s = core.Scene(PAGE_W, PAGE_H)
    for points, color in zip(polygons, fill_colors):
        s.add_path(list(map(tuple, points.tolist())), fill_color=tuple(int(c) for c in color), close=True)
    for points, color in zip(strokes, stroke_colors):
        s.add_path(list(map(tuple, points.tolist())), stroke_color=tuple(int(c) for c in color),
                   stroke_width=STROKE_WIDTH, cap="round", join="round")
    return s


def ours(data):
    return scene(*data).to_png(dpi=DPI)


def peer(data):
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.collections import LineCollection, PolyCollection
    from matplotlib.figure import Figure
    from matplotlib.transforms import IdentityTransform

    strokes, polygons, stroke_colors, fill_colors = data
    k = DPI / 72

    def device(points):  # points, y down -> display pixels, y up
        return np.c_[points[:, 0] * k, (PAGE_H - points[:, 1]) * k]

    fig = Figure(figsize=(PAGE_W / 72, PAGE_H / 72), dpi=DPI)
    FigureCanvasAgg(fig)
    fig.add_artist(PolyCollection([device(p) for p in polygons], facecolors=fill_colors / 255,
                                  edgecolors="none", transform=IdentityTransform()))
    fig.add_artist(LineCollection([device(p) for p in strokes], colors=stroke_colors / 255,
                                  linewidths=STROKE_WIDTH, capstyle="round", joinstyle="round",
                                  transform=IdentityTransform()))
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=DPI)
    return buffer.getvalue()


def skia_peer(data):
    strokes, polygons, stroke_colors, fill_colors = data

    def draw(canvas):
        for points, color in zip(polygons, fill_colors):
            canvas.drawPath(skia_polyline(points, close=True), skia_fill(color))
        for points, color in zip(strokes, stroke_colors):
            canvas.drawPath(skia_polyline(points), skia_stroke(color, STROKE_WIDTH, "round"))

    return skia_png(PAGE_W, PAGE_H, DPI, draw)


MEMORY_PROBE = """
import sys
sys.path.insert(0, {bench!r})
import paths_render

def status(field):
    for line in open("/proc/self/status"):
        if line.startswith(field):
            return int(line.split()[1]) * 1024

s = paths_render.scene(*paths_render.primitives())
baseline = status("VmRSS:")
png = s.to_png(dpi=400.0)
print(status("VmHWM:") - baseline)
"""


def peak_memory_multiple():
    bench = str(Path(__file__).resolve().parent)
    run = subprocess.run([sys.executable, "-c", MEMORY_PROBE.format(bench=bench)],
                         check=True, capture_output=True, text=True)
    return int(run.stdout.split()[-1]) / (6000 * 4000 * 4)


def cases():
    import matplotlib

    matplotlib.use("Agg")
    data = primitives()
    return [
        Case("paths_render", ours=lambda: ours(data), peer=lambda: peer(data), target=2.0),
        Case("paths_render_skia", ours=lambda: ours(data), peer=lambda: skia_peer(data), target=2.5),
        Measure("png_peak_memory", peak_memory_multiple, target=1.5, unit="x raster"),
    ]


if __name__ == "__main__":
    import run

    run.main(["paths_render", "png_peak_memory"])
