"""gif_60: 60 frames of 640 x 480 px, each a 3,000-point moving wave (a few thousand line
segments) in an axes frame, encoded as an animated GIF, against matplotlib's FuncAnimation
saved with its Pillow writer. Target: at least 5x. apng_60 encodes the same frames as an
animated PNG against the same writer producing APNG (for information).

Run with the built module on PYTHONPATH: python bench/run.py gif_60 apng_60
"""

import os
import tempfile

import numpy as np

import _veltrano_core as core

FRAMES = 60
POINTS = 3000
WIDTH, HEIGHT = 640, 480  # points; at 72 dpi also pixels
XS = np.linspace(0.0, 4 * np.pi, POINTS)


def wave(k):
    return np.sin(XS - 2 * np.pi * k / FRAMES) + 0.3 * np.sin(3.1 * XS + k / 7)


def our_scenes():
    # Axes box from (80, 58) to (576, 427) as matplotlib places it on this figure.
    x0, x1, y0, y1 = 80.0, 576.0, 58.0, 427.0
    ax = (x1 - x0) / (XS[-1] - XS[0])
    bx = x0 - ax * XS[0]
    ay = -(y1 - y0) / 3.0
    by = (y0 + y1) / 2
    scenes = []
    for k in range(FRAMES):
        scene = core.Scene(WIDTH, HEIGHT)
        scene.add_path([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], stroke_color=(0, 0, 0, 255),
                       stroke_width=0.8, close=True)
        scene.add_line_xform(XS, wave(k), ax, bx, ay, by, (31, 119, 180, 255), stroke_width=1.5,
                             simplify=False)
        scenes.append(scene)
    return scenes


def ours_gif():
    return core.scenes_to_gif(our_scenes(), 1.0, 5)


def ours_apng():
    return core.scenes_to_apng(our_scenes(), 72.0, 1, 20)


def matplotlib_animation(suffix):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.animation import FuncAnimation, PillowWriter

    def run():
        figure, axes = plt.subplots(figsize=(6.4, 4.8), dpi=100)
        axes.set_xlim(XS[0], XS[-1])
        axes.set_ylim(-1.5, 1.5)
        axes.set_xticks([])
        axes.set_yticks([])
        (line,) = axes.plot(XS, wave(0), linewidth=1.5)
        line.set_antialiased(True)

        def update(k):
            line.set_ydata(wave(k))
            return (line,)

        animation = FuncAnimation(figure, update, frames=FRAMES, blit=False)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "wave" + suffix)
            animation.save(path, writer=PillowWriter(fps=20))
            size = os.path.getsize(path)
        plt.close(figure)
        return size

    return run


def cases():
    from harness import Case

    return [
        Case("gif_60", ours=ours_gif, peer=matplotlib_animation(".gif"), target=5.0, repeat=3,
             notes=lambda: f"ours {len(ours_gif()) / 1e3:.0f} kB"),
        Case("apng_60", ours=ours_apng, peer=matplotlib_animation(".png"), target=1.0, repeat=3,
             notes=lambda: "for information"),
    ]
