"""Subinterpreters: every interpreter has its own classes and cached objects, so one that is
destroyed leaves the module working in the others."""

import importlib.util
import os
import subprocess
import sys
import textwrap

import pytest

SUBINTERPRETERS = next(
    (name for name in ("_interpreters", "_xxsubinterpreters") if importlib.util.find_spec(name)),
    None,
)
pytestmark = pytest.mark.skipif(SUBINTERPRETERS is None, reason="no subinterpreter module")

# Touches every object the module keeps between calls: the Sequence ABC (a registered class
# without __getitem__ skips the sequence protocol), the four classes and the internal error.
EXERCISE = textwrap.dedent("""
    import collections.abc
    import _veltrano_core as core

    class Pair:
        def __len__(self):
            return 2
        def __iter__(self):
            return iter([3.0, 1.0])

    collections.abc.Sequence.register(Pair)
    assert core.data_range(Pair()) == (1.0, 3.0)
    scene = core.Scene(10, 10)
    scene.add_path([(0, 0), (8, 8)], stroke_color=(0, 0, 0, 255))
    assert type(scene) is core.Scene and core.scenes_to_gif([scene], 1.0, 10)[:6] == b"GIF89a"
    try:
        core.scenes_to_gif([1], 1.0, 10)
    except TypeError as e:
        assert "'int' object is not an instance of 'Scene'" in str(e), e
    [axes] = core.solve_layout(100, 50, 1, 1, [(0.0,) * 9]).axes
    assert type(axes) is core.AxesLayout and type(axes.plot) is core.Rect
    try:
        core.colormap_table_from_stops([], "srgb")
    except BaseException as e:
        assert not isinstance(e, Exception) and type(e).__name__ == "InternalError", repr(e)
    else:
        raise AssertionError("no internal error")
""")

# `order` lists what the child process does, in turn: "sub" runs the exercise in the
# subinterpreter, "main" in the main interpreter, "destroy" ends the subinterpreter.
SCRIPT = textwrap.dedent("""
    import sys
    import {module} as interpreters

    def run_in(interp, code):
        run = getattr(interpreters, "run_string", None) or interpreters.exec
        failure = run(interp, code)
        assert failure is None, failure

    interp = interpreters.create()
    code = {exercise!r}
    for step in {order!r}:
        if step == "sub":
            run_in(interp, code)
        elif step == "main":
            exec(code, {{}})
        else:
            interpreters.destroy(interp)
    print("done")
""")


@pytest.mark.parametrize("order", [
    ["sub", "destroy", "main", "main"],
    ["main", "sub", "destroy", "main"],
    ["sub", "main", "sub", "main", "destroy", "main"],
], ids=["first-import-in-destroyed", "destroyed-after-main", "both-live"])
def test_each_interpreter_keeps_its_own_objects(order):
    script = SCRIPT.format(module=SUBINTERPRETERS, exercise=EXERCISE, order=order)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0 and result.stdout == "done\n", result.stderr
