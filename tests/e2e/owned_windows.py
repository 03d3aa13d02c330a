#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Under a window manager (openbox on a private X display), from outside the process:

    owned_windows.py PREFIX       exit status 0 when every check passed

- every window is centred on the screen by its outer frame, as the window manager draws it;
- every window other than the main window is transient for the window that shows it (the
  editor and the info window for the main window, a confirmation for the editor, the sheet
  and a warning for the wizard, the failure box for the sheet), and activating the main
  window does not raise it over the editor;
- a window blocked by a modal one is insensitive to assistive tools until that one closes.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop_session import ManagedWindows  # noqa: E402
from journey import Journey, run  # noqa: E402


class OwnedWindows(Journey):
    def check_centred(self, win, title):
        x, y, w, h = self.wm.frame(win)
        want = (max(0, (self.session.width - w) // 2), max(0, (self.session.height - h) // 2))
        assert (x, y) == want, \
            f"{title!r}: frame {w}x{h} at {x},{y}, centred it stands at {want[0]},{want[1]}"

    def owned(self, title, owner, owner_title, dialog=False):
        win = self.wm.find(title, dialog=dialog)
        self.check_centred(win, title)
        got = self.wm.transient_for(win)
        assert got == owner, f"{title!r} is transient for {got}, not for {owner_title!r} ({owner})"
        return win

    def run(self):
        # No print server: "Tisk" ends in the failure box, over the sheet.
        u = self.start(CUPS_SERVER=os.path.join(self.session.root, "no-cups"))
        self.wm = ManagedWindows(self.session, self.program.pid)
        main = u.window("Pokrmák")
        main_win = self.wm.find("Pokrmák")
        self.check_centred(main_win, "Pokrmák")
        assert self.wm.transient_for(main_win) is None, "the main window has an owner"

        # The editor and its confirmation; activating the main window keeps it below.
        u.press(main, "Seznam  jídel")
        editor = u.window("Seznam jídel ")
        editor_win = self.owned("Seznam jídel ", main_win, "Pokrmák")
        self.session.x("xdotool", "windowactivate", str(main_win))
        u.wait("openbox to restack", lambda: main_win in self.wm.stacking())
        stack = self.wm.stacking()
        assert stack.index(editor_win) > stack.index(main_win), \
            f"activating the main window raised it over the editor: stacking {stack}"
        blocked = u.window("Pokrmák", active=False)
        u.wait("the main window to be insensitive under the editor",
               lambda: not u.is_sensitive(blocked))
        u.press(editor, "Vymazat vše")
        confirmation = u.window("Potvrzení")
        self.owned("Potvrzení", editor_win, "Seznam jídel ")
        u.press(confirmation, "Ne")
        u.gone(confirmation)
        u.press(u.window("Seznam jídel "), "Zavřít")
        u.gone(editor)
        u.wait("the main window to be sensitive again", lambda: u.is_sensitive(blocked))

        main = u.window("Pokrmák")
        u.press(main, "Info")
        info = u.window("info")
        self.owned("info", main_win, "Pokrmák")
        u.press(info, "Zavřít")
        u.gone(info)

        # The wizard, its sheet, and a warning over the wizard (sladka.dat is empty).
        main = u.window("Pokrmák")
        u.press(main, "Vytvoř pokrmák")
        wizard = u.window("Průvodce vlastností pokrmáku")
        wizard_win = self.owned("Průvodce vlastností pokrmáku", main_win, "Pokrmák")
        for _ in range(3):
            u.press(wizard, "Další")
        u.press(wizard, "Dokončit")
        sheet = u.window("Jídelní  Lístek")
        sheet_win = self.owned("Jídelní  Lístek", wizard_win, "Průvodce vlastností pokrmáku")
        behind = u.window("Průvodce vlastností pokrmáku", active=False)
        u.wait("the wizard to be insensitive under the sheet", lambda: not u.is_sensitive(behind))
        u.press(sheet, "Tisk")
        box = u.window("Pokrmák", "There is no default printer currently selected.")
        self.owned("Pokrmák", sheet_win, "Jídelní  Lístek", dialog=True)
        u.press(box, "OK")
        u.gone(box)
        sheet = u.window("Jídelní  Lístek")
        u.press(sheet, "Zrušit")
        u.gone(sheet)
        u.gone(wizard)

        main = u.window("Pokrmák")
        u.press(main, "Vytvoř pokrmák")
        wizard = u.window("Průvodce vlastností pokrmáku")
        wizard_win = self.wm.find("Průvodce vlastností pokrmáku")
        u.press(wizard, "Další")
        u.press(wizard, "Další")
        u.wait("the kind buttons", lambda: len(u.radio_buttons(wizard)) == 21)
        u.click(u.radio_buttons(wizard)[2])  # Po, Sladká: an empty list
        box = u.window("Warning")
        self.owned("Warning", wizard_win, "Průvodce vlastností pokrmáku")
        u.press(box, "OK")
        u.gone(box)
        u.gone(wizard)
        self.end_with_konec(u.window("Pokrmák"))


def main():
    # Two dishes of each kind but sweet ones, so that a sweet draw warns.
    run(OwnedWindows, window_manager=True,
        lists={"maso.dat": ["Guláš", "Řízek"], "bezmasa.dat": ["Guláš", "Řízek"], "sladka.dat": []})
    print("owned windows passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
