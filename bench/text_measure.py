"""text_measure: measure_text of 10,000 distinct short labels, against matplotlib measuring the
same labels with the same font file through its Agg renderer's text extent.

Run with the built module on PYTHONPATH: python bench/run.py text_measure
Both sides measure in the regular body face at 10 pt; matplotlib is given the very file the core
resolved (body_font_bytes) and asked for get_text_width_height_descent without math parsing.
"""

import atexit
import os
import shutil
import tempfile

import _veltrano_core as core

LABELS = 10_000
SIZE = 10.0


def labels():
    return [f"{i * 0.37:.4g} {('kPa', 'ms', 'Hz', 'dB')[i % 4]}" for i in range(LABELS)]


def ours(scene, texts):
    measure = scene.measure_text
    return [measure(text, SIZE) for text in texts]


def theirs(renderer, props, texts):
    extent = renderer.get_text_width_height_descent
    return [extent(text, props, ismath=False) for text in texts]


def body_font_file():
    folder = tempfile.mkdtemp(prefix="text_measure-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    path = os.path.join(folder, "body.ttf")
    with open(path, "wb") as f:
        f.write(core.body_font_bytes())
    return path


def cases():
    import matplotlib

    from harness import Case

    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import RendererAgg
    from matplotlib.font_manager import FontProperties

    texts = labels()
    scene = core.Scene(100.0, 100.0)
    # At 72 dpi one pixel is one point, so both sides report points.
    renderer = RendererAgg(100, 100, 72)
    props = FontProperties(fname=body_font_file(), size=SIZE)
    return [Case("text_measure", ours=lambda: ours(scene, texts),
                 peer=lambda: theirs(renderer, props, texts), target=5.0,
                 notes=lambda: f"{len(set(texts))} distinct labels")]


if __name__ == "__main__":
    import subprocess
    import sys

    sys.exit(subprocess.call([sys.executable, os.path.join(os.path.dirname(__file__), "run.py"),
                              "text_measure"]))
