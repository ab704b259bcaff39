"""pdf_text_page: a page with 2,000 text labels and 50,000 line segments written as PDF, against
matplotlib text + plot + savefig(format="pdf") of the same content.

Run with the built module on PYTHONPATH: python bench/pdf_text_page.py
Both draw the content alone (matplotlib's axes are switched off) on an 800 x 600 pt page: 100
polylines of 500 segments each (no simplification on either side) and 2,000 short labels in the
body font at 7 pt. Both embed subsetted fonts and compress their content streams.
"""

import io

import numpy as np

import _veltrano_core as core

WIDTH, HEIGHT = 800.0, 600.0
LINES, SEGMENTS = 100, 500
LABELS = 2_000
SIZE = 7.0


def data(seed=5):
    rng = np.random.default_rng(seed)
    xs = np.linspace(0.0, 1.0, SEGMENTS + 1)
    ys = np.cumsum(rng.normal(0.0, 0.01, (LINES, SEGMENTS + 1)), axis=1) + np.linspace(0.05, 0.95, LINES)[:, None]
    label_xy = rng.uniform(0.02, 0.9, (LABELS, 2))
    labels = [f"label {i}: {v:.3f}" for i, v in enumerate(rng.normal(0.0, 1.0, LABELS))]
    return xs, ys, label_xy, labels


def ours(xs, ys, label_xy, labels):
    scene = core.Scene(WIDTH, HEIGHT)
    for row in ys:
        scene.add_line_xform(xs, row, WIDTH, 0.0, -HEIGHT, HEIGHT, (31, 119, 180, 255), 0.5, simplify=False)
    for (x, y), text in zip(label_xy, labels):
        scene.add_text(x * WIDTH, (1.0 - y) * HEIGHT, text, SIZE)
    return scene.to_pdf()


def theirs(xs, ys, label_xy, labels):
    import matplotlib.pyplot as plt

    fig = plt.figure(figsize=(WIDTH / 72, HEIGHT / 72))
    ax = fig.add_axes((0, 0, 1, 1))
    ax.set_axis_off()
    ax.set_xlim(0, 1)
    ax.set_ylim(0, 1)
    for row in ys:
        ax.plot(xs, row, color="#1f77b4", linewidth=0.5)
    for (x, y), text in zip(label_xy, labels):
        ax.text(x, y, text, fontsize=SIZE)
    buf = io.BytesIO()
    fig.savefig(buf, format="pdf")
    plt.close(fig)
    return buf.getvalue()


def cases():
    import matplotlib

    from harness import Case

    matplotlib.use("Agg")
    matplotlib.rcParams["pdf.fonttype"] = 42
    matplotlib.rcParams["path.simplify"] = False
    args = data()
    return [Case("pdf_text_page", ours=lambda: ours(*args), peer=lambda: theirs(*args),
                 target=5.0, repeat=3)]


if __name__ == "__main__":
    import run

    run.main(["pdf_text_page"])
