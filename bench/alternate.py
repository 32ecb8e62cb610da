#!/usr/bin/env python3
"""Times two builds of korvala-scan against each other on one tree, alternately, the order
swapped every pair, and prints the medians of their wall-clock times, of the after/before ratios
of the pairs (with quartiles), and of their processor times (user and system, from the child's
os.times()). On a shared machine the processor times drift less than the wall clock.

    bench/alternate.py BEFORE AFTER TREE [PAIRS]      (PAIRS defaults to 10)

SCAN_OPTIONS (environment) holds options for both, e.g. SCAN_OPTIONS="-j0 --keep-going".
"""
import os
import statistics
import subprocess
import sys
import time


OPTIONS = os.environ.get("SCAN_OPTIONS", "").split()


def run(program, root):
    started_cpu = os.times()
    started = time.perf_counter()
    subprocess.run([program, *OPTIONS, root], stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - started
    ended = os.times()
    return (wall, ended.children_user - started_cpu.children_user,
            ended.children_system - started_cpu.children_system)


def main():
    before, after, root = sys.argv[1:4]
    pairs = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    run(before, root)
    run(after, root)
    times = {before: [], after: []}
    for i in range(pairs):
        for program in (before, after) if i % 2 == 0 else (after, before):
            times[program].append(run(program, root))
    ratios = [a[0] / b[0] for a, b in zip(times[after], times[before])]
    low, _, high = statistics.quantiles(ratios, n=4)
    print(f"{' '.join(OPTIONS)} {root}: after/before {statistics.median(ratios):.3f} "
          f"(quartiles {low:.3f} .. {high:.3f}, {pairs} pairs)")
    for name, program in (("before", before), ("after", after)):
        wall, user, system = (statistics.median(t[k] for t in times[program]) for k in range(3))
        print(f"  {name}: {wall:.3f} s wall, {user:.3f} s user, {system:.3f} s system (medians)")


if __name__ == "__main__":
    main()
