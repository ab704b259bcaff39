"""text_measure: measure_text of 10,000 distinct short labels, against matplotlib measuring the
same labels with the same font file through its Agg renderer's text extent.

Run with the built module on PYTHONPATH: python bench/text_measure.py
Both sides measure in the regular body face at 10 pt; matplotlib is given the very file the core
resolved (body_font_bytes) and asked for get_text_width_height_descent without math parsing.
"""

import os
import tempfile
import time

import _veltrano_core as core

LABELS = 10_000
SIZE = 10.0


def labels():
    return [f"{i * 0.37:.4g} {('kPa', 'ms', 'Hz', 'dB')[i % 4]}" for i in range(LABELS)]


def best_of(fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def ours(scene, texts):
    measure = scene.measure_text
    return [measure(text, SIZE) for text in texts]


def theirs(renderer, props, texts):
    extent = renderer.get_text_width_height_descent
    return [extent(text, props, ismath=False) for text in texts]


def main():
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import RendererAgg
    from matplotlib.font_manager import FontProperties

    texts = labels()
    assert len(set(texts)) == LABELS
    scene = core.Scene(100.0, 100.0)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "body.ttf")
        with open(path, "wb") as f:
            f.write(core.body_font_bytes())
        # At 72 dpi one pixel is one point, so both sides report points.
        renderer = RendererAgg(100, 100, 72)
        props = FontProperties(fname=path, size=SIZE)
        ours(scene, texts)
        theirs(renderer, props, texts)
        ours_s = best_of(lambda: ours(scene, texts))
        theirs_s = best_of(lambda: theirs(renderer, props, texts))
        widest = max(zip(ours(scene, texts), theirs(renderer, props, texts)))
    print(f"text_measure: veltrano {ours_s * 1e3:.1f} ms, matplotlib {theirs_s * 1e3:.1f} ms, "
          f"ratio {theirs_s / ours_s:.1f}x (widest label {widest[0]:.2f} pt vs {widest[1][0]:.2f} px)")


if __name__ == "__main__":
    main()
