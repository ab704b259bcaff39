"""Rendering at print resolution, each scene drawn by us, by matplotlib (Agg) and by
skia-python in the same run; every side builds its scene, rasterizes it and encodes PNG.

text_labels_300dpi: 2,000 labels of about 20 characters at 9 pt on an 800 x 600 pt page, at
300 dpi. matplotlib draws them with ax.text in the same font file (the built-in body face's
bytes registered with its font manager); skia (`_skia` case) draws them with drawString in a
Typeface made from the same bytes. We and matplotlib kern; skia maps characters to glyphs
without shaping. Targets: 10x matplotlib, ahead of skia.

images_200_600dpi: 200 RGBA images of 16 x 16 px, each into a 12 x 12 pt square of the same
page, at 600 dpi, nearest sampling: matplotlib with imshow(interpolation="nearest"), skia
with drawImageRect and nearest sampling options. Targets: 3x matplotlib, ahead of skia.

figure_300dpi: one plot at 300 dpi: axes frame, grid, ticks and 21 tick labels, three lines of
1,000 points with a circle marker (filled, with an edge) on every point, title, axis labels,
a legend box with three entries and a colorbar image. matplotlib builds the same figure
with its own API (so its own layout and tick positions, the same font file); skia draws our
primitives at our coordinates (drawPath for lines, two drawCircle calls per marker, as it has
no marker batch). Targets: 5x matplotlib, ahead of skia.

layers_memory: the peak resident memory of to_png for a 4000 x 3000 px page holding 50 nested
groups, each with opacity 0.9 and a clip around its small content, above the process's
baseline, as a multiple of the raster's bytes, measured in a fresh subprocess. Target: 2.

gallery_scaling: for every gallery figure, the median to_png time at 600 dpi over the median
at 150 dpi (16x the pixels); the worst figure's ratio, printed with its name. Target: 20.
"""

import random
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import _veltrano_core as core
from harness import Case, Measure, matplotlib_bare_figure, skia_fill, skia_png, skia_polyline, skia_stroke

PAGE_W, PAGE_H = 800.0, 600.0
BLACK = (0, 0, 0, 255)
GRID = (220, 220, 220, 255)
SERIES = [(31, 119, 180, 255), (255, 127, 14, 255), (44, 160, 44, 255)]
EXAMPLES = Path(__file__).resolve().parent.parent / "examples"


def body_font_file():
    """The built-in body face written to a file, for the peers that load fonts from files."""
    path = Path(tempfile.mkdtemp(prefix="print_render_")) / "body.ttf"
    path.write_bytes(core.body_font_bytes())
    return path


def matplotlib_family(font_path):
    from matplotlib import font_manager

    font_manager.fontManager.addfont(str(font_path))
    return font_manager.FontProperties(fname=str(font_path)).get_name()


def skia_typeface():
    import skia

    return skia.Typeface.MakeFromData(skia.Data.MakeWithCopy(core.body_font_bytes()))


# text_labels_300dpi

WORDS = ["alpha", "beta", "gamma", "delta", "mass", "flux", "time", "rate", "peak", "mean",
         "sample", "noise", "signal", "phase", "width", "depth"]


def labels(seed=5, n=2000):
    rng = random.Random(seed)
    out = []
    for _ in range(n):
        text = f"{rng.choice(WORDS)} {rng.choice(WORDS)} {rng.uniform(0, 1000):.2f}"
        out.append((rng.uniform(0, PAGE_W - 110), rng.uniform(10, PAGE_H - 2), text[:22]))
    return out


def ours_labels(data, dpi):
    scene = core.Scene(PAGE_W, PAGE_H)
    for x, y, text in data:
        scene.add_text(x, y, text, 9.0)
    return scene.to_png(dpi=dpi)


def matplotlib_labels(data, dpi, family):
    def draw(ax):
        ax.set_xlim(0, PAGE_W)
        ax.set_ylim(PAGE_H, 0)
        for x, y, text in data:
            ax.text(x, y, text, family=family, size=9.0, va="baseline")

    return matplotlib_bare_figure(PAGE_W, PAGE_H, draw, dpi=dpi)


def skia_labels(data, dpi, typeface):
    import skia

    font = skia.Font(typeface, 9.0)
    paint = skia.Paint(AntiAlias=True, Color=skia.ColorBLACK)

    def draw(canvas):
        for x, y, text in data:
            canvas.drawString(text, x, y, font, paint)

    return skia_png(PAGE_W, PAGE_H, dpi, draw)


# images_200_600dpi

IMAGE_PX, IMAGE_PT = 16, 12.0


def images(seed=7, n=200):
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(n):
        pixels = rng.integers(0, 256, (IMAGE_PX, IMAGE_PX, 4), dtype=np.uint8)
        pixels[..., 3] = rng.integers(128, 256, (IMAGE_PX, IMAGE_PX))
        x, y = rng.uniform(0, PAGE_W - IMAGE_PT), rng.uniform(0, PAGE_H - IMAGE_PT)
        out.append((float(x), float(y), pixels))
    return out


def ours_images(data, dpi):
    scene = core.Scene(PAGE_W, PAGE_H)
    for x, y, pixels in data:
        scene.add_image(pixels.tobytes(), IMAGE_PX, IMAGE_PX, x, y, IMAGE_PT, IMAGE_PT)
    return scene.to_png(dpi=dpi)


def matplotlib_images(data, dpi):
    def draw(ax):
        for x, y, pixels in data:
            ax.imshow(pixels, extent=(x, x + IMAGE_PT, y + IMAGE_PT, y), interpolation="nearest",
                      aspect="auto")
        ax.set_xlim(0, PAGE_W)
        ax.set_ylim(PAGE_H, 0)

    return matplotlib_bare_figure(PAGE_W, PAGE_H, draw, dpi=dpi)


def skia_images(data, dpi):
    import skia

    nearest = skia.SamplingOptions(skia.FilterMode.kNearest)

    def draw(canvas):
        for x, y, pixels in data:
            image = skia.Image.fromarray(pixels, colorType=skia.kRGBA_8888_ColorType,
                                         alphaType=skia.kUnpremul_AlphaType)
            canvas.drawImageRect(image, skia.Rect.MakeXYWH(x, y, IMAGE_PT, IMAGE_PT), nearest)

    return skia_png(PAGE_W, PAGE_H, dpi, draw)


# figure_300dpi

FIG_W, FIG_H = 640.0, 480.0
AXES = (70.0, 50.0, 470.0, 370.0)  # x, y, width, height in points, y down
COLORBAR = (560.0, 50.0, 15.0, 370.0)
X_RANGE, Y_RANGE = (0.0, 10.0), (-2.0, 2.0)
MARKER_PT = 4.0


def figure_data(seed=3):
    """Everything the figure shows, in page points (y down), shared by our scene and skia."""
    rng = np.random.default_rng(seed)
    x0, y0, w, h = AXES
    xs = np.linspace(*X_RANGE, 1000)

    def page(u, v):
        return (x0 + w * (u - X_RANGE[0]) / (X_RANGE[1] - X_RANGE[0]),
                y0 + h * (Y_RANGE[1] - v) / (Y_RANGE[1] - Y_RANGE[0]))

    series = []
    for k in range(3):
        ys = np.sin(xs * (0.6 + 0.3 * k) + k) * (1.2 - 0.3 * k) + rng.normal(0, 0.08, xs.size)
        series.append(np.c_[page(xs, ys)])
    x_ticks = [(page(v, Y_RANGE[0])[0], f"{v:g}") for v in np.linspace(*X_RANGE, 6)]
    y_ticks = [(page(X_RANGE[0], v)[1], f"{v:+.1f}") for v in np.linspace(*Y_RANGE, 9)]
    cx, cy, cw, ch = COLORBAR
    bar_ticks = [(cy + ch * (1 - t), f"{t:.1f}") for t in np.linspace(0, 1, 6)]
    texts = [(x - 4, y0 + h + 16, label, 9.0) for x, label in x_ticks]
    texts += [(x0 - 30, y + 3, label, 9.0) for y, label in y_ticks]
    texts += [(cx + cw + 6, y + 3, label, 9.0) for y, label in bar_ticks]
    texts += [(x0 + w / 2 - 60, y0 - 14, "Three noisy waves", 14.0),
              (x0 + w / 2 - 20, y0 + h + 36, "time (s)", 11.0)]
    legend = (x0 + w - 120, y0 + 10, 110, 60)
    entries = [(legend[0] + 8, legend[1] + 14 + 18 * k, f"series {k + 1}") for k in range(3)]
    lut = np.array(core.colormap_table("viridis"), dtype=np.uint8)[::-1]
    bar = np.concatenate([lut, np.full((len(lut), 1), 255, np.uint8)], axis=1)
    return {
        "series": series,
        "grid": [[(x, y0), (x, y0 + h)] for x, _ in x_ticks] + [[(x0, y), (x0 + w, y)] for y, _ in y_ticks],
        "ticks": [[(x, y0 + h), (x, y0 + h + 4)] for x, _ in x_ticks]
        + [[(x0 - 4, y), (x0, y)] for y, _ in y_ticks]
        + [[(cx + cw, y), (cx + cw + 3, y)] for y, _ in bar_ticks],
        "texts": texts,
        "ylabel": (x0 - 40, y0 + h / 2 + 25, "amplitude", 11.0),
        "legend": legend,
        "entries": entries,
        "colorbar": bar.tobytes(),
        "colorbar_rows": len(lut),
    }


def rect_points(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def ours_figure(d, dpi):
    s = core.Scene(FIG_W, FIG_H)
    for segment in d["grid"]:
        s.add_path(segment, stroke_color=GRID, stroke_width=0.6)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=AXES)
    for points, color in zip(d["series"], SERIES):
        s.add_line_xform(points[:, 0], points[:, 1], 1, 0, 1, 0, color, stroke_width=1.5)
        s.add_markers_xform(points[:, 0], points[:, 1], 1, 0, 1, 0, "o", MARKER_PT, color,
                            edge_color=BLACK, edge_width=0.5)
    s.end_group()
    s.add_path(rect_points(*AXES), stroke_color=BLACK, stroke_width=1.0, close=True, join="miter")
    for segment in d["ticks"]:
        s.add_path(segment, stroke_color=BLACK, stroke_width=0.8)
    for x, y, text, size in d["texts"]:
        s.add_text(x, y, text, size)
    x, y, text, size = d["ylabel"]
    s.begin_group(0, -1, 1, 0, x, y)
    s.add_text(0, 0, text, size)
    s.end_group()
    s.add_path(rect_points(*d["legend"]), stroke_color=(200, 200, 200, 255), fill_color=(255, 255, 255, 230),
               stroke_width=0.8, close=True)
    for (ex, ey, label), color in zip(d["entries"], SERIES):
        s.add_path([(ex, ey - 3), (ex + 24, ey - 3)], stroke_color=color, stroke_width=1.5)
        s.add_markers_xform([ex + 12], [ey - 3], 1, 0, 1, 0, "o", MARKER_PT, color, edge_color=BLACK,
                            edge_width=0.5)
        s.add_text(ex + 32, ey, label, 9.0)
    s.add_image(d["colorbar"], 1, d["colorbar_rows"], *COLORBAR)
    s.add_path(rect_points(*COLORBAR), stroke_color=BLACK, stroke_width=0.8, close=True, join="miter")
    return s.to_png(dpi=dpi)


def skia_figure(d, dpi, typeface):
    import skia

    def marker(canvas, x, y, fill, edge):
        canvas.drawCircle(x, y, MARKER_PT / 2, fill)
        canvas.drawCircle(x, y, MARKER_PT / 2, edge)

    def draw(canvas):
        grid = skia_stroke(GRID, 0.6)
        for (a, b) in d["grid"]:
            canvas.drawLine(*a, *b, grid)
        canvas.save()
        canvas.clipRect(skia.Rect.MakeXYWH(*AXES), doAntiAlias=True)
        edge = skia_stroke(BLACK, 0.5)
        for points, color in zip(d["series"], SERIES):
            canvas.drawPath(skia_polyline(points), skia_stroke(color, 1.5, "round"))
            fill = skia_fill(color)
            for x, y in points.tolist():
                marker(canvas, x, y, fill, edge)
        canvas.restore()
        canvas.drawRect(skia.Rect.MakeXYWH(*AXES), skia_stroke(BLACK, 1.0, join="miter"))
        ticks = skia_stroke(BLACK, 0.8)
        for (a, b) in d["ticks"]:
            canvas.drawLine(*a, *b, ticks)
        ink = skia.Paint(AntiAlias=True, Color=skia.ColorBLACK)
        for x, y, text, size in d["texts"]:
            canvas.drawString(text, x, y, skia.Font(typeface, size), ink)
        x, y, text, size = d["ylabel"]
        canvas.save()
        canvas.translate(x, y)
        canvas.rotate(-90)
        canvas.drawString(text, 0, 0, skia.Font(typeface, size), ink)
        canvas.restore()
        box = skia.Rect.MakeXYWH(*d["legend"])
        canvas.drawRect(box, skia_fill((255, 255, 255, 230)))
        canvas.drawRect(box, skia_stroke((200, 200, 200, 255), 0.8))
        for (ex, ey, label), color in zip(d["entries"], SERIES):
            canvas.drawLine(ex, ey - 3, ex + 24, ey - 3, skia_stroke(color, 1.5))
            marker(canvas, ex + 12, ey - 3, skia_fill(color), edge)
            canvas.drawString(label, ex + 32, ey, skia.Font(typeface, 9.0), ink)
        bar = np.frombuffer(d["colorbar"], np.uint8).reshape(d["colorbar_rows"], 1, 4)
        image = skia.Image.fromarray(np.ascontiguousarray(bar), colorType=skia.kRGBA_8888_ColorType,
                                     alphaType=skia.kUnpremul_AlphaType)
        canvas.drawImageRect(image, skia.Rect.MakeXYWH(*COLORBAR), skia.SamplingOptions(skia.FilterMode.kNearest))
        canvas.drawRect(skia.Rect.MakeXYWH(*COLORBAR), skia_stroke(BLACK, 0.8, join="miter"))

    return skia_png(FIG_W, FIG_H, dpi, draw)


def matplotlib_figure(dpi, family, seed=3):
    import io

    import matplotlib
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.cm import ScalarMappable
    from matplotlib.figure import Figure

    rng = np.random.default_rng(seed)
    xs = np.linspace(*X_RANGE, 1000)
    with matplotlib.rc_context({"font.family": family}):
        fig = Figure(figsize=(FIG_W / 72, FIG_H / 72), dpi=dpi)
        FigureCanvasAgg(fig)
        x0, y0, w, h = AXES
        ax = fig.add_axes((x0 / FIG_W, 1 - (y0 + h) / FIG_H, w / FIG_W, h / FIG_H))
        for k, color in enumerate(SERIES):
            ys = np.sin(xs * (0.6 + 0.3 * k) + k) * (1.2 - 0.3 * k) + rng.normal(0, 0.08, xs.size)
            ax.plot(xs, ys, color=np.array(color) / 255, linewidth=1.5, marker="o", markersize=MARKER_PT,
                    markeredgecolor="black", markeredgewidth=0.5, label=f"series {k + 1}")
        ax.set_xlim(*X_RANGE)
        ax.set_ylim(*Y_RANGE)
        ax.grid(True, color=np.array(GRID) / 255, linewidth=0.6)
        ax.set_title("Three noisy waves", fontsize=14)
        ax.set_xlabel("time (s)", fontsize=11)
        ax.set_ylabel("amplitude", fontsize=11)
        ax.legend(loc="upper right", fontsize=9)
        cx, cy, cw, ch = COLORBAR
        cax = fig.add_axes((cx / FIG_W, 1 - (cy + ch) / FIG_H, cw / FIG_W, ch / FIG_H))
        fig.colorbar(ScalarMappable(cmap="viridis"), cax=cax)
        buffer = io.BytesIO()
        fig.savefig(buffer, format="png", dpi=dpi)
    return buffer.getvalue()


# layers_memory

LAYERS_PROBE = """
import _veltrano_core as core

def status(field):
    for line in open("/proc/self/status"):
        if line.startswith(field):
            return int(line.split()[1]) * 1024

s = core.Scene(4000, 3000)
s.add_path([(0, 0), (4000, 0), (4000, 3000), (0, 3000)], fill_color=(245, 245, 240, 255), close=True)
for i in range(50):
    x, y = 400 + 60 * i, 300 + 45 * i
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(x - 20, y - 20, 240, 180), opacity=0.9)
    s.add_path([(x, y), (x + 200, y), (x + 200, y + 140), (x, y + 140)],
               fill_color=(40 + 4 * i, 90, 200 - 3 * i, 200), close=True)
    s.add_text(x + 10, y + 30, f"group {i}", 14)
for i in range(50):
    s.end_group()
baseline = status("VmRSS:")
png = s.to_png(dpi=72.0)
print(status("VmHWM:") - baseline)
"""


def layers_peak_multiple():
    run = subprocess.run([sys.executable, "-c", LAYERS_PROBE], check=True, capture_output=True, text=True)
    return int(run.stdout.split()[-1]) / (4000 * 3000 * 4)


# gallery_scaling

def median_seconds(fn, repeat=3):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def gallery_worst_scaling():
    sys.path.insert(0, str(EXAMPLES))
    import gallery

    ratios = {}
    for make in gallery.FIGURES:
        scene = make()
        scene.to_png(dpi=150)
        low = median_seconds(lambda: scene.to_png(dpi=150))
        high = median_seconds(lambda: scene.to_png(dpi=600))
        ratios[make.__name__] = high / low
    worst = max(ratios, key=ratios.get)
    print(f"gallery_scaling: worst figure {worst}; "
          + ", ".join(f"{name} {r:.1f}" for name, r in sorted(ratios.items(), key=lambda kv: -kv[1])),
          flush=True)
    return ratios[worst]


def cases():
    import matplotlib

    matplotlib.use("Agg")
    font_path = body_font_file()
    family = matplotlib_family(font_path)
    typeface = skia_typeface()
    text, pictures, fig = labels(), images(), figure_data()
    return [
        Case("text_labels_300dpi", ours=lambda: ours_labels(text, 300.0),
             peer=lambda: matplotlib_labels(text, 300.0, family), target=10.0, repeat=3),
        Case("text_labels_300dpi_skia", ours=lambda: ours_labels(text, 300.0),
             peer=lambda: skia_labels(text, 300.0, typeface), target=1.0),
        Case("images_200_600dpi", ours=lambda: ours_images(pictures, 600.0),
             peer=lambda: matplotlib_images(pictures, 600.0), target=3.0, repeat=3),
        Case("images_200_600dpi_skia", ours=lambda: ours_images(pictures, 600.0),
             peer=lambda: skia_images(pictures, 600.0), target=1.0, repeat=3),
        Case("figure_300dpi", ours=lambda: ours_figure(fig, 300.0),
             peer=lambda: matplotlib_figure(300.0, family), target=5.0, repeat=3),
        Case("figure_300dpi_skia", ours=lambda: ours_figure(fig, 300.0),
             peer=lambda: skia_figure(fig, 300.0, typeface), target=1.0),
        Measure("layers_memory", layers_peak_multiple, target=2.0, unit="x raster"),
        Measure("gallery_scaling", gallery_worst_scaling, target=20.0, unit="x"),
    ]


if __name__ == "__main__":
    import run

    run.main(["text_labels_300dpi", "images_200_600dpi", "figure_300dpi", "layers_memory", "gallery_scaling"])
