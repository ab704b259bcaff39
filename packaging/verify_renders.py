"""Checks the files render_check.py wrote with readers independent of the module:
Pillow for PNG and GIF, librsvg and an XML parser for SVG, qpdf, pdftotext, pdftoppm and pypdf
for PDF. Exits non-zero with the reason on the first failure."""

import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

from PIL import Image, ImageChops
from pypdf import PdfReader

LABEL = "Installed wheel"


def inked(image: Image.Image) -> bool:
    """True when the image holds both dark ink and colour, so text and strokes were drawn."""
    rgb = image.convert("RGB")
    extrema = rgb.getextrema()
    return all(lo < 100 for lo, _ in extrema) and any(hi > 150 for _, hi in extrema)


def check(condition: bool, what: str) -> None:
    if not condition:
        sys.exit(f"verify: {what}")
    print(f"ok: {what}")


def main() -> None:
    folder = Path(sys.argv[1])
    check((folder / "body_font.txt").read_text() == "Liberation Sans",
          "the body font is the built-in Liberation Sans in a root without fonts")

    png = Image.open(folder / "figure.png")
    png.load()
    check(png.format == "PNG" and png.size == (640, 320) and inked(png), "PNG decodes at 640x320 with ink")

    gif = Image.open(folder / "figure.gif")
    frames = []
    for index in range(gif.n_frames):
        gif.seek(index)
        frames.append(gif.convert("RGB"))
    check(gif.format == "GIF" and len(frames) == 2 and all(inked(f) for f in frames),
          "GIF decodes to two inked frames")
    check(ImageChops.difference(*frames).getbbox() is not None, "the GIF frames differ")

    svg_path = folder / "figure.svg"
    tree = ET.parse(svg_path)
    texts = "".join(tree.getroot().itertext())
    check(LABEL in texts, "the SVG carries the label as text")
    with tempfile.TemporaryDirectory() as tmp:
        rendered = Path(tmp) / "svg.png"
        subprocess.run(["rsvg-convert", "-f", "png", "-o", str(rendered), str(svg_path)], check=True)
        check(inked(Image.open(rendered)), "librsvg renders the SVG with ink")

        pdf_path = folder / "figure.pdf"
        subprocess.run(["qpdf", "--check", str(pdf_path)], check=True, capture_output=True)
        print("ok: qpdf --check passes")
        text = subprocess.run(["pdftotext", str(pdf_path), "-"], check=True, capture_output=True,
                              text=True).stdout
        check(LABEL in text, "pdftotext finds the label")
        subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", str(pdf_path), f"{tmp}/page"],
                       check=True)
        check(inked(Image.open(f"{tmp}/page.png")), "poppler renders the PDF with ink")
    reader = PdfReader(pdf_path)
    fonts = reader.pages[0]["/Resources"]["/Font"]
    check(len(fonts) >= 2, "the PDF embeds the body font and a math font")


if __name__ == "__main__":
    main()
