"""Runs the benchmarks: python bench/run.py [--json FILE] [name...]

Every module in this folder with a `cases()` function contributes cases (see harness.py).
Each case runs our operation and its peer in the same process, on the same machine, in the
same run; the medians and their ratio (peer time / our time) are printed, and with --json
written as {name: {"ours": s, "peer": s, "ratio": r, "target": t}}. Measures (such as peak
memory) are written with "ours" holding the measured value and "peer" and "ratio" null.
Names select cases; a name also selects every case it prefixes ("map_colors" runs both
norms).
"""

import argparse
import importlib
import json
import resource
import statistics
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from harness import Case, Measure  # noqa: E402


def discover():
    found = []
    for path in sorted(HERE.glob("*.py")):
        if path.stem in {"run", "harness"}:
            continue
        module = importlib.import_module(path.stem)
        if hasattr(module, "cases"):
            found.append(module)
    return found


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)  # every thread of this process
    return usage.ru_utime + usage.ru_stime


def timed(fn, cpu):
    start, start_cpu = time.perf_counter(), cpu_seconds()
    fn()
    cpu.append(cpu_seconds() - start_cpu)
    return time.perf_counter() - start


def run_case(case: Case):
    ours = peer = None
    cpu = {"ours": [], "peer": []}
    if case.ours_samples is None:
        case.ours()
        ours = []
    if case.peer_samples is None:
        case.peer()
        peer = []
    for _ in range(case.repeat):
        if ours is not None:
            ours.append(timed(case.ours, cpu["ours"]))
        if peer is not None:
            peer.append(timed(case.peer, cpu["peer"]))
    if ours is None:
        ours = case.ours_samples(case.repeat)
    if peer is None:
        peer = case.peer_samples(case.repeat)
    ours_s, peer_s = statistics.median(ours), statistics.median(peer)
    result = {"ours": ours_s, "peer": peer_s, "ratio": peer_s / ours_s, "target": case.target}
    # Processor time tells how a case would fare on an idle machine: on a loaded one the
    # wall-clock gain of parallel work shrinks.
    cpu_medians = {side: statistics.median(v) for side, v in cpu.items() if v}
    return result, cpu_medians


def selected(name, wanted):
    return not wanted or any(name == w or name.startswith(w) for w in wanted)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--json", metavar="FILE", help="also write the results as JSON")
    parser.add_argument("names", nargs="*", help="benchmarks to run (default: all)")
    args = parser.parse_args(argv)

    results = {}
    for module in discover():
        for case in module.cases():
            if not selected(case.name, args.names):
                continue
            if isinstance(case, Measure):
                value = case.run()
                results[case.name] = {"ours": value, "peer": None, "ratio": None, "target": case.target}
                verdict = "ok" if value <= case.target else "ABOVE TARGET"
                print(f"{case.name:24s} {value:10.2f}{case.unit}   target <= {case.target}{case.unit}  {verdict}",
                      flush=True)
                continue
            r, cpu = run_case(case)
            results[case.name] = r
            verdict = "ok" if r["ratio"] >= case.target else "below target"
            notes = case.notes()
            if cpu:
                notes = ", ".join([f"cpu {side} {s * 1e3:.0f} ms" for side, s in cpu.items()]
                                  + ([notes] if notes else []))
            print(f"{case.name:24s} ours {r['ours'] * 1e3:9.1f} ms   peer {r['peer'] * 1e3:9.1f} ms   "
                  f"ratio {r['ratio']:5.2f}x (target {case.target}x, {verdict})"
                  + (f"   {notes}" if notes else ""), flush=True)
    if args.names and not results:
        parser.error(f"no benchmark named {' '.join(args.names)}")
    if args.json:
        Path(args.json).write_text(json.dumps(results, indent=2) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
