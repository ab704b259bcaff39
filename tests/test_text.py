"""Text shaping and metrics checked against fontTools reading the same font files."""

import io
import json
import math
import threading

import pytest
from fontTools.ttLib import TTFont

import _veltrano_core as core

UNICODE_SUBTABLES = {(0, e) for e in range(7)} | {(3, 1), (3, 10)}


@pytest.fixture(autouse=True)
def restore_font_settings():
    core.set_sans_serif(["Liberation Sans"])
    yield
    core.set_sans_serif([])
    core.set_mathtext_fontset("sans")


@pytest.fixture
def scene():
    return core.Scene(200, 100)


@pytest.fixture
def body_font():
    return TTFont(io.BytesIO(core.body_font_bytes()))


def kern_adjustment(font, left, right):
    """The x-advance change the GPOS kern lookups give the pair (first matching subtable)."""
    gpos = font["GPOS"].table
    lookups = sorted({i for record in gpos.FeatureList.FeatureRecord
                      if record.FeatureTag == "kern" for i in record.Feature.LookupListIndex})
    total = 0
    for index in lookups:
        lookup = gpos.LookupList.Lookup[index]
        for sub in lookup.SubTable:
            sub = sub.ExtSubTable if lookup.LookupType == 9 else sub
            if left not in sub.Coverage.glyphs:
                continue
            if sub.Format == 1:
                pairs = sub.PairSet[sub.Coverage.glyphs.index(left)].PairValueRecord
                match = [r.Value1 for r in pairs if r.SecondGlyph == right]
                if not match:
                    continue
                value = match[0]
            else:
                first = sub.ClassDef1.classDefs.get(left, 0)
                value = sub.Class1Record[first].Class2Record[sub.ClassDef2.classDefs.get(right, 0)].Value1
            total += getattr(value, "XAdvance", 0) or 0
            break
    return total


def expected_width(font, text, size):
    cmap = font.getBestCmap()
    glyphs = [cmap[ord(c)] for c in text]
    units = sum(font["hmtx"][g][0] for g in glyphs)
    units += sum(kern_adjustment(font, a, b) for a, b in zip(glyphs, glyphs[1:]))
    return units * size / font["head"].unitsPerEm


@pytest.mark.parametrize("text", ["Hello, world", "AVATAR Type", "0123456789", "Wolf yard"])
@pytest.mark.parametrize("size", [1.0, 12.0, 37.5])
def test_measure_text_matches_font_advances(scene, body_font, text, size):
    assert scene.measure_text(text, size) == pytest.approx(expected_width(body_font, text, size),
                                                           rel=1e-5)


def test_measure_text_of_math_font(scene):
    fira = TTFont(io.BytesIO(open_math_font_bytes()))
    assert scene.measure_text("x+y", 10, font="math") == pytest.approx(
        expected_width(fira, "x+y", 10), rel=1e-5)


def open_math_font_bytes():
    from pathlib import Path
    import os
    folder = Path(os.environ.get("VELTRANO_FONT_DIR",
                                 Path(__file__).resolve().parents[2] / "shared" / "fonts"))
    return (folder / "FiraMath-Regular.otf").read_bytes()


def reference_vmetrics(font, size):
    os2, hhea, post = font["OS/2"], font["hhea"], font["post"]
    s = size / font["head"].unitsPerEm
    if os2.fsSelection & (1 << 7):
        asc, desc, gap = os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap
    else:
        asc = hhea.ascent or os2.sTypoAscender or os2.usWinAscent
        desc = hhea.descent or os2.sTypoDescender or -os2.usWinDescent
        gap = hhea.lineGap
    return (asc * s, -desc * s, gap * s, -post.underlinePosition * s,
            post.underlineThickness * s, -os2.yStrikeoutPosition * s, os2.yStrikeoutSize * s)


@pytest.mark.parametrize("selector", ["body", "math"])
def test_vmetrics_and_decorations_follow_the_tables(scene, body_font, selector):
    font = body_font if selector == "body" else TTFont(io.BytesIO(open_math_font_bytes()))
    expected = reference_vmetrics(font, 14.0)
    measured = scene.font_vmetrics(14.0, selector) + scene.text_decorations(14.0, selector)
    assert measured == pytest.approx(expected, rel=1e-6)


def test_signs_of_metrics_for_liberation_sans(scene):
    ascent, descent, _ = scene.font_vmetrics(12)
    underline, thickness, strikeout, _ = scene.text_decorations(12)
    assert ascent > 0 and descent > 0 and thickness > 0
    assert underline > 0 > strikeout


def test_character_no_face_has_is_reported_once(scene):
    assert scene.missing_glyphs("A\u0378B\u0378 \u0378\t") == ["\u0378"]
    assert scene.missing_glyphs("plain text, \u2192 \u21d2") == []


def test_coverage_matches_cmap_without_host_fonts(isolated_fonts, font_dir):
    """With no host fonts the fallback chain is the math font alone: a character is missing
    from body text when neither Liberation Sans nor Fira Math maps it, and from math-font
    text when Fira Math does not."""
    sample = [c for c in range(0x2000, 0x2C00, 7)] + [0x41, 0xE9, 0x1D400, 0x1F600, 0xFFFF]
    out = isolated_fonts(f"""
        import json, _veltrano_core as core
        text = "".join(map(chr, {sample!r}))
        print(json.dumps([core.Scene(1, 1).missing_glyphs(text),
                          core.Scene(1, 1).missing_glyphs(text, font="math")]))
    """)
    missing_body, missing_math = json.loads(out)

    def mapped(name):
        font = TTFont(font_dir / name)
        return {code for table in font["cmap"].tables
                if (table.platformID, table.platEncID) in UNICODE_SUBTABLES
                for code, glyph in table.cmap.items() if glyph != ".notdef"}

    fira = mapped("FiraMath-Regular.otf")
    neutral = {c for c in sample if chr(c).isspace() or c in range(0x2000, 0x200B)}

    def expected(covered):
        return [chr(c) for c in sample if c not in covered and c not in neutral]

    assert missing_body == expected(mapped("LiberationSans-Regular.ttf") | fira)
    assert missing_math == expected(fira)


BAD_TEXTS = ["", "\x00\x01\x1f\x7f\x85", "\uffff", "a\ufffe\U0010ffff", "x" * 1_000_000,
             "\u0378\u21d2" * 100_000]
BAD_SIZES = [0.0, -12.0, math.nan, math.inf, 1e300]


@pytest.mark.parametrize("size", BAD_SIZES)
@pytest.mark.parametrize("text", BAD_TEXTS, ids=lambda t: f"{len(t)}chars")
def test_awkward_text_and_sizes_do_not_crash(scene, text, size):
    scene.add_text(1.0, 2.0, text, size)
    width = scene.measure_text(text, size)
    if text == "":
        assert width == 0 and math.copysign(1, width) < 0
    # Measures scale with the size (narrowed to f32, so 1e300 is infinite); the missing
    # characters are the text's own.
    scale = (size if abs(size) < 3.5e38 or not math.isfinite(size) else math.inf) / 12
    if text:
        assert_scaled(width, scene.measure_text(text, 12.0), scale)
    for metric, at_12 in zip(scene.font_vmetrics(size), scene.font_vmetrics(12.0), strict=True):
        assert_scaled(metric, at_12, scale)
    assert set(scene.missing_glyphs(text)) <= set(text)


def assert_scaled(value, at_12, scale):
    expected = at_12 * scale
    if math.isnan(expected) or at_12 == 0:
        assert math.isnan(value) or value == expected, (value, expected)
    else:
        assert value == pytest.approx(expected, rel=1e-6)


@pytest.mark.parametrize("method", ["add_text", "measure_text", "missing_glyphs"])
def test_surrogates_are_refused_cleanly(scene, method):
    args = {"add_text": (0, 0, "a\udc80", 12), "measure_text": ("a\udc80", 12),
            "missing_glyphs": ("a\udc80",)}[method]
    with pytest.raises(UnicodeEncodeError):
        getattr(scene, method)(*args)


@pytest.mark.parametrize("call, name", [
    (lambda s: s.add_text(0, 0, "a", "12"), "size"),
    (lambda s: s.add_text(0, 0, 5, 12), "text"),
    (lambda s: s.add_text(0, 0, "a", 12, color=[0, 0, 0, 255]), "color"),
    (lambda s: s.measure_text("a", 12, font=None), "font"),
    (lambda s: s.font_vmetrics(None), "size"),
])
def test_argument_errors_name_the_argument(scene, call, name):
    with pytest.raises(TypeError, match=f"^argument '{name}'"):
        call(scene)


def test_selector_spelling(scene):
    regular = scene.measure_text("Bold words", 12)
    assert scene.measure_text("Bold words", 12, font="Bold") == regular
    assert scene.measure_text("Bold words", 12, font="serif") == regular
    assert scene.measure_text("Bold words", 12, font="body-bold") != regular
    core.set_mathtext_fontset("stix")
    stix = scene.measure_text("x+y", 12, font="math")
    core.set_mathtext_fontset("sans")
    assert scene.measure_text("x+y", 12, font="math") != stix


def test_threads_shaping_measuring_and_switching_agree():
    text = "Threads \u21d2 agree"
    widths = set()
    for families in (["Liberation Sans"], ["DejaVu Sans", "Liberation Sans"]):
        core.set_sans_serif(families)
        widths.add(core.Scene(1, 1).measure_text(text, 11))
    failures = []

    def work(switcher):
        scene = core.Scene(100, 100)
        try:
            for i in range(200):
                if switcher:
                    core.set_sans_serif(["Liberation Sans"] if i % 2 else
                                        ["DejaVu Sans", "Liberation Sans"])
                scene.add_text(0, 10, text, 11)
                width = scene.measure_text(text, 11)
                if width not in widths:
                    failures.append(width)
                scene.font_vmetrics(11, "body-bold")
                scene.missing_glyphs(text)
        except Exception as error:  # noqa: BLE001 - reported below
            failures.append(error)

    threads = [threading.Thread(target=work, args=(i < 2,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


def test_text_keeps_the_face_it_was_added_with(isolated_fonts, font_dir):
    out = isolated_fonts("""
        import io, json, pypdf, _veltrano_core as core
        scene = core.Scene(100, 100)
        scene.add_text(10, 20, "abc", 12)
        core.set_sans_serif(["DejaVu Sans"])
        scene.add_text(10, 40, "\\u2200\\u2203", 12)
        page = pypdf.PdfReader(io.BytesIO(scene.to_pdf())).pages[0]
        print(json.dumps(sorted(str(f["/BaseFont"]).split("+")[-1]
                                for f in page["/Resources"]["/Font"].values())))
    """, fonts={"symbols.ttf": "DejaVuSans-MathSymbols.ttf"})
    assert json.loads(out) == ["DejaVuSans", "LiberationSans"]
