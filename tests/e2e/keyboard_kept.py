#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Under a window manager (openbox on a private X display), from outside the process:

    keyboard_kept.py PREFIX       exit status 0 when every round passed

Round after round, by keys alone as a keyboard user goes: "Vytvoř pokrmák", "Další" three
times, "Dokončit", then Tab to "Zrušit" on the sheet and Space. Each time the sheet and the
wizard have gone, the main window is the active window and has the keyboard focus, as the
window manager says (_NET_ACTIVE_WINDOW, the X input focus). A window manager handed a window
for the moment before it goes may leave no window active at all, and the keyboard dead.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop_session import ManagedWindows  # noqa: E402
from journey import Journey, run  # noqa: E402

# The loss came about one round in ten: enough rounds to meet it nearly always.
ROUNDS = 30
# A keyboard user's pace between keys to one window.
PACE_SECONDS = 0.3


class KeyboardKept(Journey):
    def active_and_focused(self):
        active = self.session.x("xprop", "-root", "_NET_ACTIVE_WINDOW").split("#")[-1].strip()
        focused = self.session.x("xdotool", "getwindowfocus").strip()
        return (int(active, 16) if active.startswith("0x") else None,
                int(focused) if focused.isdigit() else None)

    def keys(self, *names):
        for name in names:
            self.session.x("xdotool", "key", name)
            time.sleep(PACE_SECONDS)

    def run(self):
        u = self.start()
        self.wm = ManagedWindows(self.session, self.program.pid)
        main = self.wm.find("Pokrmák")
        for n in range(ROUNDS):
            u.wait(f"round {n + 1}: the main window active, with the keyboard focus",
                   lambda: self.active_and_focused() == (main, main))
            self.keys("space")  # "Vytvoř pokrmák", which has the focus
            u.window("Průvodce vlastností pokrmáku")
            self.keys("space", "space", "space", "space")  # "Další" ×3, "Dokončit"
            sheet = u.window("Jídelní  Lístek")
            self.keys("Tab", "space")  # "Zrušit"
            u.gone(sheet)

            def main_has_the_keyboard():
                got = self.active_and_focused()
                if got == (main, main):
                    return True
                self.last = got
                return False
            self.last = None
            try:
                u.wait(f"round {n + 1}: the main window active again", main_has_the_keyboard)
            except Exception as e:
                raise AssertionError(f"{e}: active window {self.last[0]}, focus on {self.last[1]},"
                                     f" main window {main}") from None
        self.end_with_konec(u.window("Pokrmák"))


def main():
    names = [f"Jídlo {i}" for i in range(10)]
    run(KeyboardKept, window_manager=True,
        lists={"maso.dat": names, "bezmasa.dat": names, "sladka.dat": names})
    print("keyboard kept passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
