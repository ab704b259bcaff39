"""Text as independent readers see it: where poppler and librsvg draw our glyphs, and what
pdftotext and pypdf extract from our PDFs."""

import io
import re
import xml.etree.ElementTree as ET

import numpy as np
import pytest
from pypdf import PdfReader

import _veltrano_core as core
from readers import chromium_pixels, ink_box, pdf_pixels, pdf_text, png_pixels, svg_pixels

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


def extracted(scene, tmp_path):
    """The page text as pdftotext and pypdf give it, without the bidi embedding controls
    poppler wraps right-to-left lines in."""
    poppler = pdf_text(scene, tmp_path)
    pypdf = PdfReader(io.BytesIO(scene.to_pdf())).pages[0].extract_text()
    return [re.sub("[\u202a-\u202e]", "", text).strip() for text in (poppler, pypdf)]


RIGHT_TO_LEFT = {"hebrew": "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd",
                 "arabic": "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"}


@pytest.mark.parametrize("text", RIGHT_TO_LEFT.values(), ids=RIGHT_TO_LEFT.keys())
def test_right_to_left_runs_extract_in_logical_order(text, tmp_path):
    assert extracted(text_scene(text, size=20, width=300), tmp_path) == [text, text]


MARKED_AND_POINTED = dict(MARKED, pointed="\u05d1\u05b0\u05bc\u05e8\u05b5\u05d0\u05e9\u05c1\u05b4\u05d9\u05ea")


@pytest.mark.parametrize("text", MARKED_AND_POINTED.values(), ids=MARKED_AND_POINTED.keys())
def test_every_character_of_a_cluster_is_extracted_once(text, tmp_path):
    # Where the readers put a right-to-left mark relative to its base is their own heuristic;
    # that every character comes back once, and nothing made up from glyph ids, is ours.
    for reader_text in extracted(text_scene(text, size=20, width=300), tmp_path):
        assert sorted(reader_text.replace(" ", "")) == sorted(text.replace(" ", "")), reader_text


SHAPED_BY_READERS = dict(MARKED, hebrew_words=RIGHT_TO_LEFT["hebrew"], arabic_words=RIGHT_TO_LEFT["arabic"])


@pytest.mark.parametrize("text", SHAPED_BY_READERS.values(), ids=SHAPED_BY_READERS.keys())
def test_browsers_draw_svg_text_where_png_draws_it(text, tmp_path):
    scene = core.Scene(300, 81)  # whole CSS pixels at 144 dpi
    scene.add_text(20, 50, text, 30)
    png = png_pixels(scene, dpi=144)
    chromium = chromium_pixels(scene, tmp_path, png, dpi=144)
    if chromium is None:
        pytest.skip("headless Chromium is not installed")
    ours, theirs = ink_box(png), ink_box(chromium)
    assert max(abs(a - b) for a, b in zip(ours, theirs)) <= 2, (ours, theirs)
    # Plain Latin text differs in 0.4% of its pixels (anti-aliasing); a misplaced mark or word
    # in several percent.
    assert (np.abs(chromium - png).max(axis=2) > 64).mean() < 0.015


@pytest.mark.parametrize("text", SHAPED_BY_READERS.values(), ids=SHAPED_BY_READERS.keys())
def test_svg_text_of_shaped_runs_keeps_whole_clusters(text, tmp_path):
    scene = text_scene(text)
    (element,) = ET.fromstring(scene.to_svg()).iter("{http://www.w3.org/2000/svg}text")
    spans = list(element)
    right_to_left = element.get("direction") == "rtl"
    assert element.get("unicode-bidi") == "bidi-override"
    # Words and spaces in visual order: read backwards for a right-to-left run.
    words = [span.text for span in (reversed(spans) if right_to_left else spans)]
    assert "".join(words) == text
    assert all(w.isspace() or " " not in w for w in words)
    xs = [float(span.get("x")) for span in spans]
    assert xs == sorted(xs)
    svg_pixels(scene, tmp_path, png_pixels(scene))  # librsvg reads it without complaint
