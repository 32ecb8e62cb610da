#!/usr/bin/env python3
"""Makes one of the test trees of mpi_test.sh: make_tree.py KIND DIRECTORY."""
import os
import sys


def files(directory, count, size=0, prefix="f"):
    for i in range(count):
        with open(os.path.join(directory, f"{prefix}{i}"), "wb") as f:
            f.write(b"x" * size)


def fixture(root):
    files(root, 1, 10, "ten")
    os.mkdir(f"{root}/empty")
    open(f"{root}/.profile", "w").close()
    os.makedirs(f"{root}/.cache/inside")
    open(f"{root}/.cache/inside/hidden", "w").close()
    open(f"{root}/a.b", "w").close()
    os.symlink("a.b", f"{root}/link")
    os.symlink("nowhere", f"{root}/broken")
    os.symlink(".", f"{root}/loop-link")
    os.link(f"{root}/a.b", f"{root}/hard")
    with open(f"{root}/sparse", "wb") as f:
        f.truncate(1 << 30)
    os.makedirs(f"{root}/a/b/c")
    files(f"{root}/a/b/c", 3, 7)


def wide(root):
    # Enough directories for the processes to steal from each other.
    for i in range(30):
        for j in range(10):
            d = f"{root}/d{i}/s{j}"
            os.makedirs(d)
            files(d, 5, i + j)


def chain_and_crowd(root, depth, crowd):
    # One deep chain on one side, its path far past PATH_MAX, and one huge directory beside it.
    os.mkdir(f"{root}/chain")
    fd = os.open(f"{root}/chain", os.O_RDONLY)
    for i in range(depth):
        name = f"level-{i:04d}-" + "x" * 20
        os.mkdir(name, dir_fd=fd)
        with open(os.open(f"{name}/file", os.O_CREAT | os.O_WRONLY, 0o644, dir_fd=fd), "w") as f:
            f.write("y" * (i % 7))
        next_fd = os.open(name, os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = next_fd
    os.close(fd)
    os.mkdir(f"{root}/crowd")
    files(f"{root}/crowd", crowd, 1)


def main():
    kind, root = sys.argv[1], sys.argv[2]
    os.makedirs(root, exist_ok=True)
    if kind == "empty":
        pass
    elif kind == "fixture":
        fixture(root)
    elif kind == "wide":
        wide(root)
    elif kind == "chain":
        chain_and_crowd(root, 1500, 20000)
    elif kind == "loops":
        os.makedirs(f"{root}/a/loop")
        os.makedirs(f"{root}/b/c")
        os.makedirs(f"{root}/b/proc")
        files(f"{root}/b/c", 4, 3)
    elif kind == "unlistable":
        wide(root)
        os.chmod(f"{root}/d3/s4", 0o311)  # may be entered, not listed: counted as empty
    elif kind == "unreadable":
        wide(root)
        # May not be entered: the scan's error, the first the one-thread walk meets; with
        # --keep-going each is named.
        for d in ("d7/s2", "d2/s9", "d23/s0"):
            os.chmod(f"{root}/{d}", 0o000)
    elif kind == "overflow":
        wide(root)
        for d in ("d1", "d12", "d25"):
            files(f"{root}/{d}", 1, 0, "huge-")  # 2^62 bytes each, as hostile_calls.cpp says
    elif kind == "almost":
        wide(root)
        files(f"{root}/d9", 1, 0, "huge-")  # one fits
    elif kind == "huge-links":
        wide(root)
        # One file of 2^62 bytes by three links: their sizes overflow, its allocated bytes once
        # fit.
        files(f"{root}/d1", 1, 0, "huge-")
        os.link(f"{root}/d1/huge-0", f"{root}/d12/huge-1")
        os.link(f"{root}/d1/huge-0", f"{root}/d25/s3/huge-2")
    elif kind == "die":
        wide(root)
        for i in range(30):
            for j in range(10):
                os.mkdir(f"{root}/d{i}/s{j}/die-here")
    else:
        sys.exit(f"unknown tree {kind}")


main()
