#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""On Wayland (a headless weston), from outside the process:

    wayland.py PREFIX       exit status 0 when every check passed

every window the program opens carries the desktop entry's ID as its app_id, and every
window but the main window names the window that shows it as its parent (the editor and
the wizard the main window, the sheet the wizard). What the program asks of the
compositor is read from libwayland's own log of the protocol (WAYLAND_DEBUG).
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop_session import WAIT_SECONDS  # noqa: E402
from journey import Journey, run  # noqa: E402

APP_ID = "cz.pokrmak.Pokrmak"
# libwayland's debug lines name an object "xdg_toplevel@12", or "xdg_toplevel#12" from 1.23 on.
REQUEST = re.compile(r"-> xdg_toplevel[@#](\d+)\.(set_title|set_app_id|set_parent|destroy)\((.*)\)")


def toplevels(log):
    """Every toplevel the program made, in order: its title, app_id and parent's title."""
    live, made = {}, []
    for line in log.splitlines():
        m = REQUEST.search(line)
        if not m:
            continue
        tid, request, arg = m.groups()
        if request == "destroy":
            live.pop(tid, None)
            continue
        t = live.get(tid)
        if t is None:
            t = live[tid] = {"title": None, "app_id": None, "parent": None}
            made.append(t)
        if request == "set_parent":
            p = re.match(r"xdg_toplevel[@#](\d+)", arg)
            t["parent"] = live[p.group(1)]["title"] if p and p.group(1) in live else None
        else:
            t[request[4:]] = arg.strip('"')
    return made


class OnWayland(Journey):
    def start(self):
        from screen_user import ScreenUser
        self.log = open(os.path.join(self.session.root, "wayland.log"), "w+")
        self.program = subprocess.Popen(
            [os.path.join(self.prefix, "bin", "pokrmak")], stderr=self.log,
            env=self.session.program_env(wayland=True, WAYLAND_DEBUG="client",
                                         XDG_DATA_HOME=self.data_home))
        self.user = ScreenUser(self.program.pid)
        return self.user

    def run(self):
        u = self.start()
        # No pointer to click with: every button through its accessible action, on the
        # window on top (the action itself ignores modality).
        main = u.window("Pokrmák", active=False)
        u.act(u.control(main, "push button", "Seznam  jídel"))
        editor = u.window("Seznam jídel ", active=False)
        u.act(u.control(editor, "push button", "Zavřít"))
        u.gone(editor)
        u.act(u.control(main, "push button", "Vytvoř pokrmák"))
        wizard = u.window("Průvodce vlastností pokrmáku", active=False)
        back = u.control(wizard, "push button", "Zpět")
        u.act(u.control(wizard, "push button", "Další"))
        u.wait("step 1", lambda: u.is_sensitive(back))
        u.act(u.control(wizard, "push button", "Další"))
        u.wait("step 2", lambda: len(u.radio_buttons(wizard)) == 21)
        u.act(u.control(wizard, "push button", "Další"))
        finish = u.wait("step 3", lambda: u.controls(wizard, "push button", "Dokončit"))
        u.act(finish[0])
        sheet = u.window("Jídelní  Lístek", active=False)
        u.act(u.control(sheet, "push button", "Zrušit"))
        u.gone(sheet)
        u.gone(wizard)
        self.program.terminate()
        self.program.wait(timeout=WAIT_SECONDS)

        self.log.seek(0)
        made = toplevels(self.log.read())
        by_title = lambda prefix: [t for t in made if (t["title"] or "").startswith(prefix)]
        failures = []
        for t in made:
            if t["app_id"] != APP_ID:
                failures.append(f"{t['title']!r} has the app_id {t['app_id']!r}, not {APP_ID!r}")
        for title, owner in (("Pokrmák", None), ("Seznam jídel ", "Pokrmák"),
                             ("Průvodce vlastností pokrmáku", "Pokrmák"),
                             ("Jídelní  Lístek", "Průvodce vlastností pokrmáku")):
            found = by_title(title)
            if len(found) != 1:
                failures.append(f"{len(found)} toplevels titled {title!r}: {made}")
                continue
            parent = found[0]["parent"]
            if (parent is None) != (owner is None) or (owner and not parent.startswith(owner)):
                failures.append(f"{title!r} has the parent {parent!r}, not {owner!r}")
        assert not failures, "\n".join(failures)


def main():
    run(OnWayland, wayland=True)
    print("wayland passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
