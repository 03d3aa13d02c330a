#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""`make deps` and `make test-deps` for a user who is not root: packages already there ask
for nothing; missing ones go through sudo when sudo works without a prompt, and otherwise
the user is told the one apt-get command an administrator must run, and nothing is tried.
sudo and apt-get are stand-ins that record their calls; as root, the make runs as nobody.

    check_make_deps.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def stand_in(path, log, status_for):
    """A command that appends its arguments to log and exits with status_for(args) (shell)."""
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\necho "$(basename "$0") $*" >> {log}\n{status_for}\n')
    os.chmod(path, 0o755)


def main():
    source = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o777)  # reachable and writable by the user the make runs as
        tree = os.path.join(tmp, "tree")
        os.makedirs(os.path.join(tree, "debian"))
        for name in ("Makefile", "deps.txt", "debian/control"):
            shutil.copy(os.path.join(source, name), os.path.join(tree, name))
        log = os.path.join(tmp, "calls")
        as_nobody = {"user": 65534, "group": 65534, "extra_groups": []} if os.geteuid() == 0 else {}

        def make(target, sudo_works, **packages):
            for kind in ("no-sudo", "sudo"):
                folder = os.path.join(tmp, kind)
                if not os.path.isdir(folder):
                    os.mkdir(folder)
                    os.chmod(folder, 0o755)
                    stand_in(os.path.join(folder, "apt-get"), log, "exit 1")
            folder = os.path.join(tmp, "sudo" if sudo_works else "no-sudo")
            stand_in(os.path.join(folder, "sudo"), log,
                     'case "$*" in "-n true") exit %d ;; *) exit 1 ;; esac' % (0 if sudo_works else 1))
            if os.path.exists(log):
                os.remove(log)
            args = ["make", "-s", "-C", tree, target] + [f"{k}={v}" for k, v in packages.items()]
            r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               env={"PATH": folder + os.pathsep + os.environ["PATH"],
                                    "LANG": "C.UTF-8"}, timeout=60, **as_nobody)
            calls = open(log).read().splitlines() if os.path.exists(log) else []
            return r, calls

        there = "dpkg"  # every Debian system has it
        absent = "pokrmak-no-such-package"

        # Nothing missing: nothing asked, nothing said.
        r, calls = make("deps", False, BUILD_PKGS=there, RUN_PKGS=there)
        check(r.returncode == 0 and not r.stdout and not r.stderr and not calls,
              f"nothing missing: {r.returncode} {r.stdout!r} {r.stderr!r} {calls}")

        # Missing, sudo refuses: the command to run, the missing packages only, no apt-get.
        for target, what, packages in (
                ("deps", "building and running Pokrmák",
                 {"BUILD_PKGS": f"{there} {absent}", "RUN_PKGS": f"{absent}-too"}),
                ("test-deps", "make test",
                 {"BUILD_PKGS": there, "RUN_PKGS": there, "TEST_PKGS": absent})):
            names = " ".join(n for n in packages.values() for n in n.split() if n != there)
            r, calls = make(target, False, **packages)
            lines = r.stderr.splitlines()
            check(r.returncode != 0 and f"Missing Debian packages for {what}: {names}" in lines
                  and f"    apt-get install --no-install-recommends {names}" in lines
                  and not r.stdout,
                  f"make {target} without sudo: {r.returncode} {r.stdout!r} {r.stderr!r}")
            check(calls in ([], ["sudo -n true"]), f"make {target} without sudo tried {calls}")

        # Missing, sudo works without a prompt: apt-get through sudo, for the missing ones.
        r, calls = make("deps", True, BUILD_PKGS=f"{there} {absent}", RUN_PKGS=there)
        check(r.returncode != 0 and calls[:1] == ["sudo -n true"]
              and len(calls) == 2 and calls[1].startswith("sudo apt-get ")
              and calls[1].endswith(" update"),
              f"make deps with sudo: {r.returncode} {calls} {r.stderr!r}")
        check("Installing what building and running Pokrmák needs: " + absent in r.stdout,
              f"make deps with sudo said {r.stdout!r}")

        # A fresh minimal system has no compiler: the build's list names it, as Debian's
        # build dependencies leave it implied.
        r, _ = make("print-pkgs", False)
        build_list = next((l.split()[1:] for l in r.stdout.splitlines() if l.startswith("build:")), [])
        check("build-essential" in build_list, f"make print-pkgs: {r.stdout!r}")

        # A build folder whose configuring failed (a cache but no build.ninja) is configured
        # afresh, its cache not trusted; a whole one is not configured again.
        build = os.path.join(tmp, "build")
        os.makedirs(build)
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_CXX_COMPILER:FILEPATH=CMAKE_CXX_COMPILER-NOTFOUND\n")
        r, _ = make("build", False, BUILD_PKGS=there, RUN_PKGS=there, BUILD=build, MAKEFLAGS="-n")
        check(f"cmake --fresh -S . -B {build} -G Ninja" in [l.strip() for l in r.stdout.splitlines()],
              f"a failed configure is not redone afresh: {r.stdout!r} {r.stderr!r}")
        open(os.path.join(build, "build.ninja"), "w").close()
        r, _ = make("build", False, BUILD_PKGS=there, RUN_PKGS=there, BUILD=build, MAKEFLAGS="-n")
        check(not any(l.startswith("cmake") and " -S " in l for l in r.stdout.splitlines()),
              f"a configured build folder is configured again: {r.stdout!r}")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
