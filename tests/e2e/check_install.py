#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed tree as a desktop reads it: the validators accept the menu entry and the
AppStream metainfo, they name each other, the licence and the installed launcher, every
icon has the size its hicolor folder promises, the manual pages are there, and the
launcher starts the program in the user's list folder or the one it is given (created,
and seeded with the samples, on the first start only, also when installed into
~/.local), or answers its options itself, the installed program without a display
says so in one line, and its print module is installed.

    check_install.py PREFIX
"""

import configparser
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "cz.pokrmak.Pokrmak"
LISTS = ("maso.dat", "bezmasa.dat", "sladka.dat")
LAUNCHER_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)  # panels, menus, docks, software centres

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
    return ok


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_validators(share):
    desktop = os.path.join(share, "applications", APP_ID + ".desktop")
    metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
    r = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
    check(r.returncode == 0 and not r.stdout.strip(),
          f"desktop-file-validate: {r.stdout}{r.stderr}")
    r = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo],
                       capture_output=True, text=True)
    # Newer AppStream warns of a missing home page. Pokrmák has none, and an address made up
    # would be worse than none; every other warning or error counts.
    serious = [line for line in r.stdout.splitlines()
               if line.startswith(("W:", "E:")) and not line.endswith(": url-homepage-missing")]
    check(r.returncode == 0 or (not serious and "url-homepage-missing" in r.stdout),
          f"appstreamcli validate: {r.stdout}{r.stderr}")
    # An address in the metainfo must be one that exists, so none is made up.
    check("example.org" not in open(metainfo, encoding="utf-8").read(),
          "the metainfo names example.org")
    return desktop, metainfo


def check_entries(prefix, desktop, metainfo):
    entry = configparser.RawConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop, encoding="utf-8")
    e = entry["Desktop Entry"]
    check(e.get("Name") == "Pokrmák", f"desktop entry Name is {e.get('Name')!r}")
    exe = e.get("Exec", "")
    check(exe == "pokrmak", f"desktop entry Exec is {exe!r}: the program takes no arguments")
    check(e.get("Actions") == "open-lists;", f"desktop entry Actions is {e.get('Actions')!r}")
    action = entry["Desktop Action open-lists"] if entry.has_section(
        "Desktop Action open-lists") else {}
    for key, value in (("Name", "Open the lists' folder"),
                       ("Name[cs]", "Otevřít složku se seznamy"),
                       ("Exec", "pokrmak --open-folder")):
        check(action.get(key) == value, f"desktop action open-lists {key} is {action.get(key)!r}")
    launcher = os.path.join(prefix, "bin", "pokrmak")
    check(os.access(launcher, os.X_OK), f"no executable launcher at {launcher}")

    root = ET.parse(metainfo).getroot()
    check(root.findtext("id") == APP_ID, "metainfo id differs from the desktop entry's name")
    check(root.findtext("launchable") == APP_ID + ".desktop", "metainfo launchable")
    check(root.findtext("provides/binary") == "pokrmak", "metainfo provides binary")
    check(root.findtext("project_license") == "GPL-3.0-or-later", "metainfo project_license")
    check(root.findtext("icon") == APP_ID, "metainfo icon is not the application's ID")

    icon = e.get("Icon")
    check(icon == APP_ID, f"desktop entry Icon is {icon!r}, not the application's ID")
    hicolor = os.path.join(prefix, "share", "icons", "hicolor")
    found = {}
    for folder in sorted(os.listdir(hicolor)) if os.path.isdir(hicolor) else []:
        path = os.path.join(hicolor, folder, "apps", f"{icon}.png")
        if os.path.exists(path):
            w, h = folder.split("x")
            size = png_size(path)
            check(size == (int(w), int(h)), f"{path} is {size}, not {folder}")
            found[int(w)] = path
    missing = [s for s in LAUNCHER_SIZES if s not in found]
    check(not missing, f"no hicolor icon {icon!r} at sizes {missing}")


def check_manuals(prefix):
    # Wide lines, so that no word of interest is hyphenated.
    env = {"PATH": os.environ["PATH"], "MANWIDTH": "200", "LC_ALL": "C.UTF-8",
           "MAN_DISABLE_SECCOMP": "1"}
    for page, words in (("man/man1/pokrmak.1", ("Open the lists' folder",)),
                        ("man/cs/man1/pokrmak.1", ("Položka v nabídce prostředí",))):
        path = os.path.join(prefix, "share", page)
        if not check(os.path.exists(path), f"no manual page {page}"):
            continue
        r = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True,
                           env=env)
        check(r.returncode == 0 and not r.stderr.strip(), f"man {page}: {r.stderr}")
        text = " ".join(r.stdout.replace("\u2010", "-").split())
        for word in ("XDG_DATA_HOME", "Windows-1250", "printer-driver-cups-pdf", "--version",
                     "--folder", "--open-folder", "Otevřít složku se seznamy", "Pokrmák",
                     "Bezmasá jídla", "DISPLAY", "pokrmak-samples", *words):
            check(word in text, f"man {page} does not mention {word}")
    # As `man pokrmak` finds it in the prefix, in an English UTF-8 locale: the Czech words
    # keep their diacritics.
    r = subprocess.run(["man", "-M", os.path.join(prefix, "share", "man"), "pokrmak"],
                       capture_output=True, text=True, env=dict(env, LANG="C.UTF-8"))
    check(r.returncode == 0 and "Pokrmák" in r.stdout and "Sladká jídla" in r.stdout,
          f"man pokrmak in C.UTF-8: {r.returncode} {r.stderr} {r.stdout[:300]!r}")


def check_launcher(prefix):
    """The installed launcher, with a stand-in for the program that reports where it ran,
    installed as `make install PREFIX=~/.local` puts it: the samples beside the user's own
    list folder, not in it."""
    with tempfile.TemporaryDirectory() as tmp:
        home = os.path.join(tmp, "home")
        tree = os.path.join(home, ".local")
        shutil.copytree(os.path.join(prefix, "bin"), os.path.join(tree, "bin"))
        shutil.copytree(os.path.join(prefix, "share", "pokrmak-samples"),
                        os.path.join(tree, "share", "pokrmak-samples"))
        stand_in = os.path.join(tree, "libexec", "pokrmak", "pokrmak")
        os.makedirs(os.path.dirname(stand_in))
        with open(stand_in, "w") as f:
            f.write('#!/bin/sh\necho "$PWD|$#"\n')
        os.chmod(stand_in, 0o755)
        samples = {n: open(os.path.join(tree, "share", "pokrmak-samples", n), "rb").read()
                   for n in LISTS}
        # xdg-open as the desktop has it, reporting what it was asked to open.
        tools = os.path.join(tmp, "tools")
        os.mkdir(tools)
        with open(os.path.join(tools, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\necho "opened|$PWD|$*"\n')
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)

        # Through a link, as /usr/local/bin links often point into /opt.
        link = os.path.join(tmp, "pokrmak-link")
        os.symlink(os.path.join(tree, "bin", "pokrmak"), link)

        def launch(args, xdg=None, lang="C.UTF-8", path=os.environ["PATH"]):
            env = {"PATH": path, "HOME": home, "LANG": lang}
            if xdg is not None:
                env["XDG_DATA_HOME"] = xdg
            return subprocess.run([link, *args], env=env, capture_output=True, text=True,
                                  cwd=tmp)

        def start(xdg, args=()):
            r = launch(args, xdg)
            check(r.returncode == 0, f"launcher {list(args)} failed: {r.stderr}")
            return r.stdout.strip()

        default = os.path.join(home, ".local", "share", "pokrmak")
        custom_root = os.path.join(tmp, "xdg")
        custom = os.path.join(custom_root, "pokrmak")
        for name, xdg, folder in (("unset", None, default), ("empty", "", default),
                                  ("relative", "rel/data", default),
                                  ("absolute", custom_root, custom)):
            if os.path.isdir(folder):
                shutil.rmtree(folder)
            out = start(xdg)
            check(out == f"{folder}|0",
                  f"XDG_DATA_HOME {name}: the program ran as {out!r}, not in {folder} without arguments")
            for n in LISTS:
                path = os.path.join(folder, n)
                check(os.path.exists(path) and open(path, "rb").read() == samples[n],
                      f"XDG_DATA_HOME {name}: first start did not seed {n}")

        # Later starts leave the folder alone: an edited list stays, a deleted one stays gone.
        with open(os.path.join(custom, "maso.dat"), "wb") as f:
            f.write(b"Gul\xe1\xb9\r\n")
        os.remove(os.path.join(custom, "sladka.dat"))
        start(custom_root)
        check(open(os.path.join(custom, "maso.dat"), "rb").read() == b"Gul\xe1\xb9\r\n",
              "a later start overwrote an edited list")
        check(not os.path.exists(os.path.join(custom, "sladka.dat")),
              "a later start brought back a deleted list")

        # A folder given to the command: created and seeded as the default one, relative
        # to where the command was started, even with a name that looks like an option.
        for args, folder in ((["chata"], os.path.join(tmp, "chata")),
                             ([os.path.join(tmp, "a", "b")], os.path.join(tmp, "a", "b")),
                             (["--", "-x"], os.path.join(tmp, "-x")),
                             (["chata"], os.path.join(tmp, "chata"))):
            out = start(custom_root, args)
            check(out == f"{folder}|0", f"pokrmak {args}: the program ran as {out!r}")
            for n in LISTS:
                path = os.path.join(folder, n)
                check(os.path.exists(path) and open(path, "rb").read() == samples[n],
                      f"pokrmak {args}: {n} not seeded")
        os.remove(os.path.join(tmp, "chata", "maso.dat"))
        start(custom_root, ["chata"])
        check(not os.path.exists(os.path.join(tmp, "chata", "maso.dat")),
              "a later start in a given folder brought back a deleted list")

        # --folder prints the folder, absolute, and leaves it as it is; --open-folder (the
        # desktop entry's action) opens it, created and seeded first as a start would.
        shutil.rmtree(default)
        for args, xdg, folder in (([], None, default), ([], custom_root, custom),
                                  (["chalupa"], None, os.path.join(tmp, "chalupa")),
                                  (["--", "-y"], None, os.path.join(tmp, "-y"))):
            r = launch(["--folder", *args], xdg)
            check(r.returncode == 0 and r.stdout == folder + "\n" and not r.stderr,
                  f"pokrmak --folder {args}: {r.returncode} {r.stdout!r} {r.stderr!r}")
        check(not os.path.exists(default) and not os.path.exists(os.path.join(tmp, "chalupa")),
              "--folder created the folder")
        path_with_tools = tools + os.pathsep + os.environ["PATH"]
        for args, folder in (([], default), (["chalupa"], os.path.join(tmp, "chalupa"))):
            r = launch(["--open-folder", *args], path=path_with_tools)
            check(r.returncode == 0 and r.stdout == f"opened|{folder}|{folder}\n",
                  f"pokrmak --open-folder {args}: {r.returncode} {r.stdout!r} {r.stderr!r}")
            for n in LISTS:
                path = os.path.join(folder, n)
                check(os.path.exists(path) and open(path, "rb").read() == samples[n],
                      f"pokrmak --open-folder {args}: {n} not seeded")
        # xdg-open with no file manager to hand the folder to: its many lines become one.
        failing = os.path.join(tmp, "failing")
        os.mkdir(failing)
        with open(os.path.join(failing, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\nfor i in 1 2 3 4 5 6 7; do echo "noise $i"; echo "err $i" >&2; done\n'
                    'exit 3\n')
        os.chmod(os.path.join(failing, "xdg-open"), 0o755)
        r = launch(["--open-folder"], path=failing + os.pathsep + os.environ["PATH"])
        check(r.returncode == 1 and not r.stdout and r.stderr.count("\n") == 1
              and "cannot open " + default in r.stderr and "status 3" in r.stderr,
              f"--open-folder with a failing xdg-open: {r.returncode} {r.stdout!r} {r.stderr!r}")
        no_xdg_open = os.path.join(tmp, "bare")
        os.mkdir(no_xdg_open)
        for tool in ("sh", "dirname", "readlink", "mkdir", "cp"):
            os.symlink(shutil.which(tool), os.path.join(no_xdg_open, tool))
        r = launch(["--open-folder"], path=no_xdg_open)
        check(r.returncode == 1 and "xdg-open is missing" in r.stderr and not r.stdout,
              f"--open-folder without xdg-open: {r.returncode} {r.stdout!r} {r.stderr!r}")

        # The command's own options never start the program; wrong use says why, exit 2.
        version = launch(["--version"])
        check(version.returncode == 0 and version.stdout.startswith("pokrmak ")
              and version.stdout.split()[1][0].isdigit(), f"--version: {version.stdout!r}")
        for args, lang, words in ((["--help"], "C.UTF-8", "Usage: pokrmak [FOLDER]"),
                                  (["-h"], "cs_CZ.UTF-8", "Použití: pokrmak [SLOŽKA]")):
            r = launch(args, lang=lang)
            check(r.returncode == 0 and words in r.stdout and "|" not in r.stdout,
                  f"{args} in {lang}: {r.returncode} {r.stdout!r}")
        check(launch(["-V"]).stdout == version.stdout, "-V differs from --version")
        with open(os.path.join(tmp, "a-file"), "w"):
            pass
        for args, words in ((["--colour"], "unknown option --colour"),
                            (["one", "two"], "at most one folder"),
                            ([""], "empty folder name"),
                            (["a-file"], "a-file is not a folder")):
            r = launch(args)
            check(r.returncode == 2 and words in r.stderr and not r.stdout,
                  f"pokrmak {args}: {r.returncode} {r.stdout!r} {r.stderr!r}")
        check(not os.path.exists(os.path.join(tmp, "one")), "a refused call created a folder")


def unused_display():
    """An X display number that no server listens on, as a socket file or an abstract one."""
    with open("/proc/net/unix") as f:
        sockets = f.read()
    for n in range(4711, 4811):
        name = f"/tmp/.X11-unix/X{n}"
        if not os.path.exists(name) and name not in sockets:
            return f":{n}"
    raise RuntimeError("no free X display number in 4711-4810")


def check_no_display(prefix):
    """The installed program without a display: one line, status 1, no abort; the launcher's
    own options still answer."""
    launcher = os.path.join(prefix, "bin", "pokrmak")
    with tempfile.TemporaryDirectory() as home:
        base = {"PATH": os.environ["PATH"], "HOME": home, "LANG": "C.UTF-8",
                "XDG_RUNTIME_DIR": home}
        display = unused_display()
        for extra, line in (({}, "no display (DISPLAY is not set)"),
                            ({"DISPLAY": display},
                             f"cannot connect to the display (DISPLAY={display})")):
            r = subprocess.run([launcher], env=dict(base, **extra), capture_output=True,
                               text=True, timeout=60)
            check(r.returncode == 1 and r.stderr == f"pokrmak: cannot open a window: {line}\n"
                  and not r.stdout,
                  f"pokrmak with {extra or 'no display'}: {r.returncode} {r.stdout!r} {r.stderr!r}")
        for args in (["--help"], ["--version"]):
            r = subprocess.run([launcher, *args], env=base, capture_output=True, text=True,
                               timeout=60)
            check(r.returncode == 0 and r.stdout and not r.stderr,
                  f"pokrmak {args[0]} without a display: {r.returncode} {r.stderr!r}")


def check_print_module(prefix):
    """Qt's print support comes with the program's print module among the libraries, which
    the program loads at the first print: the program itself does not bind it at every
    start."""
    folder = os.path.join(prefix, "libexec", "pokrmak")
    found = glob.glob(os.path.join(prefix, "lib*", "**", "pokrmak", "pokrmak-print.so"),
                      recursive=True)
    module = found[0] if found else os.path.join(prefix, "lib", "pokrmak", "pokrmak-print.so")

    def needed(path):
        r = subprocess.run(["readelf", "-d", path], capture_output=True, text=True)
        check(r.returncode == 0, f"readelf -d {path}: {r.stderr}")
        return [line.split("[")[1].rstrip("]") for line in r.stdout.splitlines()
                if "(NEEDED)" in line]
    if not check(os.path.isfile(module), f"no print module {module}"):
        return
    check(not any("PrintSupport" in n for n in needed(os.path.join(folder, "pokrmak"))),
          "the installed program links Qt's print support itself")
    check(any("PrintSupport" in n for n in needed(module)),
          "the print module does not link Qt's print support")
    r = subprocess.run(["ldd", module], capture_output=True, text=True)
    check(r.returncode == 0 and "not found" not in r.stdout, f"ldd {module}: {r.stdout}")


def main():
    prefix = os.path.abspath(sys.argv[1])
    share = os.path.join(prefix, "share")
    desktop, metainfo = check_validators(share)
    check_entries(prefix, desktop, metainfo)
    check_manuals(prefix)
    check_launcher(prefix)
    check_no_display(prefix)
    check_print_module(prefix)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
