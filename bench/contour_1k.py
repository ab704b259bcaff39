"""contour_1k: iso-lines of a smooth 1000 x 1000 field at 10 levels, against matplotlib's
contour generator (contourpy, line output, one polyline array per line). Target: at least 1x.
Ours returns Python lists of point tuples as the interface requires; contourpy NumPy arrays.

Run with the built module on PYTHONPATH: python bench/contour_1k.py (or bench/run.py)
"""

import sys

import numpy as np

import _veltrano_core as core

SIDE = 1000
LEVELS = 10


def field():
    y, x = np.mgrid[0:SIDE, 0:SIDE] / 100.0
    return np.sin(x) * np.cos(y * 1.3) + 0.3 * np.sin(x * 0.37 + y * 0.21)


def cases():
    import contourpy

    from harness import Case

    z = field()
    levels = np.linspace(z.min(), z.max(), LEVELS + 2)[1:-1]
    flat = z.ravel()

    def theirs():
        generator = contourpy.contour_generator(z=z, line_type="Separate")
        for level in levels:
            generator.lines(level)

    return [Case("contour_1k", ours=lambda: core.contour_lines(flat, SIDE, SIDE, levels),
                 peer=theirs, target=1.0)]


if __name__ == "__main__":
    import run

    sys.exit(run.main(["contour_1k"]))
