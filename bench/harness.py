"""What a benchmark module offers the runner: `cases()` returning a list of Case.

A case pairs our operation with a peer doing the same work. The runner calls each once to
warm up, then alternates them `repeat` times and compares the medians (ratio = peer / ours,
so higher is better for us). A side that measures itself (for instance in a subprocess)
gives `samples(repeat)` returning its own timings instead of a callable.
"""

import io
import math
from dataclasses import dataclass, field
from typing import Callable, Optional


@dataclass
class Case:
    name: str
    ours: Optional[Callable[[], object]] = None
    peer: Optional[Callable[[], object]] = None
    target: float = 1.0
    repeat: int = 5
    ours_samples: Optional[Callable[[int], list]] = None
    peer_samples: Optional[Callable[[int], list]] = None
    # Extra facts printed with the result (sizes, peak memory...).
    notes: Callable[[], str] = field(default=lambda: "")


@dataclass
class Measure:
    """A case whose result is a measured quantity rather than a timing against a peer,
    such as a peak memory multiple; `target` is the upper bound it must stay under."""

    name: str
    run: Callable[[], float]
    target: float
    unit: str = ""


def matplotlib_bare_figure(width_pt, height_pt, draw, fmt="png", **savefig):
    """The bytes matplotlib saves for a figure of width x height points whose one axes fills
    it with frame and ticks switched off; `draw(axes)` adds the content."""
    import matplotlib.pyplot as plt

    fig = plt.figure(figsize=(width_pt / 72, height_pt / 72))
    ax = fig.add_axes((0, 0, 1, 1))
    ax.set_axis_off()
    draw(ax)
    buf = io.BytesIO()
    fig.savefig(buf, format=fmt, **savefig)
    plt.close(fig)
    return buf.getvalue()


def skia_png(width_pt, height_pt, dpi, draw):
    """PNG bytes of a white page of width x height points that `draw(canvas)` fills in
    points, y down."""
    import skia

    surface = skia.Surface(math.ceil(width_pt * dpi / 72), math.ceil(height_pt * dpi / 72))
    canvas = surface.getCanvas()
    canvas.clear(skia.ColorWHITE)
    canvas.scale(dpi / 72, dpi / 72)
    draw(canvas)
    return bytes(surface.makeImageSnapshot().encodeToData())


def skia_color(rgba):
    import skia

    r, g, b, a = (int(c) for c in rgba)
    return skia.Color(r, g, b, a)


def skia_stroke(rgba, width, cap="butt", join="round"):
    import skia

    caps = {"butt": skia.Paint.kButt_Cap, "round": skia.Paint.kRound_Cap}
    joins = {"round": skia.Paint.kRound_Join, "miter": skia.Paint.kMiter_Join}
    return skia.Paint(Color=skia_color(rgba), AntiAlias=True, Style=skia.Paint.kStroke_Style,
                      StrokeWidth=width, StrokeCap=caps[cap], StrokeJoin=joins[join], StrokeMiter=4)


def skia_fill(rgba):
    import skia

    return skia.Paint(Color=skia_color(rgba), AntiAlias=True, Style=skia.Paint.kFill_Style)


def skia_polyline(points, close=False):
    import skia

    path = skia.Path()
    path.addPoly([skia.Point(float(x), float(y)) for x, y in points], close)
    return path
