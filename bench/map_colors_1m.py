"""map_colors_1m: 1,000,000 values through a norm and a colormap.

Two peers per norm:
- matplotlib's Normalize / LogNorm + Colormap(bytes=True) (target 1x);
- our exact mapping written in NumPy (`numpy_map_colors`): the same norm, clamp, single-precision
  rounding and transparent black for values that do not transform to a finite number. Its output
  is checked against ours once before timing.
Ours returns a list of (r, g, b, a) tuples as the interface requires; both peers return an
N x 4 uint8 array, which is cheaper to build.

Run with the built module on PYTHONPATH: python bench/map_colors_1m.py
"""

import sys

import numpy as np

import _veltrano_core as core

N = 1_000_000
CMAP = "viridis"
VMIN, VMAX = 0.1, 10.0


def numpy_map_colors(values, lut_rgba, vmin, vmax, norm):
    """Every value's LUT entry as ColorMapper picks it, as an N x 4 uint8 array."""
    forward = np.log10 if norm == "log" else (lambda v: v)
    with np.errstate(divide="ignore", invalid="ignore"):
        lo, hi = forward(np.float64(vmin)), forward(np.float64(vmax))
        span = hi - lo if lo < hi else 1.0
        u = forward(np.where(values > 0, values, np.nan)) if norm == "log" else values
        t = (u - lo) / span
    t = np.clip(np.nan_to_num(t, nan=0.0), 0.0, 1.0)
    scaled = t.astype(np.float32) * np.float32(255)
    index = scaled.astype(np.int32)
    index += (scaled - index.astype(np.float32)) >= np.float32(0.5)
    np.minimum(index, 255, out=index)
    out = lut_rgba[index]
    out[~np.isfinite(u)] = 0
    return out


def cases():
    import matplotlib

    from harness import Case

    values = np.random.default_rng(7).lognormal(0.0, 1.0, N)
    lut = core.colormap_rgba_lut(core.colormap_table(CMAP), 1.0)
    lut_rgba = np.frombuffer(lut, dtype=np.uint8).reshape(256, 4)
    cmap = matplotlib.colormaps[CMAP]
    out = []
    for norm, peer in [("linear", matplotlib.colors.Normalize(VMIN, VMAX)),
                       ("log", matplotlib.colors.LogNorm(VMIN, VMAX))]:
        def ours(norm=norm):
            return core.map_colors(values, lut, VMIN, VMAX, norm)

        def numpy_peer(norm=norm):
            return numpy_map_colors(values, lut_rgba, VMIN, VMAX, norm)

        if not np.array_equal(np.array(ours(), dtype=np.uint8), numpy_peer()):
            raise AssertionError(f"map_colors_1m_{norm}: the NumPy mapping differs from ours")
        out.append(Case(f"map_colors_1m_{norm}", ours=ours,
                        peer=lambda peer=peer: cmap(peer(values), bytes=True), target=1.0))
        out.append(Case(f"map_colors_1m_{norm}_numpy", ours=ours, peer=numpy_peer, target=1.5))
    return out


if __name__ == "__main__":
    import run

    sys.exit(run.main(["map_colors_1m"]))
