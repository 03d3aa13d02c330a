#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the program at scale, each next to an anchor measured in the same run on the
same files, as ratios.

usage: run_bench.py BUILD_DIR [--runs R] [--sizes N,N,...] [--docs DIR]

BUILD_DIR holds the probes (bench/harness) built in Release. Every figure is the median of
R runs (default 5) with its spread (min-max); runs of a figure and of its anchor alternate,
so a disturbance hits both. A missed goal is reported, never fatal: the exit status is 0
once the figures are written, whatever they are.

Writes DIR/bench.md (the table) and DIR/bench-load.png (load time against N, next to GNU
sort), DIR defaulting to docs/ beside this folder.
"""
import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
GEN = HERE / "gen_names.py"
LOCALE = "cs_CZ.CP1250"
LIST_FILES = ("maso.dat", "bezmasa.dat", "sladka.dat")


# --------------------------------------------------------------------------- running


class Run:
    """One finished process: wall time, peak memory, what it printed."""

    def __init__(self, wall_ms, maxrss_kb, out, status, err):
        self.wall_ms, self.maxrss_kb, self.out, self.status, self.err = (
            wall_ms, maxrss_kb, out, status, err)

    def value(self, key):
        for word in self.out.split():
            k, _, v = word.partition("=")
            if k == key:
                return float(v)
        raise KeyError(f"{key} not printed: {self.out.strip()!r} {self.err.strip()!r}")


PIN = []  # the command prefix of the setting being measured (taskset for two cores)
TWO_CORES = ["taskset", "-c", "0,1"]


def usable_cores(pin=()):
    """The cores a process started under `pin` may run on: this process's affinity mask
    (which `taskset` or a container may hold to fewer than the machine has), narrowed to
    cores 0 and 1 for the two-core setting."""
    mine = os.sched_getaffinity(0)
    return len(mine & {0, 1}) if list(pin) == TWO_CORES else len(mine)


def run(cmd, cwd=None, env=None, stdout=None):
    """Runs cmd as a whole process: wall time from start to reaping, and the child's own
    peak RSS (wait4 on it). Output goes through files, so no pipe can stall the child.
    Under the two-core setting the process (and its threads) may use cores 0 and 1 only."""
    full_env = dict(os.environ, **(env or {}))
    cmd = PIN + list(cmd)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        p = subprocess.Popen(cmd, cwd=cwd, env=full_env,
                             stdout=stdout if stdout is not None else out, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        wall = (time.perf_counter() - start) * 1000
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return Run(wall, usage.ru_maxrss, out.read().decode(errors="replace"), p.returncode,
                   err.read().decode(errors="replace"))


class Figure:
    """The samples of one measured quantity."""

    def __init__(self, name, unit="ms"):
        self.name, self.unit, self.samples, self.errors = name, unit, [], []

    def add(self, value):
        self.samples.append(value)

    @property
    def ok(self):
        return bool(self.samples)

    @property
    def median(self):
        return statistics.median(self.samples) if self.samples else float("nan")

    def text(self):
        if not self.samples:
            return "n/a (" + (self.errors[0] if self.errors else "not measured") + ")"
        lo, hi = min(self.samples), max(self.samples)
        if self.unit == "ms":
            return f"{fmt_ms(self.median)} ({fmt_ms(lo)}–{fmt_ms(hi)})"
        if self.unit == "instructions":
            return f"{self.median / 1e6:.1f} M ({lo / 1e6:.1f}–{hi / 1e6:.1f})"
        return f"{self.median / 1024:.0f} MiB ({lo / 1024:.0f}–{hi / 1024:.0f})"


def fmt_ms(ms):
    if ms >= 10000:
        return f"{ms / 1000:.1f} s"
    if ms >= 1000:
        return f"{ms / 1000:.2f} s"
    if ms >= 100:
        return f"{ms:.0f} ms"
    if ms >= 10:
        return f"{ms:.1f} ms"
    return f"{ms:.2f} ms"


def ratio(a, b):
    if not (a.ok and b.ok) or b.median == 0:
        return float("nan")
    return a.median / b.median


LOADS = []  # the machine's load average, seen before each round


def measure(runs, pairs):
    """pairs: [(Figure, callable returning a number or raising)]; one warm-up round, then
    `runs` rounds in which every figure is measured once, in turn."""
    for round_ in range(runs + 1):
        LOADS.append(os.getloadavg()[0])
        for fig, fn in pairs:
            try:
                value = fn()
            except Exception as e:  # a probe that fails is reported, not fatal
                if round_ == 0 or not fig.errors:
                    fig.errors.append(str(e).strip().splitlines()[-1][:160] if str(e).strip() else type(e).__name__)
                continue
            if round_ > 0:
                fig.add(value)


def checked(r, what):
    if r.status != 0:
        raise RuntimeError(f"{what} exited {r.status}: {r.err.strip() or r.out.strip()}")
    return r


# --------------------------------------------------------------------------- set-up


def ensure_locale():
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    if "cs_cz.cp1250" in have:
        return True
    print(f"generating the locale {LOCALE} (localedef)")
    res = subprocess.run(["localedef", "-i", "cs_CZ", "-f", "CP1250", LOCALE])
    return res.returncode == 0


def make_data(data, sizes):
    """names-N.dat (one list) and three-N/ (the three list files, one seed each); the bytes
    depend only on N, so files from an earlier run are kept."""
    data.mkdir(parents=True, exist_ok=True)
    for n in sizes:
        one = data / f"names-{n}.dat"
        if not one.exists():
            subprocess.run([sys.executable, str(GEN), str(n), str(one) + ".part"], check=True)
            os.replace(str(one) + ".part", one)
        three = data / f"three-{n}"
        three.mkdir(exist_ok=True)
        for seed, name in enumerate(LIST_FILES, start=1):
            f = three / name
            if not f.exists():
                if seed == 1:
                    shutil.copyfile(one, str(f) + ".part")
                else:
                    subprocess.run([sys.executable, str(GEN), str(n), str(f) + ".part",
                                    "--seed", str(seed)], check=True)
                os.replace(str(f) + ".part", f)
    samples = data / "samples"
    samples.mkdir(exist_ok=True)
    for name in LIST_FILES:
        shutil.copyfile(ROOT / "assets" / "samples" / name, samples / name)
    return samples


def machine():
    cpu = "?"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return cpu


def file_system(path):
    try:
        out = subprocess.run(["df", "-T", str(path)], capture_output=True, text=True).stdout
        return out.splitlines()[1].split()[1]
    except Exception:
        return "?"


# --------------------------------------------------------------------------- the figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", 5)))
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--docs", default=str(ROOT / "docs"))
    args = ap.parse_args()
    build = Path(args.build).resolve()
    sizes = [int(s) for s in args.sizes.split(",")]
    runs = max(1, args.runs)
    harness = build / "bench" / "harness"
    probes = {name: harness / name for name in
              ("bench_bare_qt", "bench_startup", "bench_list", "bench_editor")}
    for name, path in probes.items():
        if not path.exists():
            print(f"missing probe {path}: build the bench targets first")
            return 1

    data = build / "bench-data"
    samples = make_data(data, sizes)
    have_locale = ensure_locale()
    cores = usable_cores()
    print(f"{cores} cores usable of {os.cpu_count()}, {machine()}; data in {data} "
          f"({file_system(data)}); {runs} runs each")

    # Every figure twice: on all cores, then with every process (anchors included) held to
    # cores 0 and 1, as on a small machine.
    settings = [("all", f"{cores} cores", [])]
    if cores > 2 and usable_cores(TWO_CORES) == 2 and shutil.which("taskset"):
        settings.append(("two", "2 cores", TWO_CORES))
    else:
        print("no two-core run: " + ("taskset missing" if cores > 2 else f"only {cores} cores"))
    results = {}
    for key, label, pin in settings:
        PIN[:] = pin
        print(f"\n=== {label} ===")
        results[key] = measure_setting(probes, data, samples, sizes, runs, have_locale)
        results[key]["label"] = label
    PIN[:] = []

    save_raw(data / "results.json", results, runs, cores)
    report(args, results, sizes, runs, cores, data)
    return 0


def measure_setting(probes, data, samples, sizes, runs, have_locale):
    sort_env = {"LC_ALL": LOCALE}
    qt_env = {"QT_QPA_PLATFORM": "offscreen"}

    def sort_fig(threads, f):
        cmd = ["sort", "--parallel=1", str(f)] if threads == 1 else ["sort", str(f)]

        def go():
            if not have_locale:
                raise RuntimeError(f"locale {LOCALE} missing")
            with open(os.devnull, "wb") as null:
                return checked(run(cmd, env=sort_env, stdout=null), "sort").wall_ms
        return go

    res = {}
    for n in sizes:
        one = data / f"names-{n}.dat"
        three = data / f"three-{n}"
        out_ours = data / f"saved-{n}.dat"
        out_dd = data / f"dd-{n}.dat"
        r = res[n] = {k: Figure(k) for k in (
            "load", "load_inproc", "sort1", "sortT", "save", "dd", "editor", "load3",
            "startupN")}
        r["editor_rss"] = Figure("editor_rss", "kb")
        r["startupN_rss"] = Figure("startupN_rss", "kb")
        rows = {}

        def load_proc():
            x = checked(run([str(probes["bench_list"]), "load", str(one)]), "bench_list")
            r["load_inproc"].add(x.value("load_ms"))
            return x.wall_ms

        # Over the file just read, as "Uložit" saves: a copy of the list, which the first
        # save sorts and every later one writes again with the same bytes.
        if not out_ours.exists():
            shutil.copyfile(one, out_ours)

        def save():
            x = checked(run([str(probes["bench_list"]), "save", str(out_ours), str(out_ours)]),
                        "bench_list")
            return x.value("save_ms")

        def dd():
            return checked(run(["dd", f"if={one}", f"of={out_dd}", "bs=1M", "conv=fsync",
                                "status=none"]), "dd").wall_ms

        def editor():
            x = checked(run([str(probes["bench_editor"]), "editor"], cwd=three,
                                env=qt_env), "bench_editor")
            rows["editor"] = int(x.value("rows"))
            r["editor_rss"].add(x.maxrss_kb)
            return x.value("editor_ms")

        def load3():
            x = checked(run([str(probes["bench_editor"]), "load"], cwd=three, env=qt_env),
                        "bench_editor")
            rows["load3"] = int(x.value("names"))
            return x.value("load_ms")

        def startup_n():
            x = checked(run([str(probes["bench_startup"])], cwd=three, env=qt_env),
                        "bench_startup")
            r["startupN_rss"].add(x.maxrss_kb)
            return x.wall_ms

        print(f"\nN = {n:,}: {one.stat().st_size:,} bytes per list")
        measure(runs, [(r["load"], load_proc), (r["sort1"], sort_fig(1, one)),
                       (r["sortT"], sort_fig(0, one))])
        # load_proc() added in-process samples in the warm-up round too
        if len(r["load_inproc"].samples) > runs:
            r["load_inproc"].samples = r["load_inproc"].samples[-runs:]
        measure(runs, [(r["save"], save), (r["dd"], dd)])
        measure(runs, [(r["editor"], editor), (r["load3"], load3), (r["startupN"], startup_n)])
        # the warm-up round's peak memory is a sample like the others
        for key in ("editor_rss", "startupN_rss"):
            if len(r[key].samples) > runs:
                r[key].samples = r[key].samples[-runs:]
        r["rows"] = rows
        r["bytes"] = one.stat().st_size
        r["bytes3"] = sum((three / f).stat().st_size for f in LIST_FILES)
        for f in (out_ours, out_dd):
            try:
                f.unlink()
            except FileNotFoundError:
                pass
        for k in ("load", "load_inproc", "sort1", "sortT", "save", "dd", "load3", "editor",
                  "startupN"):
            print(f"  {k:12} {r[k].text()}")
        for k in ("editor_rss", "startupN_rss"):
            print(f"  {k:12} {r[k].text()}")
        if rows.get("editor", 0) != rows.get("load3", 0):
            print(f"  note: the editor's views hold {rows.get('editor')} rows, the files "
                  f"{rows.get('load3')} names")

    # Start-up with the sample lists, and the bare Qt program (time and memory).
    start = {k: Figure(k) for k in ("startup", "bare", "bare_text")}
    start_rss = {k: Figure(k, "kb") for k in ("startup", "bare", "bare_text")}

    def process(key, cmd):
        def go():
            x = checked(run(cmd, cwd=samples, env=qt_env), cmd[0])
            start_rss[key].add(x.maxrss_kb)
            return x.wall_ms
        return go

    measure(runs, [(start["startup"], process("startup", [str(probes["bench_startup"])])),
                   (start["bare"], process("bare", [str(probes["bench_bare_qt"])])),
                   (start["bare_text"], process("bare_text", [str(probes["bench_bare_qt"]),
                                                              "text"]))])
    for f in start_rss.values():
        f.samples = f.samples[-runs:]
    # Where the start-up goes, step by step (in-process, from main()).
    phases = {}
    for _ in range(runs):
        try:
            x = checked(run([str(probes["bench_startup"]), "phases"], cwd=samples, env=qt_env),
                        "bench_startup phases")
        except RuntimeError as e:
            print(e)
            break
        for key in ("platform_ms", "main_form_ms", "editor_ms", "shown_ms"):
            phases.setdefault(key, Figure(key)).add(x.value(key))
    print(f"\nstart-up (sample lists) {start['startup'].text()}, bare Qt {start['bare'].text()}, "
          f"bare Qt with text {start['bare_text'].text()}")
    return {"res": res, "start": start, "start_rss": start_rss, "phases": phases}


def save_raw(path, results, runs, cores):
    def figs(d):
        return {k: v.samples for k, v in d.items() if isinstance(v, Figure)}
    raw = {"runs": runs, "cores": cores, "loads": LOADS}
    for key, m in results.items():
        raw[key] = {"label": m["label"],
                    "sizes": {str(n): {"figures": figs(r), "rows": r["rows"], "bytes": r["bytes"],
                                       "bytes3": r["bytes3"]} for n, r in m["res"].items()},
                    "start": figs(m["start"]), "start_rss": figs(m["start_rss"]),
                    "phases": figs(m["phases"])}
    path.write_text(json.dumps(raw, indent=1))


# --------------------------------------------------------------------------- the report


def verdict(value, goal):
    if value != value:  # nan
        return "not measured"
    return "met" if value <= goal else "**missed**"


# Peak memory is judged as the editor's peak above the bare Qt program, in bytes of the
# three files it holds.
MEM_GOAL = 2.5


def mem_over_bare(m, n):
    r = m["res"][n]
    bare = m["start_rss"]["bare"]
    if not (r["editor_rss"].ok and bare.ok):
        return float("nan")
    return (r["editor_rss"].median - bare.median) * 1024 / r["bytes3"]


def goals(m, sizes):
    """(what, figure, goal or None, applies) for one setting; `applies` is False where a goal
    is stated for another number of cores."""
    big = max(sizes)
    mid = sorted(sizes)[-2] if len(sizes) > 1 else None
    res, start = m["res"], m["start"]
    rb = res[big]
    g = [(f"load (in-process) at {big:,} names ≤ 250 ms on all cores",
          rb["load_inproc"].median, 250.0, "all"),
         (f"load ≤ 0.1 × sort --parallel=1 at {big:,}", ratio(rb["load"], rb["sort1"]), 0.1,
          None),
         (f"load ≤ 0.5 × sort (threads) at {big:,}", ratio(rb["load"], rb["sortT"]), 0.5, None),
         (f"save ≤ 2 × dd conv=fsync at {big:,}", ratio(rb["save"], rb["dd"]), 2.0, None),
         ("start-up ≤ 1.10 × bare Qt with one captioned button",
          ratio(start["startup"], start["bare_text"]), 1.10, None),
         ("(no goal) start-up ÷ bare Qt, empty window", ratio(start["startup"], start["bare"]),
          None, None)]
    for n in sizes:
        g.append((f"editor's first frame ≤ 1.2 × the three loads at {n:,}",
                  ratio(res[n]["editor"], res[n]["load3"]), 1.2, None))
    g.append((f"peak RSS, editor open at {big:,}: (peak − bare Qt) ÷ file bytes ≤ {MEM_GOAL}",
              mem_over_bare(m, big), MEM_GOAL, None))
    if mid:
        rm = res[mid]
        for key, what in (("load_inproc", "load (in-process)"), ("save", "save"),
                          ("editor", "editor's first frame")):
            g.append((f"growth of the {what}, {mid:,} → {big:,} names ≤ 11×",
                      ratio(rb[key], rm[key]), 11.0, None))
        g.append((f"(anchor, no goal) growth of sort --parallel=1, {mid:,} → {big:,}",
                  ratio(rb["sort1"], rm["sort1"]), None, None))
    return g


def report(args, results, sizes, runs, cores, data):
    keys = list(results)
    labels = [results[k]["label"] for k in keys]
    big = max(sizes)
    lines = []
    add = lines.append
    add("# Benchmark figures")
    add("")
    add(f"Latest run: {time.strftime('%Y-%m-%d %H:%M')}, `make bench`: {runs} runs per figure, "
        "each given as median (min–max); the runs of a figure and of its anchor alternate. "
        f"Machine: {cores} cores usable of {os.cpu_count()} ({machine()}), Linux {platform.release()}, files on "
        f"{file_system(data)}; load average during the run {min(LOADS):.1f}–{max(LOADS):.1f}. "
        "Release build, headless (`QT_QPA_PLATFORM=offscreen`). Test data: "
        "`gen_names.py N` (seed 1; the three editor files use seeds 1, 2, 3).")
    add("")
    if "two" in results:
        add("Every figure is measured twice: on all cores, and with every process of the "
            "figure and of its anchor held to two cores (`taskset -c 0,1`), as on a small "
            "machine.")
        add("")
    if max(LOADS) > cores / 2:
        add(f"**The machine was busy** (load average up to {max(LOADS):.1f} on {cores} cores): "
            "other work shared the cores, so these figures are slower and noisier than on an "
            "idle machine, the ones that use every core (the load, sort with threads) most.")
        add("")
    add("## Goals")
    add("")
    add("| Goal | " + " | ".join(f"{l} | result" for l in labels) + " |")
    add("|---|" + "---:|---|" * len(keys))
    per = [goals(results[k], sizes) for k in keys]
    for row in zip(*per):
        what = row[0][0]
        cells = []
        for k, (_, value, goal, applies) in zip(keys, row):
            shown = f"{value:.0f} ms" if "250 ms" in what else f"{value:.3f}"
            if goal is None or (applies is not None and applies != k):
                result = "–"
            else:
                result = verdict(value, goal)
            cells.append(f"{shown} | {result}")
        add(f"| {what} | " + " | ".join(cells) + " |")
    for k in keys:
        rows = results[k]["res"][big].get("rows", {})
        if rows.get("editor", -1) != rows.get("load3", -1):
            add("")
            add(f"Note ({results[k]['label']}): at {big:,} the editor's list views held "
                f"{rows.get('editor', 0):,} rows for {rows.get('load3', 0):,} names in the files.")
    add("")
    add("## Loading one list file into the sorted list")
    add("")
    add("`bench_list load FILE` (read the file, cut it into lines, sort them in Czech order, "
        "fill the list: what each editor's creation does per file) against GNU `sort` of the "
        f"same file in `LC_ALL={LOCALE}`, output to /dev/null; all three timed as whole "
        "processes. The load's in-process time is shown beside it.")
    add("")
    add("| N | cores | load (process) | load (in-process) | sort --parallel=1 | "
        "sort (default threads) | load / sort 1 | load / sort threads |")
    add("|---:|---|---|---|---|---|---:|---:|")
    for n in sizes:
        for k, l in zip(keys, labels):
            r = results[k]["res"][n]
            add(f"| {n:,} | {l} | {r['load'].text()} | {r['load_inproc'].text()} | "
                f"{r['sort1'].text()} | {r['sortT'].text()} | "
                f"{ratio(r['load'], r['sort1']):.3f} | {ratio(r['load'], r['sortT']):.3f} |")
    add("")
    add("## Saving one list")
    add("")
    add("`SaveToFile` of the loaded list over the file it was just read from, as \"Uložit\" "
        "saves, in-process: see that the file is still as it was read, build the text, write "
        "it to a temporary file beside the target, fsync, rename it over the target, fsync "
        "the folder. Anchor: "
        "`dd bs=1M conv=fsync` of the same bytes over an existing file, as a whole process. "
        "Both sync the data; the save also pays the rename (the old file's blocks are freed) "
        "and the folder's sync, which make it all-or-nothing.")
    add("")
    add("| N | cores | save | dd conv=fsync | save / dd |")
    add("|---:|---|---|---|---:|")
    for n in sizes:
        for k, l in zip(keys, labels):
            r = results[k]["res"][n]
            add(f"| {n:,} | {l} | {r['save'].text()} | {r['dd'].text()} | "
                f"{ratio(r['save'], r['dd']):.2f} |")
    add("")
    add("## Opening the editor")
    add("")
    add("`Seznam  jídel` (`Button1Click`: create the editor, which loads its three files, and "
        "show it modally) on three files of N names each, pressed once the main window has "
        "been shown and painted as the user sees it, until the editor's first frame has "
        "been painted; against loading the same three files into sorted lists with nothing "
        "shown. Both in-process, each run a fresh process.")
    add("")
    add("| N | cores | editor, first frame | three loads alone | editor / loads | "
        "rows in the views |")
    add("|---:|---|---|---|---:|---:|")
    for n in sizes:
        for k, l in zip(keys, labels):
            r = results[k]["res"][n]
            add(f"| {n:,} | {l} | {r['editor'].text()} | {r['load3'].text()} | "
                f"{ratio(r['editor'], r['load3']):.2f} | {r['rows'].get('editor', 0):,} |")
    add("")
    add("## Start-up and memory")
    add("")
    add("Start-up: the program's own start-up (`RunProgram`) until the main window has been "
        "painted and the loop waits for input, with the sample lists in the current folder, "
        "as a whole process; against a bare Qt program that shows one empty window, and the "
        "same with one captioned button (the empty window never loads a font).")
    add("")
    add("| | cores | time | peak RSS |")
    add("|---|---|---|---|")
    for what, key in (("start-up, sample lists", "startup"), ("bare Qt, empty window", "bare"),
                      ("bare Qt, one button with text", "bare_text")):
        for k, l in zip(keys, labels):
            m = results[k]
            add(f"| {what} | {l} | {m['start'][key].text()} | {m['start_rss'][key].text()} |")
    add("")
    for k, l in zip(keys, labels):
        phases = results[k]["phases"]
        if phases:
            add(f"Where the start-up goes ({l}, in-process, medians): platform (Qt's application "
                f"object, style, fonts) {fmt_ms(phases['platform_ms'].median)}, main window "
                f"{fmt_ms(phases['main_form_ms'].median)}, hidden editor with its three loads "
                f"{fmt_ms(phases['editor_ms'].median)}, showing and painting the main window "
                f"{fmt_ms(phases['shown_ms'].median)}.")
            add("")
    add("Peak RSS (max RSS of the process, from wait4) with three lists of N names; the goal "
        f"is the bare Qt program's peak RSS + {MEM_GOAL} × the three files' bytes.")
    add("")
    add("| N | cores | three files | editor open | start-up | goal: bare + "
        f"{MEM_GOAL} × bytes | (editor − bare) ÷ bytes |")
    add("|---:|---|---:|---|---|---:|---:|")
    for n in sizes:
        for k, l in zip(keys, labels):
            m = results[k]
            r = m["res"][n]
            goal_kb = m["start_rss"]["bare"].median + MEM_GOAL * r["bytes3"] / 1024
            add(f"| {n:,} | {l} | {r['bytes3'] / 2**20:.1f} MiB | {r['editor_rss'].text()} | "
                f"{r['startupN_rss'].text()} | {goal_kb / 1024:.0f} MiB | "
                f"{mem_over_bare(m, n):.2f} |")
    add("")
    for k, l in zip(keys, labels):
        res = results[k]["res"]
        add(f"Start-up with three lists of N ({l}, whole process, to the main window painted): " +
            ", ".join(f"{n:,}: {res[n]['startupN'].text()}" for n in sizes) + ".")
        add("")
    png = plot(args, results, sizes)
    add("")
    if png:
        add("![Load time against N, next to GNU sort](bench-load.png)")
    else:
        add("(No plot: gnuplot is not installed; `make bench` installs it.)")
    text = "\n".join(lines) + "\n"
    docs = Path(args.docs)
    docs.mkdir(parents=True, exist_ok=True)
    (docs / "bench.md").write_text(text, encoding="utf-8")
    print()
    print(text)
    print(f"written: {docs / 'bench.md'}" + (f", {png}" if png else ""))


def plot(args, results, sizes):
    if not shutil.which("gnuplot"):
        return None
    docs = Path(args.docs)
    docs.mkdir(parents=True, exist_ok=True)
    dat = Path(args.build).resolve() / "bench-data" / "load.dat"
    two = results.get("two", results["all"])["res"]
    with open(dat, "w") as f:
        f.write("# N load_process load_inprocess sort1 sortT, then the same on two cores "
                "(ms, medians)\n")
        for n in sizes:
            cols = []
            for res in (results["all"]["res"], two):
                r = res[n]
                cols += [r['load'].median, r['load_inproc'].median, r['sort1'].median,
                         r['sortT'].median]
            f.write(f"{n} " + " ".join(str(c) for c in cols) + "\n")
    png = docs / "bench-load.png"
    all_label = results["all"]["label"]
    two_lines = ""
    if "two" in results:
        two_lines = f""", \\
     "{dat}" using 1:8 with linespoints lw 2 dt 2 lc 1 title "sort --parallel=1 (2 cores)", \\
     "{dat}" using 1:9 with linespoints lw 2 dt 2 lc 2 title "sort, default threads (2 cores)", \\
     "{dat}" using 1:6 with linespoints lw 2 dt 2 lc 3 title "load (process, 2 cores)\""""
    script = f"""
set terminal pngcairo size 800,520 font "DejaVu Sans,10"
set output "{png}"
set title "Loading one list file into the sorted list, against GNU sort"
set xlabel "names in the file (N)"
set ylabel "time (ms), median"
set logscale xy
set grid
set key top left
set format x "%.0s%c"
plot "{dat}" using 1:4 with linespoints lw 2 lc 1 title "sort --parallel=1 ({all_label})", \\
     "{dat}" using 1:5 with linespoints lw 2 lc 2 title "sort, default threads ({all_label})", \\
     "{dat}" using 1:2 with linespoints lw 2 lc 3 title "load (process, {all_label})", \\
     "{dat}" using 1:3 with linespoints lw 2 lc 4 title "load (in-process, {all_label})"{two_lines}
"""
    res_ = subprocess.run(["gnuplot"], input=script, text=True, capture_output=True)
    if res_.returncode != 0:
        print("gnuplot failed:", res_.stderr.strip())
        return None
    return png


if __name__ == "__main__":
    sys.exit(main())
