"""Our PNG, PDF and SVG output as independent readers see it: Pillow, poppler and librsvg.

Every helper returns an RGB array indexed [y, x] on a white page; the PDF and SVG readers draw at
the pixel size of a given PNG array, so the three backends can be compared pixel by pixel.
"""

import io
import os
import shutil
import subprocess

import numpy as np
import pytest
from PIL import Image


def require(tool, package):
    if shutil.which(tool) is None:
        pytest.fail(f"{tool} is missing: install Debian's {package}")


def run_reader(command):
    """Runs an outside reader without the sanitizer runtime our own tests may preload."""
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    return subprocess.run(command, capture_output=True, text=True, timeout=120, env=env)


def on_white(image):
    page = Image.new("RGBA", image.size, (255, 255, 255, 255))
    page.alpha_composite(image.convert("RGBA"))
    return np.asarray(page.convert("RGB")).astype(np.int16)


def png_pixels(scene, dpi=72):
    return on_white(Image.open(io.BytesIO(scene.to_png(dpi=dpi))))


def pdf_pixels(scene, tmp_path, like, name="scene"):
    """The page as poppler's pdftoppm draws it at the pixel size of the array `like`."""
    require("pdftoppm", "poppler-utils")
    height, width = like.shape[:2]
    source = tmp_path / f"{name}.pdf"
    source.write_bytes(scene.to_pdf())
    done = run_reader(["pdftoppm", "-png", "-singlefile", "-scale-to-x", str(width),
                        "-scale-to-y", str(height), str(source), str(tmp_path / name)])
    assert done.returncode == 0, done.stderr
    return on_white(Image.open(tmp_path / f"{name}.png"))


def svg_pixels(scene, tmp_path, like, name="scene"):
    """The document as librsvg's rsvg-convert draws it at the pixel size of the array `like`."""
    require("rsvg-convert", "librsvg2-bin")
    height, width = like.shape[:2]
    source, target = tmp_path / f"{name}.svg", tmp_path / f"{name}.png"
    source.write_text(scene.to_svg(), encoding="utf-8")
    done = run_reader(["rsvg-convert", "-f", "png", "-w", str(width), "-h", str(height),
                        "-o", str(target), str(source)])
    assert done.returncode == 0 and done.stderr == "", done.stderr
    return on_white(Image.open(target))


def chromium_pixels(scene, tmp_path, like, dpi, name="scene"):
    """The document as headless Chromium draws it, or None where Chromium is not installed.
    The page must be a whole number of CSS pixels (multiples of 3 pt)."""
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if browser is None:
        return None
    height, width = like.shape[:2]
    scale = dpi / 96.0  # device pixels per CSS pixel
    source, target = tmp_path / f"{name}.svg", tmp_path / f"{name}-chromium.png"
    source.write_text(scene.to_svg(), encoding="utf-8")
    done = run_reader([browser, "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                        f"--force-device-scale-factor={scale}",
                        f"--window-size={round(width / scale)},{round(height / scale)}",
                        f"--screenshot={target}", source.as_uri()])
    assert done.returncode == 0, done.stderr
    pixels = on_white(Image.open(target))
    assert pixels.shape == like.shape
    return pixels


def pdf_text(scene, tmp_path, name="scene"):
    """The page's text as poppler's pdftotext extracts it."""
    require("pdftotext", "poppler-utils")
    source = tmp_path / f"{name}.pdf"
    source.write_bytes(scene.to_pdf())
    done = run_reader(["pdftotext", "-enc", "UTF-8", str(source), "-"])
    assert done.returncode == 0, done.stderr
    return done.stdout


def ink_box(pixels, threshold=128):
    """(left, top, right, bottom) of the pixels darker than `threshold` on a white page."""
    ys, xs = np.nonzero(pixels.min(axis=2) < threshold)
    assert len(xs), "nothing was drawn"
    return int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max())
