"""svg_line_1m: the 1,000,000-point noisy line of line_1m written as SVG, against matplotlib
plot + savefig SVG of the same plot.

Run with the built module on PYTHONPATH: python bench/svg_line_1m.py
Both draw the line alone (matplotlib's axes are switched off) on a 640 x 480 pt page;
matplotlib uses its default path simplification, ours the line fast path's.
"""

import io
import time

import numpy as np

import _veltrano_core as core

WIDTH, HEIGHT = 640.0, 480.0
N = 1_000_000


def data(seed=3):
    rng = np.random.default_rng(seed)
    xs = np.arange(N, dtype=np.float64)
    ys = np.sin(xs / N * 12.0) + rng.normal(0.0, 0.3, N)
    return xs, ys


def best_of(fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def ours(xs, ys):
    # Data to points: x over the page width, y up over the page height.
    ax = WIDTH / (xs[-1] - xs[0])
    lo, hi = float(ys.min()), float(ys.max())
    ay = -HEIGHT / (hi - lo)
    scene = core.Scene(WIDTH, HEIGHT)
    scene.add_line_xform(xs, ys, ax, -ax * xs[0], ay, -ay * hi, (31, 119, 180, 255), 1.0)
    return scene.to_svg()


def theirs(xs, ys):
    import matplotlib.pyplot as plt

    fig = plt.figure(figsize=(WIDTH / 72, HEIGHT / 72))
    ax = fig.add_axes((0, 0, 1, 1))
    ax.set_axis_off()
    ax.plot(xs, ys, lw=1.0)
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def main():
    import matplotlib

    matplotlib.use("Agg")
    xs, ys = data()
    ours_doc = ours(xs, ys)
    theirs_doc = theirs(xs, ys)
    ours_s = best_of(lambda: ours(xs, ys))
    theirs_s = best_of(lambda: theirs(xs, ys))
    print(f"svg_line_1m: veltrano {ours_s * 1e3:.1f} ms ({len(ours_doc) / 1e6:.1f} MB), "
          f"matplotlib {theirs_s * 1e3:.1f} ms ({len(theirs_doc) / 1e6:.1f} MB), "
          f"ratio {theirs_s / ours_s:.1f}x")


if __name__ == "__main__":
    main()
