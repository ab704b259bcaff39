"""Renders one figure with text and math in every output format into a folder.

Run with nothing but the installed wheel: no NumPy, no host fonts, no compiler.
"""

import sys
from pathlib import Path

import _veltrano_core as core

LABEL = "Installed wheel"
MATH = r"$\sum_{i=1}^{n} \alpha_i^2 = \sqrt{\frac{x}{y}}$"


def figure(phase: int) -> core.Scene:
    scene = core.Scene(320, 160)
    scene.add_path([(20, 140), (100, 40 + 30 * phase), (180, 120), (300, 30)],
                   stroke_color=(31, 119, 180, 255), stroke_width=2.0)
    scene.add_text(20, 30, LABEL, 18.0, color=(0, 0, 0, 255))
    scene.add_math(20, 100, MATH, 16.0, color=(200, 30, 30, 255))
    return scene


def main() -> None:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    scene = figure(0)
    (out / "figure.png").write_bytes(scene.to_png(dpi=144.0))
    (out / "figure.svg").write_text(scene.to_svg(), encoding="utf-8")
    (out / "figure.pdf").write_bytes(scene.to_pdf())
    (out / "figure.gif").write_bytes(core.scenes_to_gif([figure(0), figure(1)], 1.0, 20))
    (out / "body_font.txt").write_text(core.resolved_font_name())


if __name__ == "__main__":
    main()
