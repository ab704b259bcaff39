"""Scene.add_image and Scene.add_colormapped_image through the Python surface."""

import io
import shutil
import subprocess

import numpy as np
import pytest
from PIL import Image

import _veltrano_core as core


def ramp_lut():
    return core.colormap_rgba_lut([(i, 255 - i, 7) for i in range(256)], 1.0)


@pytest.fixture(params=["png", "pdf"])
def rendered(request):
    """Renders a scene at 72 dpi through one backend and decodes it with an independent reader."""
    backend = request.param

    def render(scene):
        if backend == "png":
            data = scene.to_png(dpi=72.0)
        else:
            if shutil.which("pdftoppm") is None:
                pytest.skip("pdftoppm is not installed")
            data = subprocess.run(["pdftoppm", "-png", "-r", "72", "-"], input=scene.to_pdf(),
                                  capture_output=True, check=True).stdout
        return np.asarray(Image.open(io.BytesIO(data)).convert("RGBA"))

    return render


def test_add_image_accepts_bytes_and_int_sequences():
    pixels = bytes([255, 0, 0, 255, 0, 0, 255, 255])
    documents = set()
    for rgba in [pixels, bytearray(pixels), list(pixels), tuple(pixels)]:
        scene = core.Scene(10, 10)
        assert scene.add_image(rgba, 2, 1, 0, 0, 10, 10, flip_x=np.bool_(True)) is None
        documents.add(scene.to_svg())
    assert len(documents) == 1
    scene = core.Scene(10, 10)
    scene.add_image(b"\x01", 2, 1, 0, 0, 1, 1, flip_y=True)  # short buffers are kept as given
    assert scene.to_png(dpi=72)[:4] == b"\x89PNG"


@pytest.mark.parametrize("kwargs, error, fragment", [
    (dict(width=-1), OverflowError, "out of range"),
    (dict(height=2**32), OverflowError, "out of range"),
    (dict(flip_x=1), TypeError, "argument 'flip_x'"),
    (dict(rgba=[256]), OverflowError, "out of range"),
    (dict(x="a"), TypeError, "argument 'x'"),
])
def test_add_image_argument_errors(kwargs, error, fragment):
    args = dict(rgba=bytes(4), width=1, height=1, x=0.0, y=0.0, w=1.0, h=1.0) | kwargs
    with pytest.raises(error, match=fragment):
        core.Scene(1, 1).add_image(**args)


def test_add_colormapped_image_inputs():
    values = np.arange(6, dtype=np.float64)
    documents = set()
    for data, lut in [(values, ramp_lut()), (values.tolist(), list(ramp_lut())),
                      (values[::-1].copy()[::-1], bytearray(ramp_lut()))]:
        scene = core.Scene(10, 10)
        assert scene.add_colormapped_image(data, 3, 2, 1.0, 5.0, lut, False, 0, 0, 10, 10,
                                           norm="log", flip_x=True) is None
        documents.add(scene.to_svg())
    assert len(documents) == 1
    empty = core.Scene(10, 10)
    empty.add_colormapped_image([], 0, 0, 0.0, 1.0, ramp_lut(), True, 0, 0, 1, 1)
    assert empty.to_svg() == core.Scene(10, 10).to_svg()


@pytest.mark.parametrize("values, lut, fragment", [
    ([0.0, 1.0, 2.0], ramp_lut(), "shorter"),
    ([0.0, 1.0, 2.0, 3.0], ramp_lut()[:8], "lookup table"),
])
def test_add_colormapped_image_short_inputs_fail(values, lut, fragment):
    scene = core.Scene(10, 10)
    with pytest.raises(BaseException, match=fragment) as info:
        scene.add_colormapped_image(values, 2, 2, 0.0, 3.0, lut, True, 0, 0, 10, 10)
    assert not isinstance(info.value, Exception)


def test_colormapped_image_pixels_follow_origin_and_flip(rendered):
    scene = core.Scene(4, 4)
    # Data row 0 is [0, 1]; origin at the bottom puts it in the lower half, flip_x mirrors it.
    scene.add_colormapped_image([0.0, 1.0, np.nan, 0.5], 2, 2, 0.0, 1.0, ramp_lut(), False,
                                0, 0, 4, 4, flip_x=True)
    pixels = rendered(scene)
    assert tuple(pixels[3, 0]) == (255, 0, 7, 255)  # bottom left: value 1
    assert tuple(pixels[3, 3]) == (0, 255, 7, 255)  # bottom right: value 0
    assert tuple(pixels[0, 3]) == (255, 255, 255, 255)  # NaN: transparent over the white page


def test_flipped_image_pixels(rendered):
    scene = core.Scene(8, 4)
    red, blue = [255, 0, 0, 255], [0, 0, 255, 255]
    # A negative extent only places the rect; the mirroring comes from flip_x alone.
    scene.add_image(bytes(red + blue), 2, 1, 8, 0, -8, 4, flip_x=True)
    pixels = rendered(scene)
    assert tuple(pixels[2, 0]) == (0, 0, 255, 255)
    assert tuple(pixels[2, 7]) == (255, 0, 0, 255)
