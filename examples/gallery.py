"""Builds example figures on the native core and writes them into a folder.

    python examples/gallery.py out/

Each figure is one function that takes nothing and returns a finished Scene; WRITERS turns
every scene into the files of each output format.
"""

import math
import random
import sys
from pathlib import Path

import _veltrano_core as core

BLACK = (0, 0, 0, 255)
GRID = (220, 220, 220, 255)
BLUE = (31, 119, 180, 255)
ORANGE = (255, 127, 14, 255)
GREEN = (44, 160, 44, 255)
RED = (214, 39, 40, 255)

FIGURES = []
WRITERS = {}
ANIMATIONS = []


def figure(function):
    FIGURES.append(function)
    return function


def animation(function):
    ANIMATIONS.append(function)
    return function


def writer(suffix):
    def register(function):
        WRITERS[suffix] = function
        return function

    return register


@writer("png")
def write_png(scene, path):
    path.write_bytes(scene.to_png(dpi=150))


@writer("svg")
def write_svg(scene, path):
    path.write_text(scene.to_svg(dpi=150), encoding="utf-8")


@writer("pdf")
def write_pdf(scene, path):
    # Tagged, so the page is one figure with a description screen readers can announce.
    name = path.stem.replace("_", " ")
    path.write_bytes(scene.to_pdf(tagged=True, title=name, alt=f"Example figure: {name}"))


def axes_box(scene, x, y, w, h, ticks=5):
    """An axes frame with grid lines and tick marks; returns the data-to-page mapping."""
    for i in range(ticks + 1):
        gx = x + w * i / ticks
        gy = y + h * i / ticks
        scene.add_path([(gx, y), (gx, y + h)], stroke_color=GRID, stroke_width=0.6)
        scene.add_path([(x, gy), (x + w, gy)], stroke_color=GRID, stroke_width=0.6)
        scene.add_path([(gx, y + h), (gx, y + h + 4)], stroke_color=BLACK, stroke_width=0.8)
        scene.add_path([(x - 4, gy), (x, gy)], stroke_color=BLACK, stroke_width=0.8)
    scene.add_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], stroke_color=BLACK,
                   stroke_width=1.0, close=True, join="miter")
    return lambda u, v: (x + w * u, y + h * (1 - v))


@figure
def line_plot():
    scene = core.Scene(400, 300)
    to_page = axes_box(scene, 50, 30, 320, 220)
    for k, (color, dash) in enumerate([(BLUE, None), (ORANGE, [6, 3]), (GREEN, [1.5, 2.5])]):
        points = [to_page(i / 200, 0.5 + 0.4 * math.sin(2 * math.pi * (i / 200 * (k + 1)) + k))
                  for i in range(201)]
        scene.add_path(points, stroke_color=color, stroke_width=1.8, dash=dash,
                       cap="round" if dash == [1.5, 2.5] else "butt")
    return scene


@figure
def filled_areas():
    scene = core.Scene(400, 300)
    to_page = axes_box(scene, 50, 30, 320, 220)
    xs = [i / 100 for i in range(101)]
    lower = [0.2 + 0.1 * math.sin(6 * x) for x in xs]
    upper = [0.6 + 0.2 * math.cos(4 * x) for x in xs]
    band = [to_page(x, v) for x, v in zip(xs, upper)] + [to_page(x, v) for x, v in zip(xs[::-1], lower[::-1])]
    scene.add_path(band, fill_color=(31, 119, 180, 90), stroke_color=BLUE, stroke_width=1.2, close=True)
    bars = [(0.1, 0.3), (0.3, 0.5), (0.5, 0.8), (0.7, 0.45), (0.9, 0.2)]
    for x, v in bars:
        corners = [to_page(x - 0.06, 0), to_page(x + 0.06, 0), to_page(x + 0.06, v), to_page(x - 0.06, v)]
        scene.add_path(corners, fill_color=(255, 127, 14, 160), stroke_color=BLACK, stroke_width=0.6,
                       close=True, join="miter")
    star = [to_page(0.5 + 0.18 * math.cos(math.pi / 2 + k * 4 * math.pi / 5),
                    0.55 + 0.25 * math.sin(math.pi / 2 + k * 4 * math.pi / 5)) for k in range(5)]
    scene.add_path(star, fill_color=(214, 39, 40, 200), close=True, fill_rule="evenodd")
    return scene


@figure
def clipped_groups():
    scene = core.Scene(400, 300)
    axes_box(scene, 50, 30, 320, 220)
    # A clipped, rotated, translucent group holding another clipped group.
    angle = math.radians(15)
    c, s = math.cos(angle), math.sin(angle)
    scene.begin_group(c, s, -s, c, 120, 40, clip=(0, 0, 220, 160), opacity=0.75)
    for i in range(12):
        scene.add_path([(i * 20 - 40, -20), (i * 20 + 60, 200)], stroke_color=BLUE, stroke_width=6)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(110, 80, 60), opacity=0.6)
    scene.add_path([(0, 0), (220, 0), (220, 160), (0, 160)], fill_color=RED, close=True)
    scene.end_group()
    scene.end_group()
    scene.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(300, 220, 50), opacity=0.5)
    scene.add_path([(200, 150), (400, 150), (400, 300), (200, 300)], fill_color=GREEN, close=True)
    scene.end_group()
    return scene


def labelled_axes(scene, box, xlim, ylim, xlabel, ylabel, title):
    """A framed plot area with nice ticks and text labels; returns (ax, bx, ay, by), the affine
    map from data to page for the fast paths."""
    x, y, w, h = box
    ax = w / (xlim[1] - xlim[0])
    ay = -h / (ylim[1] - ylim[0])
    bx, by = x - ax * xlim[0], y + h - ay * ylim[0]
    size = 9.0
    for value, text in core.nice_ticks(*xlim):
        px = ax * value + bx
        if x - 0.01 <= px <= x + w + 0.01:
            scene.add_path([(px, y + h), (px, y + h + 4)], stroke_color=BLACK, stroke_width=0.8)
            scene.add_text(px - scene.measure_text(text, size) / 2, y + h + 6 + size, text, size)
    for value, text in core.nice_ticks(*ylim):
        py = ay * value + by
        if y - 0.01 <= py <= y + h + 0.01:
            scene.add_path([(x - 4, py), (x, py)], stroke_color=BLACK, stroke_width=0.8)
            scene.add_text(x - 7 - scene.measure_text(text, size), py + size * 0.35, text, size)
    scene.add_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], stroke_color=BLACK,
                   stroke_width=1.0, close=True, join="miter")
    scene.add_text(x + w / 2 - scene.measure_text(xlabel, 10) / 2, y + h + 34, xlabel, 10)
    scene.begin_group(0, -1, 1, 0, x - 38, y + h / 2 + scene.measure_text(ylabel, 10) / 2)
    scene.add_text(0, 0, ylabel, 10)
    scene.end_group()
    scene.add_text(x + w / 2 - scene.measure_text(title, 12) / 2, y - 10, title, 12)
    return ax, bx, ay, by


@figure
def million_point_line():
    import numpy as np

    rng = np.random.default_rng(1)
    n = 1_000_000
    t = np.linspace(0.0, 10.0, n)
    walk = np.cumsum(rng.normal(0.0, 0.004, n))
    signal = np.sin(2 * t) + 0.3 * walk + rng.normal(0.0, 0.05, n)
    scene = core.Scene(480, 320)
    box = (70, 40, 380, 220)
    lo, hi = min(float(signal.min()), -1.0), max(float(signal.max()), 1.0)
    ax, bx, ay, by = labelled_axes(scene, box, (0.0, 10.0), (lo, hi), "time (s)", "signal",
                                   "1,000,000 points")
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=box)
    scene.add_line_xform(t, signal, ax, bx, ay, by, BLUE, stroke_width=0.8)
    scene.add_line_xform(t, np.sin(2 * t), ax, bx, ay, by, RED, stroke_width=1.5, dash=[5, 3])
    scene.end_group()
    return scene


@figure
def colored_scatter():
    import numpy as np

    rng = np.random.default_rng(2)
    n = 100_000
    xs = rng.normal(0.0, 1.0, n)
    ys = 0.6 * xs + rng.normal(0.0, 0.8, n)
    table = core.colormap_table("viridis")
    density = np.exp(-(xs**2 + (ys - 0.6 * xs) ** 2) / 2)
    index = np.clip((density * 255).astype(int), 0, 255)
    colors = [(*table[i], 200) for i in index.tolist()]
    scene = core.Scene(480, 360)
    box = (70, 40, 380, 260)
    ax, bx, ay, by = labelled_axes(scene, box, (-4.0, 4.0), (-4.0, 4.0), "x", "y",
                                   "100,000 colored markers")
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=box)
    scene.add_markers_xform_colored(xs, ys, ax, bx, ay, by, "o", 3.0, colors)
    scene.add_markers_xform([-3, -2, 2, 3], [3, 3.5, -3, -3.5], ax, bx, ay, by, "^", 10.0, ORANGE,
                            edge_color=BLACK, edge_width=0.8)
    scene.add_band_xform(np.linspace(-4, 4, 50), np.linspace(-4, 4, 50) * 0.6 - 1.0,
                         np.linspace(-4, 4, 50) * 0.6 + 1.0, ax, bx, ay, by, (214, 39, 40, 50))
    scene.end_group()
    return scene


@animation
def travelling_wave():
    """A sine wave moving right, one scene per frame."""
    frames = []
    for step in range(24):
        scene = core.Scene(320, 200)
        to_page = axes_box(scene, 40, 20, 260, 150, ticks=4)
        phase = 2 * math.pi * step / 24
        points = [to_page(i / 240, 0.5 + 0.4 * math.sin(4 * math.pi * i / 240 - phase))
                  for i in range(241)]
        scene.add_path(points, stroke_color=BLUE, stroke_width=2.0)
        scene.add_path([to_page(0.5, 0), to_page(0.5, 1)], stroke_color=RED, stroke_width=1.0,
                       dash=[4, 3])
        frames.append(scene)
    return frames


FORMULAS = [
    r"Fractions: $\frac{a+b}{c} = \frac{1}{2}\left(\frac{x^2}{y_1}\right)$ and $\binom{n}{k}$",
    r"Scripts: $x_i^2 + e^{-t^2/2} + \sigma_{\mathrm{max}}^{(n)}$",
    r"Roots: $\sqrt{x^2+y^2}$, $\sqrt[3]{\frac{a}{b}}$",
    r"$\displaystyle\sum_{i=0}^{n} i = \frac{n(n+1)}{2}$, $\displaystyle\int_0^\infty e^{-x}\,dx = 1$",
    r"$\displaystyle\prod_{p} \frac{1}{1-p^{-s}}$, $\lim_{x \to 0} \frac{\sin x}{x} = 1$",
    r"$A = \begin{pmatrix} a & b \\ c & d \end{pmatrix}$, "
    r"$|x| = \begin{cases} x & x \geq 0 \\ -x & x < 0 \end{cases}$",
    r"Accents: $\hat{x}\ \bar{y}\ \vec{v}\ \dot{a}\ \ddot{b}\ \tilde{n}\ \widehat{abc}$",
    r"Alphabets: $\mathbb{R}\ \mathcal{L}\ \mathfrak{g}\ \mathbf{F}\ \mathsf{S}\ \mathtt{t}$",
    r"Colours: $\textcolor{#d62728}{\alpha} + \textcolor{1f77b4}{\beta} = "
    r"\colorbox{#ffdd88}{\gamma}$",
]


def formula_page(fontset):
    previous = core.get_mathtext_fontset()
    core.set_mathtext_fontset(fontset)
    try:
        scene = core.Scene(520, 470)
        scene.add_text(20, 30, f'Math font set "{fontset}"', 14.0, font="body-bold")
        y = 70
        for label in FORMULAS:
            _, ascent, depth = scene.measure_math(label, 15.0)
            scene.add_math(20, y + ascent, label, 15.0)
            y += ascent + depth + 14
        return scene
    finally:
        core.set_mathtext_fontset(previous)


@figure
def math_sans():
    return formula_page("sans")


@figure
def math_stix():
    return formula_page("stix")


def plot_frame(scene, plot, x_range, y_range):
    """Frame and tick marks at nice ticks; returns the data-to-page mapping."""
    (x0, x1), (y0, y1) = x_range, y_range

    def to_page(x, y):
        return (plot.x + (x - x0) / (x1 - x0) * plot.w, plot.y1 - (y - y0) / (y1 - y0) * plot.h)

    size = 8.0
    for value, label in core.nice_ticks(x0, x1):
        px = to_page(value, y0)[0]
        if plot.x - 1e-9 <= px <= plot.x1 + 1e-9:
            scene.add_path([(px, plot.y1), (px, plot.y1 + 4)], stroke_color=BLACK, stroke_width=0.8)
            width = scene.measure_text(label, size)
            scene.add_text(px - width / 2, plot.y1 + 5 + size, label, size)
    for value, label in core.nice_ticks(y0, y1):
        py = to_page(x0, value)[1]
        if plot.y - 1e-9 <= py <= plot.y1 + 1e-9:
            scene.add_path([(plot.x - 4, py), (plot.x, py)], stroke_color=BLACK, stroke_width=0.8)
            width = scene.measure_text(label, size)
            scene.add_text(plot.x - 6 - width, py + size * 0.35, label, size)
    scene.add_path([(plot.x, plot.y), (plot.x1, plot.y), (plot.x1, plot.y1), (plot.x, plot.y1)],
                   stroke_color=BLACK, stroke_width=1.0, close=True, join="miter")
    return to_page


def single_plot(scene, title, cbar_w=0.0):
    """Lays out a one-axes figure with room for ticks and a title; returns its AxesLayout."""
    cell = (18.0, 6.0, 4.0, 16.0, 30.0, cbar_w, 0.0, 0.0, 10.0 if cbar_w else 0.0)
    layout = core.solve_layout(400, 300, 1, 1, [cell], outer_margin=8)
    axes = layout.axes[0]
    width = scene.measure_text(title, 11.0)
    scene.add_text(axes.title.x + (axes.title.w - width) / 2, axes.title.y + 12, title, 11.0,
                   font="body-bold")
    return axes


@figure
def histogram_with_density():
    rng = random.Random(7)
    values = [rng.gauss(0, 1) for _ in range(3000)] + [rng.gauss(3, 0.6) for _ in range(1200)]
    edges, density = core.histogram(values, 40, density=True)
    grid = [edges[0] + (edges[-1] - edges[0]) * i / 200 for i in range(201)]
    kde = core.gaussian_kde(values, grid, 0.0)
    scene = core.Scene(400, 300)
    axes = single_plot(scene, "Histogram and kernel density")
    top = max(max(density), max(kde)) * 1.08
    to_page = plot_frame(scene, axes.plot, (edges[0], edges[-1]), (0.0, top))
    for lo, hi, d in zip(edges, edges[1:], density):
        bar = [to_page(lo, 0), to_page(hi, 0), to_page(hi, d), to_page(lo, d)]
        scene.add_path(bar, fill_color=(31, 119, 180, 170), stroke_color=(255, 255, 255, 255),
                       stroke_width=0.5, close=True, join="miter")
    scene.add_path([to_page(x, y) for x, y in zip(grid, kde)], stroke_color=RED, stroke_width=1.8)
    return scene


def bumps(w, h):
    centers = [(0.3, 0.35, 0.12, 1.0), (0.7, 0.6, 0.18, -0.8), (0.55, 0.2, 0.08, 0.6)]
    return [sum(a * math.exp(-((c / (w - 1) - cx) ** 2 + (r / (h - 1) - cy) ** 2) / (2 * s * s))
                for cx, cy, s, a in centers)
            for r in range(h) for c in range(w)]


@figure
def filled_contours():
    w, h = 90, 70
    field = bumps(w, h)
    scene = core.Scene(400, 300)
    axes = single_plot(scene, "Filled contours with contour lines", cbar_w=16)
    plot = axes.plot
    lo, hi = core.data_range(field)
    levels = [v for v, _ in core.nice_ticks(lo, hi, 12)]
    edges = [min(lo, levels[0])] + [v for v in levels if lo < v < hi] + [max(hi, levels[-1])]
    table = core.colormap_table("viridis")
    bands = len(edges) - 1
    lut = bytes(c for k in range(bands) for c in (*table[round(k * 255 / max(bands - 1, 1))], 255))
    rgba, iw, ih = core.contourf_image(field, w, h, edges, lut, 4)
    scene.add_image(rgba, iw, ih, plot.x, plot.y, plot.w, plot.h)
    to_page = plot_frame(scene, plot, (0, w - 1), (0, h - 1))
    for _, closed, points in core.contour_lines(field, w, h, edges[1:-1]):
        scene.add_path([to_page(x, y) for x, y in points], stroke_color=(20, 20, 20, 220),
                       stroke_width=0.8, close=closed)
    bar = axes.cbar
    for k in range(bands):
        y_top = bar.y1 - bar.h * (k + 1) / bands
        scene.add_path([(bar.x, y_top), (bar.x1, y_top), (bar.x1, y_top + bar.h / bands),
                        (bar.x, y_top + bar.h / bands)], fill_color=tuple(lut[4 * k:4 * k + 4]),
                       close=True)
    return scene


@figure
def wireframe_3d():
    n = 29
    axis = [-6 + 12 * i / (n - 1) for i in range(n)]

    def z_of(x, y):
        r = math.hypot(x, y)
        return math.sin(r) / r if r else 1.0

    elev, azim = 28.0, -58.0
    x0, x1, y0, y1 = core.cube_screen_bbox(elev, azim)
    scene = core.Scene(400, 340)
    scale = min(360 / (x1 - x0), 300 / (y1 - y0))
    view = dict(ccx=200.0, ccy=170.0, scx=(x0 + x1) / 2, scy=(y0 + y1) / 2, scale=scale)
    box = dict(xmin=-6.0, xspan=12.0, ymin=-6.0, yspan=12.0, zmin=-0.3, zspan=1.3)

    def polyline(xs, ys, zs, color, width):
        px, py, _ = core.project3d(xs, ys, zs, elev, azim, **box, **view)
        scene.add_path(list(zip(px, py)), stroke_color=color, stroke_width=width)

    corners = [(-6.0, -6.0), (6.0, -6.0), (6.0, 6.0), (-6.0, 6.0), (-6.0, -6.0)]
    polyline([c[0] for c in corners], [c[1] for c in corners], [-0.3] * 5, GRID, 1.0)
    for i in range(n):
        polyline([axis[i]] * n, axis, [z_of(axis[i], y) for y in axis], BLUE, 0.7)
        polyline(axis, [axis[i]] * n, [z_of(x, axis[i]) for x in axis], BLUE, 0.7)
    return scene


def write_animation(frames, out, name):
    gif = out / f"{name}.gif"
    gif.write_bytes(core.scenes_to_gif(frames, 100 / 72, 5))
    apng = out / f"{name}_apng.png"
    apng.write_bytes(core.scenes_to_apng(frames, 100.0, 1, 20))
    return [gif, apng]


def label(scene, x, y, text, size=9.0, anchor="left"):
    """Text with its baseline at y, starting at, centred on or ending at x."""
    width = scene.measure_text(text, size)
    shift = {"left": 0.0, "center": width / 2, "right": width}[anchor]
    scene.add_text(x - shift, y, text, size, color=BLACK)


@figure
def heatmap_with_colorbar():
    scene = core.Scene(440, 320)
    nx, ny = 240, 160
    values = [math.sin(6 * i / nx) * math.cos(5 * j / ny) + 0.3 * math.sin(17 * (i + j) / nx)
              for j in range(ny) for i in range(nx)]
    for i in range(nx // 3, nx // 3 + 12):
        values[ny // 2 * nx + i] = math.nan  # masked cells stay transparent
    finite = [v for v in values if not math.isnan(v)]
    lo, hi = min(finite), max(finite)
    lut = core.colormap_rgba_lut(core.colormap_table("viridis"), 1.0)
    axes_box(scene, 50, 30, 300, 240)
    # Data row 0 at the bottom, as on a y axis that grows upwards.
    scene.add_colormapped_image(values, nx, ny, lo, hi, lut, False, 50, 30, 300, 240)
    scene.add_path([(50, 30), (350, 30), (350, 270), (50, 270)], stroke_color=BLACK,
                   stroke_width=1.0, close=True, join="miter")
    # The colorbar: one column of 256 values, low at the bottom.
    steps = [lo + (hi - lo) * k / 255 for k in range(256)]
    scene.add_colormapped_image(steps, 1, 256, lo, hi, lut, False, 372, 30, 16, 240)
    scene.add_path([(372, 30), (388, 30), (388, 270), (372, 270)], stroke_color=BLACK,
                   stroke_width=0.8, close=True, join="miter")
    for value, text in core.nice_ticks(lo, hi, 6):
        if lo <= value <= hi:
            ty = 270 - 240 * (value - lo) / (hi - lo)
            scene.add_path([(388, ty), (392, ty)], stroke_color=BLACK, stroke_width=0.8)
            label(scene, 395, ty + 3, text, 8)
    label(scene, 200, 20, "viridis heatmap with a masked strip", 10, "center")
    return scene


COMPARED = ["viridis", "cividis", "cet_bgy", "turbo", "jet", "RdYlGn", "coolwarm", "hsv"]


@figure
def colormaps_under_cvd():
    """Each colormap as seen with normal vision, deuteranopia and protanopia, with a bar for
    its worst-case deuteranopia safety ratio (the full bar is 1.0)."""
    row, strip = 36, 8
    scene = core.Scene(460, 44 + row * len(COMPARED))
    label(scene, 80, 20, "normal / deuteranopia / protanopia", 8)
    label(scene, 370, 20, "deuteranopia safety", 8)
    for n, name in enumerate(COMPARED):
        table = core.colormap_table(name)
        y = 30 + n * row
        label(scene, 72, y + 15, name, 9, "right")
        strips = [table] + [[core.simulate_cvd(c, kind) for c in table]
                            for kind in ("deuteranopia", "protanopia")]
        for k, colors in enumerate(strips):
            rgba = bytes(v for r, g, b in colors for v in (r, g, b, 255))
            scene.add_image(rgba, len(colors), 1, 80, y + k * (strip + 1), 270, strip)
        ratio = core.cvd_safety_ratio(table, "deuteranopia")
        bottom = y + 3 * strip + 2
        scene.add_path([(370, y), (370 + 60 * ratio, y), (370 + 60 * ratio, bottom), (370, bottom)],
                       fill_color=BLUE if ratio >= 0.5 else RED, close=True)
        scene.add_path([(370, y), (430, y), (430, bottom), (370, bottom)], stroke_color=BLACK,
                       stroke_width=0.6, close=True)
        label(scene, 434, y + 15, f"{ratio:.2f}", 8)
    return scene


def main(out_dir):
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    written = []
    for make in FIGURES:
        scene = make()
        for suffix, write in WRITERS.items():
            path = out / f"{make.__name__}.{suffix}"
            write(scene, path)
            written.append(path)
    for make in ANIMATIONS:
        written += write_animation(make(), out, make.__name__)
    return written


if __name__ == "__main__":
    for path in main(sys.argv[1] if len(sys.argv) > 1 else "out"):
        print(path)
