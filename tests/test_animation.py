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


def gif_and_source(scenes, scale):
    """Every frame of our GIF decoded by Pillow, with the PNG render of its scene at the same
    pixel size, as int arrays [y, x, rgb]."""
    gif = Image.open(io.BytesIO(scenes_to_gif(scenes, scale, 5)))
    for gif_frame, scene in zip(ImageSequence.Iterator(gif), scenes):
        png = Image.open(io.BytesIO(scene.to_png(dpi=72 * scale))).convert("RGB")
        yield np.asarray(gif_frame.convert("RGB"), dtype=int), np.asarray(png, dtype=int)


def colour_count(pixels):
    return np.unique(pixels[..., 0] << 16 | pixels[..., 1] << 8 | pixels[..., 2]).size


def marker(scene, x, y, colour, radius=3.0):
    outline = [(x + radius * np.cos(t * np.pi / 8), y + radius * np.sin(t * np.pi / 8))
               for t in range(16)]
    scene.add_path(outline, fill_color=colour, close=True)


TAB10 = [(31, 119, 180), (255, 127, 14), (44, 160, 44), (214, 39, 40), (148, 103, 189),
         (140, 86, 75), (227, 119, 194), (127, 127, 127), (188, 189, 34), (23, 190, 207)]


def wave_with_few_markers():
    scene = Scene(300, 200)
    scene.add_path([(10 + i, 100 + 60 * np.sin(i / 20)) for i in range(281)],
                   stroke_color=(31, 119, 180, 255), stroke_width=2.0)
    scene.add_path([(10, 30), (290, 170)], stroke_color=(0, 0, 0, 255), stroke_width=0.8)
    for x, y in [(60, 50), (150, 150), (240, 60)]:
        marker(scene, x, y, (214, 39, 40, 255))
    return [scene], [(214, 39, 40), (31, 119, 180), (0, 0, 0), (255, 255, 255)]


def tab10_scatter():
    rng = np.random.default_rng(7)
    scenes = []
    for _ in range(2):
        scene = Scene(300, 200)
        for i in range(300):
            marker(scene, rng.uniform(10, 290), rng.uniform(10, 190), TAB10[i % 10] + (255,))
        scenes.append(scene)
    return scenes, TAB10 + [(255, 255, 255)]


@pytest.mark.parametrize("scenes_and_solids", [wave_with_few_markers, tab10_scatter, "gallery"])
def test_gif_plot_frames_keep_their_colours(scenes_and_solids, gallery):
    if scenes_and_solids == "gallery":
        scenes = gallery.travelling_wave()[::6]
        solids = [c[:3] for c in (gallery.BLUE, gallery.RED, gallery.BLACK)] + [(255, 255, 255)]
    else:
        scenes, solids = scenes_and_solids()
    for gif, source in gif_and_source(scenes, 1.5):
        assert colour_count(source) > 256  # really quantized
        error = np.abs(gif - source).max(axis=2)
        solid = np.zeros(error.shape, bool)
        for colour in solids:
            solid |= (source == colour).all(axis=2)
        assert solid.sum() > 0.5 * solid.size
        assert error[solid].max() <= 8
        assert (error > 40).mean() <= 0.001


def photo_like(seed, width=200, height=150):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    smooth = np.stack([128 + 100 * np.sin(x / 30), 128 + 100 * np.cos(y / 25 + x / 70),
                       255 * (x + y) / (width + height)], axis=2)
    pixels = np.clip(smooth + rng.normal(0, 12, smooth.shape), 0, 255).astype(np.uint8)
    rgba = np.concatenate([pixels, np.full((height, width, 1), 255, np.uint8)], axis=2)
    scene = Scene(width, height)
    scene.add_image(rgba.tobytes(), width, height, 0, 0, width, height)
    return scene


def test_gif_photo_like_frames_are_as_close_as_median_cut():
    scenes = [photo_like(1), photo_like(2)]
    for gif, source in gif_and_source(scenes, 1.0):
        assert colour_count(source) > 10000
        assert colour_count(gif) <= 256
        median_cut = Image.fromarray(source.astype(np.uint8)).quantize(
            256, method=Image.Quantize.MEDIANCUT)
        peer = np.asarray(median_cut.convert("RGB"), dtype=int)
        assert np.abs(gif - source).mean() <= np.abs(peer - source).mean()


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
