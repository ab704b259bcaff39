"""svg_line_1m: the 1,000,000-point noisy line of line_1m written as SVG, against matplotlib
plot + savefig SVG of the same plot.

Run with the built module on PYTHONPATH: python bench/run.py svg_line_1m
Both draw the line alone (matplotlib's axes are switched off) on the 640 x 480 pt page of
line_1m; matplotlib uses its default path simplification, ours the line fast path's.
"""

from line_1m import data, line_scene, matplotlib_line


def cases():
    import matplotlib

    from harness import Case

    matplotlib.use("Agg")
    xs, ys = data()
    return [Case("svg_line_1m", ours=lambda: line_scene(xs, ys).to_svg(),
                 peer=lambda: matplotlib_line(xs, ys, "svg"), target=5.0)]
