"""heatmap_2k: a 2000 x 2000 field colormapped into a 6 x 6 in page at 100 dpi, against
matplotlib imshow + savefig of the same field and colormap.

Run with the built module on PYTHONPATH: python bench/heatmap_2k.py
Both fill the whole page with the image alone (matplotlib's axes are switched off, antialiased
resampling as it defaults to) and encode a PNG.
"""


import numpy as np

import _veltrano_core as core
from harness import matplotlib_bare_figure

SIDE = 2000
PAGE = 6 * 72.0
DPI = 100.0
CMAP = "viridis"


def field(seed=5):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:SIDE, 0:SIDE] / SIDE
    return np.sin(9 * x) * np.cos(7 * y) + rng.normal(0.0, 0.2, (SIDE, SIDE))


def ours(values, lut, vmin, vmax):
    scene = core.Scene(PAGE, PAGE)
    scene.add_colormapped_image(values.ravel(), SIDE, SIDE, vmin, vmax, lut, True,
                                0.0, 0.0, PAGE, PAGE)
    return scene.to_png(dpi=DPI)


def theirs(values, vmin, vmax):
    def draw(ax):
        ax.imshow(values, cmap=CMAP, vmin=vmin, vmax=vmax, aspect="auto")

    return matplotlib_bare_figure(PAGE, PAGE, draw, dpi=DPI)


def cases():
    import matplotlib

    from harness import Case

    matplotlib.use("Agg")
    values = field()
    vmin, vmax = float(values.min()), float(values.max())
    lut = core.colormap_rgba_lut(core.colormap_table(CMAP), 1.0)
    return [Case("heatmap_2k", ours=lambda: ours(values, lut, vmin, vmax),
                 peer=lambda: theirs(values, vmin, vmax), target=3.0)]


if __name__ == "__main__":
    import run

    run.main(["heatmap_2k"])
