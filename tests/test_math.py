"""Math typesetting through Scene.add_math, measure_math and math_unknown_commands."""

import math
import os
import random
from pathlib import Path

import pytest
from fontTools.ttLib import TTFont

import _veltrano_core as core

FONT_DIR = Path(__file__).resolve().parents[1] / ".." / "shared" / "fonts"
MATH_FONTS = {"sans": "FiraMath-Regular.otf", "stix": "STIXTwoMath-Regular.ttf"}


@pytest.fixture(scope="module")
def scene():
    return core.Scene(400, 300)


@pytest.fixture(params=["sans", "stix"])
def fontset(request):
    previous = core.get_mathtext_fontset()
    core.set_mathtext_fontset(request.param)
    yield request.param
    core.set_mathtext_fontset(previous)


def math_constants(fontset):
    """The MATH constants of the set's math font, read independently, and its units per em."""
    font = TTFont(FONT_DIR / MATH_FONTS[fontset])
    table = font["MATH"].table.MathConstants
    upem = font["head"].unitsPerEm

    def value(name):
        v = getattr(table, name)
        return getattr(v, "Value", v)

    return value, upem


def child_size(fontset, size):
    value, _ = math_constants(fontset)
    return size * value("ScriptPercentScaleDown") / 100


def width(scene, text, size=10.0):
    return scene.measure_math(text, size)[0]


def test_empty_label_measures_zero(scene):
    assert scene.measure_math("", 12.0) == (0.0, 0.0, 0.0)


def test_plain_text_is_shaped_text(scene):
    assert width(scene, "abc") == pytest.approx(scene.measure_text("abc", 10.0))
    joined = width(scene, "a ") + width(scene, "$x$") + width(scene, " b")
    assert width(scene, "a $x$ b") == pytest.approx(joined, rel=1e-6)
    w, ascent, depth = scene.measure_math("$x$", 10.0)
    assert w > 0 and ascent > 0 and depth >= 0


@pytest.mark.parametrize(
    "label, parts, extra",
    [
        ("$a+b$", "a+b", 2 * 4 / 18),  # medium spaces around a binary operator
        ("$+b$", "+b", 0.0),           # no left operand: ordinary symbol
        ("$a+$", "a+", 0.0),           # no right operand
        ("$a=b$", "a=b", 2 * 5 / 18),  # thick spaces around a relation
        ("$a,b$", "a,b", 3 / 18),      # thin space after punctuation
        ("$a\\,b$", "ab", 0.16667),
        ("$a\\;b$", "ab", 0.27778),
        ("$a\\!b$", "ab", -0.16667),
        ("$a\\quad b$", "ab", 1.0),
        ("$a\\qquad b$", "ab", 2.0),
        ("$a \\, + b$", "a+b", 0.16667 + 4 / 18),  # no atom space next to an explicit one
    ],
)
def test_spacing_between_atoms(scene, fontset, label, parts, extra):
    size = 10.0
    natural = sum(width(scene, f"${c}$", size) for c in parts)
    assert width(scene, label, size) == pytest.approx(natural + extra * size, abs=1e-4)


def test_no_atom_spacing_at_script_level(scene, fontset):
    size = 10.0
    script = child_size(fontset, size)
    parts = sum(width(scene, f"${c}$", script) for c in "a+b")
    whole = width(scene, "$x^{a+b}$", size) - width(scene, "$x^{ab}$", size)
    assert whole == pytest.approx(parts - sum(width(scene, f"${c}$", script) for c in "ab"), abs=1e-4)


def test_script_order_does_not_matter(scene, fontset):
    assert scene.measure_math("$x^2_i$", 11.0) == scene.measure_math("$x_i^2$", 11.0)


@pytest.mark.parametrize(
    "label, script, constant, extent",
    [
        ("$x^2$", "$2$", "SuperscriptShiftUp", 1),  # raised: the ascent grows
        ("$x_1$", "$1$", "SubscriptShiftDown", 2),  # lowered: the depth grows
    ],
)
def test_scripts_shifted_by_at_least_the_font_constant(scene, fontset, label, script, constant,
                                                       extent):
    size = 20.0
    value, upem = math_constants(fontset)
    shift = value(constant) * size / upem
    alone = scene.measure_math(script, child_size(fontset, size))
    assert scene.measure_math(label, size)[extent] >= shift + alone[extent] - 1e-4


@pytest.mark.parametrize("command", ["frac", "dfrac", "tfrac"])
def test_fraction_width_is_wider_part_plus_padding(scene, fontset, command):
    size = 12.0
    child = child_size(fontset, size)
    wider = max(width(scene, "$1$", child), width(scene, "$xyz$", child))
    w = width(scene, f"$\\{command}{{1}}{{xyz}}$", size)
    assert w == pytest.approx(wider + 0.24 * size, abs=1e-4)
    assert scene.measure_math("$\\frac12$", size) == scene.measure_math("$\\frac{1}{2}$", size)


def test_fraction_is_centred_on_the_axis(scene, fontset):
    size = 12.0
    value, upem = math_constants(fontset)
    axis = value("AxisHeight") * size / upem
    _, ascent, depth = scene.measure_math("$\\frac{x}{x}$", size)
    assert ascent > axis + value("FractionNumeratorGapMin") * size / upem
    assert depth > value("FractionDenominatorGapMin") * size / upem - axis


@pytest.mark.parametrize(
    "label, expected",
    [
        ("$\\sfrac{1}{2}$", ["sfrac"]),
        ("$\\sfrac12 + \\sfrac34$ and $\\foo$", ["sfrac", "sfrac", "foo"]),
        ("$\\{ \\% \\alpha$", ["{", "%"]),
        ("$x\\", [""]),  # a trailing backslash has an empty name
        ("no math \\foo \\bar", []),
        ("$\\frac{a}{b} \\sqrt[3]{x} \\left( x \\right) \\mathbb{R} \\hat{a}$", []),
    ],
)
def test_unknown_commands_listed(scene, label, expected):
    assert scene.math_unknown_commands(label, 10.0) == expected


@pytest.mark.parametrize(
    "label, expected",
    [
        ("$\\left\\lgroup x \\right\\rgroup \\bigl\\lbrack y \\bigr\\rbrack \\lmoustache$", []),
        ("$\\left\\foo x \\sfrac \\right\\bar$", ["foo", "sfrac", "bar"]),
        ("$\\Bigl\\baz x \\Bigr)$ $\\right\\qux$", ["baz", "qux"]),
        ("$\\left( x \\right\\", [""]),  # the label ends in math with a bare backslash
    ],
)
def test_delimiter_names_known_or_listed(scene, fontset, label, expected):
    assert scene.math_unknown_commands(label, 10.0) == expected


def png_of(label, size=20.0, dpi=144.0):
    from PIL import Image
    import io

    page = core.Scene(200, 120)
    page.add_math(20.0, 70.0, label, size)
    return Image.open(io.BytesIO(page.to_png(dpi=dpi))).convert("L")


@pytest.mark.parametrize(
    "named, plain",
    [
        ("$\\left\\lbrack x \\right\\rbrack$", "$\\left[ x \\right]$"),
        ("$\\left\\lbrace x \\right\\rbrace$", "$\\left\\{ x \\right\\}$"),
        ("$\\left\\lvert x \\right\\rvert$", "$\\left| x \\right|$"),
        ("$\\left\\| x \\right\\rVert$", "$\\left\u2016 x \\right\u2016$"),
        ("$\\left\\lgroup x \\right\\rgroup$", "$\\left\u27ee x \\right\u27ef$"),
        ("$\\left\\lmoustache x \\right\\rmoustache$", "$\\left\u23b0 x \\right\u23b1$"),
        ("$\\lbrack x \\rbrack + \\lvert y \\rvert$", "$[x] + |y|$"),
    ],
)
def test_delimiter_names_draw_their_character(fontset, named, plain):
    drawn = png_of(named)
    assert drawn.tobytes() == png_of(plain).tobytes()

    def ink_width(image):
        left, _, right, _ = image.point(lambda v: 255 if v < 250 else 0).getbbox()
        return right - left

    assert ink_width(drawn) > ink_width(png_of("$x$")) + 8  # the delimiters are really drawn


@pytest.mark.parametrize(
    "label",
    [
        "$\\sqrt[3]{x}$",
        "$\\sqrt[n]{\\frac{a}{b}}$",
        "$\\sqrt[3]{\\sqrt[3]{y}}$",
        "$\\left\\lgroup x \\right\\rgroup$",
        "$\\left\\lbrack \\frac{a}{b} \\right\\rbrack$",
        "$\\left\\lmoustache x \\right\\rmoustache$",
        "$\\Biggl\\lVert x \\Biggr\\rVert$",
        "$\\bigl\\lbrace y \\bigr\\rbrace$",
        "$\\left\\Uparrow \\frac{1}{2} \\right\\Downarrow$",
    ],
)
def test_ink_stays_inside_the_measured_box(scene, fontset, label):
    size, x0, baseline, scale = 20.0, 20.0, 70.0, 2.0
    w, ascent, depth = scene.measure_math(label, size)
    ink = png_of(label, size, 72.0 * scale).point(lambda v: 255 if v < 250 else 0).getbbox()
    assert ink is not None
    left, top, right, bottom = ink  # right and bottom are exclusive
    assert top >= (baseline - ascent) * scale - 1, (ink, ascent)
    assert bottom <= (baseline + depth) * scale + 1, (ink, depth)
    assert left >= x0 * scale - 1
    assert right <= (x0 + w) * scale + 3  # an italic letter may overhang its advance
    if "sqrt[" in label:  # no more room above than the radical's own extra ascender
        value, upem = math_constants(fontset)
        extra = value("RadicalExtraAscender") * size / upem
        assert top <= (baseline - ascent + extra) * scale + 1, (ink, ascent)


def test_big_delimiters_reach_their_heights(scene, fontset):
    heights = [sum(scene.measure_math(f"$\\{name}($", 10.0)[1:]) for name in ("big", "Big", "bigg", "Bigg")]
    assert heights == sorted(heights) and heights[-1] > heights[0]
    assert heights[0] >= 8.5 - 1e-3


def test_unknown_command_rendered_as_its_letters(scene):
    assert width(scene, "$\\sfrac$") == pytest.approx(width(scene, "$\\mathrm{sfrac}$"))


def test_add_math_keeps_arguments_strict(scene):
    with pytest.raises(TypeError):
        scene.add_math(0, 0, 5, 10.0)
    with pytest.raises(TypeError):
        scene.add_math(0, 0, "$x$", "10")
    with pytest.raises((TypeError, ValueError)):
        scene.add_math(0, 0, "$x$", 10.0, color=(1, 2, 3))
    scene.add_math(1.0, 2.0, "$x^2$", 10.0, (255, 0, 0, 255), "body-bold")
    scene.add_math(x=1.0, y=2.0, text="$\\alpha$", size=10.0)


VOCABULARY = [
    "\\frac", "\\dfrac", "\\binom", "\\sqrt", "\\left", "\\right", "\\begin", "\\end",
    "{pmatrix}", "{cases}", "{matrix}", "\\text", "\\operatorname", "\\sin", "\\lim",
    "\\mathrm", "\\mathbb", "\\mathcal", "\\mathfrak", "\\mathtt", "\\textcolor", "\\colorbox",
    "{#f00}", "\\hat", "\\widetilde", "\\vec", "\\ddot", "\\sum", "\\int", "\\prod", "\\alpha",
    "\\leq", "\\infty", "\\cdots", "\\langle", "\\lgroup", "\\rbrack", "\\bigl", "\\Biggm", "\\displaystyle", "\\limits", "\\nolimits",
    "\\,", "\\!", "\\quad", "\\\\", "\\{", "\\foo", "^", "_", "&", "{", "}", "[", "]", "(", ")",
    "$", "\\", "\\$", " ", "x", "2", "+", "-", "=", "|", ".",
]


def random_label(rng):
    parts = []
    for _ in range(rng.randint(0, 24)):
        roll = rng.random()
        if roll < 0.8:
            parts.append(rng.choice(VOCABULARY))
        elif roll < 0.9:
            parts.append(chr(rng.randint(0x20, 0x7E)))
        else:
            code = rng.randint(0x80, 0x10FFFF)
            parts.append(chr(code) if not 0xD800 <= code <= 0xDFFF else "?")
    return "".join(parts)


def test_random_labels_never_fail(scene):
    count = 500 if os.environ.get("VELTRANO_SANITIZED") else 20000
    rng = random.Random(20261212)
    target = core.Scene(100, 100)
    for _ in range(count):
        label = random_label(rng)
        size = rng.choice([0.5, 7.0, 12.0, 40.0])
        w, ascent, depth = scene.measure_math(label, size)
        assert math.isfinite(w) and math.isfinite(ascent) and math.isfinite(depth), label
        assert ascent >= 0 and depth >= 0, label
        target.add_math(1.0, 2.0, label, size)
        names = scene.math_unknown_commands(label, size)
        assert all(isinstance(n, str) for n in names)


def test_math_text_reaches_the_pdf_text_layer():
    import io

    import pypdf

    previous = core.get_mathtext_fontset()
    core.set_mathtext_fontset("sans")
    try:
        page = core.Scene(200, 60)
        page.add_math(10.0, 40.0, "Energy $E = mc^2$", 14.0)
        text = pypdf.PdfReader(io.BytesIO(page.to_pdf())).pages[0].extract_text()
    finally:
        core.set_mathtext_fontset(previous)
    assert "Energy" in text
    assert all(ch in text for ch in "E=mc2"), text


def test_colorbox_fills_behind_its_body():
    from PIL import Image
    import io

    page = core.Scene(60, 40)
    page.add_math(10.0, 20.0, "$\\colorbox{#00ff00}{\\quad}$", 20.0)
    image = Image.open(io.BytesIO(page.to_png(dpi=72.0))).convert("RGBA")
    # the box reaches 0.1 × size beyond the empty body on every side
    assert image.getpixel((20, 20)) == (0, 255, 0, 255)
    assert image.getpixel((20, 25)) == (255, 255, 255, 255)
