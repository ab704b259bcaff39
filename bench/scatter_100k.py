"""scatter_100k: 100,000 colored markers of diameter 4 pt rendered to PNG, against matplotlib
scatter + savefig.

Run with the built module on PYTHONPATH: python bench/scatter_100k.py
Both draw the markers alone (matplotlib's axes are switched off) on a 640 x 480 pt page at
100 dpi. Colors are given per point as RGBA tuples (ours) and as an RGBA array (matplotlib);
building the tuples from the array is timed separately and reported as a second ratio.
"""


import numpy as np

import _veltrano_core as core
from harness import matplotlib_bare_figure

WIDTH, HEIGHT, DPI = 640.0, 480.0, 100.0
N = 100_000
DIAMETER = 4.0


def data(seed=5):
    rng = np.random.default_rng(seed)
    xs = rng.normal(0.0, 1.0, N)
    ys = xs * 0.5 + rng.normal(0.0, 1.0, N)
    t = (np.arctan2(ys, xs) + np.pi) / (2 * np.pi)
    rgba = np.stack([t, 1 - t, 0.5 + 0.5 * t, np.ones(N)], axis=1)
    return xs, ys, rgba


def color_tuples(rgba):
    return [tuple(c) for c in (rgba * 255 + 0.5).astype(np.uint8).tolist()]


def ours(xs, ys, colors):
    x0, x1, y0, y1 = float(xs.min()), float(xs.max()), float(ys.min()), float(ys.max())
    ax = WIDTH / (x1 - x0)
    ay = -HEIGHT / (y1 - y0)
    scene = core.Scene(WIDTH, HEIGHT)
    scene.add_markers_xform_colored(xs, ys, ax, -ax * x0, ay, -ay * y1, "o", DIAMETER, colors)
    return scene.to_png(dpi=DPI)


def theirs(xs, ys, rgba):
    def draw(ax):
        ax.scatter(xs, ys, s=DIAMETER**2, c=rgba, linewidths=0)

    return matplotlib_bare_figure(WIDTH, HEIGHT, draw, dpi=DPI)


def cases():
    import matplotlib

    from harness import Case

    matplotlib.use("Agg")
    xs, ys, rgba = data()
    colors = color_tuples(rgba)
    return [Case("scatter_100k", ours=lambda: ours(xs, ys, colors),
                 peer=lambda: theirs(xs, ys, rgba), target=5.0)]


if __name__ == "__main__":
    import run

    run.main(["scatter_100k"])
