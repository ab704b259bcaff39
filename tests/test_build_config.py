"""The build's own checks, run through CMake's configure step."""

import shutil
import subprocess
import sys
from pathlib import Path

import pytest

PROJECT_ROOT = Path(__file__).resolve().parents[1]
FONTS = ["LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
         "LiberationSans-BoldItalic.ttf", "FiraMath-Regular.otf", "STIXTwoMath-Regular.ttf",
         "DejaVuSans-MathSymbols.ttf"]


def tool(name):
    """The venv's copy of a build tool, else the one on PATH."""
    beside = Path(sys.executable).parent / name
    found = str(beside) if beside.exists() else shutil.which(name)
    if found is None:
        pytest.skip(f"{name} is not installed")
    return found


def test_a_font_folder_without_some_files_names_them_and_the_folder(tmp_path, font_dir):
    folder = tmp_path / "fonts"
    folder.mkdir()
    for name in FONTS[:5]:
        (folder / name).write_bytes((font_dir / name).read_bytes())
    result = subprocess.run(
        [tool("cmake"), "-S", str(PROJECT_ROOT), "-B", str(tmp_path / "build"), "-G", "Ninja",
         f"-DCMAKE_MAKE_PROGRAM={tool('ninja')}", f"-DPython_EXECUTABLE={sys.executable}"],
        capture_output=True, text=True, timeout=300,
        env={"PATH": "/usr/bin:/bin", "VELTRANO_FONT_DIR": str(folder)})
    message = " ".join(result.stderr.split())
    assert result.returncode != 0
    assert f"built-in fonts not found in {folder} (from the environment variable VELTRANO_FONT_DIR)" in message
    assert "missing: STIXTwoMath-Regular.ttf, DejaVuSans-MathSymbols.ttf, SHA256SUMS." in message
    assert all(name in message.split("The build needs", 1)[1] for name in FONTS)
