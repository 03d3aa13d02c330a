#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Screenshots of the program's windows at 1x and 2x scale, for the documentation:

    screenshots.py LAUNCHER OUTDIR      e.g. screenshots.py /usr/bin/pokrmak /tmp/shots
    screenshots.py --openbox LAUNCHER OUTDIR

With --openbox it writes OUTDIR/NAME-openbox.png instead: each window at 1x under the
openbox window manager, its frame and title bar included.

writes OUTDIR/NAME.png and OUTDIR/NAME-2x.png for each window that can be reached, and
prints, for each, whether every control at 2x stands where its 1x place times two says
(the layout kept, only larger): Qt 6.4 tells the accessibility tree its logical pixels,
so each rectangle must read the same at both scales while the picture is twice as
large. Needs ImageMagick's import. Run it by hand into a scratch folder and
copy the pictures wanted into docs/ (it writes every window at both scales).
"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The desktop session and the screen user are the end-to-end tests' own.
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from desktop_session import DesktopSession  # noqa: E402


def shoot(window, path, scale):
    import pyatspi
    e = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y, w, h = (v * scale for v in (e.x, e.y, e.width, e.height))
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path],
                   check=True)


def geometry(window):
    """Each control's rectangle relative to its window, by role and name, in tree order."""
    import pyatspi
    from screen_user import shown_descendants, text_of
    w = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    out = [("window", "", 0, 0, w.width, w.height)]
    for c in shown_descendants(window):
        e = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        out.append((c.getRoleName(), text_of(c), e.x - w.x, e.y - w.y, e.width, e.height))
    return out


def visit(user, lists):
    """Walks to every window that exists, yielding (name, window) while it is on top."""
    main = user.window("Pokrmák")
    yield "main", main
    user.press(main, "Info")
    info = user.window("info")
    yield "info", info
    user.press(info, "Zavřít")
    user.gone(info)
    main = user.window("Pokrmák")
    user.press(main, "Seznam  jídel")
    editor = user.window("Seznam jídel ")
    yield "editor", editor
    user.press(editor, "Zavřít")
    user.gone(editor)
    main = user.window("Pokrmák")
    user.press(main, "Vytvoř pokrmák")
    wizard = user.window("Průvodce vlastností pokrmáku")
    if not user.controls(wizard, "push button", "Další"):
        return
    yield "wizard-0", wizard
    user.press(wizard, "Další")
    user.wait("step 1", lambda: user.radio_buttons(wizard))
    user.press(wizard, "Další")
    user.wait("step 2", lambda: len(user.radio_buttons(wizard)) > 2)
    buttons = user.radio_buttons(wizard)
    for day in range(7):
        user.click(buttons[3 * day + day % 3])
    yield "wizard-2", wizard
    user.press(wizard, "Další")
    user.wait("step 3", lambda: len(user.controls(wizard, "text")) == 2)
    first, last = user.controls(wizard, "text")
    user.type_into(first, "1. 3. 2027")
    user.type_into(last, "7. 3. 2027")
    user.press(wizard, "Dokončit")
    sheet = user.window("Jídelní  Lístek")
    yield "sheet", sheet
    user.press(sheet, "Zrušit")
    user.gone(sheet)
    user.gone(wizard)


def with_openbox(launcher, outdir):
    samples = os.path.join(ROOT, "assets", "samples")
    with DesktopSession(window_manager=True) as session:
        import pyatspi
        pyatspi.Registry.getDesktop(0).childCount
        from desktop_session import ManagedWindows
        from screen_user import ScreenUser
        data = tempfile.mkdtemp(dir=session.root)
        os.makedirs(os.path.join(data, "pokrmak"))
        for n in ("maso.dat", "bezmasa.dat", "sladka.dat"):
            shutil.copy(os.path.join(samples, n), os.path.join(data, "pokrmak", n))
        program = subprocess.Popen([launcher], env=session.program_env(XDG_DATA_HOME=data))
        user, wm = ScreenUser(program.pid), ManagedWindows(session, program.pid)
        try:
            for name, window in visit(user, data):
                x, y, w, h = wm.frame(wm.find(window.name))
                subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                                "+repage", os.path.join(outdir, f"{name}-openbox.png")],
                               env=session.env, check=True)
        finally:
            program.kill()
            program.wait()


def main():
    if sys.argv[1] == "--openbox":
        launcher, outdir = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
        os.makedirs(outdir, exist_ok=True)
        return with_openbox(launcher, outdir)
    launcher, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(outdir, exist_ok=True)
    samples = os.path.join(ROOT, "assets", "samples")
    with DesktopSession(width=2560, height=1600) as session:
        import pyatspi
        pyatspi.Registry.getDesktop(0).childCount
        from screen_user import ScreenUser, states
        layouts = {}
        for scale in ("1", "2"):
            data = tempfile.mkdtemp(dir=session.root)
            os.makedirs(os.path.join(data, "pokrmak"))
            for n in ("maso.dat", "bezmasa.dat", "sladka.dat"):
                shutil.copy(os.path.join(samples, n), os.path.join(data, "pokrmak", n))
            program = subprocess.Popen([launcher], env=session.program_env(
                XDG_DATA_HOME=data, QT_SCALE_FACTOR=scale))
            user = ScreenUser(program.pid, int(scale))
            try:
                for name, window in visit(user, data):
                    suffix = "" if scale == "1" else "-2x"
                    shoot(window, os.path.join(outdir, f"{name}{suffix}.png"), int(scale))
                    layouts.setdefault(name, {})[scale] = geometry(window)
                # A window still being written may offer no way back; then it simply ends.
                main = [w for w in user.windows() if w.name == "Pokrmák" and "active" in states(w)]
                if main:
                    user.press(main[0], "Konec")
                    program.wait(timeout=20)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
        for name, by_scale in layouts.items():
            one, two = by_scale.get("1", []), by_scale.get("2", [])
            # The draw is random, so the dishes differ between the two runs; their places not.
            off = [(a, b) for a, b in zip(one, two)
                   if a != b and not (a[0] == b[0] == "label" and a[1] != b[1] and a[2:4] == b[2:4])]
            for a, b in off:
                print(f"{name}: {a[0]} {a[1]!r} at 1x {a[2:]}, at 2x {b[2:]}")
            sizes = [subprocess.run(["identify", "-format", "%w %h", os.path.join(outdir, f)],
                                    capture_output=True, text=True).stdout.split()
                     for f in (f"{name}.png", f"{name}-2x.png")]
            doubled = [2 * int(v) for v in sizes[0]] == [int(v) for v in sizes[1]]
            kept = not off and len(one) == len(two) and doubled
            print(f"{name}: {'layout kept at 2x' if kept else 'DIFFERS'} ({len(one)} rectangles,"
                  f" picture {'x'.join(sizes[0])} -> {'x'.join(sizes[1])})")

if __name__ == "__main__":
    sys.exit(main())
