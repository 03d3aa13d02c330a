#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The shipped program (BUILD_DIR/pokrmak) measured from outside, as a user meets it: on a
private X display, started in a folder of three list files, its buttons clicked with
xdotool. Prints one line of key=value figures:

  start_ms     start to the main window's appearance (the hidden editor has loaded by then)
  editor_ms    click on "Seznam  jídel" to the editor's window appearing
  wizard_ms    click on "Vytvoř pokrmák" to the wizard's window appearing (editor closed)
  rss_main_kb, rss_editor_kb, rss_wizard_kb   resident memory (VmRSS) once it settles,
               with the main window, with the editor open, with the wizard open too
  rss_bare_kb  peak memory of the bare Qt program with one captioned button on the same
               display (bench_bare_qt text), the floor the figures above are taken over
  save_ms      with --save-in: the program started again in SAVE_FOLDER, its editor
               opened, then the click on the Maso tab's "Uložit" to the third list file
               replaced, the three written over the files the editor has just read

usage: real_program.py BUILD_DIR FOLDER [--two-cores] [--save-in SAVE_FOLDER]
"""
import os
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
from desktop_session import DesktopSession  # noqa: E402

# Button centres in the main window (its layout: Button4, Button1), and of the editor's
# "Zavřít" (on its tab sheet, below the tab row).
WIZARD_BUTTON = (224 + 68, 40 + 16)
EDITOR_BUTTON = (224 + 68, 112 + 16)
EDITOR_CLOSE = (8 + 376 + 44, 8 + 24 + 280 + 16)
EDITOR_SAVE = (8 + 376 + 44, 8 + 24 + 200 + 16)
LIST_FILES = ("maso.dat", "bezmasa.dat", "sladka.dat")


def file_ids(folder):
    """What tells a list file replaced or rewritten: its inode and its time of change."""
    ids = []
    for name in LIST_FILES:
        st = os.stat(folder / name)
        ids.append((st.st_ino, st.st_mtime_ns, st.st_ctime_ns))
    return ids


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def settled_rss(pid, timeout=30):
    """VmRSS once two readings 0.3 s apart differ by less than 1 %."""
    end = time.monotonic() + timeout
    last = rss_kb(pid)
    while time.monotonic() < end:
        time.sleep(0.3)
        now = rss_kb(pid)
        if abs(now - last) < last / 100:
            return now
        last = now
    raise RuntimeError("resident memory did not settle")


def main():
    build, folder = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    pin = ["taskset", "-c", "0,1"] if "--two-cores" in sys.argv else []
    save_in = (Path(sys.argv[sys.argv.index("--save-in") + 1]).resolve()
               if "--save-in" in sys.argv else None)
    with DesktopSession() as session:
        env = session.program_env()
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)

        def window(title, timeout=60):
            out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                  title], env=env, capture_output=True, text=True,
                                 timeout=timeout)
            ids = out.stdout.split()
            if not ids:
                raise RuntimeError(f"no window {title!r}")
            return ids[0]

        def click(win, at):
            subprocess.run(["xdotool", "mousemove", "--window", win, str(at[0]), str(at[1]),
                            "click", "1"], env=env, check=True, timeout=20)

        def timed_window(title):
            start = time.perf_counter()
            w = window(title)
            return w, (time.perf_counter() - start) * 1000

        bare = subprocess.Popen(pin + [str(build / "bench" / "harness" / "bench_bare_qt"), "text"],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(bare.pid, 0)
        bare.returncode = os.waitstatus_to_exitcode(status)
        if bare.returncode != 0:
            raise RuntimeError(f"bench_bare_qt exited {bare.returncode}")
        rss_bare = usage.ru_maxrss
        start = time.perf_counter()
        program = subprocess.Popen(pin + [str(build / "pokrmak")], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            main_win = window("^Pokrmák$")
            start_ms = (time.perf_counter() - start) * 1000
            rss_main = settled_rss(program.pid)
            t = time.perf_counter()
            click(main_win, EDITOR_BUTTON)
            editor, _ = timed_window("^Seznam jídel")
            editor_ms = (time.perf_counter() - t) * 1000
            rss_editor = settled_rss(program.pid)
            click(editor, EDITOR_CLOSE)
            gone = time.monotonic() + 30
            while subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Seznam jídel"],
                                 env=env, capture_output=True, text=True).stdout.strip():
                if time.monotonic() > gone:
                    raise RuntimeError("the editor did not close")
                time.sleep(0.1)
            t = time.perf_counter()
            click(main_win, WIZARD_BUTTON)
            window("^Průvodce")
            wizard_ms = (time.perf_counter() - t) * 1000
            rss_wizard = settled_rss(program.pid)
        finally:
            program.kill()
            program.wait()
        save = ""
        if save_in:
            program = subprocess.Popen(pin + [str(build / "pokrmak")], cwd=save_in, env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                main_win = window("^Pokrmák$")
                settled_rss(program.pid)
                click(main_win, EDITOR_BUTTON)
                editor = window("^Seznam jídel")
                settled_rss(program.pid)
                before = file_ids(save_in)
                t = time.perf_counter()
                click(editor, EDITOR_SAVE)
                # Every list file replaced: polled, each look a few microseconds.
                end = time.monotonic() + 60
                while any(a == b for a, b in zip(file_ids(save_in), before)):
                    if time.monotonic() > end:
                        raise RuntimeError("the save did not replace the three files")
                    time.sleep(0.0005)
                save = f" save_ms={(time.perf_counter() - t) * 1000:.1f}"
            finally:
                program.kill()
                program.wait()
    print(f"start_ms={start_ms:.1f} editor_ms={editor_ms:.1f} wizard_ms={wizard_ms:.1f} "
          f"rss_main_kb={rss_main} rss_editor_kb={rss_editor} rss_wizard_kb={rss_wizard} "
          f"rss_bare_kb={rss_bare}" + save)


if __name__ == "__main__":
    main()
