#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""With a screen reader (Orca, speaking into its debug file) on a private desktop:

    screen_reader.py PREFIX       exit status 0 when every check passed

- the main window and its focused button are heard as the program starts, however late
  its link to the screen reader comes up;
- the dish editor: no nameless layers on the way into a page; what Vložit added and what
  Vymazat removed is said, with the list's new count, whether the focus stays in the entry
  or leaves the disabled button, and that "Vymazat vše" emptied the list once "Ano" said so;
- the wizard's greeting is read as it opens, and each page turned by Next is read at once,
  the focus staying on Next;
- Tab into a day's group says the day as the group's name (twice, as Orca says any
  group), and the button by its row;
- the wizard's hidden steps are not in the accessibility tree: no tab to press;
- a kind of dish checked by the screen reader's Toggle action draws a dish, as a click
  does, and a Toggle on the checked button draws nothing;
- the sheet is read as it opens: its title, and each day with its dish, each dish once.

The user here works as a blind user does, by the keyboard and the screen reader's actions,
never the mouse: Orca reads a click by asking where the focus is at once, ahead of the
events it has still to read, and then takes a newly opened window for one already read.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from journey import Journey, run  # noqa: E402

MASO = ["Guláš", "Řízek", "Svíčková"]
BEZMASA = ["Smažený sýr"]


def words(text):
    return " ".join(text.split())


class WithScreenReader(Journey):
    def heard(self, text):
        """Waits until Orca has said text (within one utterance) since the last check."""
        want = words(text)

        def probe():
            new = self.session.spoken()[self.said:]
            for i, s in enumerate(new):
                if want in s:
                    self.said += i + 1
                    return True
            return False
        from screen_user import JourneyFailure
        try:
            self.user.wait(f"Orca to say {want!r}; it said {self.session.spoken()[self.said:]}",
                           probe)
        except JourneyFailure as failure:
            status = self.session.orca.poll()
            if status is None:
                raise
            raise JourneyFailure(f"{failure}\nOrca itself had ended (status {status}): another "
                                 "Orca of this user, not in this suite's turns, ends it as it "
                                 "starts") from None

    def times(self, text, since=0):
        """How many utterances since the given one hold text."""
        want = words(text)
        return sum(want in t for t in self.session.spoken()[since:])

    def activate(self, window, name):
        """Presses the push button by the screen reader's action, as its user does."""
        self.user.act(self.user.control(window, "push button", name))

    def run(self):
        from screen_user import descendants, has_role, states
        self.said = 0
        u = self.start()
        main = u.window("Pokrmák")
        # A person hears the focused button before pressing it; so does this test. Its role
        # is said as libatspi names it: "push button", or "button" in newer versions.
        role = u.control(main, "push button", "Vytvoř pokrmák").getRoleName()
        self.heard(f"Vytvoř pokrmák {role}")
        self.editor(main, role)
        main = u.window("Pokrmák")
        self.activate(main, "Vytvoř pokrmák")
        wizard = u.window("Průvodce vlastností pokrmáku")
        self.heard("Tento průvodce Vám pomůže nakonfigurovat vlastnosti vytvářeného pokrmáku.")

        tabs = [c.name for c in descendants(wizard) if has_role(c, "page tab")]
        assert not tabs, f"the wizard's hidden steps are in the tree as tabs: {tabs}"

        self.activate(wizard, "Další")
        self.heard("Na kolik dní si přejete pokrmák vytvořit ?")
        self.activate(wizard, "Další")
        self.heard("Určete každému dni druh jídla")
        nxt = u.control(wizard, "push button", "Další")
        assert "focused" in states(nxt), "the focus left Next as the page turned"

        # Tab, Tab: past Zpět into Monday's group. Orca says the group's name on the way in
        # and again as the buttons' group, as for any group: the button adds only its row.
        since = self.said
        u.key("Tab")
        self.heard(f"Zpět {role}")
        u.key("Tab")
        self.heard("Maso")
        days = self.times("Po", since)
        assert days <= 2, \
            f"Orca said the day {days} times: {self.session.spoken()[since:self.said]}"

        def day(name, kind):
            # The group's name is its caption as drawn, blanks after the day included.
            groups = [g for g in u.controls(wizard, "panel") if g.name.strip() == name]
            assert len(groups) == 1, f"{len(groups)} groups named {name!r}"
            return u.control(groups[0], "radio button", kind)
        # Po: Maso by Toggle, then Toggle again (nothing); Út: Bezmasá by Toggle.
        po = day("Po", "Maso")
        u.act(po)
        u.wait("'Po Maso' to be checked", lambda: "checked" in states(po))
        u.act(po)
        ut = day("Út", "Bezmasá")
        u.act(ut)
        u.wait("'Út Bezmasá' to be checked", lambda: "checked" in states(ut))
        self.activate(wizard, "Další")
        self.heard("Zadejte datum platnosti pokrmáku ( od - do )")
        self.activate(wizard, "Dokončit")
        opened = self.said

        sheet = u.window("Jídelní  Lístek")
        rows = dict(u.sheet_rows(sheet))
        po_dish, ut_dish = rows["Pondělí   :"], rows["Úterý     :"]
        assert po_dish in MASO and ut_dish == BEZMASA[0], \
            f"the Toggles drew {po_dish!r} for Monday and {ut_dish!r} for Tuesday"
        self.heard(f"Jídelní Lístek dialog Jídelní lístek od do Pondělí : {po_dish} "
                   f"Úterý : {ut_dish} Středa : Čtvrtek : Pátek : Sobota : Neděle :")
        # The sheet's focus (Tisk) comes after its reading: by then all is said.
        self.heard(f"Tisk {role}")
        for dish in (po_dish, ut_dish):
            times = self.times(dish, opened)
            assert times == 1, f"Orca said the dish {dish!r} {times} times as the sheet " \
                f"opened: {self.session.spoken()[opened:self.said]}"
        # Each page turned is read once (not the window's text and then the page's).
        for page in ("Na kolik dní si přejete pokrmák vytvořit ?", "Určete každému dni druh jídla",
                     "Zadejte datum platnosti pokrmáku ( od - do )"):
            times = sum(words(page) in t for t in self.session.spoken())
            assert times == 1, f"Orca read the page {page!r} {times} times"
        # The second Toggle on Monday's checked button drew nothing: two Maso dishes left.
        self.activate(sheet, "Zrušit")
        u.gone(sheet)
        # The wizard goes with the sheet: the main window's button is heard, and nothing of
        # the wizard's, which has gone too.
        since = self.said
        self.heard("Vytvoř pokrmák")
        stale = [t for t in self.session.spoken()[since:self.said] if "průvodce" in t.lower()]
        assert not stale, f"after the sheet closed Orca read the gone wizard: {stale}"
        layers = self.times("layered pane")
        assert not layers, f"Orca named a nameless layer {layers} times"
        self.end_with_konec(u.window("Pokrmák"))

    def editor(self, main, role):
        """Adds a name by Vložit with the focus in the entry, then removes it by the
        keyboard: Tab to the list, Down, Tab to Vymazat, Space."""
        from screen_user import states
        u = self.user
        self.activate(main, "Seznam  jídel")
        editor = u.window("Seznam jídel ")
        self.heard("Seznam jídel dialog")
        self.heard("Maso text")
        entry = u.control(editor, "text", "Maso")
        u.wait("the focus in the entry", lambda: "focused" in states(entry))
        # As an assistive tool puts text in: the entry takes it as typed.
        entry.queryEditableText().setTextContents("Kuře")
        vlozit = u.control(editor, "push button", "Vložit")
        u.wait("'Vložit' enabled", lambda: u.is_sensitive(vlozit))
        u.act(vlozit)
        self.heard("Vloženo: Kuře. Počet jídel: 4.")

        names = u.control(editor, "list", "Maso")
        u.key("Tab")
        u.wait("the focus on the list", lambda: "focused" in states(names))
        u.key("Down")
        selected = lambda: [i.name for i in u.controls(editor, "list item")
                            if "selected" in states(i)]
        gone = u.wait("a name selected", lambda: selected() and selected()[0])
        u.key("Tab")
        self.heard(f"Vymazat {role}")
        u.key("space")
        # The disabled button hands the focus on; what went is said after it.
        self.heard(f"Uložit {role}")
        self.heard(f"Vymazáno: {gone}. Počet jídel: 3.")
        left = [i.name for i in u.controls(editor, "list item")]
        assert gone not in left and len(left) == 3, f"Vymazat left {left}"
        # "Vymazat vše" asks first; once "Ano" has emptied the list, that is said (the focus
        # comes back to the button, which says nothing of the list). Zavřít keeps the file.
        self.activate(editor, "Vymazat vše")
        confirmation = u.window("Potvrzení")
        self.activate(confirmation, "Ano")
        u.gone(confirmation)
        self.heard("Vymazáno vše. Počet jídel: 0.")
        self.activate(editor, "Zavřít")
        u.gone(editor)


def main():
    run(WithScreenReader, screen_reader=True,
        lists={"maso.dat": MASO, "bezmasa.dat": BEZMASA, "sladka.dat": []})
    print("screen reader passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
