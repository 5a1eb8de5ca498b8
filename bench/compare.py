#!/usr/bin/env python3
"""Wall time of two or more builds of one Google Benchmark program, side by side: a base build and
changed ones. Prints, for every benchmark case, each program's median ratio to the base over the
rounds, the spread of those ratios, and its fastest and median times.

    bench/compare.py [--rounds N] [--cpu C] [--filter REGEX] BASE OTHER [OTHER ...]

    e.g. bench/compare.py --filter '^BM_ModelCycle$|^BM_ModelCycleHeli$' \\
             base/bench_model_cycle build-rel/bench_model_cycle

On a shared or virtual machine the speed of the core drifts by tens of percent within minutes, so
times taken apart mean little: only ratios taken close together do. So the programs take turns
within every round, in an order rotated from round to round (none is always first); every run
keeps the fastest of three short repetitions; and the ratios are formed within a round. Give the
base twice (BASE BASE OTHER) to see the noise: the base's copy should come out at 1.00.

Where a program sits moves its time by a few percent: the size of its environment and of its path
moves its stack (loads that alias earlier stores 4 KB apart, a frame across a cache line), and the
pages of memory its file is cached in place its code in the caches, which are indexed by those
pages' addresses (two identical copies of one file ran 2.6 % apart over 40 rounds). So every round
runs every program from a fresh copy, under a name of the same length in one folder, with the
environment padded by a random length, the same for all programs of the round: the placement
changes from round to round and averages out instead of favouring one program.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile


# A run of three short repetitions takes seconds; one far longer hangs.
RUN_SECONDS = 600


def run_once(program, name, cpu, case_filter, pad):
    """The fastest real time (ns) of each case in three short repetitions."""
    env = dict(os.environ)
    env["BENCH_COMPARE_PAD"] = "x" * pad
    args = [program, "--benchmark_format=json", "--benchmark_min_time=0.05", "--benchmark_repetitions=3"]
    if case_filter:
        args.append("--benchmark_filter=" + case_filter)
    try:
        out = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             preexec_fn=(lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None,
                             timeout=RUN_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        sys.exit("%s ran past %d s" % (name, RUN_SECONDS))
    except OSError as e:
        sys.exit("%s cannot run: %s" % (name, e.strerror))
    try:
        report = json.loads(out.stdout) if out.returncode == 0 else None
    except ValueError:
        report = None
    if report is None:
        sys.exit("%s failed (exit status %d) or printed no report" % (name, out.returncode))
    fastest = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        t = b["real_time"] * scale
        name = b.get("run_name", b["name"])
        fastest[name] = min(t, fastest.get(name, t))
    return fastest


def fresh_copy(program, copy):
    """A new copy of program at copy, in pages of memory of its own."""
    if os.path.exists(copy):
        os.remove(copy)
    shutil.copy2(program, copy)


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--cpu", type=int, default=None, help="the core to run on (default: any)")
    parser.add_argument("--filter", default="", help="Google Benchmark's --benchmark_filter")
    parser.add_argument("programs", nargs="+")
    opts = parser.parse_args()
    if len(opts.programs) < 2:
        parser.error("give a base program and at least one other")

    folder = tempfile.mkdtemp(prefix="bench-compare-")
    try:
        for program in opts.programs:
            if not os.path.isfile(program) or not os.access(program, os.X_OK):
                sys.exit("%s is not a program file" % program)
        width = len(str(len(opts.programs)))
        copies = [os.path.join(folder, "p%0*d" % (width, i)) for i in range(len(opts.programs))]

        times = [dict() for _ in copies]  # per program: case -> [time per round]
        ratios = [dict() for _ in copies]
        for r in range(opts.rounds):
            pad = random.randrange(4096)
            for program, copy in zip(opts.programs, copies):
                fresh_copy(program, copy)
            got = [None] * len(copies)
            for j in range(len(copies)):
                k = (j + r) % len(copies)
                got[k] = run_once(copies[k], opts.programs[k], opts.cpu, opts.filter, pad)
            for k, cases in enumerate(got):
                for case, t in cases.items():
                    times[k].setdefault(case, []).append(t)
                    base = got[0].get(case)
                    if base:
                        ratios[k].setdefault(case, []).append(t / base)
            print("round %d of %d" % (r + 1, opts.rounds), file=sys.stderr, end="\r", flush=True)
        print(file=sys.stderr)

        cases = sorted({c for t in times for c in t})
        for case in cases:
            print(case)
            for k, program in enumerate(opts.programs):
                if case not in ratios[k]:
                    continue
                rs = ratios[k][case]
                low, high = quartiles(rs)
                ts = times[k][case]
                print("  %d %-40s ratio %.3f (quartiles %.3f..%.3f)  fastest %.0f ns  median %.0f ns  rounds %d"
                      % (k, program[-40:], statistics.median(rs), low, high, min(ts), statistics.median(ts),
                         len(rs)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
