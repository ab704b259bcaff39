"""line_1m: a 1,000,000-point noisy line rendered to PNG, against matplotlib plot + savefig.

Run with the built module on PYTHONPATH: python bench/line_1m.py
Both draw the line alone (matplotlib's axes are switched off) on a 640 x 480 pt page at
100 dpi; matplotlib uses its default path simplification.
"""


import numpy as np

import _veltrano_core as core
from harness import matplotlib_bare_figure

WIDTH, HEIGHT, DPI = 640.0, 480.0, 100.0
N = 1_000_000


def data(seed=3):
    rng = np.random.default_rng(seed)
    xs = np.arange(N, dtype=np.float64)
    ys = np.sin(xs / N * 12.0) + rng.normal(0.0, 0.3, N)
    return xs, ys


def line_scene(xs, ys):
    # Data to points: x over the page width, y up over the page height.
    ax = WIDTH / (xs[-1] - xs[0])
    lo, hi = float(ys.min()), float(ys.max())
    ay = -HEIGHT / (hi - lo)
    scene = core.Scene(WIDTH, HEIGHT)
    scene.add_line_xform(xs, ys, ax, -ax * xs[0], ay, -ay * hi, (31, 119, 180, 255), 1.0)
    return scene


def ours(xs, ys):
    return line_scene(xs, ys).to_png(dpi=DPI)


def matplotlib_line(xs, ys, fmt, **savefig):
    return matplotlib_bare_figure(WIDTH, HEIGHT, lambda ax: ax.plot(xs, ys, lw=1.0), fmt, **savefig)


def theirs(xs, ys):
    return matplotlib_line(xs, ys, "png", dpi=DPI)


def cases():
    import matplotlib

    from harness import Case

    matplotlib.use("Agg")
    xs, ys = data()
    return [Case("line_1m", ours=lambda: ours(xs, ys), peer=lambda: theirs(xs, ys), target=5.0)]


if __name__ == "__main__":
    import run

    run.main(["line_1m"])
