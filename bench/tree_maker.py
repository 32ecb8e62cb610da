#!/usr/bin/env python3
"""Makes one benchmark tree, deterministically, and records what a scan of it must find.

    tree_maker.py {wide|source|deep|wide2|first-heavy} DESTINATION

The tree is built in DESTINATION.partial and renamed to DESTINATION when complete; then
DESTINATION.manifest records the generator's version and the figures a scan must report
(counted folders, counted files and their bytes: names beginning with "." are not counted).
Running it again with a complete tree and a matching manifest does nothing.

Files are sparse: their sizes come from ftruncate, so a million of them take no data blocks.
Every figure comes from a seeded splitmix64, so the same version makes the same tree anywhere.
"""

import json
import os
import shutil
import sys
from concurrent.futures import ProcessPoolExecutor

VERSION = 1
MASK64 = (1 << 64) - 1


class SplitMix64:
    """A small generator whose sequence depends on nothing but its seed."""

    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def chance(self, per_thousand):
        return self.below(1000) < per_thousand


class Figures:
    """What a scan counts: folders below the root, non-directory entries and their sizes."""

    def __init__(self):
        self.folders = 0
        self.files = 0
        self.file_bytes = 0

    def add(self, other):
        self.folders += other.folders
        self.files += other.files
        self.file_bytes += other.file_bytes


def make_file(dir_fd, name, size):
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644,
                 dir_fd=dir_fd)
    try:
        if size:
            os.ftruncate(fd, size)
    finally:
        os.close(fd)


def make_dir(dir_fd, name):
    """Creates directory `name` below dir_fd and returns a descriptor for it."""
    os.mkdir(name, 0o755, dir_fd=dir_fd)
    return os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC,
                   dir_fd=dir_fd)


# --- wide: 1,000 directories of 1,000 small files -------------------------------------------

WIDE_DIRS = 1000
WIDE_FILES = 1000


def make_wide_dir(args):
    root, index = args
    rng = SplitMix64(0x57494445 * 1_000_003 + index)
    figures = Figures()
    root_fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fd = make_dir(root_fd, f"dir{index:04d}")
    finally:
        os.close(root_fd)
    return fill_wide_dir(fd, rng, figures)


def fill_wide_dir(fd, rng, figures):
    """Fills the directory open as `fd` with WIDE_FILES files, and closes it."""
    try:
        for i in range(WIDE_FILES):
            size = rng.below(4096)
            make_file(fd, f"file{i:04d}.dat", size)
            figures.files += 1
            figures.file_bytes += size
    finally:
        os.close(fd)
    figures.folders += 1
    return figures


def make_wide(root, workers, dirs=WIDE_DIRS):
    os.mkdir(root)
    figures = Figures()
    with ProcessPoolExecutor(max_workers=workers) as pool:
        for part in pool.map(make_wide_dir, [(root, i) for i in range(dirs)], chunksize=8):
            figures.add(part)
    return figures


def make_wide2(root, workers):
    """The wide tree twice over: 2,000 directories of 1,000 files."""
    return make_wide(root, workers, 2 * WIDE_DIRS)


# --- first-heavy: the directory listed first holds 95% of the tree --------------------------

HEAVY_TOP = 51
HEAVY_BELOW = 950


def make_heavy_dir(args):
    root, below, index = args
    rng = SplitMix64(0x4845415659 * 1_000_003 + index)
    figures = Figures()
    parent_fd = os.open(os.path.join(root, below), os.O_RDONLY | os.O_DIRECTORY)
    try:
        fd = make_dir(parent_fd, f"sub{index:04d}") if below != "." else None
    finally:
        os.close(parent_fd)
    if fd is None:
        fd = os.open(os.path.join(root, f"top{index:04d}"), os.O_RDONLY | os.O_DIRECTORY)
    return fill_wide_dir(fd, rng, figures)


def make_first_heavy(root, workers):
    """51 directories below the root; the one the root's listing gives first (the order of the
    file system's own, so it is chosen after they are made) holds 950 directories of 1,000
    files, every other 1,000 files: what comes after the first is ahead of its turn."""
    os.mkdir(root)
    for i in range(HEAVY_TOP):
        os.mkdir(os.path.join(root, f"top{i:04d}"))
    first = os.listdir(root)[0]
    figures = Figures()
    figures.folders += HEAVY_TOP
    jobs = [(root, first, i) for i in range(HEAVY_BELOW)]
    jobs += [(root, ".", i) for i in range(HEAVY_TOP) if f"top{i:04d}" != first]
    with ProcessPoolExecutor(max_workers=workers) as pool:
        for part in pool.map(make_heavy_dir, jobs, chunksize=8):
            figures.add(part)
    figures.folders -= HEAVY_TOP - 1  # each top directory but the first was counted twice
    return figures


# --- source: about 300,000 entries of mixed depth and sizes ---------------------------------

SOURCE_ENTRIES = 300_000
EXTENSIONS = [".c", ".h", ".cpp", ".hpp", ".py", ".rs", ".go", ".js", ".ts", ".md", ".txt",
              ".json", ".yml", ".html", ".css", ".png", ".svg", ".o", ".a", ".so"]
STEMS = ["main", "util", "parser", "lexer", "config", "test", "index", "model", "view",
         "handler", "client", "server", "io", "buffer", "table", "string", "list", "map",
         "README", "LICENSE", "Makefile", "build", "format", "event", "thread", "alloc"]
DIR_NAMES = ["src", "include", "lib", "test", "tests", "docs", "examples", "tools", "scripts",
             "internal", "core", "net", "ui", "data", "assets", "vendor", "third_party", "pkg",
             "cmd", "api", "impl", "detail", "platform", "linux", "common", "build", "gen"]


def source_size(rng):
    """Log-uniform up to 256 KiB, with some empty files and a rare one of a few MiB."""
    roll = rng.below(1000)
    if roll < 30:
        return 0
    if roll < 33:
        return (1 << 20) + rng.below(8 << 20)
    return 1 + rng.below(1 << (1 + rng.below(18)))


def plan_source():
    """The whole tree as a list of (kind, path, size) in creation order, with its figures.

    Directories are created before their contents. Hidden entries (".gitignore", a ".cache"
    directory) and symbolic links are mixed in: the first are not counted, the second count
    as files with the length of their target.
    """
    rng = SplitMix64(0x534F55524345)
    plan = []
    figures = Figures()
    budget = [SOURCE_ENTRIES]

    def counted(n=1):
        budget[0] -= n

    def grow(path, depth):
        files = 2 + rng.below(14) + (rng.below(60) if rng.chance(80) else 0)
        for i in range(files):
            if budget[0] <= 0:
                return
            stem = STEMS[rng.below(len(STEMS))]
            name = f"{stem}_{i}{EXTENSIONS[rng.below(len(EXTENSIONS))]}"
            if rng.chance(10):
                target = "../" * rng.below(3) + name + ".orig"
                plan.append(("link", f"{path}/{name}.lnk", target))
                figures.files += 1
                figures.file_bytes += len(target.encode())
            else:
                size = source_size(rng)
                plan.append(("file", f"{path}/{name}", size))
                figures.files += 1
                figures.file_bytes += size
            counted()
        if rng.chance(50):
            plan.append(("file", f"{path}/.gitignore", 1 + rng.below(200)))
        if rng.chance(5):
            plan.append(("dir", f"{path}/.cache", 0))
            for i in range(rng.below(20)):
                plan.append(("file", f"{path}/.cache/blob{i}", rng.below(100_000)))
        subdirs = rng.below(7 - min(depth, 5)) if depth < 14 else 0
        if depth < 3:
            subdirs += 2
        for i in range(subdirs):
            if budget[0] <= 0:
                return
            child = f"{path}/{DIR_NAMES[rng.below(len(DIR_NAMES))]}{i}"
            plan.append(("dir", child, 0))
            figures.folders += 1
            counted()
            grow(child, depth + 1)

    top = 0
    while budget[0] > 0:
        project = f"project{top:03d}"
        plan.append(("dir", project, 0))
        figures.folders += 1
        counted()
        grow(project, 1)
        top += 1
    return plan, figures


def make_source(root, _workers):
    plan, figures = plan_source()
    os.mkdir(root)
    root_fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for kind, path, extra in plan:
            if kind == "dir":
                os.mkdir(path, 0o755, dir_fd=root_fd)
            elif kind == "link":
                os.symlink(extra, path, dir_fd=root_fd)
            else:
                make_file(root_fd, path, extra)
    finally:
        os.close(root_fd)
    return figures


# --- deep: a chain of 5,000 directories -----------------------------------------------------

DEEP_LEVELS = 5000


def make_deep(root, _workers):
    # The chain is far longer than PATH_MAX, so each level is made relative to the one above.
    os.mkdir(root)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    figures = Figures()
    try:
        for _ in range(DEEP_LEVELS):
            child = make_dir(fd, "d")
            os.close(fd)
            fd = child
            figures.folders += 1
    finally:
        os.close(fd)
    return figures


MAKERS = {"wide": make_wide, "source": make_source, "deep": make_deep, "wide2": make_wide2,
          "first-heavy": make_first_heavy}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in MAKERS:
        sys.exit(f"usage: {sys.argv[0]} {{{'|'.join(MAKERS)}}} DESTINATION")
    kind, dest = sys.argv[1], os.path.abspath(sys.argv[2])
    manifest_path = dest + ".manifest"
    try:
        with open(manifest_path) as f:
            manifest = json.load(f)
        if manifest.get("kind") == kind and manifest.get("version") == VERSION \
                and os.path.isdir(dest):
            print(f"{dest}: complete, kept")
            return
    except (OSError, ValueError):
        pass

    partial = dest + ".partial"
    for stale in (manifest_path, partial, dest):
        if os.path.isdir(stale) and not os.path.islink(stale):
            shutil.rmtree(stale)
        elif os.path.lexists(stale):
            os.remove(stale)
    workers = max(1, min(os.cpu_count() or 1, 4))
    figures = MAKERS[kind](partial, workers)
    os.rename(partial, dest)
    with open(manifest_path, "w") as f:
        json.dump({"kind": kind, "version": VERSION, "folders": figures.folders,
                   "files": figures.files, "file_bytes": figures.file_bytes}, f)
        f.write("\n")
    print(f"{dest}: made, {figures.folders} folders, {figures.files} files, "
          f"{figures.file_bytes} bytes")


if __name__ == "__main__":
    main()
