#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Text as the user typed it, read from outside the process through the accessibility tree,
on a private X display with real keys:

    typed_text.py PREFIX       exit status 0 when every check passed

- the editor opens with the Maso entry taking keys; a name typed, Tab Tab and Space on
  "Vložit" put the keys back in the entry, and another tab's entry has them after a change
  of tab;
- a dish with "&" in its name and a date with "&" read on the sheet as typed.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from journey import Journey, run  # noqa: E402
from screen_user import states  # noqa: E402

DISH = "Koláče & buchty"


class TypedText(Journey):
    def focused_entry(self, u, editor, tab):
        def probe():
            entries = u.controls(editor, "text")
            return len(entries) == 1 and "focused" in states(entries[0]) and \
                entries[0].name == tab and entries[0]
        return u.wait(f"the {tab!r} entry to take the keys", probe)

    def run(self):
        u = self.start()
        main = u.window("Pokrmák")
        u.press(main, "Seznam  jídel")
        editor = u.window("Seznam jídel ")
        entry = self.focused_entry(u, editor, "Maso")
        u.type("Svickova")
        u.wait("the typed name", lambda: u.text_of_entry(entry) == "Svickova")
        for key in ("Tab", "Tab"):
            u.key(key)
        u.wait("the keys on Vložit", lambda: "focused" in states(
            u.control(editor, "push button", "Vložit")))
        u.key("space")
        u.wait("the name in the list", lambda: "Svickova" in [
            i.name for i in u.controls(editor, "list item")])
        self.focused_entry(u, editor, "Maso")
        u.key("ctrl+Tab")
        self.focused_entry(u, editor, "Bezmasá jídla")
        u.press(editor, "Zavřít")
        u.gone(editor)

        main = u.window("Pokrmák")
        u.press(main, "Vytvoř pokrmák")
        wizard = u.window("Průvodce vlastností pokrmáku")
        u.press(wizard, "Další")
        u.press(wizard, "Další")
        u.wait("seven day groups", lambda: len(u.radio_buttons(wizard)) == 21)
        u.click(u.radio_buttons(wizard)[0])  # Po Maso: the one dish
        u.press(wizard, "Další")
        u.wait("the two date entries", lambda: len(u.controls(wizard, "text")) == 2)
        first, _ = u.controls(wizard, "text")
        u.type_into(first, "1.&2. března")
        u.press(wizard, "Dokončit")
        sheet = u.window("Jídelní  Lístek")
        rows = u.sheet_rows(sheet)
        assert rows and rows[0] == ("Pondělí   :", DISH), f"the sheet reads {rows}"
        texts = [c.name for c in u.controls(sheet, "label")]
        assert "1.&2. března" in texts, f"the sheet does not read the date as typed: {texts}"
        u.press(sheet, "Zrušit")
        u.gone(sheet)
        self.end_with_konec(u.window("Pokrmák"))


def main():
    run(TypedText, lists={"maso.dat": [DISH], "bezmasa.dat": ["Rizoto"],
                          "sladka.dat": ["Buchty"]})
    print("typed text passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
