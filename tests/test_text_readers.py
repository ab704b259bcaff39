"""Text as independent readers see it: where poppler and librsvg draw our glyphs, and what
pdftotext and pypdf extract from our PDFs."""

import pytest

import _veltrano_core as core
from readers import ink_box, pdf_pixels, png_pixels

MARKED = {
    "acute": "x\u0301",
    "latin": "x\u0301 e\u0308 n\u0303",
    "hebrew": "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd",
    "arabic": "\u0628\u0650\u0633\u0652\u0645\u0650",
}


def text_scene(text, size=40, width=240):
    scene = core.Scene(width, 100)
    scene.add_text(20, 60, text, size)
    return scene


@pytest.mark.parametrize("text", MARKED.values(), ids=MARKED.keys())
def test_marks_sit_where_poppler_draws_them(text, tmp_path):
    # The marks reach highest (or, for the Arabic kasra, lowest): a mark moved along y moves
    # the ink box by several pixels.
    scene = text_scene(text)
    png = png_pixels(scene, dpi=144)
    ours, poppler = ink_box(png), ink_box(pdf_pixels(scene, tmp_path, png))
    assert max(abs(a - b) for a, b in zip(ours, poppler)) <= 1, (ours, poppler)
