"""Sources with processor-specific code also compile for a processor without it: every file
that uses x86 vector intrinsics, CPU detection or multi-target clones is compiled for 64-bit
ARM, where only its portable loops remain."""

import re
import shutil
import subprocess
import sysconfig
from pathlib import Path

import pytest

SRC = Path(__file__).resolve().parent.parent / "src"
X86_SPECIFIC = re.compile(r"immintrin|emmintrin|_mm_|_mm256_|__builtin_cpu|target\(\"|VELTRANO_TARGET_CLONES")
CROSS = "aarch64-linux-gnu-g++"


def x86_specific_sources():
    return sorted(p for p in SRC.glob("*/*.cpp") if X86_SPECIFIC.search(p.read_text()))


def test_the_x86_specific_sources_are_found():
    names = {p.name for p in x86_specific_sources()}
    assert {"filter.cpp", "tile_blend.cpp", "snapshot.cpp", "histogram.cpp"} <= names


@pytest.mark.parametrize("source", x86_specific_sources(), ids=lambda p: f"{p.parent.name}/{p.name}")
def test_compiles_for_arm64(source):
    compiler = shutil.which(CROSS)
    assert compiler, f"{CROSS} is not installed (make test installs it)"
    includes = ["/usr/include/harfbuzz", "/usr/include/freetype2", "/usr/include/agg2",
                sysconfig.get_paths()["include"]]
    result = subprocess.run(
        [compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
         "-Wno-missing-field-initializers", f"-I{SRC}",
         *(f"-isystem{d}" for d in includes), str(source)],
        capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
