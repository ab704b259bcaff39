"""Scene.to_pdf read back by independent PDF readers: pypdf, qpdf and poppler."""

import io
import shutil
import subprocess
import threading

import numpy as np
import pytest
from PIL import Image
from pypdf import PdfReader

import _veltrano_core as core
from readers import ink_box, pdf_pixels, png_pixels

RED = (255, 0, 0, 255)
BLUE = (0, 0, 255, 255)


def square(scene, x, y, size, color):
    scene.add_path([(x, y), (x + size, y), (x + size, y + size), (x, y + size)], fill_color=color, close=True)


@pytest.fixture
def scene():
    s = core.Scene(120, 80)
    square(s, 10, 10, 30, RED)
    s.add_path([(5, 70), (115, 70)], stroke_color=BLUE, stroke_width=2.0, dash=[4, 2])
    s.begin_group(1, 0, 0, 1, 50, 10, clip=(0, 0, 40, 40), opacity=0.5)
    square(s, 0, 0, 60, BLUE)
    s.end_group()
    return s


def run_tool(tmp_path, pdf, *command):
    path = tmp_path / "doc.pdf"
    path.write_bytes(pdf)
    return subprocess.run([*command, str(path)], capture_output=True, text=True, check=False)


def render_page(tmp_path, pdf, dpi=72):
    path = tmp_path / "doc.pdf"
    path.write_bytes(pdf)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-png", "-singlefile", str(path), str(tmp_path / "page")], check=True)
    return Image.open(tmp_path / "page.png").convert("RGB")


@pytest.mark.parametrize(
    ("width", "height", "message"),
    [
        (0, 100, "figure size must be positive, got 0 x 100 pt"),
        (-1.5, 10, "figure size must be positive, got -1.5 x 10 pt"),
        (float("nan"), 10, "figure size must be positive, got NaN x 10 pt"),
        (10, float("inf"), "figure size must be positive, got 10 x inf pt"),
    ],
)
def test_page_size_must_be_positive(width, height, message):
    with pytest.raises(ValueError) as info:
        core.Scene(width, height).to_pdf()
    assert str(info.value) == message


@pytest.mark.parametrize(
    ("kwargs", "name"),
    [({"tagged": "yes"}, "tagged"), ({"title": 3}, "title"), ({"alt": b"x"}, "alt"), ({"dpi": "high"}, "dpi")],
)
def test_argument_errors_name_the_argument(kwargs, name):
    with pytest.raises(TypeError, match=f"^argument '{name}'"):
        core.Scene(10, 10).to_pdf(**kwargs)


def test_readers_accept_the_document(tmp_path, scene):
    pdf = scene.to_pdf(dpi=float("nan"))
    assert pdf.startswith(b"%PDF-1.7") and pdf.rstrip().endswith(b"%%EOF")
    assert run_tool(tmp_path, pdf, "qpdf", "--check").returncode == 0
    page = PdfReader(io.BytesIO(pdf)).pages[0]
    assert [float(v) for v in page.mediabox] == [0, 0, 120, 80]


def test_untagged_document_carries_no_metadata(scene):
    reader = PdfReader(io.BytesIO(scene.to_pdf(title="Ignored", alt="ignored")))
    root = reader.trailer["/Root"]
    assert reader.metadata is None
    assert "/StructTreeRoot" not in root and "/Lang" not in root and "/Metadata" not in root


@pytest.mark.parametrize(("alt", "expected_alt"), [(None, "figure"), ("Sales by región (2024)", "Sales by región (2024)")])
def test_tagged_document_has_figure_structure_and_metadata(scene, alt, expected_alt):
    reader = PdfReader(io.BytesIO(scene.to_pdf(tagged=True, title="Quarterly → report", alt=alt)))
    root = reader.trailer["/Root"]
    assert root["/Lang"] == "en"
    assert bool(root["/MarkInfo"]["/Marked"])
    (figure,) = [kid.get_object() for kid in root["/StructTreeRoot"]["/K"]]
    assert figure["/S"] == "/Figure"
    assert figure["/Alt"] == expected_alt
    assert figure["/K"] == 0 and figure["/Pg"].get_object() == reader.pages[0].get_object()
    assert reader.metadata.title == "Quarterly → report"
    assert reader.metadata.creator == "veltrano"
    xmp = reader.xmp_metadata
    assert xmp.dc_title == {"x-default": "Quarterly → report"}
    assert xmp.dc_language == ["en"]
    assert xmp.xmp_creator_tool == "veltrano"
    assert b"/Figure << /MCID 0 >> BDC" in reader.pages[0].get_contents().get_data()


def test_tagged_without_title_has_no_title(scene):
    reader = PdfReader(io.BytesIO(scene.to_pdf(tagged=True)))
    assert reader.metadata.title is None and reader.metadata.creator == "veltrano"


def form_xobjects(pdf):
    resources = PdfReader(io.BytesIO(pdf)).pages[0]["/Resources"]
    xobjects = resources.get("/XObject", {})
    return [x.get_object() for x in xobjects.values() if x.get_object()["/Subtype"] == "/Form"]


# Opacities are clamped to 0..1 as the PNG and SVG writers clamp them: below 0 hides the group.
@pytest.mark.parametrize(("opacity", "groups", "shade"),
                         [(0.5, 1, 128), (-1.0, 1, 255), (0.0, 1, 255), (1.0, 0, 0), (2.0, 0, 0)])
def test_group_opacity_uses_an_isolated_group_only_below_one(tmp_path, opacity, groups, shade):
    s = core.Scene(100, 100)
    s.begin_group(1, 0, 0, 1, 0, 0, opacity=opacity)
    square(s, 10, 10, 50, RED)
    square(s, 30, 30, 50, RED)
    s.end_group()
    pdf = s.to_pdf()
    forms = form_xobjects(pdf)
    assert len(forms) == groups
    for form in forms:
        assert form["/Group"]["/S"] == "/Transparency" and bool(form["/Group"]["/I"])
    image = render_page(tmp_path, pdf)
    single, overlap = image.getpixel((20, 20)), image.getpixel((45, 45))
    # Overlapping children do not show through each other: one uniform colour.
    assert single == overlap
    assert single[0] == 255 and abs(single[1] - shade) <= 1 and abs(single[2] - shade) <= 1


TRANSLUCENT_BEFORE_IMAGE = {
    "fill": lambda s: s.add_path([(0, 0), (10, 0), (10, 10)], fill_color=(255, 0, 0, 100), close=True),
    "stroke": lambda s: s.add_path([(0, 5), (30, 5)], stroke_color=(255, 0, 0, 60), stroke_width=4),
    "band": lambda s: s.add_band_xform([0, 1], [0, 0], [1, 1], 10, 0, 10, 0, (0, 200, 0, 40)),
    "text": lambda s: s.add_text(2, 12, "ab", 10, color=(0, 0, 0, 90)),
    "markers": lambda s: s.add_markers_xform_colored([1], [1], 5, 0, 5, 0, "o", 4, [(9, 9, 9, 20)]),
}


@pytest.mark.parametrize("draw", TRANSLUCENT_BEFORE_IMAGE.values(), ids=TRANSLUCENT_BEFORE_IMAGE.keys())
@pytest.mark.parametrize(("alpha", "expected"), [(255, (0, 0, 255)), (128, (127, 127, 255))])
def test_image_after_translucent_paint_keeps_its_own_alpha(tmp_path, draw, alpha, expected):
    s = core.Scene(100, 100)
    draw(s)
    s.add_image(bytes([0, 0, 255, alpha]), 1, 1, 20, 20, 60, 60)
    centre = render_page(tmp_path, s.to_pdf()).getpixel((50, 50))
    assert max(abs(a - b) for a, b in zip(centre, expected)) <= 1, centre


@pytest.mark.parametrize("width", [6.0, 10.0])
def test_sharp_miter_is_cut_where_our_png_cuts_it(tmp_path, width):
    # A 14 degree corner: its miter is 8 widths long, between the limit of 4 we draw with
    # and the PDF readers' default of 10.
    s = core.Scene(100, 130)
    s.add_path([(40, 120), (50, 40), (60, 120)], stroke_color=BLUE, stroke_width=width, join="miter")
    png = png_pixels(s, dpi=144)
    ours, poppler = ink_box(png), ink_box(pdf_pixels(s, tmp_path, png))
    assert max(abs(a - b) for a, b in zip(ours, poppler)) <= 1, (ours, poppler)


def test_dashes_too_fine_to_draw_are_written_solid(tmp_path):
    # 3.4 million dashes along the path: poppler took half a minute over it.
    s = core.Scene(200, 100)
    s.add_path([(10, 50), (190, 50)] * 10, stroke_color=BLUE, stroke_width=4, dash=[0.0005, 0.0005])
    s.add_path([(10, 80), (190, 80)], stroke_color=BLUE, stroke_width=4, dash=[5, 5])
    content = PdfReader(io.BytesIO(s.to_pdf())).pages[0].get_contents()
    patterns = [[float(v) for v in operands[0]] for operands, op in content.operations if op == b"d"]
    assert patterns == [[], [5.0, 5.0]]
    png = png_pixels(s)
    poppler = pdf_pixels(s, tmp_path, png)
    assert (np.abs(poppler - png).max(axis=2) > 64).mean() < 0.01


def test_clip_with_lone_move_does_not_clip(tmp_path):
    s = core.Scene(60, 60)
    s.add_path([(5, 5)], fill_color=BLUE)
    s.begin_group(1, 0, 0, 1, 0, 0)
    square(s, 0, 0, 60, RED)
    s.end_group()
    image = render_page(tmp_path, s.to_pdf())
    assert image.getpixel((2, 2)) == (255, 0, 0) and image.getpixel((57, 57)) == (255, 0, 0)


def test_page_renders_like_the_scene(tmp_path, scene):
    image = render_page(tmp_path, scene.to_pdf(), dpi=144)
    assert image.size == (240, 160)
    assert image.getpixel((50, 50)) == (255, 0, 0)  # the red square at (10..40)
    assert image.getpixel((5, 5)) == (255, 255, 255)  # no background painted: white paper
    blue_half = image.getpixel((150, 40))  # inside the clipped, half-transparent group
    assert abs(blue_half[0] - 127) <= 2 and blue_half[2] == 255
    assert image.getpixel((220, 40)) == (255, 255, 255)  # clipped away


def test_uniform_markers_share_one_form(tmp_path):
    s = core.Scene(200, 200)
    xs = [float(i % 10) for i in range(1000)]  # ten distinct places, each stamped 100 times
    s.add_markers_xform(xs, xs, 20.0, 10.0, 20.0, 10.0, "o", 10.0, BLUE, edge_color=RED, edge_width=0.5)
    pdf = s.to_pdf()
    (form,) = form_xobjects(pdf)
    assert "/Group" not in form
    content = PdfReader(io.BytesIO(pdf)).pages[0].get_contents().get_data()
    assert content.count(b" Do") == 1000
    assert run_tool(tmp_path, pdf, "qpdf", "--check").returncode == 0
    image = render_page(tmp_path, pdf)
    assert image.getpixel((90, 90)) == (0, 0, 255)  # a marker centre
    assert image.getpixel((100, 100)) == (255, 255, 255)  # between markers


def test_concurrent_renders_of_one_scene(scene):
    results = []
    threads = [threading.Thread(target=lambda: results.append(scene.to_pdf(tagged=True))) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(results) == 4 and len(set(results)) == 1


@pytest.mark.skipif(shutil.which("pdftoppm") is None, reason="poppler-utils missing")
def test_nan_geometry_gives_a_valid_document(tmp_path):
    s = core.Scene(50, 50)
    nan = float("nan")
    s.add_path([(nan, 1), (2, nan)], stroke_color=RED)
    s.begin_group(nan, 0, 0, 1, 0, 0, clip=(nan, 0, 10, 10), opacity=nan)
    square(s, 1, 1, 10, RED)
    s.end_group()
    s.begin_group(1, 0, 0, 1, 0, 0, opacity=0.3)
    s.end_group()
    pdf = s.to_pdf(tagged=True)
    assert run_tool(tmp_path, pdf, "qpdf", "--check").returncode == 0
    render_page(tmp_path, pdf)




def page_text(tmp_path, pdf):
    result = run_tool(tmp_path, pdf, "pdftotext", "-layout")
    assert result.returncode == 0, result.stderr
    return (tmp_path / "doc.txt").read_text()


def embedded_fonts(pdf):
    """(font program bytes, ToUnicode map gid → text) of every font on the page."""
    import re

    fonts = []
    resources = PdfReader(io.BytesIO(pdf)).pages[0]["/Resources"]
    for ref in resources.get("/Font", {}).values():
        font = ref.get_object()
        descriptor = font["/DescendantFonts"][0].get_object()["/FontDescriptor"].get_object()
        program = (descriptor.get("/FontFile2") or descriptor["/FontFile3"]).get_object().get_data()
        cmap = font["/ToUnicode"].get_object().get_data().decode("ascii")
        to_unicode = {
            int(gid, 16): bytes.fromhex(text).decode("utf-16-be")
            for gid, text in re.findall(r"<([0-9A-F]{4})> <([0-9A-F]+)>", cmap.split("endcodespacerange", 1)[1])
        }
        fonts.append((program, to_unicode))
    return fonts


def test_text_is_extractable_and_selectable(tmp_path):
    s = core.Scene(300, 100)
    s.add_text(10, 30, "Office AVATAR → fin", 14)
    s.add_text(10, 70, "Café déjà vu", 11, color=(200, 0, 0, 128))
    pdf = s.to_pdf(tagged=True)
    text = page_text(tmp_path, pdf)
    assert "Office AVATAR → fin" in text
    assert "Café déjà vu" in text
    assert run_tool(tmp_path, pdf, "qpdf", "--check").returncode == 0
    render_page(tmp_path, pdf)


def test_embedded_subsets_hold_the_glyphs_used(tmp_path):
    from fontTools.ttLib import TTFont

    s = core.Scene(300, 100)
    for i in range(5):  # many nodes, one embedded font
        s.add_text(10, 20 + 15 * i, "Quartz glyphs 0123", 10)
    pdf = s.to_pdf()
    (program, to_unicode), = embedded_fonts(pdf)
    subset = TTFont(io.BytesIO(program))
    body = TTFont(io.BytesIO(core.body_font_bytes()))
    order, body_cmap = subset.getGlyphOrder(), body.getBestCmap()
    assert set("Quartz glyphs 0123") == set("".join(to_unicode.values()))
    for gid, char in to_unicode.items():
        # Glyph ids are the body font's own, and each one still has its outline.
        assert body.getGlyphID(body_cmap[ord(char)]) == gid
        if "glyf" in subset and not char.isspace():
            assert subset["glyf"][order[gid]].numberOfContours != 0
    unused = body.getGlyphID(body_cmap[ord("W")])
    if "glyf" in subset and unused < len(order):
        assert subset["glyf"][order[unused]].numberOfContours == 0
    assert len(program) < len(core.body_font_bytes()) / 4


def test_math_formula_text_runs_are_extractable(tmp_path):
    from fontTools.ttLib import TTFont

    s = core.Scene(300, 80)
    s.add_math(10, 50, r"$\alpha^2 + \beta = \sum x$", 16)
    pdf = s.to_pdf()
    text = page_text(tmp_path, pdf)
    for piece in ["α", "2", "β", "x"]:
        assert piece in text
    for program, _ in embedded_fonts(pdf):
        TTFont(io.BytesIO(program))  # CFF and TrueType subsets both open
    render_page(tmp_path, pdf)


def test_poppler_render_matches_our_png(tmp_path, scene):
    import numpy as np

    s = scene
    s.add_path([(60, 75), (110, 45), (115, 78)], stroke_color=(0, 128, 0, 200), stroke_width=3.0, cap="round")
    s.begin_group(0.5, 0, 0, 0.5, 5, 45, clip_circle=(20, 20, 18))
    square(s, 0, 0, 40, (255, 200, 0, 255))
    s.end_group()
    ours = np.asarray(Image.open(io.BytesIO(s.to_png(dpi=144.0))).convert("RGB"), dtype=np.int16)
    poppler = np.asarray(render_page(tmp_path, s.to_pdf(), dpi=144), dtype=np.int16)
    assert ours.shape == poppler.shape
    diff = np.abs(ours - poppler)
    # Anti-aliasing differs along edges only.
    assert diff.mean() < 2.0
    assert (diff.max(axis=2) > 48).mean() < 0.01
