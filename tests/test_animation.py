"""Animated GIF and APNG export, read back with Pillow and by walking the chunks."""

import io
import struct
import zlib

import numpy as np
import pytest
from PIL import Image, ImageSequence

from _veltrano_core import Scene, scenes_to_apng, scenes_to_gif


def frame(shift, width=40, height=30):
    scene = Scene(width, height)
    scene.add_path([(0, 0), (width, 0), (width, height), (0, height)], fill_color=(20, 40, 200, 255))
    scene.add_path([(shift, 5), (shift + 10, 5), (shift + 10, 15), (shift, 15)],
                   fill_color=(250, 200, 0, 255), close=True)
    return scene


def chunks(png):
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, out = 8, []
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        data = png[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", png[pos + 8 + length:pos + 12 + length])
        assert crc == zlib.crc32(kind + data)
        out.append((kind.decode(), data))
        pos += 12 + length
    return out


def test_gif_frames_delays_and_loop():
    scenes = [frame(5), frame(15), frame(25)]
    data = scenes_to_gif(scenes, 1.0, 7)
    image = Image.open(io.BytesIO(data))
    assert image.format == "GIF" and image.size == (40, 30)
    assert image.n_frames == 3
    assert image.info["loop"] == 0
    assert b"NETSCAPE2.0" in data
    for gif_frame, scene in zip(ImageSequence.Iterator(image), scenes):
        assert gif_frame.info["duration"] == 70
        png = np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=72))).convert("RGB"))
        # Few colours: stored with an exact palette, so the frame equals the PNG render.
        assert np.array_equal(np.asarray(gif_frame.convert("RGB")), png)


def test_gif_played_once_has_no_loop_block():
    data = scenes_to_gif([frame(5)], 1.0, 0, infinite=False)
    assert b"NETSCAPE2.0" not in data
    assert "loop" not in Image.open(io.BytesIO(data)).info


def test_gif_photo_like_frame_is_quantized_with_bounded_error():
    scene = Scene(128, 128)
    for y in range(0, 128, 4):
        for x in range(0, 128, 4):
            colour = (2 * x, 2 * y, 255 - x - y // 2, 255)
            scene.add_path([(x, y), (x + 4, y), (x + 4, y + 4), (x, y + 4)], fill_color=colour)
    gif = Image.open(io.BytesIO(scenes_to_gif([scene], 1.0, 10))).convert("RGB")
    png = Image.open(io.BytesIO(scene.to_png(dpi=72))).convert("RGB")
    assert len(png.getcolors(1 << 16)) > 256
    assert len(gif.getcolors(1 << 16)) <= 256
    difference = np.abs(np.asarray(gif, dtype=int) - np.asarray(png, dtype=int))
    assert difference.mean() < 8


def test_apng_chunks_and_sequence_numbers():
    data = scenes_to_apng([frame(5), frame(15), frame(25)], 72.0, 1, 10)
    kinds = chunks(data)
    assert [k for k, _ in kinds] == ["IHDR", "pHYs", "acTL", "fcTL", "IDAT", "fcTL", "fdAT",
                                     "fcTL", "fdAT", "IEND"]
    assert struct.unpack(">II", dict(kinds)["acTL"]) == (3, 0)
    sequences = [struct.unpack(">I", d[:4])[0] for k, d in kinds if k in ("fcTL", "fdAT")]
    assert sequences == [0, 1, 2, 3, 4]
    fctl = next(d for k, d in kinds if k == "fcTL")
    assert struct.unpack(">IIIIIHHBB", fctl) == (0, 40, 30, 0, 0, 1, 10, 0, 0)

    image = Image.open(io.BytesIO(data))
    assert image.n_frames == 3
    image.seek(2)
    png = Image.open(io.BytesIO(frame(25).to_png(dpi=72)))
    assert np.array_equal(np.asarray(image.convert("RGBA")), np.asarray(png.convert("RGBA")))


def test_apng_single_frame_played_once_and_dpi_fallback():
    kinds = chunks(scenes_to_apng([frame(5)], 0.0, 1, 1, infinite=False))
    names = [k for k, _ in kinds]
    assert "fdAT" not in names
    assert struct.unpack(">II", dict(kinds)["acTL"]) == (1, 1)
    assert struct.unpack(">IIB", dict(kinds)["pHYs"]) == (2835, 2835, 1)
    assert struct.unpack(">II", dict(kinds)["IHDR"][:8]) == (40, 30)


@pytest.mark.parametrize(
    "call, exception, message",
    [
        (lambda: scenes_to_gif([], 1.0, 1), ValueError, "animation needs at least one frame"),
        (lambda: scenes_to_apng((), 72.0, 1, 1), ValueError, "animation needs at least one frame"),
        (lambda: scenes_to_gif([frame(1), frame(1, width=41)], 1.0, 1), ValueError,
         "every animation frame must be 40 x 30 px, got 41 x 30"),
        (lambda: scenes_to_apng([frame(1), frame(1, height=31)], 72.0, 1, 1), ValueError,
         "every animation frame must be 40 x 30 px, got 40 x 31 at frame 1"),
        (lambda: scenes_to_gif([Scene(70000, 1)], 1.0, 1), ValueError,
         "a GIF frame can be at most 65535 x 65535 px; this animation is 70000 x 1. Reduce the "
         "figure size or the dpi, or save an APNG (`.png`), which has no such limit."),
        (lambda: scenes_to_gif([frame(1)], 1.0, 65536), OverflowError,
         "out of range integral type conversion attempted"),
        (lambda: scenes_to_apng([frame(1)], 72.0, -1, 1), OverflowError,
         "out of range integral type conversion attempted"),
        (lambda: scenes_to_gif([frame(1), "frame"], 1.0, 1), TypeError,
         "argument 'scenes': 'str' object is not an instance of 'Scene'"),
        (lambda: scenes_to_gif(frame(1), 1.0, 1), TypeError,
         "argument 'scenes': 'Scene' object is not an instance of 'Sequence'"),
    ],
)
def test_animation_errors(call, exception, message):
    with pytest.raises(exception) as info:
        call()
    assert str(info.value) == message
