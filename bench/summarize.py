#!/usr/bin/env python3
"""The arithmetic behind compare.sh: checking korvala-scan's figures, and the table of timings.

    summarize.py check KIND FLOOR_LINE MANIFEST_JSON RESULT_LINES LAST_PROGRESS_LINE
    summarize.py table KIND RSS_FILE ROUND.json...
"""

import json
import re
import statistics
import sys

# korvala-scan's goals per tree: at most this many times the floor's median.
FLOOR_GOALS = {"wide": 1.04, "source": 1.10, "deep": 1.25}
RSS_GOAL_KIB = 8 * 1024


def check(kind, floor_line, manifest_json, result_text, last_progress):
    floor = dict(zip(*[iter(floor_line.split())] * 2))
    floor = {key: int(value) for key, value in floor.items()}
    made = json.loads(manifest_json)
    lines = result_text.split("\n")
    folders = re.fullmatch(r"(\d+) folders ", lines[0])
    files = re.fullmatch(r"(\d+) files (\d+) bytes", lines[1])
    progress = re.fullmatch(r".*  (\d+)  files and folders    Size: (\d+)", last_progress)
    problems = []
    if not (folders and files and progress):
        problems.append(f"cannot read korvala-scan's output: {lines[:2]!r}, {last_progress!r}")
    else:
        scan = {"folders": int(folders[1]), "files": int(files[1]),
                "file_bytes": int(files[2]), "ordinal": int(progress[1]),
                "total_size": int(progress[2])}
        for key in ("folders", "files", "file_bytes"):
            if not scan[key] == floor[key] == made[key]:
                problems.append(f"{key}: korvala-scan {scan[key]}, floor {floor[key]}, "
                                f"tree maker {made[key]}")
        if scan["ordinal"] != floor["folders"] + floor["files"]:
            problems.append(f"last ordinal {scan['ordinal']}, floor counted "
                            f"{floor['folders'] + floor['files']} entries")
        if scan["total_size"] != floor["total_size"]:
            problems.append(f"last total size {scan['total_size']}, floor {floor['total_size']}")
    if problems:
        print(f"   figures on {kind}: WRONG")
        for problem in problems:
            print(f"     {problem}")
        sys.exit(1)
    print(f"   figures on {kind}: exact ({scan['folders']} folders, {scan['files']} files, "
          f"{scan['file_bytes']} bytes; last line: ordinal {scan['ordinal']}, "
          f"size {scan['total_size']})")


def table(kind, rss_file, round_files):
    times, per_round = {}, []
    for path in sorted(round_files):
        with open(path) as f:
            results = json.load(f)["results"]
        per_round.append({r["command"]: statistics.median(r["times"]) for r in results})
        for result in results:
            times.setdefault(result["command"], []).extend(result["times"])
    # The first round runs the commands in the order compare.sh lists them.
    order = list(times)
    rss = {}
    with open(rss_file) as f:
        for line in f:
            name, kib = line.rstrip("\n").split("\t")
            rss[name] = max(rss.get(name, 0), int(kib))
    medians = {name: statistics.median(values) for name, values in times.items()}
    du, floor = medians.get("du -sbl"), medians.get("floor")

    print(f"\n{kind}: medians of {len(times[order[0]])} runs per command\n")
    print("| command | median (s) | × du | × floor | peak RSS (MiB) |")
    print("|---|---:|---:|---:|---:|")
    for name in order:
        m = medians[name]
        print(f"| {name} | {m:.3f} | {m / du:.2f} | {m / floor:.2f} | "
              f"{rss.get(name, 0) / 1024:.1f} |")

    scan = medians.get("korvala-scan")
    if scan is None:
        return
    goal = FLOOR_GOALS[kind]
    # The same ratio taken within each round, where both ran minutes apart at most.
    paired = statistics.median(r["korvala-scan"] / r["floor"] for r in per_round)
    verdicts = [
        (f"korvala-scan at most {goal:.2f}x the floor", scan / floor <= goal,
         f"{scan / floor:.3f}x; within rounds {paired:.3f}x"),
        ("ahead of du", scan < du, f"{scan / du:.3f}x du"),
        ("ahead of ncdu", scan < medians["ncdu -0 -o /dev/null"],
         f"{scan / medians['ncdu -0 -o /dev/null']:.3f}x ncdu"),
        ("peak RSS at most 8 MiB", rss["korvala-scan"] <= RSS_GOAL_KIB,
         f"{rss['korvala-scan'] / 1024:.1f} MiB"),
    ]
    print()
    for what, met, figure in verdicts:
        print(f"- {what}: {'met' if met else 'MISSED'} ({figure})")


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "check":
        check(*sys.argv[2:])
    elif len(sys.argv) >= 5 and sys.argv[1] == "table":
        table(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
