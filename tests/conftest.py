import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

PROJECT_ROOT = Path(__file__).resolve().parents[1]

# The gallery's figures double as busy test scenes: `import gallery` works in every test.
sys.path.insert(0, str(PROJECT_ROOT / "examples"))


@pytest.fixture(scope="session")
def font_dir() -> Path:
    """The folder the built-in fonts were embedded from."""
    return Path(os.environ.get("VELTRANO_FONT_DIR", PROJECT_ROOT.parent / "shared" / "fonts"))


@pytest.fixture(scope="session")
def gallery():
    """The example gallery module (examples/gallery.py)."""
    import gallery

    return gallery


@pytest.fixture
def isolated_fonts(tmp_path, font_dir):
    """Runs Python code in a fresh process whose fontconfig sees only the given font files
    (copied under new names into a private folder); returns the code's stdout."""

    def run(code: str, fonts: dict[str, str] | None = None) -> str:
        folder = tmp_path / "host-fonts"
        folder.mkdir(exist_ok=True)
        for new_name, shipped in (fonts or {}).items():
            (folder / new_name).write_bytes((font_dir / shipped).read_bytes())
        conf = tmp_path / "fonts.conf"
        conf.write_text(
            '<?xml version="1.0"?>\n<fontconfig>'
            f"<dir>{folder}</dir><cachedir>{tmp_path / 'cache'}</cachedir></fontconfig>\n"
        )
        env = dict(os.environ, FONTCONFIG_FILE=str(conf), PYTHONPATH=os.pathsep.join(sys.path))
        result = subprocess.run(
            [sys.executable, "-c", textwrap.dedent(code)],
            env=env, capture_output=True, text=True, timeout=120,
        )
        assert result.returncode == 0, result.stderr
        return result.stdout

    return run
