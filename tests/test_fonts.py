"""Font sources and resolution: built-in faces, the preference list, the math font set."""

import io
import json

import pytest
from fontTools.ttLib import TTFont

import _veltrano_core as core

DEFAULT_LIST = ["Arial", "Helvetica", "Liberation Sans"]
SELECTORS = ["body", "body-bold", "body-italic", "body-bolditalic"]


@pytest.fixture(autouse=True)
def restore_font_settings():
    yield
    core.set_sans_serif([])
    core.set_mathtext_fontset("sans")


def family_of(data: bytes) -> str:
    return TTFont(io.BytesIO(data))["name"].getDebugName(1)


def test_default_list_and_empty_list_restores_it():
    assert core.get_sans_serif() == DEFAULT_LIST
    core.set_sans_serif(["B", "A", "B", " padded "])
    assert core.get_sans_serif() == ["B", "A", "B", " padded "]
    core.set_sans_serif([])
    assert core.get_sans_serif() == DEFAULT_LIST


@pytest.mark.parametrize("bad", ["Arial", ["Arial", 3], 5, None])
def test_set_sans_serif_refuses_non_sequences_of_str(bad):
    core.set_sans_serif(["Liberation Sans"])
    with pytest.raises(TypeError, match="^argument 'families'"):
        core.set_sans_serif(bad)
    assert core.get_sans_serif() == ["Liberation Sans"]


@pytest.mark.parametrize("families", [["No Such Family 1b2c"], ["Liberation Sans"]])
def test_unknown_or_liberation_resolves_to_liberation_sans(families, font_dir):
    core.set_sans_serif(families)
    assert core.resolved_font_name() == "Liberation Sans"
    assert core.resolved_font_variants() == [(s, "Liberation Sans") for s in SELECTORS]
    data = core.body_font_bytes()
    assert family_of(data) == "Liberation Sans"
    assert TTFont(io.BytesIO(data))["OS/2"].usWeightClass == 400


def test_unknown_family_gives_the_shipped_regular_file(font_dir):
    core.set_sans_serif(["No Such Family 1b2c"])
    assert core.body_font_bytes() == (font_dir / "LiberationSans-Regular.ttf").read_bytes()


def test_mathtext_fontset_switch():
    assert core.get_mathtext_fontset() == "sans"
    with pytest.raises(ValueError) as error:
        core.set_mathtext_fontset("STIX")
    assert str(error.value) == "unknown mathtext fontset \"STIX\"; expected 'sans' or 'stix'"
    assert core.get_mathtext_fontset() == "sans"
    core.set_mathtext_fontset("stix")
    assert core.get_mathtext_fontset() == "stix"


def test_fontset_error_escapes_quotes_and_controls():
    with pytest.raises(ValueError) as error:
        core.set_mathtext_fontset('a"b\n\x07')
    assert str(error.value) == (
        "unknown mathtext fontset \"a\\\"b\\n\\u{7}\"; expected 'sans' or 'stix'"
    )


def test_without_host_fonts_everything_is_liberation_sans(isolated_fonts, font_dir):
    regular = font_dir / "LiberationSans-Regular.ttf"
    out = isolated_fonts(f"""
        import json, _veltrano_core as core
        print(json.dumps([core.resolved_font_name(), core.resolved_font_variants(),
                          core.body_font_bytes() == open({str(regular)!r}, "rb").read()]))
    """)
    name, variants, same_bytes = json.loads(out)
    assert name == "Liberation Sans"
    assert variants == [[s, "Liberation Sans"] for s in SELECTORS]
    assert same_bytes


def test_host_font_from_private_configuration_is_found(isolated_fonts, font_dir):
    shipped = font_dir / "DejaVuSans-MathSymbols.ttf"
    out = isolated_fonts(f"""
        import json, _veltrano_core as core
        core.set_sans_serif(["No Such Family", "dejavu sans"])
        print(json.dumps([core.resolved_font_name(), core.resolved_font_variants(),
                          core.body_font_bytes() == open({str(shipped)!r}, "rb").read()]))
    """, fonts={"renamed-symbols.ttf": shipped.name, "not-a-font.ttf": "README.md"})
    name, variants, same_bytes = json.loads(out)
    # The family has only an upright face: every style reports it.
    assert name == "DejaVu Sans"
    assert variants == [[s, "DejaVu Sans"] for s in SELECTORS]
    assert same_bytes
