"""The CMake link graph keeps the layering the README shows: the writers never link one
another, and every library links only libraries beneath it."""

import re
from pathlib import Path

import pytest

SRC = Path(__file__).resolve().parent.parent / "src"

# Bottom first; a library may link only those listed before it.
LAYERS = ["parallel", "core", "fonts", "text", "math", "png", "gif", "layout", "projection",
          "color", "data", "svg", "pdf", "raster"]
WRITERS = {"raster", "svg", "pdf"}


def links():
    graph = {}
    for cmake in SRC.glob("*/CMakeLists.txt"):
        text = cmake.read_text()
        for target, body in re.findall(r"target_link_libraries\((\S+)([^)]*)\)", text):
            name = target.removeprefix("veltrano_")
            graph.setdefault(name, set()).update(re.findall(r"veltrano_(\w+)", body))
    return graph


GRAPH = links()


def test_every_library_folder_is_placed_in_a_layer():
    folders = {p.name for p in SRC.iterdir() if (p / "CMakeLists.txt").exists()} - {"python"}
    assert folders == set(LAYERS)


@pytest.mark.parametrize("library", LAYERS)
def test_library_links_only_libraries_beneath_it(library):
    beneath = set(LAYERS[:LAYERS.index(library)])
    assert GRAPH.get(library, set()) <= beneath


@pytest.mark.parametrize("writer", sorted(WRITERS))
def test_writers_do_not_link_one_another(writer):
    assert not GRAPH.get(writer, set()) & (WRITERS - {writer})
