#!/usr/bin/env python3
"""korvala-scan.exe's export, --top and --depth under Wine, read back here by Python's json
module and by the disk usage browsers (gdu, ncdu), on a fixture of names outside any ANSI code
page; and Ctrl+C on its console removing the unfinished export.
Usage: windows_export_test.py WINE_RUN BUILD_DIRECTORY KORVALA_SCAN_EXE CASE (readers, interrupt).

What is checked against Linux's own figures holds under Wine only: its allocation sizes are the
Linux file's blocks, where Windows gives the clusters NTFS holds."""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readers_test import figures_of, load, names_of, results  # noqa: E402

WINE_RUN, BUILD, EXE = sys.argv[1:4]
# Wine reads Linux names in the locale's encoding: UTF-8 here, whatever the caller's.
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1700000000", LC_ALL="C.UTF-8")
MODES = [[], ["--all"], ["--disk-usage"], ["--all", "--disk-usage"]]
FAILED = []
FOLDER = "\u03a9\u03bc\u03ad\u03b3\u03b1 \u03c6\u03ac\u03ba\u03b5\u03bb\u03bf\u03c2"  # Greek
SNOWMAN = "\u65e5\u672c \u2603"  # Japanese and a snowman: no ANSI code page holds both
EMOJI = "emoji \U0001f600"  # a pair of surrogates in UTF-16


def check(condition, what):
    if not condition:
        FAILED.append(what)
        print("FAILED:", what, file=sys.stderr)


def windows(path):
    """A Linux path as Wine's drive Z: names it."""
    return "Z:" + path.replace("/", "\\")


def scan(arguments, **kwargs):
    return subprocess.run([WINE_RUN, BUILD, EXE] + arguments, capture_output=True, env=ENV,
                          **kwargs)


def write(path, size):
    with open(path, "wb") as f:
        f.write(b"x" * size)


def make_fixture(base, name="tree"):
    root = os.path.join(base, name)
    os.makedirs(os.path.join(root, FOLDER))
    os.makedirs(os.path.join(root, ".cache"))
    write(os.path.join(root, FOLDER, SNOWMAN), 5)
    write(os.path.join(root, FOLDER, EMOJI), 7)
    write(os.path.join(root, "it's"), 2)
    write(os.path.join(root, ".hidden"), 4)
    write(os.path.join(root, ".cache", "inner"), 9)
    with open(os.path.join(root, "sparse"), "wb") as f:
        f.truncate(1 << 20)
    # Both names count: a Windows listing gives no link count.
    os.link(os.path.join(root, FOLDER, EMOJI), os.path.join(root, "link"))
    return root


def files_of(node, path, into):
    """(path, entry) of every file of a loaded export, paths joined by "/"."""
    if isinstance(node, list):
        here = node[0]["name"] if path is None else path + "/" + node[0]["name"]
        for child in node[1:]:
            files_of(child, here, into)
    elif "excluded" not in node:
        into.append((path + "/" + node["name"], node))
    return into


def readers(base, root):
    export = os.path.join(base, "export.json")
    for mode in MODES:
        disk_usage = "--disk-usage" in mode
        run = scan(["-o", windows(export)] + mode + [windows(root)])
        check(run.returncode == 0, f"{mode}: exit {run.returncode} {run.stderr}")
        folders, files, size = results(run.stdout)
        with open(export, "rb") as f:
            ours = load(f.read())
        check(ours[3][0]["name"] == windows(root), f"{mode}: the root is {ours[3][0]['name']}")
        names = sorted(names_of(ours[3], [])[1:])
        hidden = [".cache", ".hidden"] + (["inner"] if "--all" in mode else [])
        check(names == sorted([FOLDER, SNOWMAN, EMOJI, "it's", "sparse", "link"] + hidden),
              f"{mode}: the names, as UTF-8: {names}")
        check(figures_of(ours, disk_usage) == (folders, files, size),
              f"{mode}: the export's figures {figures_of(ours, disk_usage)} "
              f"!= {(folders, files, size)}")
        # The listing's own sizes, which under Wine are Linux's.
        for path, entry in files_of(ours[3], None, []):
            status = os.lstat(root + path[len(windows(root)):])
            check(entry["asize"] == status.st_size and entry["dsize"] == status.st_blocks * 512,
                  f"{mode}: {path}: {entry} against {status.st_size}, {status.st_blocks} blocks")
            check("ino" not in entry and "hlnkc" not in entry, f"{mode}: {path}: no link count")
        gdu = subprocess.run(["gdu", "-f", export, "-n", "-s", "-p", "--no-prefix"] +
                             ([] if disk_usage else ["-a"]), capture_output=True)
        check(gdu.returncode == 0 and int(gdu.stdout.split()[0]) - 4096 * (folders + 1) == size,
              f"{mode}: gdu: {gdu.stdout} {gdu.stderr}, less 4096 a directory, against {size}")
        ncdu = subprocess.run(["ncdu", "-f", export, "-o", "-"], capture_output=True)
        check(ncdu.returncode == 0, f"{mode}: ncdu exit {ncdu.returncode} {ncdu.stderr}")
        theirs = load(ncdu.stdout)
        check(names_of(theirs[3], []) == names_of(ours[3], []) and
              figures_of(theirs, disk_usage) == (folders, files, size), f"{mode}: ncdu's load")


def lines(base, root):
    export = os.path.join(base, "lines.json")
    arguments = ["--top", "1", "--depth", "1", "--all", windows(root)]
    one = scan(["-o", windows(export)] + arguments)
    check(one.returncode == 0, f"lines: exit {one.returncode} {one.stderr}")
    with open(export, "rb") as f:
        written = f.read()
    out = one.stdout.decode("utf-8").split("\n")
    folder = windows(root) + "\\" + FOLDER
    sparse = windows(root) + "\\sparse"
    # The tree's file bytes: 5 + 7, 2, 9, 4, 1 MiB and the link's 7.
    total = 12 + 2 + 9 + 4 + (1 << 20) + 7
    check(out[4:] == [f"file\t{1 << 20}\t{sparse}", f"dir\t12\t2\t0\t{folder}",
                      f"depth\t{total}\t7\t2\t{windows(root)}", f"depth\t12\t2\t0\t{folder}",
                      f"depth\t9\t1\t0\t{windows(root)}\\.cache", ""] or
          out[4:] == [f"file\t{1 << 20}\t{sparse}", f"dir\t12\t2\t0\t{folder}",
                      f"depth\t{total}\t7\t2\t{windows(root)}",
                      f"depth\t9\t1\t0\t{windows(root)}\\.cache", f"depth\t12\t2\t0\t{folder}",
                      ""], f"--top and --depth lines: {out[4:]}")
    # With -o - the export alone on standard output, the lines on standard error.
    standard = scan(["-o", "-"] + arguments)
    check(standard.stdout == written, "-o -: the export alone, as the file holds it")
    check(standard.stderr == one.stdout, "-o -: the four lines and the others on standard error")
    # FILE inside the tree is left out, as it stands and as it is written, by its file number.
    inside = os.path.join(root, "inside.json")
    before = scan([windows(root)]).stdout
    scan(["-o", windows(inside), windows(root)])
    again = scan(["-o", windows(inside), windows(root)])
    check(again.stdout == before, f"FILE inside the tree left out: {again.stdout} {before}")
    with open(inside, "rb") as f:
        check(b"inside.json" not in f.read(), "FILE inside the tree left out of itself")
    os.unlink(inside)


def jobs(base, _root):
    """The same export, --top and --depth lines and four lines for every --jobs, under every rule,
    on the fixture with more: nested directories, names Windows does not allow (Wine lists them
    in characters of its own), and a link back to the root, which Wine lists as a reparse point
    (a loop, not entered)."""
    root = make_fixture(base, "jobs")
    for level in range(1, 5):
        nested = os.path.join(root, *[f"n{depth}" for depth in range(level)])
        os.makedirs(nested, exist_ok=True)
        for index in range(3):
            os.makedirs(os.path.join(nested, f"wide{index}"), exist_ok=True)
            write(os.path.join(nested, f"wide{index}", f"f{level}"), level * 10 + index)
    write(os.path.join(root, "n0", 'q"uote\\back\tslash:*?'), 3)
    os.makedirs(os.path.join(root, ".dot dir", "inner"))
    write(os.path.join(root, ".dot dir", "inner", "x"), 6)
    os.symlink("..", os.path.join(root, "n0", "back to the root"))
    export = os.path.join(base, "jobs.json")
    for mode in MODES + [["-x"], ["--all", "--disk-usage", "-x"]]:
        arguments = ["--top", "3", "--depth", "2", "-o", windows(export)] + mode + [windows(root)]
        first = None
        for count in ("1", "2", "16"):
            run = scan(["--jobs", count] + arguments)
            check(run.returncode == 0, f"{mode} --jobs {count}: exit {run.returncode} {run.stderr}")
            with open(export, "rb") as f:
                written = (f.read(), run.stdout)
            if first is None:
                first = written
                check(b'"back to the root","asize":' in written[0] and b'"frmlnk"' in written[0],
                      f"{mode}: the link back is a loop")
            check(written == first, f"{mode}: --jobs {count} wrote another export or other lines")


def interrupt(base, root):
    """Ctrl+C on the console while the walk is held by a progress reader that reads nothing."""
    many = os.path.join(base, "many")
    os.mkdir(many)
    for index in range(6000):  # far more progress lines than a pipe holds
        open(os.path.join(many, f"entry-{index:05}"), "wb").close()
    export = os.path.join(base, "out.json")
    master, terminal = pty.openpty()
    progress, unread = os.pipe()
    process = subprocess.Popen(
        [WINE_RUN, BUILD, EXE, "--jobs", "1", "--progress", "-o", windows(export), windows(many)],
        stdin=terminal, stdout=terminal, stderr=unread, env=ENV, start_new_session=True)
    os.close(terminal)
    os.close(unread)

    def shown():
        """Reads what the console shows, so that it never waits for us; False once closed."""
        if select.select([master], [], [], 0.1)[0]:
            try:
                return len(os.read(master, 4096)) > 0
            except OSError:
                return False
        return True

    while process.poll() is None and not any(".partial-" in n for n in os.listdir(base)):
        shown()
    check(process.poll() is None, "the scan is held by its progress reader")
    os.write(master, b"\x03")
    while process.poll() is None and shown():
        pass
    process.wait()
    os.close(master)
    os.close(progress)
    left = sorted(name for name in os.listdir(base) if name.startswith("out.json"))
    check(left == [], f"Ctrl+C leaves {left}")


def main():
    case = sys.argv[4]
    for tool in ("gdu", "ncdu"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed")
            return 77
    base = tempfile.mkdtemp()
    try:
        root = make_fixture(base)
        cases = {"readers": [readers, lines, jobs], "interrupt": [interrupt]}[case]
        for each in cases:
            each(base, root)
    finally:
        shutil.rmtree(base)
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
