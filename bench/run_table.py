#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The goals table of the performance work, every row next to its anchor measured in the
same run: on all cores, then with every process (anchors too) held to cores 0 and 1. Each
figure is the median of R alternated runs (bench/run_bench.py's rules). Prints the table
and writes it into DIR/bench.md between its markers (or at its end).

usage: run_table.py BUILD_DIR [--runs R] [--docs DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import run_bench as rb  # noqa: E402
from run_bench import Figure, checked, fmt_ms, measure, ratio, run  # noqa: E402

N = 1_000_000
SHAPES = ("bench", "unique", "long", "prefix", "diacritics", "sorted", "reversed")
BEGIN, END = "<!-- goals table -->", "<!-- /goals table -->"


def make_shapes(data, bench_list):
    files = {"bench": data / f"names-{N}.dat"}
    for shape in ("unique", "long", "prefix", "diacritics"):
        f = files[shape] = data / f"shape-{shape}-{N}.dat"
        if not f.exists():
            subprocess.run([sys.executable, str(HERE / "gen_names.py"), str(N), str(f) + ".part",
                            "--shape", shape], check=True)
            os.replace(str(f) + ".part", f)
    # Sorted: the program's own save of the bench file; reversed: its lines backwards.
    files["sorted"] = data / f"shape-sorted-{N}.dat"
    files["reversed"] = data / f"shape-reversed-{N}.dat"
    if not files["reversed"].exists():
        checked(run([str(bench_list), "save", str(files["bench"]), str(files["sorted"])]),
                "bench_list save")
        lines = files["sorted"].read_bytes().split(b"\r\n")
        if lines and lines[-1] == b"":
            lines.pop()
        files["reversed"].write_bytes(b"".join(x + b"\r\n" for x in reversed(lines)))
    return files


def measure_setting(build, data, samples, runs, pin):
    h = build / "bench" / "harness"
    qt = {"QT_QPA_PLATFORM": "offscreen"}
    three = data / f"three-{N}"
    files = make_shapes(data, h / "bench_list")
    f = {}

    def fig(key, unit="ms"):
        f[key] = Figure(key, unit)
        return f[key]

    # The real program from outside: memory above the bare program, opening times.
    real = {k: fig(k, "kb" if k.startswith("rss") else "ms")
            for k in ("start_ms", "editor_ms", "wizard_ms", "save_ms", "rss_main_kb",
                      "rss_editor_kb", "rss_wizard_kb", "rss_bare_kb")}
    # The real program's "Uložit" goes over copies of the three lists, as the saves below.
    save_in = data / "table-real-save"
    save_in.mkdir(exist_ok=True)
    for n in rb.LIST_FILES:
        shutil.copyfile(three / n, save_in / n)

    def real_program():
        cmd = [sys.executable, str(HERE / "real_program.py"), str(build), str(three),
               "--save-in", str(save_in)]
        x = checked(run(cmd + (["--two-cores"] if pin else []), env={}), "real_program.py")
        for k, fg in real.items():
            if k != "editor_ms":
                fg.add(x.value(k))
        return x.value("editor_ms")

    saved_pin = list(rb.PIN)
    rb.PIN[:] = []  # real_program.py pins the program itself
    measure(runs, [(real["editor_ms"], real_program)])
    rb.PIN[:] = saved_pin
    for k, fg in real.items():
        fg.samples = fg.samples[-runs:]

    # In-process opening of the editor and the wizard, and the edits, big and sample lists.
    def editor_probe(mode, folder, key):
        def go():
            x = checked(run([str(h / "bench_editor"), mode], cwd=folder, env=qt), "bench_editor")
            return x.value(key)
        return go
    edits = {}

    def edits_probe(folder, tag):
        def go():
            x = checked(run([str(h / "bench_editor"), "edits"], cwd=folder, env=qt),
                        "bench_editor edits")
            edits.setdefault(f"delete_{tag}", Figure("delete")).add(x.value("delete_ms"))
            edits.setdefault(f"first_insert_{tag}", Figure("first")).add(x.value("first_insert_ms"))
            return x.value("insert_ms")
        return go
    measure(runs, [(fig("editor"), editor_probe("editor", three, "editor_ms")),
                   (fig("editor_samples"), editor_probe("editor", samples, "editor_ms")),
                   (fig("wizard"), editor_probe("wizard", three, "editor_ms")),
                   (fig("wizard_samples"), editor_probe("wizard", samples, "editor_ms")),
                   (fig("insert_big"), edits_probe(three, "big")),
                   (fig("insert_samples"), edits_probe(samples, "samples"))])
    for k, fg in edits.items():
        fg.samples = fg.samples[-runs:]
        f[k] = fg

    # A letter typed into the editor's list of 1M names, against the same on the sample
    # lists and in a plain QListView of a QStringListModel of the same names; each run types
    # the same letters, and its slowest key is the first, which reads the names' heads.
    first_key = fig("typing_first")

    def typing(folder, mode):
        def go():
            x = checked(run([str(h / "bench_typing"), mode], cwd=folder, env=qt), "bench_typing")
            if folder == three and mode == "list":
                first_key.add(x.value("max_ms"))
            return x.value("key_ms")
        return go
    measure(runs, [(fig("typing_big"), typing(three, "list")),
                   (fig("typing_samples"), typing(samples, "list")),
                   (fig("typing_plain"), typing(three, "plain"))])
    first_key.samples = first_key.samples[-runs:]

    # Load and sort per shape, against one thread of ICU keys and std::stable_sort.
    for shape in SHAPES:
        path = files[shape]

        def load(p=path):
            return checked(run([str(h / "bench_list"), "load", str(p)]), "bench_list").value("load_ms")

        def anchor(p=path):
            return checked(run([str(h / "bench_list"), "anchor", str(p)]),
                           "bench_list anchor").value("anchor_ms")
        measure(runs, [(fig(f"load_{shape}"), load), (fig(f"anchor_{shape}"), anchor)])

    # The load as a whole process against cat; the save against dd conv=fsync.
    one = files["bench"]
    out_ours, out_dd = data / "table-saved.dat", data / "table-dd.dat"
    # Saves go over the file just read, as "Uložit" saves: a copy of the list, which the
    # first save sorts and every later one writes again with the same bytes.
    shutil.copyfile(one, out_ours)

    def load_proc():
        return checked(run([str(h / "bench_list"), "load", str(one)]), "bench_list").wall_ms

    def cat():
        with open(os.devnull, "wb") as null:
            return checked(run(["cat", str(one)], stdout=null), "cat").wall_ms

    def save():
        return checked(run([str(h / "bench_list"), "save", str(out_ours), str(out_ours)]),
                       "bench_list save").value("save_ms")

    # The same to a file of its own, which no check looks at first, as earlier tables had it.
    out_other = data / "table-saved-other.dat"

    def save_other():
        return checked(run([str(h / "bench_list"), "save", str(one), str(out_other)]),
                       "bench_list save").value("save_ms")

    def dd():
        return checked(run(["dd", f"if={one}", f"of={out_dd}", "bs=1M", "conv=fsync",
                            "status=none"]), "dd").wall_ms
    measure(runs, [(fig("load_proc"), load_proc), (fig("cat"), cat)])
    measure(runs, [(fig("save"), save), (fig("save_other"), save_other), (fig("dd"), dd)])
    for p in (out_ours, out_other, out_dd):
        p.unlink(missing_ok=True)

    # "Uložit" over the three lists just read against three dd conv=fsync of their bytes,
    # one after the other, over files of dd's own that are there from the first run on.
    ins = [three / n for n in rb.LIST_FILES]
    outs3 = [data / f"table-saved-{n}" for n in rb.LIST_FILES]
    dds3 = [data / f"table-dd-{n}" for n in rb.LIST_FILES]
    for i, o in zip(ins, outs3):
        shutil.copyfile(i, o)

    def save3():
        # A user's lists were saved a while before the editor read them, so their times
        # prove them unchanged; the run before saved these a moment ago, and a file's times
        # cannot be set back (its change time follows any utime), so they are let settle.
        time.sleep(1.1)
        return checked(run([str(h / "bench_list"), "save3"] + [str(p) for p in outs3 + outs3]),
                       "bench_list save3").value("save_ms")

    def save3_fresh():
        return checked(run([str(h / "bench_list"), "save3"] + [str(p) for p in outs3 + outs3]),
                       "bench_list save3").value("save_ms")

    others3 = [data / f"table-saved-other-{n}" for n in rb.LIST_FILES]

    def save3_other():
        return checked(run([str(h / "bench_list"), "save3"] + [str(p) for p in ins + others3]),
                       "bench_list save3").value("save_ms")

    def dd3():
        total = 0.0
        for i, o in zip(outs3, dds3):
            total += checked(run(["dd", f"if={i}", f"of={o}", "bs=1M", "conv=fsync",
                                  "status=none"]), "dd").wall_ms
        return total
    measure(runs, [(fig("save3"), save3), (fig("save3_fresh"), save3_fresh),
                   (fig("save3_other"), save3_other), (fig("dd3"), dd3)])
    for p in outs3 + others3 + dds3:
        p.unlink(missing_ok=True)

    # Start-up against the bare window with one captioned button, whole processes.
    def proc(cmd):
        return lambda: checked(run(cmd, cwd=samples, env=qt), cmd[0]).wall_ms
    measure(runs, [(fig("startup"), proc([str(h / "bench_startup")])),
                   (fig("bare_text"), proc([str(h / "bench_bare_qt"), "text"]))])

    # The same in instructions (callgrind), which repeat whatever the machine's load.
    def instructions(cmd):
        def go():
            if not shutil.which("valgrind"):
                raise RuntimeError("valgrind missing")
            with tempfile.TemporaryDirectory() as t:
                x = checked(run(["valgrind", "--tool=callgrind",
                                 f"--callgrind-out-file={t}/callgrind.out", *cmd],
                                cwd=samples, env=qt), "valgrind " + cmd[0])
            m = re.search(r"Collected : (\d+)", x.err)
            if not m:
                raise RuntimeError("callgrind gave no instruction count")
            return int(m.group(1))
        return go
    measure(min(runs, 3), [(fig("startup_ir", "instructions"),
                            instructions([str(h / "bench_startup")])),
                           (fig("bare_text_ir", "instructions"),
                            instructions([str(h / "bench_bare_qt"), "text"]))])
    f["bytes3"] = sum((three / n).stat().st_size for n in rb.LIST_FILES)
    return f


def rows(f):
    """(measure, figure text, value, goal) of the goals table for one setting."""
    kib3 = f["bytes3"] / 1024

    def over_bare(key):
        a, b = f[key], f["rss_bare_kb"]
        return (a.median - b.median) / kib3 if a.ok and b.ok else float("nan")
    out = [
        ("resident memory, real program, editor open over 3 × 1M names, above the bare "
         "program ÷ file bytes", f"{f['rss_editor_kb'].text()}, bare {f['rss_bare_kb'].text()}",
         over_bare("rss_editor_kb"), 2.0),
        ("the same with the wizard opened too", f["rss_wizard_kb"].text(),
         over_bare("rss_wizard_kb"), 2.5),
        ("opening the editor over 3 × 1M unchanged files (in-process, to its first frame), s",
         f["editor"].text(), f["editor"].median / 1000, (0.25, 0.6)),
        ("opening the wizard over the same files (in-process, to its first frame), s",
         f["wizard"].text(), f["wizard"].median / 1000, (0.2, 0.5)),
        ("opening the editor over 3 × 1M unchanged files ÷ the same on the sample lists",
         f"{f['editor_samples'].text()} on the samples",
         ratio(f["editor"], f["editor_samples"]), 1.5),
        ("opening the wizard over 3 × 1M unchanged files ÷ the same on the sample lists",
         f"{f['wizard_samples'].text()} on the samples",
         ratio(f["wizard"], f["wizard_samples"]), 1.5),
        ("(from outside) click to the editor's window, real program, s",
         f["editor_ms"].text(), f["editor_ms"].median / 1000, None),
        ("(from outside) click to the wizard's window, real program, s",
         f["wizard_ms"].text(), f["wizard_ms"].median / 1000, None),
        ("Vložit in a list of 1M names, click to repaint, ms", f["insert_big"].text(),
         f["insert_big"].median, 16.0),
        ("Vymazat in a list of 1M names, click to repaint, ms", f["delete_big"].text(),
         f["delete_big"].median, 16.0),
        ("Vložit, 1M ÷ the sample lists", f"{f['insert_samples'].text()} on the samples",
         ratio(f["insert_big"], f["insert_samples"]), 1.5),
        ("Vymazat, 1M ÷ the sample lists", f"{f['delete_samples'].text()} on the samples",
         ratio(f["delete_big"], f["delete_samples"]), 1.5),
        ("(no goal) the first Vložit after opening, which copies the shared names, ms",
         f["first_insert_big"].text(), f["first_insert_big"].median, None),
    ]
    for shape in SHAPES:
        out.append((f"load + sort of 1M names ({shape}) ÷ one thread of ICU keys + std::sort",
                    f"{f['load_' + shape].text()} vs {f['anchor_' + shape].text()}",
                    ratio(f["load_" + shape], f["anchor_" + shape]), 0.25))
    out += [
        ("load of 1M names, whole process ÷ cat FILE > /dev/null",
         f"{f['load_proc'].text()} vs {f['cat'].text()}", ratio(f["load_proc"], f["cat"]),
         (4.0, 8.0)),
        ("save of one 1M list to a file of its own ÷ dd conv=fsync of the same bytes",
         f"{f['save_other'].text()} vs {f['dd'].text()}", ratio(f["save_other"], f["dd"]), 1.5),
        ("(no goal) the same over the file just read, which the previous run had saved "
         "(its times not settled: the check reads it, twice)",
         f"{f['save'].text()}", ratio(f["save"], f["dd"]), None),
        ("(no goal) \"Uložit\" of 3 × 1M lists to files of their own ÷ three dd conv=fsync",
         f"{f['save3_other'].text()} vs {f['dd3'].text()}", ratio(f["save3_other"], f["dd3"]),
         None),
        ("\"Uložit\" over the 3 × 1M files just read (saved a while before) ÷ three dd "
         "conv=fsync of the same bytes",
         f"{f['save3'].text()} vs {f['dd3'].text()}", ratio(f["save3"], f["dd3"]), 1.5),
        ("(no goal) the same over files the previous run had saved under a second before "
         "(their times not settled: the check reads them before the save and once the names "
         "have swapped)",
         f"{f['save3_fresh'].text()}", ratio(f["save3_fresh"], f["dd3"]), None),
        ("(from outside) click on \"Uložit\" to the third file replaced, real program, over "
         "the 3 × 1M files it just read ÷ the three dd above",
         f"{f['save_ms'].text()}", ratio(f["save_ms"], f["dd3"]), 1.5),
        ("start-up ÷ bare Qt window with one captioned button (whole processes)",
         f"{f['startup'].text()} vs {f['bare_text'].text()}", ratio(f["startup"], f["bare_text"]),
         1.10),
        ("the same in instructions (callgrind)",
         f"{f['startup_ir'].text()} vs {f['bare_text_ir'].text()}",
         ratio(f["startup_ir"], f["bare_text_ir"]), 1.10),
        ("typing a letter in a 1M-name list, key to repaint (median of the keys), ms",
         f"{f['typing_big'].text()}; a plain QListView + QStringListModel of the same names "
         f"{f['typing_plain'].text()}", f["typing_big"].median, 16.0),
        ("typing a letter, 1M ÷ the sample lists", f"{f['typing_samples'].text()} on the samples",
         ratio(f["typing_big"], f["typing_samples"]), 1.5),
        ("typing a letter, 1M ÷ the plain QListView + QStringListModel of the same names",
         f"{f['typing_plain'].text()}", ratio(f["typing_big"], f["typing_plain"]), None),
        ("the first letter typed after opening (it reads the first bytes of every name), ms",
         f["typing_first"].text(), f["typing_first"].median, 16.0),
    ]
    return out


def table(results, cores):
    lines = ["| measure | " + " | ".join(f"{m['label']} | goal | result" for m in results.values())
             + " |", "|---" + "|---:|---:|---" * len(results) + "|"]
    per = {k: rows(m) for k, m in results.items()}
    for i, (what, _, _, _) in enumerate(next(iter(per.values()))):
        cells = []
        for j, (key, rs) in enumerate(per.items()):
            _, text, value, goal = rs[i]
            if isinstance(goal, tuple):  # a goal that differs by the number of cores
                goal = goal[0 if key == "all" else 1]
            shown = "n/a" if value != value else f"{value:.3g}"
            verdict = "–" if goal is None else rb.verdict(value, goal)
            cells.append(f"{shown} ({text}) | {'–' if goal is None else f'≤ {goal:g}'} | {verdict}")
        lines.append(f"| {what} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", 5)))
    ap.add_argument("--docs", default=str(HERE.parent / "docs"))
    args = ap.parse_args()
    build = Path(args.build).resolve()
    data = build / "bench-data"
    samples = rb.make_data(data, [N])
    cores = rb.usable_cores()
    settings = [("all", f"{cores} cores", [])]
    if cores > 2 and rb.usable_cores(rb.TWO_CORES) == 2 and shutil.which("taskset"):
        settings.append(("two", "2 cores", rb.TWO_CORES))
    results = {}
    for key, label, pin in settings:
        rb.PIN[:] = pin
        print(f"\n=== goals table, {label} ===", flush=True)
        results[key] = measure_setting(build, data, samples, max(1, args.runs), pin)
        results[key]["label"] = label
    rb.PIN[:] = []
    text = (f"{BEGIN}\n## The goals table\n\n`bench/run_table.py` ({args.runs} alternated runs "
            f"per figure, medians with min–max; 1M = {N:,} names, the editor's files "
            f"{results['all']['bytes3']:,} bytes; load average "
            f"{min(rb.LOADS):.1f}–{max(rb.LOADS):.1f}). Memory is the shipped `pokrmak` on a "
            "private X display (`bench/real_program.py`), its hidden start-up editor "
            "included, resident once settled, above the bare Qt program with one captioned "
            "button on the same display.\n\n" + table(results, cores) + f"\n{END}\n")
    print("\n" + text)
    md = Path(args.docs) / "bench.md"
    old = md.read_text() if md.exists() else ""
    if BEGIN in old and END in old:
        old = old[:old.index(BEGIN)] + old[old.index(END) + len(END) + 1:]
    md.write_text(old.rstrip("\n") + "\n\n" + text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
