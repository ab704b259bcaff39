"""The example gallery runs end to end and every file it writes opens in an independent reader."""

import subprocess
import xml.etree.ElementTree as ElementTree

import pytest
from PIL import Image

def open_image(path):
    with Image.open(path) as image:
        for index in range(getattr(image, "n_frames", 1)):
            image.seek(index)
            image.load()
        assert image.size[0] > 0 and image.size[1] > 0


def open_svg(path):
    assert ElementTree.parse(path).getroot().tag.endswith("svg")


def open_pdf(path):
    pypdf = pytest.importorskip("pypdf")
    assert len(pypdf.PdfReader(path).pages) == 1
    assert subprocess.run(["qpdf", "--check", str(path)], capture_output=True).returncode == 0
    rendered = subprocess.run(["pdftoppm", "-r", "36", "-png", "-singlefile", str(path), str(path.parent / (path.stem + "-from-pdf"))],
                              capture_output=True, text=True)
    assert rendered.returncode == 0 and not rendered.stderr, rendered.stderr


READERS = {".png": open_image, ".gif": open_image, ".svg": open_svg, ".pdf": open_pdf}


def test_gallery_writes_readable_files(tmp_path, gallery):
    written = gallery.main(tmp_path)
    assert {p.suffix for p in written} >= {".png"}
    assert len(written) == len(gallery.FIGURES) * len(gallery.WRITERS) + 2 * len(gallery.ANIMATIONS)
    for path in written:
        READERS[path.suffix](path)
