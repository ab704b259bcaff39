"""Ctrl-C during long calls: the call stops soon with KeyboardInterrupt and the process, the
scenes and the worker pool stay as they were."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import pytest

# Each workload runs for tens of seconds uninterrupted (on an idle two-core machine), so an
# interruption that is honoured only when the call ends cannot pass for a prompt one.
CHILD = textwrap.dedent("""
    import os, signal, sys
    import numpy as np
    import _veltrano_core as core

    # A runner started in the background hands its children SIGINT ignored; Ctrl-C at a
    # terminal reaches Python's own handler, so install that one.
    signal.signal(signal.SIGINT, signal.default_int_handler)

    def dashed_line(scene, n, seed):
        xs = np.linspace(0.0, 1.0, n)
        ys = np.random.default_rng(seed).random(n)
        w, h = scene_size[scene]
        scene.add_line_xform(xs, ys, w - 20, 10, 20 - h, h - 10, (0, 0, 255, 255),
                             simplify=False, dash=[3.0, 2.0])

    scene_size = {}
    def new_scene(w, h):
        scene = core.Scene(w, h)
        scene_size[scene] = (w, h)
        return scene

    line = new_scene(640, 480)
    dashed_line(line, 3_000_000, 1)
    frame = new_scene(200, 150)
    dashed_line(frame, 300_000, 2)
    samples = np.random.default_rng(3).random(20_000)
    small_samples = samples[:2000]
    WORK = {
        "to_png": lambda: line.to_png(dpi=200),
        "scenes_to_gif": lambda: core.scenes_to_gif([frame] * 100, 1.0, 10),
        "gaussian_kde": lambda: core.gaussian_kde(samples, np.linspace(0, 1, 1_000_000), 0.1),
        "retried_kde": lambda: core.gaussian_kde(small_samples, np.linspace(0, 1, 300_000), 0.1),
    }

    # A small banded render that uses the pool, before and after.
    probe = new_scene(300, 200)
    probe.add_text(10, 50, "probe", 24.0)
    probe.add_path([(0, 0), (300, 200)], stroke_color=(255, 0, 0, 255), stroke_width=3.0)
    expected = probe.to_png(dpi=300)
    threads = len(os.listdir("/proc/self/task"))

    case = sys.argv[1]
    if case.startswith("retried"):
        reference = WORK[case]()
        handled = []
        signal.signal(signal.SIGINT, lambda *args: handled.append(args[0]))
    print("ready", flush=True)
    try:
        result = WORK[case]()
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    else:
        print("finished", flush=True)
        if case.startswith("retried"):
            assert handled == [signal.SIGINT] and result == reference, (handled, case)

    assert probe.to_png(dpi=300) == expected
    assert len(os.listdir("/proc/self/task")) == threads
    line.add_path([(0, 0), (1, 1)], stroke_color=(0, 0, 0, 255))  # no borrow left behind
    print("usable", flush=True)
""")


def run_and_interrupt(case, delay):
    """Starts `case` in a child, sends SIGINT `delay` seconds after the call starts; returns the
    child's report line, the seconds from the signal to that line, and the child's last line."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.Popen([sys.executable, "-c", CHILD, case], env=env, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    watchdog = threading.Timer(150, child.kill)
    watchdog.start()
    try:
        assert child.stdout.readline() == "ready\n", child.stderr.read()
        time.sleep(delay)
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        report = child.stdout.readline()
        latency = time.monotonic() - sent
        rest, errors = child.communicate()
    finally:
        watchdog.cancel()
        child.kill()
    assert child.returncode == 0, errors
    return report, latency, rest


@pytest.mark.parametrize("case", ["to_png", "scenes_to_gif", "gaussian_kde"])
def test_ctrl_c_stops_a_long_call_and_leaves_the_process_usable(case):
    report, latency, rest = run_and_interrupt(case, delay=1.0)
    assert report == "interrupted\n"
    # About 0.2 s on an idle machine; the bound leaves room for a heavily loaded one and is
    # still far below what the call would take.
    assert latency < 8.0
    assert rest == "usable\n"


def test_a_handler_that_raises_nothing_lets_the_call_finish_with_the_same_result():
    report, _, rest = run_and_interrupt("retried_kde", delay=0.3)
    assert report == "finished\n"
    assert rest == "usable\n"
