"""png_encode: our PNG encoder against Pillow's PNG writer at compress level 6 on the same
4000 x 3000 RGBA raster (a smooth gradient with noise and flat areas). Target: at least 1.6x
Pillow's speed with output at most 5% larger.

Ours runs in bench/png_encode_bench (built with the project), which times each encode itself,
so neither side pays for process start or file reading.
"""

import io
import os
import subprocess
import tempfile
from pathlib import Path

import numpy as np

from harness import Case

WIDTH, HEIGHT = 4000, 3000
BUILD = Path(os.environ.get("VELTRANO_BUILD", Path(__file__).resolve().parent.parent / "build"))


def raster(seed=3):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    rgba = np.empty((HEIGHT, WIDTH, 4), np.float32)
    rgba[..., 0] = 255 * x / WIDTH
    rgba[..., 1] = 255 * y / HEIGHT
    rgba[..., 2] = 128 + 100 * np.sin(x / 150) * np.cos(y / 110)
    rgba[..., 3] = 255
    rgba[..., :3] += rng.normal(0, 4, (HEIGHT, WIDTH, 3))
    rgba[: HEIGHT // 3, : WIDTH // 2] = (255, 255, 255, 255)  # flat page
    rgba[2 * HEIGHT // 3 :, WIDTH // 2 :] = (40, 90, 160, 180)  # flat translucent block
    return np.clip(rgba + 0.5, 0, 255).astype(np.uint8)


def cases():
    from PIL import Image

    pixels = raster()
    work = Path(tempfile.mkdtemp(prefix="png_encode_"))
    raw, out = work / "raster.rgba", work / "ours.png"
    pixels.tofile(raw)
    binary = BUILD / "bench" / "png_encode_bench"
    image = Image.frombuffer("RGBA", (WIDTH, HEIGHT), pixels.tobytes(), "raw", "RGBA", 0, 1)
    sizes = {}

    def ours_samples(repeat):
        # One extra encode warms the pool and the page cache; its time is dropped.
        run = subprocess.run([str(binary), str(raw), str(WIDTH), str(HEIGHT), str(repeat + 1), str(out)],
                             check=True, capture_output=True, text=True)
        sizes["ours"] = out.stat().st_size
        return [float(t) for t in run.stdout.split()[1:]]

    def peer():
        buffer = io.BytesIO()
        image.save(buffer, format="PNG", compress_level=6)
        sizes["peer"] = buffer.tell()

    def notes():
        decoded = np.asarray(Image.open(out))
        same = "decodes to the input" if np.array_equal(decoded, pixels) else "DECODES DIFFERENTLY"
        return (f"ours {sizes['ours'] / 1e6:.2f} MB, Pillow {sizes['peer'] / 1e6:.2f} MB "
                f"({100 * (sizes['ours'] / sizes['peer'] - 1):+.1f}%), {same}")

    return [Case("png_encode", ours_samples=ours_samples, peer=peer, target=1.6, notes=notes)]


if __name__ == "__main__":
    import run

    run.main(["png_encode"])
