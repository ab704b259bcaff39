"""Scene.to_svg: the exact document text, and what independent readers make of it."""

import re
import shutil
import subprocess
import xml.etree.ElementTree as ET

import numpy as np
import pytest

from _veltrano_core import Scene
from readers import png_pixels, svg_pixels

SVG = "{http://www.w3.org/2000/svg}"
XLINK = "{http://www.w3.org/1999/xlink}"
HEADER = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
)
RECT = [(10.0, 10.0), (60.0, 10.0), (60.0, 40.0), (10.0, 40.0)]


def body_of(document):
    """The lines between the svg start tag (and defs, if any) and the svg end tag."""
    head, _, rest = document.partition(">\n<svg ")
    rest = rest.split(">\n", 1)[1]
    if rest.startswith("<defs>"):
        rest = rest.split("</defs>\n", 1)[1]
    lines = rest.split("\n")
    assert lines[-2:] == ["</svg>", ""]
    return lines[:-2]


def render_with_rsvg(document, tmp_path, name="scene"):
    """Renders through librsvg; fails the test on any error it reports."""
    from PIL import Image

    if shutil.which("rsvg-convert") is None:
        pytest.fail("rsvg-convert is missing: install Debian's librsvg2-bin")
    source, target = tmp_path / f"{name}.svg", tmp_path / f"{name}.png"
    source.write_text(document, encoding="utf-8")
    done = subprocess.run(["rsvg-convert", "-f", "png", "-o", str(target), str(source)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""
    return Image.open(target).convert("RGBA")


def test_empty_scene_is_three_lines():
    assert Scene(100, 50).to_svg() == (
        HEADER + 'width="100pt" height="50pt" viewBox="0 0 100 50">\n</svg>\n'
    )


def test_page_size_uses_the_short_form():
    assert 'width="10.5pt" height="640pt" viewBox="0 0 10.5 640">' in Scene(10.5, 640.0).to_svg()


@pytest.mark.parametrize(
    "kwargs, element",
    [
        (dict(fill_color=(255, 0, 0, 128), close=True),
         '<path d="M10.000 10.000 L60.000 10.000 L60.000 40.000 L10.000 40.000 Z" fill="#ff0000" '
         'fill-opacity="0.502" stroke="none"/>'),
        (dict(stroke_color=(0, 0, 255, 255), dash=[3, 1.5]),
         '<path d="M10.000 10.000 L60.000 10.000 L60.000 40.000 L10.000 40.000" fill="none" '
         'stroke="#0000ff" stroke-width="1.000" stroke-linejoin="round" '
         'stroke-dasharray="3.000,1.500"/>'),
        (dict(stroke_color=(1, 2, 3, 4), stroke_width=2.5, cap="round", join="miter",
              fill_rule="evenodd", dash=[3]),
         '<path d="M10.000 10.000 L60.000 10.000 L60.000 40.000 L10.000 40.000" fill="none" '
         'fill-rule="evenodd" stroke="#010203" stroke-width="2.500" stroke-opacity="0.016" '
         'stroke-linecap="round"/>'),
    ],
)
def test_path_elements(kwargs, element):
    scene = Scene(100, 50)
    scene.add_path(RECT, **kwargs)
    assert body_of(scene.to_svg()) == [element]


def test_groups_clips_and_opacity():
    scene = Scene(100, 100)
    scene.begin_group(1, 0, 0, 1, 0, 0)
    scene.end_group()
    scene.begin_group(2, 0, 0, 2, 5, 5, clip=(0, 0, 10, 10), opacity=0.5)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(1, 1, 1))
    scene.end_group()
    scene.end_group()
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=(1, 2, 3, 4))
    scene.add_path([(0, 0), (1, 1)], stroke_color=(0, 0, 0, 255))
    scene.end_group()
    scene.begin_group(1, 0, 0, 1, 0, 0)  # never closed: not drawn
    scene.add_path([(0, 0), (5, 5)], stroke_color=(0, 0, 0, 255))
    document = scene.to_svg()

    assert body_of(document) == [
        "<g>", "</g>",
        '<g transform="matrix(2.000,0.000,0.000,2.000,5.000,5.000)" opacity="0.500" '
        'clip-path="url(#clip0)">',
        '<g clip-path="url(#clip1)">', "</g>", "</g>",
        '<g clip-path="url(#clip2)">',
        '<path d="M0.000 0.000 L1.000 1.000" fill="none" stroke="#000000" stroke-width="1.000" '
        'stroke-linejoin="round"/>',
        "</g>",
    ]
    root = ET.fromstring(document)
    clips = root.findall(f"{SVG}defs/{SVG}clipPath")
    assert [c.get("id") for c in clips] == ["clip0", "clip1", "clip2"]
    assert clips[0][0].get("d") == "M0.000 0.000 L10.000 0.000 L10.000 10.000 L0.000 10.000 Z"
    assert all(c.get("clipPathUnits") == "userSpaceOnUse" for c in clips)


def test_dpi_must_be_a_float_and_bad_values_fall_back():
    scene = Scene(10, 10)
    with pytest.raises(TypeError, match="argument 'dpi'"):
        scene.to_svg(dpi="high")
    for dpi in (0.0, -5.0, float("nan"), float("inf")):
        assert scene.to_svg(dpi=dpi) == scene.to_svg()


def scene_of_filled_shapes():
    scene = Scene(120, 80)
    scene.add_path(RECT, fill_color=(200, 30, 30, 255), close=True)
    scene.add_path([(70, 10), (110, 10), (90, 70)], fill_color=(30, 90, 200, 255), close=True)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(40, 60, 15), opacity=0.5)
    scene.add_path([(0, 40), (120, 40), (120, 80), (0, 80)], fill_color=(20, 160, 60, 255),
                   close=True)
    scene.end_group()
    scene.begin_group(0.5, 0, 0, 0.5, 60, 40)
    scene.add_path([(0, 0), (100, 0), (100, 60), (0, 60)], fill_color=(240, 200, 0, 160),
                   stroke_color=(0, 0, 0, 255), stroke_width=4, close=True, join="miter")
    scene.end_group()
    return scene


def test_documents_parse_and_render_in_librsvg(tmp_path):
    scene = scene_of_filled_shapes()
    document = scene.to_svg()
    root = ET.fromstring(document)
    assert root.tag == f"{SVG}svg"
    assert root.get("width") == "120pt"
    image = render_with_rsvg(document, tmp_path)
    # librsvg sizes the page from the point sizes at its default 96 px per inch.
    assert image.size == (160, 107)
    assert image.getpixel((45, 30)) == (200, 30, 30, 255)
    assert image.getpixel((5, 5))[3] == 0  # no background is drawn


def embedded_pngs(document):
    """Every image element's PNG, decoded by Pillow, with the element's attributes."""
    import base64
    import io

    from PIL import Image

    images = []
    for element in ET.fromstring(document).iter(f"{SVG}image"):
        href = element.get(f"{XLINK}href")
        assert href.startswith("data:image/png;base64,")
        image = Image.open(io.BytesIO(base64.b64decode(href.split(",", 1)[1], validate=True)))
        image.load()
        images.append((image, element.attrib))
    return images


@pytest.mark.parametrize(
    "pixels, rect, dpi, size",
    [
        (10, (0, 0, 100, 100), 200.0, (278, 278)),
        (10, (0, 0, 5, 5), 200.0, (10, 10)),  # already more than a pixel per point
        (1000, (0, 0, 100, 100), 72.0, (100, 100)),
        (1, (0, 0, 300, 300), 600.0, (1, 1)),  # one pixel is never enlarged
    ],
)
def test_embedded_image_sizes(pixels, rect, dpi, size):
    scene = Scene(300, 300)
    scene.add_image(bytes([30, 60, 90, 255]) * (pixels * pixels), pixels, pixels, *rect)
    [(image, attrib)] = embedded_pngs(scene.to_svg(dpi=dpi))
    assert image.size == size
    assert image.mode == "RGBA"
    assert image.getpixel((0, 0)) == (30, 60, 90, 255)
    assert (attrib["width"], attrib["height"], attrib["preserveAspectRatio"]) == (
        f"{rect[2]:.3f}", f"{rect[3]:.3f}", "none")


def test_embedded_image_keeps_pixels_and_normalised_rect():
    rgba = bytes([255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 255, 10, 20, 30, 0])
    scene = Scene(100, 100)
    scene.add_image(rgba, 2, 2, 10, 10, -5, -5, flip_x=True)
    [(image, attrib)] = embedded_pngs(scene.to_svg(dpi=28.8))  # 5 pt at 28.8 dpi: 2 pixels
    assert [attrib[k] for k in ("x", "y", "width", "height")] == ["5.000", "5.000", "5.000", "5.000"]
    assert [image.getpixel((x, y)) for y in range(2) for x in range(2)] == [
        (0, 0, 255, 128), (255, 0, 0, 255), (10, 20, 30, 0), (0, 255, 0, 255)]


def test_images_without_pixels_are_left_out():
    scene = Scene(10, 10)
    scene.add_image(b"", 0, 4, 0, 0, 10, 10)
    scene.add_image(bytes(8), 4, 4, 0, 0, 10, 10)  # shorter than stated
    assert body_of(scene.to_svg()) == []


def test_markers_are_one_outline_and_uses():
    scene = Scene(100, 100)
    scene.add_markers_xform([1.0, 2.0, float("nan")], [1.0, 2.0, 3.0], 10, 0, 10, 0, "s", 4.0,
                            (255, 0, 0, 255), edge_color=(0, 0, 0, 128), edge_width=0.5)
    scene.add_markers_xform_colored([1.0, 2.0, 3.0], [5.0, 5.0, 5.0], 10, 0, 10, 0, "o", 2.0,
                                    [(0, 128, 0, 255), (0, 0, 255, 51)])
    document = scene.to_svg()
    root = ET.fromstring(document)
    outlines = root.findall(f"{SVG}defs/{SVG}path")
    assert [p.get("id") for p in outlines] == ["m0", "m1"]
    assert outlines[0].get("d").startswith("M")
    groups = root.findall(f"{SVG}g")
    assert groups[0].attrib == {"fill": "#ff0000", "stroke": "#000000", "stroke-width": "0.500",
                                "stroke-opacity": "0.502", "stroke-linecap": "round",
                                "stroke-linejoin": "round"}
    uses = [[(u.get(f"{XLINK}href"), u.get("x"), u.get("y"), u.get("fill"), u.get("fill-opacity"))
             for u in g] for g in groups]
    assert uses == [
        [("#m0", "10.000", "10.000", None, None), ("#m0", "20.000", "20.000", None, None)],
        # only as many positions as colors
        [("#m1", "10.000", "50.000", "#008000", None), ("#m1", "20.000", "50.000", "#0000ff", "0.200")],
    ]


def test_filled_shapes_render_like_our_png(tmp_path):
    import io

    import numpy as np
    from PIL import Image

    scene = scene_of_filled_shapes()
    source = tmp_path / "shapes.svg"
    source.write_text(scene.to_svg(), encoding="utf-8")
    target = tmp_path / "shapes.png"
    # 72 dpi: one pixel per point, the size to_png(dpi=72) renders at.
    subprocess.run(["rsvg-convert", "--dpi-x", "72", "--dpi-y", "72", "--background-color",
                    "white", "-f", "png", "-o", str(target), str(source)], check=True)
    theirs = np.asarray(Image.open(target).convert("RGBA"), dtype=np.int16)
    ours = np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=72.0))).convert("RGBA"),
                      dtype=np.int16)
    assert theirs.shape == ours.shape == (80, 120, 4)
    difference = np.abs(theirs - ours).max(axis=2)
    # Anti-aliased edges may differ a little; interiors agree.
    assert np.mean(difference) < 2.0
    assert np.mean(difference > 24) < 0.02


def test_every_gallery_figure_renders_in_librsvg(tmp_path, gallery):
    assert gallery.FIGURES
    for make in gallery.FIGURES:
        document = make().to_svg(dpi=100.0)
        ET.fromstring(document)
        render_with_rsvg(document, tmp_path, make.__name__)


def font_faces(document):
    """(family, font bytes) of every @font-face rule, in order."""
    import base64
    import re

    style = ET.fromstring(document).find(f"{SVG}defs/{SVG}style").text
    rules = re.findall(r"@font-face\{font-family:'(\w+)';src:url\(data:font/ttf;base64,"
                       r"([A-Za-z0-9+/=]+)\) format\('truetype'\);\}\n", style)
    assert "".join(f"@font-face{{font-family:'{f}';src:url(data:font/ttf;base64,{d}) "
                   f"format('truetype');}}\n" for f, d in rules) == style.lstrip("\n")
    return [(family, base64.b64decode(data, validate=True)) for family, data in rules]


def test_fonts_are_embedded_whole_once_per_face():
    import io

    from fontTools.ttLib import TTFont

    import _veltrano_core as core

    scene = Scene(200, 100)
    scene.add_text(10, 20, "first", 12.0)
    scene.begin_group(1, 0, 0, 1, 0, 0)
    scene.add_text(10, 40, "second", 10.0, color=(255, 0, 0, 255))
    scene.end_group()
    scene.add_text(10, 60, "x", 10.0, font="math")
    document = scene.to_svg()

    faces = font_faces(document)
    assert [family for family, _ in faces] == ["VeltranoFont0", "VeltranoFont1"]
    assert faces[0][1] == core.body_font_bytes()
    for _, data in faces:
        font = TTFont(io.BytesIO(data))
        assert font["maxp"].numGlyphs > 0
    assert "MATH" in TTFont(io.BytesIO(faces[1][1]))

    texts = ET.fromstring(document).iter(f"{SVG}text")
    assert [(t.get("font-family"), t.text) for t in texts] == [
        ("'VeltranoFont0', sans-serif", "first"),
        ("'VeltranoFont0', sans-serif", "second"),
        ("'VeltranoFont1', sans-serif", "x"),
    ]


def test_text_element_is_escaped_and_positioned_per_glyph():
    scene = Scene(200, 100)
    scene.add_text(10, 20, "a < b & \"c\" 'd'", 12.5, color=(0, 0, 255, 128))
    [line] = body_of(scene.to_svg())
    assert line.endswith(
        '" font-family="\'VeltranoFont0\', sans-serif" font-size="12.5" fill="#0000ff" '
        'opacity="0.502" xml:space="preserve">a &lt; b &amp; &quot;c&quot; \'d\'</text>')
    element = ET.fromstring(line.replace("xml:space", "space"))
    xs = [float(v) for v in element.get("x").split(" ")]
    ys = element.get("y").split(" ")
    assert len(xs) == len(ys) == len("a < b & \"c\" 'd'")
    assert xs[0] == 10.0 and xs == sorted(xs)
    assert set(ys) == {"20.000"}


NAN = float("nan")
BLUE_PIXEL = bytes([0, 0, 255, 255])


def drawable_part(scene):
    scene.add_path(RECT, fill_color=(200, 30, 30, 255), close=True)
    scene.add_path([(10, 60), (110, 60)], stroke_color=(0, 0, 0, 255), stroke_width=3)
    scene.add_image(BLUE_PIXEL, 1, 1, 70, 10, 20, 20)


DEGENERATE = {
    "nan point": lambda s: s.add_path([(5, 5), (NAN, 40)], stroke_color=(0, 0, 0, 255), stroke_width=2),
    "point past f32": lambda s: s.add_path([(5, 5), (1e39, 40)], fill_color=(0, 0, 0, 255), close=True),
    "nan stroke width": lambda s: s.add_path([(5, 70), (100, 70)], stroke_color=(0, 0, 0, 255), stroke_width=NAN),
    "negative stroke width": lambda s: s.add_path([(5, 70), (100, 70)], stroke_color=(0, 0, 0, 255), stroke_width=-2),
    "negative text size": lambda s: s.add_text(60, 50, "Hello", -12),
    "nan text size": lambda s: s.add_text(60, 50, "Hello", NAN),
    "nan text origin": lambda s: s.add_text(NAN, 50, "Hello", 12),
    "nan image rect": lambda s: s.add_image(BLUE_PIXEL, 1, 1, NAN, 5, 10, 10),
}


def group_with_nan_transform(scene):
    scene.begin_group(1, 0, 0, 1, NAN, 0)
    scene.add_path(RECT, fill_color=(0, 0, 0, 255), close=True)
    scene.end_group()


@pytest.mark.parametrize("draw", [*DEGENERATE.values(), group_with_nan_transform],
                         ids=[*DEGENERATE.keys(), "nan transform"])
def test_geometry_the_raster_skips_is_left_out(tmp_path, draw):
    reference, scene = Scene(120, 80), Scene(120, 80)
    drawable_part(reference)
    drawable_part(scene)
    draw(scene)
    document = scene.to_svg()
    for element in ET.fromstring(document).iter():
        for name, value in element.attrib.items():
            if name != f"{XLINK}href":  # base64 data
                assert not re.search("nan|inf", value, re.IGNORECASE), (name, value)
            if name in ("font-size", "stroke-width", "width", "height"):
                assert not value.startswith("-"), (name, value)
    ours = png_pixels(scene)
    assert (ours == png_pixels(reference)).all()  # the raster draws none of it
    assert (np.abs(svg_pixels(scene, tmp_path, ours) - ours).max(axis=2) > 64).mean() < 0.01


def test_a_clip_the_raster_cannot_build_does_not_clip(tmp_path):
    scene = Scene(120, 80)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=(NAN, 0, 10, 10))
    drawable_part(scene)
    scene.end_group()
    ours = png_pixels(scene)
    assert ours[25, 35].tolist() == [200, 30, 30]
    assert (np.abs(svg_pixels(scene, tmp_path, ours) - ours).max(axis=2) > 64).mean() < 0.01


@pytest.mark.parametrize("dash", [[NAN, 1.0], [-1.0, 2.0], [0.0, 0.0]])
def test_dashes_the_raster_cannot_use_stroke_solid(tmp_path, dash):
    solid, scene = Scene(120, 40), Scene(120, 40)
    solid.add_path([(10, 20), (110, 20)], stroke_color=(0, 0, 0, 255), stroke_width=4)
    scene.add_path([(10, 20), (110, 20)], stroke_color=(0, 0, 0, 255), stroke_width=4, dash=dash)
    assert "stroke-dasharray" not in scene.to_svg()
    ours = png_pixels(scene)
    assert (ours == png_pixels(solid)).all()
    assert (np.abs(svg_pixels(scene, tmp_path, ours) - ours).max(axis=2) > 64).mean() < 0.01


@pytest.mark.parametrize("width", [-5.0, NAN, float("inf")])
def test_page_sizes_that_cannot_be_drawn_give_an_empty_page(width):
    root = ET.fromstring(Scene(width, 10).to_svg())
    assert (root.get("width"), root.get("height"), root.get("viewBox")) == ("0pt", "10pt", "0 0 0 10")
