"""map_colors_1m: 1,000,000 values through a norm and a colormap, against matplotlib's
Normalize + Colormap(bytes=True). For information: ours returns a list of (r, g, b, a) tuples
as the interface requires, matplotlib an N x 4 array.

Run with the built module on PYTHONPATH: python bench/map_colors_1m.py
"""


import numpy as np

import _veltrano_core as core

N = 1_000_000
CMAP = "viridis"


def cases():
    import matplotlib

    from harness import Case

    values = np.random.default_rng(7).lognormal(0.0, 1.0, N)
    lut = core.colormap_rgba_lut(core.colormap_table(CMAP), 1.0)
    cmap = matplotlib.colormaps[CMAP]
    out = []
    for norm, peer in [("linear", matplotlib.colors.Normalize(0.1, 10.0)),
                       ("log", matplotlib.colors.LogNorm(0.1, 10.0))]:
        out.append(Case(f"map_colors_1m_{norm}",
                        ours=lambda norm=norm: core.map_colors(values, lut, 0.1, 10.0, norm),
                        peer=lambda peer=peer: cmap(peer(values), bytes=True), target=1.0))
    return out


if __name__ == "__main__":
    import run

    run.main(["map_colors_1m"])
