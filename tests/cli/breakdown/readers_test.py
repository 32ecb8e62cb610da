#!/usr/bin/env python3
"""korvala-scan's export, --top and --depth, read back by the disk usage browsers and checked
against du, on a fixture of hostile names, dot-names, hard links, a sparse file, a FIFO and a
symbolic link. Usage: readers_test.py KORVALA_SCAN CASE (readers, jobs, failures, mounts)."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

SCAN = sys.argv[1]
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1700000000", LC_ALL="C")
MODES = [[], ["--all"], ["--disk-usage"], ["--all", "--disk-usage"]]
FAILED = []


def check(condition, what):
    if not condition:
        FAILED.append(what)
        print("FAILED:", what, file=sys.stderr)


def run(arguments, **kwargs):
    return subprocess.run(arguments, capture_output=True, env=ENV, **kwargs)


def make_fixture(base):
    root = os.path.join(base, "tree")
    os.makedirs(os.path.join(root, "sub", "deeper"))
    os.makedirs(os.path.join(root, ".cache", "inner"))
    names = [b'quote"d', b"back\\slash", b"line\nbreak", b"tab\there", b"ctl\x01x",
             b"not-utf8-\xff\xfe", b"caf\xc3\xa9", b"$'dollar"]
    for index, name in enumerate(names):
        with open(os.path.join(os.fsencode(root), b"sub", name), "wb") as f:
            f.write(b"x" * (index + 1) * 100)
    with open(os.path.join(root, "sub", "deeper", "big"), "wb") as f:
        f.write(b"y" * 70000)
    with open(os.path.join(root, ".cache", "inner", "hidden"), "wb") as f:
        f.write(b"z" * 9000)
    with open(os.path.join(root, ".dotfile"), "wb") as f:
        f.write(b"d" * 300)
    with open(os.path.join(root, "sparse"), "wb") as f:
        f.truncate(10 * 1024 * 1024)
        f.write(b"s" * 10)
    os.link(os.path.join(root, "sub", "deeper", "big"), os.path.join(root, "big-link"))
    os.link(os.path.join(root, "sub", "deeper", "big"), os.path.join(root, ".cache", "big-too"))
    outside = os.path.join(base, "outside")
    with open(outside, "wb") as f:
        f.write(b"o" * 5000)
    os.link(outside, os.path.join(root, "to-outside"))
    os.mkfifo(os.path.join(root, "fifo"))
    os.symlink("sub", os.path.join(root, "link"))
    return root


def results(stdout):
    lines = stdout.split(b"\n")
    folders = int(lines[0].split()[0])
    files, _, size, _ = lines[1].split()
    return folders, int(files), int(size)


def load(data):
    return json.loads(data.decode("utf-8", "surrogateescape"))


def figures_of(export, disk_usage):
    """Folders, files and file bytes of a loaded export, counted as a reader counts them."""
    seen = set()
    totals = [0, 0, 0]

    def item(node, top):
        if isinstance(node, list):
            if not top:
                totals[0] += 1
            for child in node[1:]:
                item(child, False)
            return
        if node.get("excluded") == "pattern":
            return
        totals[1] += 1
        if disk_usage and node.get("hlnkc"):
            key = (node.get("dev", 0), node["ino"])
            if key in seen:
                return
            seen.add(key)
        totals[2] += node.get("dsize" if disk_usage else "asize", 0)

    item(export[3], True)
    return tuple(totals)


def names_of(node, into):
    if isinstance(node, list):
        into.append(node[0]["name"])
        for child in node[1:]:
            names_of(child, into)
    else:
        into.append(node["name"])
    return into


def readers(base, root):
    for mode in MODES:
        disk_usage = "--disk-usage" in mode
        export = os.path.join(base, "export.json")
        scan = run([SCAN, "-o", export] + mode + [root])
        check(scan.returncode == 0, f"{mode}: korvala-scan exit {scan.returncode} {scan.stderr}")
        folders, files, size = results(scan.stdout)
        with open(export, "rb") as f:
            ours = load(f.read())
        check(figures_of(ours, disk_usage) == (folders, files, size),
              f"{mode}: the export's figures {figures_of(ours, disk_usage)} "
              f"!= {(folders, files, size)}")
        # gdu counts every directory as 4096 bytes, whatever the file says.
        gdu = run(["gdu", "-f", export, "-n", "-s", "-p", "--no-prefix"] +
                  ([] if disk_usage else ["-a"]))
        check(gdu.returncode == 0, f"{mode}: gdu exit {gdu.returncode} {gdu.stderr}")
        total = int(gdu.stdout.split()[0])
        check(total - 4096 * (folders + 1) == size,
              f"{mode}: gdu's {total} less 4096 a directory != {size}")
        # ncdu writes back what it loaded: every name, and the same figures.
        ncdu = run(["ncdu", "-f", export, "-o", "-"])
        check(ncdu.returncode == 0, f"{mode}: ncdu exit {ncdu.returncode} {ncdu.stderr}")
        theirs = load(ncdu.stdout)
        check(names_of(theirs[3], []) == names_of(ours[3], []), f"{mode}: ncdu's names differ")
        check(figures_of(theirs, disk_usage) == (folders, files, size),
              f"{mode}: ncdu's figures {figures_of(theirs, disk_usage)}")
        check(any(name.startswith(".") for name in names_of(ours[3], [])),
              f"{mode}: a dot-name is written")
        os.unlink(export)
    # The last progress line against du, less the root's own allocated bytes.
    scan = run([SCAN, "--progress", "--all", "--disk-usage", root])
    last = scan.stderr.strip().split(b"\n")[-1]
    du = run(["du", "-s", "-B1", root + "/"])
    expected = int(du.stdout.split()[0]) - os.lstat(root).st_blocks * 512
    check(last.endswith(b"Size: " + str(expected).encode()),
          f"last progress line {last} against du's {expected}")


def jobs(base, root):
    outputs = set()
    for count in ("1", "2", "16", "0"):
        export = os.path.join(base, "jobs.json")
        scan = run([SCAN, "-j", count, "-o", export, "--top", "3", "--depth", "2", "--all",
                    "--disk-usage", root])
        check(scan.returncode == 0, f"--jobs {count}: exit {scan.returncode}")
        with open(export, "rb") as f:
            outputs.add((f.read(), scan.stdout))
    check(len(outputs) == 1, "the same file and lines for every --jobs")
    out = list(outputs)[0][1].decode("utf-8", "surrogateescape")
    sizes = [int(line.split("\t")[1]) for line in out.split("\n") if line.startswith("file\t")]
    check(len(sizes) == 3 and sizes == sorted(sizes, reverse=True), f"the largest files {sizes}")
    check(out.count("\ndir\t") == 3 and out.count("\ndepth\t") == 5, "dir and depth lines")
    depths = [line for line in out.split("\n") if line.startswith("depth\t")]
    check(depths[0].endswith("\t" + root), "the root's depth line first")
    # With -o - the export is alone on standard output, the lines on standard error.
    scan = run([SCAN, "-o", "-", "--top", "1", root])
    check(load(scan.stdout)[0] == 1, "-o -: the export alone on standard output")
    check(b"folders" in scan.stderr and b"\nfile\t" in scan.stderr, "-o -: lines on standard error")


def as_other_user():
    """The command's prefix that makes file modes apply: root gives itself up."""
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] \
        if os.geteuid() == 0 else []


def failures(base, root):
    export = os.path.join(base, "out", "export.json")
    os.makedirs(os.path.dirname(export))
    os.chmod(base, 0o755)
    os.chmod(os.path.dirname(export), 0o777)
    locked = os.path.join(root, "sub", "locked")
    os.mkdir(locked)
    os.chmod(locked, 0)
    user = as_other_user()
    # Without --keep-going the scan fails: no file, and no temporary one left.
    scan = run(user + [SCAN, "-o", export, root])
    check(scan.returncode == 1, f"failed scan exit {scan.returncode} {scan.stderr}")
    check(os.listdir(os.path.dirname(export)) == [], "a failed scan leaves no file")
    with open(export, "wb") as f:
        f.write(b"old")
    os.chmod(export, 0o666)
    scan = run(user + [SCAN, "-o", export, root])
    with open(export, "rb") as f:
        check(f.read() == b"old", "a failed scan leaves the file before it")
    # With it the file is whole, the directory written as not read.
    scan = run(user + [SCAN, "--keep-going", "-o", export, root])
    check(scan.returncode == 1, f"--keep-going exit {scan.returncode}")
    with open(export, "rb") as f:
        data = f.read()
    check(b'"name":"locked","asize":' in data and b'"read_error":true}]' in data,
          "the directory left out as a read error")
    check(run(["gdu", "-f", export, "-n", "-s", "-p"]).returncode == 0, "gdu loads it")
    os.chmod(locked, 0o755)
    # A full disk, as FILE and as standard output.
    scan = run([SCAN, "-o", "/dev/full", root])
    check(scan.returncode == 1 and scan.stderr == b"korvala-scan: /dev/full: I/O error 28.\n",
          f"-o /dev/full: {scan.returncode} {scan.stderr}")
    with open("/dev/full", "wb") as full:
        scan = subprocess.run([SCAN, "-o", "-", root], stdout=full, stderr=subprocess.PIPE,
                              env=ENV)
    check(scan.returncode == 1 and scan.stderr == b"korvala-scan: I/O error 28.\n",
          f"-o - into /dev/full: {scan.returncode} {scan.stderr}")
    # SIGINT and SIGTERM remove the temporary file: the scan is held by a progress reader that
    # has stopped reading once it has a line, and so has begun its walk (on one thread, whose
    # line for every entry fills the pipe).
    many = os.path.join(base, "many")
    os.mkdir(many)
    for index in range(3000):
        open(os.path.join(many, f"entry-{index:05}"), "wb").close()
    for sig in (signal.SIGINT, signal.SIGTERM):
        process = subprocess.Popen([SCAN, "--jobs", "1", "--progress", "-o", export + ".new",
                                    many], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=ENV)
        process.stderr.readline()
        process.send_signal(sig)
        process.wait()
        process.stderr.close()
        left = [name for name in os.listdir(os.path.dirname(export)) if ".partial-" in name]
        check(process.returncode == -sig and left == [],
              f"{sig.name}: exit {process.returncode}, left {left}")
    # FILE inside the tree is left out, as it stands and as it is written.
    inside = os.path.join(root, "inside.json")
    before = run([SCAN, root]).stdout
    run([SCAN, "-o", inside, root])
    scan = run([SCAN, "-o", inside, root])
    check(scan.stdout == before, "FILE inside the tree left out of the figures")
    with open(inside, "rb") as f:
        check(b"inside.json" not in f.read(), "FILE inside the tree left out of itself")
    os.unlink(inside)


def mounts(base, root):
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        print("SKIP: mounting needs root and unshare")
        return
    for name in ("proc", "loop", "other"):
        os.mkdir(os.path.join(root, name))
    export = os.path.join(base, "mounted.json")
    script = (f'mount -t proc proc "{root}/proc" && mount --bind "{root}" "{root}/loop" && '
              f'mount -t tmpfs tmpfs "{root}/other" && echo hi > "{root}/other/f" && '
              f'"{SCAN}" -o "{export}" "{root}" && "{SCAN}" -x -o "{export}.x" "{root}"')
    mounted = run(["unshare", "-m", "--propagation", "private", "sh", "-c", script])
    if mounted.returncode != 0 and b"mount" in mounted.stderr:
        print("SKIP: mounting:", mounted.stderr.decode(errors="replace"))
        return
    check(mounted.returncode == 0, f"scan of the mounts: {mounted.stderr}")
    with open(export, "rb") as f:
        data = f.read()
    check(b'"excluded":"kernfs"' in data and b'"excluded":"frmlnk"' in data and
          b'"dev":1' in data, "the pseudo file system, the loop and the other file system")
    with open(export + ".x", "rb") as f:
        check(b'"excluded":"otherfs"' in f.read(), "-x leaves the other file system out")
    for written in (export, export + ".x"):
        check(run(["gdu", "-f", written, "-n", "-s", "-p"]).returncode == 0, "gdu loads it")
        check(run(["ncdu", "-f", written, "-o", "-"]).returncode == 0, "ncdu loads it")


def main():
    case = sys.argv[2]
    for tool in ("gdu", "ncdu", "du"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed")
            return 77
    base = tempfile.mkdtemp()
    try:
        root = make_fixture(base)
        {"readers": readers, "jobs": jobs, "failures": failures, "mounts": mounts}[case](base, root)
    finally:
        for directory, subdirectories, _ in os.walk(base):
            for name in subdirectories:
                os.chmod(os.path.join(directory, name), 0o755)
        shutil.rmtree(base)
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
