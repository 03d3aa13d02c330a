#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""One journey through every window of the installed program, from outside its process:
a private X display and session bus, the program started by its installed launcher, each
window read through the accessibility tree and driven by real clicks and keys.

    journey.py PREFIX       exit status 0 when the journey passed

1. A first start creates the list folder, seeds it with the samples, and "Konec" ends
   the program with status 0.
2. A start in an empty folder warns for maso.dat, bezmasa.dat and sladka.dat in turn, then
   the main window: its buttons by name, Tab order, Space and Enter, the info window.
3. The editor: names typed (Czech letters, upper case too) and saved; the files' bytes
   are Windows-1250, CR LF, in Czech order.
4. A five-day menu through the wizard to the sheet: drawn dishes and dates on the sheet,
   no weekend; "Zrušit" ends the wizard, the files are untouched, "Konec" ends with 0.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop_session import WAIT_SECONDS, DesktopSession  # noqa: E402

LISTS = ("maso.dat", "bezmasa.dat", "sladka.dat")


def cp1250_lines(*names):
    return b"".join(n.encode("cp1250") + b"\r\n" for n in names)


class Journey:
    def __init__(self, prefix, session):
        self.prefix = prefix
        self.session = session
        self.data_home = os.path.join(session.root, "data")
        self.lists = os.path.join(self.data_home, "pokrmak")
        self.program = None
        # What the program prints on its error output, over all its starts.
        self.errors = os.path.join(session.root, "program-errors")

    def errors_printed(self):
        if not os.path.exists(self.errors):
            return ""
        with open(self.errors, encoding="utf-8", errors="replace") as f:
            return f.read()

    # --- the program ----------------------------------------------------------------------
    def start(self, **env):
        from screen_user import ScreenUser
        with open(self.errors, "ab") as errors:
            self.program = subprocess.Popen(
                [os.path.join(self.prefix, "bin", "pokrmak")],
                env=self.session.program_env(XDG_DATA_HOME=self.data_home, **env), stderr=errors)
        # The launcher execs the program, so its pid is the one on the accessibility bus.
        self.user = ScreenUser(self.program.pid)
        return self.user

    def end_with_konec(self, main):
        self.user.press(main, "Konec")
        try:
            status = self.program.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.program.kill()
            raise AssertionError("the program did not end after Konec")
        assert status == 0, f"exit status {status} after Konec"

    def files(self):
        out = {}
        for n in LISTS:
            path = os.path.join(self.lists, n)
            out[n] = open(path, "rb").read() if os.path.exists(path) else None
        return out

    # --- 1 ----------------------------------------------------------------------------------
    def first_start(self):
        samples = os.path.join(self.prefix, "share", "pokrmak-samples")
        u = self.start()
        main = u.window("Pokrmák")
        for n in LISTS:
            want = open(os.path.join(samples, n), "rb").read()
            assert self.files()[n] == want, f"the first start did not seed {n}"
        self.end_with_konec(main)

    # --- 2 ----------------------------------------------------------------------------------
    def load_warnings(self):
        for n in LISTS:
            box = self.user.window("Warning", f"Chyba při otevírání souboru :\n{n}")
            self.user.press(box, "OK")
            self.user.gone(box)

    def main_window(self):
        for n in LISTS:
            os.remove(os.path.join(self.lists, n))
        u = self.start()
        self.load_warnings()
        main = u.window("Pokrmák")
        buttons = [b.name for b in u.controls(main, "push button")]
        assert sorted(buttons) == sorted(["Vytvoř pokrmák", "Seznam  jídel", "Konec", "Info"]), \
            f"main window buttons read {buttons}"
        for name, hint in (("Vytvoř pokrmák", "Spustí průvodce pro vytvoření pokrmáku"),
                           ("Seznam  jídel", "Otevře možnosti seznamu jídel"),
                           ("Konec", "Ukončí program")):
            b = u.control(main, "push button", name)
            assert b.description == hint, f"{name!r} describes itself as {b.description!r}"

        # The keyboard: focus starts on the first in tab order, Tab walks the layout's order.
        from screen_user import states
        focused = lambda: [b.name for b in u.controls(main, "push button") if "focused" in states(b)]
        u.wait("the focus on 'Vytvoř pokrmák'", lambda: focused() == ["Vytvoř pokrmák"])
        for name in ("Seznam  jídel", "Konec", "Info"):
            u.key("Tab")
            u.wait(f"Tab to move the focus to {name!r}", lambda: focused() == [name])
        u.key("shift+Tab")
        u.wait("Shift+Tab to move the focus back to 'Konec'", lambda: focused() == ["Konec"])
        u.key("Tab")
        u.wait("the focus on 'Info'", lambda: focused() == ["Info"])

        # Space presses the focused picture button; Enter the info window's focused "Zavřít".
        u.key("space")
        info = u.window("info")
        labels = [c.name for c in u.controls(info, "label")]
        assert labels[:2] == ["Pokrmák", "verze 1.0"], f"info window labels read {labels}"
        zavrit = u.control(info, "push button", "Zavřít")
        u.wait("the focus on 'Zavřít'", lambda: "focused" in states(zavrit))
        # The main window below takes no click while the info window is up.
        u.press(main, "Konec")
        u.window("info")
        u.key("Return")
        u.gone(info)
        assert self.program.poll() is None, "a click on the main window got past the info window"

        # And once more with the mouse: a click on "Info", then on "Zavřít".
        main = u.window("Pokrmák")
        u.press(main, "Info")
        info = u.window("info")
        u.press(info, "Zavřít")
        u.gone(info)
        return u.window("Pokrmák")

    # --- 3 ----------------------------------------------------------------------------------
    # Per tab: its file, the names as typed, and as the list and the file must hold them.
    EDITOR = (
        ("Maso", "maso.dat", ["Řízek", "guláš", "Úhoř na másle", "Čevapčiči"],
         ["Čevapčiči", "guláš", "Řízek", "Úhoř na másle"]),
        ("Bezmasá jídla", "bezmasa.dat", ["Smažený sýr"], ["Smažený sýr"]),
        ("Sladká jídla", "sladka.dat", ["Ovocné knedlíky"], ["Ovocné knedlíky"]),
    )

    def editor(self, main):
        u = self.user
        u.press(main, "Seznam  jídel")
        self.load_warnings()  # the lists are still missing
        editor = u.window("Seznam jídel ")
        for tab, _, typed, listed in self.EDITOR:
            u.click(u.control(editor, "page tab", tab))
            u.wait(f"the tab {tab!r}", lambda: len(u.controls(editor, "text")) == 1)
            entry = u.controls(editor, "text")[0]
            for name in typed:
                u.type_into(entry, name)
                u.press(editor, "Vložit")
                u.wait("the entry to empty", lambda: u.text_of_entry(entry) == "")
            shown = [i.name for i in u.controls(editor, "list item")]
            assert shown == listed, f"tab {tab!r} lists {shown}, not {listed}"
        u.press(editor, "Uložit a zavřít")
        u.gone(editor)
        files = self.files()
        for _, n, _, listed in self.EDITOR:
            assert files[n] == cp1250_lines(*listed), f"{n} holds {files[n]!r}"
        return u.window("Pokrmák")

    # --- 4 ----------------------------------------------------------------------------------
    def wizard_and_sheet(self, main):
        u = self.user
        before = self.files()
        u.press(main, "Vytvoř pokrmák")
        wizard = u.window("Průvodce vlastností pokrmáku")
        next_, back = "Další", "Zpět"
        assert not u.is_sensitive(u.control(wizard, "push button", back)), "Back enabled on step 0"
        u.press(wizard, next_)
        # Step 1: the first of the two day-count buttons is "5 dní".
        u.wait("the day-count buttons", lambda: len(u.radio_buttons(wizard)) == 2)
        u.click(u.radio_buttons(wizard)[0])
        u.press(wizard, next_)
        # Step 2: five day groups, each with Maso, Bezmasá, Sladká from top to bottom.
        u.wait("five day groups", lambda: len(u.radio_buttons(wizard)) == 15)
        kinds = [0, 0, 1, 2, 0]  # Po, Út Maso; St Bezmasá; Čt Sladká; Pá Maso
        buttons = u.radio_buttons(wizard)
        for day, kind in enumerate(kinds):
            u.click(buttons[3 * day + kind])
        u.press(wizard, next_)
        # Step 3: the period, typed into the two entries.
        u.wait("the two date entries", lambda: len(u.controls(wizard, "text")) == 2)
        first, last = u.controls(wizard, "text")
        u.type_into(first, "1. března")
        u.type_into(last, "5. března")
        u.press(wizard, "Dokončit")

        sheet = u.window("Jídelní  Lístek")
        rows = u.sheet_rows(sheet)
        captions = [r[0] for r in rows]
        assert captions == ["Pondělí   :", "Úterý     :", "Středa    :", "Čtvrtek  :",
                            "Pátek     :"], f"sheet rows read {captions}"
        dishes = [r[1] for r in rows]
        maso = self.EDITOR[0][3]
        assert dishes[0] in maso and dishes[1] in maso and dishes[4] in maso and \
            len({dishes[0], dishes[1], dishes[4]}) == 3, f"meat dishes drawn: {dishes}"
        assert dishes[2:4] == ["Smažený sýr", "Ovocné knedlíky"], f"dishes drawn: {dishes}"
        texts = [c.name for c in u.controls(sheet, "label")]
        for t in ("Jídelní  lístek", "od", "1. března", "do", "5. března"):
            assert t in texts, f"the sheet does not show {t!r}: {texts}"
        u.press(sheet, "Zrušit")
        u.gone(sheet)
        u.gone(wizard)
        assert self.files() == before, "the wizard changed the list files"
        # The main window is active again: no window manager runs here to hand it back.
        return u.window("Pokrmák")

    def run(self):
        self.first_start()
        main = self.main_window()
        main = self.editor(main)
        main = self.wizard_and_sheet(main)
        self.end_with_konec(main)


def run(journey_class, lists=None, **session_kind):
    """Runs one journey of journey_class against the installed program (argv[1] the prefix) in
    a desktop session of the kind asked for (window_manager, wayland, screen_reader), with
    the list files given as {file name: [dish names]}, if any; the program never outlives it."""
    prefix = os.path.abspath(sys.argv[1])
    with DesktopSession(**session_kind) as session:
        import pyatspi
        # Start the accessibility bus before the program, so that it registers at once.
        pyatspi.Registry.getDesktop(0).childCount
        journey = journey_class(prefix, session)
        if lists is not None:
            os.makedirs(journey.lists)
            for name, names in lists.items():
                with open(os.path.join(journey.lists, name), "wb") as f:
                    f.write(cp1250_lines(*names))
        try:
            journey.run()
        finally:
            if journey.program and journey.program.poll() is None:
                journey.program.kill()
                journey.program.wait()
            printed = journey.errors_printed()
            sys.stderr.write(printed)  # in the test's log, as before
        # Qt's accessibility layer complains of what the program told it wrongly (an event
        # naming a child that is not there, say): while a tool reads the windows, nothing.
        # The AT-SPI bridge's own lines are of the reader's asking, not of the program's
        # telling: Qt 6.8 notes each question about an object already gone ("Could not find
        # accessible on path") and each event kind a reader subscribes to that it does not
        # know ("Subscription string not handled"), and those the reader's timing decides.
        complaints = [line for line in printed.splitlines()
                      if line.startswith("qt.accessibility")
                      and not line.startswith("qt.accessibility.atspi:")]
        assert not complaints, (f"{len(complaints)} complaints of Qt's accessibility layer, "
                                f"the first: {complaints[0]}")


def main():
    run(Journey)
    print("journey passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
