"""The module frame: registration order, text signatures, stubs and the exported symbol."""

import ast
import inspect
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import _veltrano_core as core

CLASSES = ["Scene", "Rect", "AxesLayout", "Layout"]

# Every module function's text signature, in registration order.
FUNCTIONS = [
    "nice_ticks(vmin, vmax, max_ticks=7)",
    "cube_screen_bbox(elev, azim)",
    "project3d(xs, ys, zs, elev, azim, xmin, xspan, ymin, yspan, zmin, zspan, ccx, ccy, scx, scy, scale)",
    "solve_layout(width, height, nrows, ncols, cells, outer_margin=5.0, hspace=0.0, wspace=0.0, suptitle_h=0.0, legend_w=0.0, spans=None, width_ratios=None, height_ratios=None)",
    "data_range(values)",
    "positive_range(values)",
    "paired_range(xs, ys)",
    "offset_range(values, offsets, two_sided=True)",
    "histogram(values, bins, range=None, density=False)",
    "map_colors(values, lut, vmin, vmax, norm)",
    "scenes_to_gif(scenes, scale, delay_cs, infinite=True)",
    "scenes_to_apng(scenes, dpi, delay_num, delay_den, infinite=True)",
    "set_sans_serif(families)",
    "get_sans_serif()",
    "set_mathtext_fontset(name)",
    "get_mathtext_fontset()",
    "resolved_font_name()",
    "resolved_font_variants()",
    "body_font_bytes()",
    "contour_lines(values, w, h, levels)",
    "contourf_image(values, w, h, edges, band_lut, upsample)",
    "hist2d(xs, ys, nx, ny, xlo, xhi, ylo, yhi)",
    "gaussian_kde(samples, grid, bandwidth)",
    "hexbin(xs, ys, gridsize, xlo, xhi, ylo, yhi)",
    "colormap_table(name)",
    "colormap_table_from_stops(stops, space)",
    "categorical_palette(name)",
    "list_colormaps(category=None)",
    "list_palettes()",
    "colormap_rgba_lut(table, alpha)",
    "srgb_to_oklab(rgb)",
    "oklab_to_srgb(lab)",
    "srgb_to_oklch(rgb)",
    "oklch_to_srgb(lch)",
    "srgb_to_lab(rgb)",
    "lab_to_srgb(lab)",
    "srgb_to_xyz(rgb)",
    "xyz_to_srgb(xyz)",
    "srgb_to_linear(rgb)",
    "linear_to_srgb(rgb)",
    "srgb_to_cam16ucs(rgb)",
    "cam16ucs_to_srgb(ucs)",
    "cam16ucs_distance(a, b)",
    "simulate_cvd(rgb, kind)",
    "cvd_safety_ratio(table, kind)",
    "perceptual_uniformity(table)",
]

# Functions whose docstring is their text signature alone.
# Every Scene method's text signature, in method-table order.
METHODS = [
    'add_path($self, points, stroke_color=None, stroke_width=1.0, fill_color=None, close=False, dash=None, cap="butt", join="round", fill_rule="nonzero")',
    'add_band_xform($self, seq, lo, hi, ax, bx, ay, by, fill_color, swap_axes=False, x_scale="linear", y_scale="linear")',
    'add_line_xform($self, xs, ys, ax, bx, ay, by, stroke_color, stroke_width=1.0, dash=None, cap="round", join="round", simplify=True, simplify_threshold=0.1, x_scale="linear", y_scale="linear")',
    'add_markers_xform($self, xs, ys, ax, bx, ay, by, marker, diameter, fill_color, edge_color=None, edge_width=1.0, x_scale="linear", y_scale="linear")',
    'add_markers_xform_colored($self, xs, ys, ax, bx, ay, by, marker, diameter, colors, edge_color=None, edge_width=1.0, x_scale="linear", y_scale="linear")',
    'add_colormapped_image($self, values, width, height, vmin, vmax, lut, origin_upper, x, y, w, h, norm="linear", flip_x=False)',
    'add_text($self, x, y, text, size, color=..., font="body")',
    'add_math($self, x, y, text, size, color=..., font="body")',
    'measure_math($self, text, size, font="body")',
    'missing_glyphs($self, text, font="body")',
    'math_unknown_commands($self, text, size, font="body")',
    "add_image($self, rgba, width, height, x, y, w, h, flip_x=False, flip_y=False)",
    "begin_group($self, a, b, c, d, e, f, clip=None, opacity=1.0, clip_circle=None)",
    "end_group($self)",
    'measure_text($self, text, size, font="body")',
    'font_vmetrics($self, size, font="body")',
    'text_decorations($self, size, font="body")',
    "to_pdf($self, tagged=False, title=None, alt=None, dpi=...)",
    "to_svg($self, dpi=...)",
    "to_png($self, dpi=200.0, transparent=False)",
]


def name_of(signature):
    return signature.split("(", 1)[0]


def registered_methods():
    return [name for name, value in core.Scene.__dict__.items() if callable(value) and not name.startswith("_")]


def test_all_lists_registered_names_in_fixed_order():
    expected = CLASSES + [name_of(s) for s in FUNCTIONS]
    assert len(expected) == 50
    assert core.__all__ == expected
    assert core.__all__[0] == "Scene" and core.__all__[-1] == "perceptual_uniformity"
    public = {name for name in vars(core) if not name.startswith("_")}
    assert public == set(expected)


def test_scene_methods_follow_table_order():
    assert registered_methods() == [name_of(s) for s in METHODS]


@pytest.mark.parametrize("signature", FUNCTIONS, ids=name_of)
def test_function_text_signature(signature):
    name = name_of(signature)
    function = getattr(core, name)
    assert function.__text_signature__ == signature[len(name):]
    # CPython moves the signature line out of __doc__; the prose stays.
    assert function.__doc__
    assert str(inspect.signature(function)) == signature[len(name):]


@pytest.mark.parametrize("signature", METHODS, ids=name_of)
def test_method_text_signature(signature):
    name = name_of(signature)
    method = getattr(core.Scene, name)
    assert method.__text_signature__ == signature[len(name):]
    bound = inspect.signature(getattr(core.Scene(1, 1), name))
    assert "self" not in bound.parameters


def test_scene_class_signature_and_doc():
    assert str(inspect.signature(core.Scene)) == "(width, height)"
    assert "A scene under construction." in core.Scene.__doc__
    assert core.__doc__ == ""


def test_scene_exposes_no_attributes():
    scene = core.Scene(10, 20)
    assert not hasattr(scene, "width")
    assert not hasattr(scene, "__dict__")


def test_only_the_initialiser_is_exported():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("binutils nm is not installed")
    out = subprocess.run([nm, "-D", "--defined-only", core.__file__], check=True,
                         capture_output=True, text=True).stdout
    assert [line.split()[-1] for line in out.splitlines() if line.strip()] == ["PyInit__veltrano_core"]


def test_stub_package_agrees_with_the_module(tmp_path):
    stubs = Path(core.__file__).parent / "_veltrano_core-stubs"
    assert (stubs / "__init__.pyi").is_file() and (stubs / "py.typed").is_file()
    # Run outside the module's folder: mypy reads the working folder as user code, and
    # site-packages would shadow the libraries it knows.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "_veltrano_core", "--ignore-missing-stub"],
        capture_output=True, text=True, env=env, cwd=tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def documented_callables():
    yield core.Scene, ["width", "height"]
    for signature in FUNCTIONS + METHODS:
        name = name_of(signature)
        owner = core.Scene if signature.startswith(name + "($self") else core
        params = [p.split("=")[0].strip() for p in signature[len(name) + 1:-1].split(",")]
        yield getattr(owner, name), [p for p in params if p and p != "$self"]


@pytest.mark.parametrize("function, params", list(documented_callables()),
                         ids=lambda value: getattr(value, "__name__", ""))
def test_docstrings_explain_every_parameter_the_result_and_the_errors(function, params):
    doc = function.__doc__
    described = set()
    if params:
        section = doc.split("\nParameters:\n", 1)[1].split("\n\n", 1)[0]
        for line in section.splitlines():
            assert line.startswith("  ") and ": " in line, line
            described.update(name.strip() for name in line.split(": ", 1)[0].split(","))
    assert described == set(params)
    assert "\nReturns: " in doc and "\nRaises: " in doc
    assert "::" not in doc


def stub_docstrings():
    """(path, docstring) of every documented definition in the installed stub package."""
    stub = Path(core.__file__).parent / "_veltrano_core-stubs" / "__init__.pyi"
    found = {}

    def visit(nodes, path):
        for node in nodes:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)) and node.name != "__new__":
                found[path + (node.name,)] = ast.get_docstring(node, clean=False)
                if isinstance(node, ast.ClassDef):
                    visit(node.body, path + (node.name,))

    visit(ast.parse(stub.read_text()).body, ())
    return found


def test_stub_carries_the_module_docstrings():
    stubbed = stub_docstrings()
    assert len(stubbed) > 70
    for path, doc in stubbed.items():
        obj = core
        for name in path:
            obj = getattr(obj, name)
        if obj.__doc__ is None:
            assert doc is None, path
            continue
        expected = "\n".join(line.rstrip() for line in obj.__doc__.split("\n"))
        assert doc is not None and inspect.cleandoc(doc) == inspect.cleandoc(expected), (
            f"{'.'.join(path)}: run PYTHONPATH=build/python python3 tools/stub_docstrings.py")
