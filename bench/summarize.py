#!/usr/bin/env python3
"""The arithmetic behind compare.sh: checking korvala-scan's figures, and the table of timings.

    summarize.py check KIND FLOOR_LINE MANIFEST_JSON RESULT_LINES LAST_PROGRESS_LINE
    summarize.py table KIND RSS_FILE ROUND.json... [--pairs PAIR.json...]
    summarize.py share MANIFEST PERF_REPORT MICRO.json ROUND.json...
    summarize.py scaling KIND ROUND.json...
    summarize.py cold KIND ROUND.json...
"""

import json
import re
import statistics
import sys

# korvala-scan's goals per tree: at most this many times the floor's median.
FLOOR_GOALS = {"wide": 1.04, "source": 1.10, "deep": 1.25}
RSS_GOAL_KIB = 8 * 1024
# korvala-scan --jobs 0 on all cores: at most this many times the one-thread floor, and memory.
PARALLEL_GOALS = {"wide": 0.10, "source": 0.20, "deep": 1.10}
PARALLEL_RSS_GOAL_KIB = 32 * 1000
# Building and handing over the progress lines: at most this share of the walk on the wide tree.
PROGRESS_GOAL = 0.03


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


def pair_ratios(pair_files, name="korvala-scan"):
    """A command's time over the floor's, one ratio per set of runs side by side."""
    ratios = []
    for path in pair_files:
        with open(path) as f:
            by_name = {r["command"]: r["times"][0] for r in json.load(f)["results"]}
        if name in by_name:
            ratios.append(by_name[name] / by_name["floor"])
    return ratios


def pairs_text(pairs):
    if len(pairs) < 2:
        return ""
    low, _, high = statistics.quantiles(pairs, n=4)
    return (f"median of {len(pairs)} side-by-side sets {statistics.median(pairs):.3f}x "
            f"(quartiles {low:.3f} … {high:.3f}); ")


def table(kind, rss_file, round_files, pair_files):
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
    fastest = {name: min(values) for name, values in times.items()}
    du, floor = medians.get("du -sbl"), medians.get("floor")

    # Noise on a shared machine only ever adds time, so the fastest run is shown beside the
    # median as a second view of the same ratio.
    print(f"\n{kind}: medians of {len(times[order[0]])} runs per command\n")
    print("| command | median (s) | × du | × floor | fastest (s) | fastest × floor "
          "| peak RSS (MiB) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name in order:
        m = medians[name]
        print(f"| {name} | {m:.3f} | {m / du:.2f} | {m / floor:.2f} | {fastest[name]:.3f} | "
              f"{fastest[name] / fastest['floor']:.2f} | {rss.get(name, 0) / 1024:.1f} |")

    scan = medians.get("korvala-scan")
    if scan is None:
        return
    goal = FLOOR_GOALS[kind]
    # The same ratio taken within each round, and within each pair of runs side by side.
    in_rounds = statistics.median(r["korvala-scan"] / r["floor"] for r in per_round)
    pairs = pair_ratios(pair_files)
    steadiest = statistics.median(pairs) if pairs else scan / floor
    in_pairs = ""
    if len(pairs) > 1:
        low, _, high = statistics.quantiles(pairs, n=4)
        in_pairs = (f"median of {len(pairs)} side-by-side pairs {steadiest:.3f}x "
                    f"(quartiles {low:.3f} … {high:.3f}); ")
    verdicts = [
        (f"korvala-scan at most {goal:.2f}x the floor", steadiest <= goal,
         f"{in_pairs}medians {scan / floor:.3f}x; within rounds {in_rounds:.3f}x; fastest runs "
         f"{fastest['korvala-scan'] / fastest['floor']:.3f}x"),
        ("ahead of du", scan < du, f"{scan / du:.3f}x du"),
        ("ahead of ncdu", scan < medians["ncdu -0 -o /dev/null"],
         f"{scan / medians['ncdu -0 -o /dev/null']:.3f}x ncdu"),
        ("peak RSS at most 8 MiB", rss["korvala-scan"] <= RSS_GOAL_KIB,
         f"{rss['korvala-scan'] / 1024:.1f} MiB"),
    ]
    jobs = "korvala-scan --jobs 0"
    if jobs in medians:
        goal = PARALLEL_GOALS[kind]
        pairs = pair_ratios(pair_files, jobs)
        steadiest = statistics.median(pairs) if pairs else medians[jobs] / floor
        gdu = medians["gdu -n -p"]
        verdicts += [
            (f"{jobs} at most {goal:.2f}x the floor", steadiest <= goal,
             f"{pairs_text(pairs)}medians {medians[jobs] / floor:.3f}x; fastest runs "
             f"{fastest[jobs] / fastest['floor']:.3f}x"),
            (f"{jobs} ahead of gdu -n -p (all cores)", medians[jobs] < gdu,
             f"{medians[jobs]:.3f} s against {gdu:.3f} s, {medians[jobs] / gdu:.3f}x gdu"),
            (f"{jobs}: peak RSS at most 32 MB", rss[jobs] <= PARALLEL_RSS_GOAL_KIB,
             f"{rss[jobs] / 1024:.1f} MiB"),
        ]
    print()
    for what, met, figure in verdicts:
        print(f"- {what}: {'met' if met else 'MISSED'} ({figure})")


def perf_shares(report_path):
    """From `perf report --children --sort sym -g none`: the share of samples in the line
    builder with its callees, in the sink (its std::function invoker), and Visit's own share,
    which holds the inlined call through the std::function and the counting. None without
    samples."""
    children, own = {}, {}
    with open(report_path) as f:
        for line in f:
            match = re.match(r"\s*([\d.]+)%\s+([\d.]+)%\s+\[\.\]\s+(.*\S)", line)
            if match:
                children[match[3]] = float(match[1]) / 100
                own[match[3]] = float(match[2]) / 100
    if not children:
        return None
    build = sum(v for k, v in children.items() if "ProgressLineBuilder::Build" in k)
    sink = sum(v for k, v in children.items() if "_M_invoke" in k and "Scan" in k)
    visit = sum(v for k, v in own.items() if k.endswith("TreeWalker::Visit"))
    return build, sink, visit


def share(manifest_path, perf_path, micro_path, round_files):
    with open(manifest_path) as f:
        made = json.load(f)
    lines = made["folders"] + made["files"]
    walls = {"discarding sink": [], "no sink": []}
    paired = []
    for path in round_files:
        with open(path) as f:
            by_name = {r["command"]: r for r in json.load(f)["results"]}
        for name in walls:
            walls[name].extend(by_name[name]["times"])
        with_sink = statistics.median(by_name["discarding sink"]["times"])
        without = statistics.median(by_name["no sink"]["times"])
        paired.append((with_sink - without) / with_sink)
    wall = {name: statistics.median(values) for name, values in walls.items()}
    with open(micro_path) as f:
        micro = next(b for b in json.load(f)["benchmarks"]
                     if b.get("aggregate_name") == "median")
    assert micro["time_unit"] == "ns"
    micro_seconds = micro["real_time"] * 1e-9 * lines
    base = wall["discarding sink"]
    quartiles = statistics.quantiles(paired, n=4) if len(paired) > 1 else [paired[0]] * 3

    print(f"\nProgress lines on the wide tree: {lines} lines\n")
    print("| method | share of the walk |")
    print("|---|---:|")
    shares = perf_shares(perf_path)
    if shares:
        build, sink, visit = shares
        print(f"| perf samples of korvala-scan: Build with its callees + the sink | "
              f"{build + sink:.1%} |")
        print(f"| the same, plus all of Visit's own samples (upper bound) | "
              f"{build + sink + visit:.1%} |")
    print(f"| micro-benchmark: {micro['real_time']:.1f} ns a line × {lines} lines "
          f"over the walk's {base:.2f} s | {micro_seconds / base:.1%} |")
    print(f"| wall time with and without a sink, {len(paired)} rounds: median of the "
          f"per-round differences (quartiles) | {statistics.median(paired):.1%} "
          f"({quartiles[0]:+.1%} … {quartiles[2]:+.1%}) |")
    main_share = build + sink if shares else micro_seconds / base
    verdict = "met" if main_share <= PROGRESS_GOAL else "MISSED"
    print(f"\n- progress lines at most {PROGRESS_GOAL:.0%} of the walk: {verdict} "
          f"({main_share:.1%} by {'perf samples' if shares else 'the micro-benchmark'})")


def scaling(kind, round_files):
    """Medians per thread count, and each round's time over the same round's --jobs 1."""
    times, speedups = {}, {}
    for path in sorted(round_files):
        with open(path) as f:
            by_name = {r["command"]: r["times"][0] for r in json.load(f)["results"]}
        for name, seconds in by_name.items():
            times.setdefault(name, []).append(seconds)
            speedups.setdefault(name, []).append(by_name["jobs 1"] / seconds)
    floor = statistics.median(times["floor"])
    print(f"\n{kind}: medians of {len(round_files)} interleaved rounds\n")
    print("| threads | median (s) | × floor | speed-up over 1 thread | speed-up per thread |")
    print("|---:|---:|---:|---:|---:|")
    for name in sorted((n for n in times if n != "floor"), key=lambda n: int(n.split()[1])):
        threads = int(name.split()[1])
        median = statistics.median(times[name])
        speedup = statistics.median(speedups[name])
        print(f"| {threads} | {median:.3f} | {median / floor:.3f} | {speedup:.2f} | "
              f"{speedup / threads:.2f} |")
    print(f"| floor (one thread) | {floor:.3f} | 1.000 | | |")


def cold(kind, round_files):
    """Medians of cold runs, with ratios to the one-thread floor and to gdu (where it ran)."""
    times = {}
    for path in sorted(round_files):
        with open(path) as f:
            for result in json.load(f)["results"]:
                times.setdefault(result["command"], []).extend(result["times"])
    medians = {name: statistics.median(values) for name, values in times.items()}
    floor, gdu = medians["floor"], medians.get("gdu -n -p")
    print(f"\n{kind}, cold: medians of {len(round_files)} runs per command\n")
    print("| command | median (s) | fastest (s) | slowest (s) | × floor | × gdu |")
    print("|---|---:|---:|---:|---:|---:|")
    for name in times:
        m = medians[name]
        versus_gdu = f"{m / gdu:.3f}" if gdu else "n/a"
        print(f"| {name} | {m:.3f} | {min(times[name]):.3f} | {max(times[name]):.3f} | "
              f"{m / floor:.3f} | {versus_gdu} |")
    jobs = medians["korvala-scan --jobs 0"]
    if gdu:
        print(f"\n- korvala-scan --jobs 0 ahead of gdu -n -p (all cores), cold: "
              f"{'met' if jobs < gdu else 'MISSED'} ({jobs:.3f} s against {gdu:.3f} s)")


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "check":
        check(*sys.argv[2:])
    elif len(sys.argv) >= 5 and sys.argv[1] == "table":
        files = sys.argv[4:]
        split = files.index("--pairs") if "--pairs" in files else len(files)
        table(sys.argv[2], sys.argv[3], files[:split], files[split + 1:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "cold":
        cold(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "scaling":
        scaling(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 6 and sys.argv[1] == "share":
        share(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
