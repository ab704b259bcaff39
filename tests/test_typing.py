"""A user's code type-checked against the installed stub package, by mypy and by pyright."""

import os
import re
import subprocess
import sys

import pytest

# Line 8 is the deliberate error: to_svg() returns str.
USER_CODE = """\
import _veltrano_core as core

scene = core.Scene(100.0, 50.0)
scene.add_path([(0.0, 0.0), (10.0, 5.0)], stroke_color=(0, 0, 0, 255), cap="round")
png: bytes = scene.to_png(dpi=72.0)
families: list[str] = core.get_sans_serif()
ticks = core.nice_ticks(0.0, 1.0)
wrong: int = scene.to_svg()
"""


def checker_command(checker, user_file):
    if checker == "mypy":
        return [sys.executable, "-m", "mypy", "--python-executable", sys.executable,
                "--no-incremental", "--strict", str(user_file)]
    return [sys.executable, "-m", "pyright", "--pythonpath", sys.executable, str(user_file)]


@pytest.mark.parametrize("checker", ["mypy", "pyright"])
def test_type_checkers_find_the_stubs_and_report_the_wrong_assignment(tmp_path, checker):
    user_file = tmp_path / "use.py"
    user_file.write_text(USER_CODE)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run(checker_command(checker, user_file), capture_output=True, text=True,
                            env=env, cwd=tmp_path, timeout=600)
    output = result.stdout + result.stderr
    assert result.returncode == 1, output
    errors = [line for line in output.splitlines() if re.search(r"\berror\b", line) and "use.py" in line]
    # A stub that is not found shows up as a second error, on the import line.
    assert len(errors) == 1, output
    assert re.search(r"use\.py:8\b", errors[0]) and "str" in errors[0] and "int" in errors[0], output
