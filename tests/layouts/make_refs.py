#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the reference layouts (*.ref beside this script) that test_layouts compares every
window with, from the windows' tables as designed. It reads nothing of the program: what a
window shows is written here once more, independently, so that a figure of the program
that moves shows as a diff.

    tests/layouts/make_refs.py          writes the .ref files
    tests/layouts/make_refs.py --check  exits 1 if a .ref file is not what it would write

The format is the one tests/support/layout_dump.h describes.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

SANS = "MS Sans Serif"
SERIF = "Times New Roman"

# A label sizes itself to its text and keeps its left and top: its width is the advance of
# its text (of one blank when it has none), its height that of one line, 13 for 8-point text
# as the layouts were made. Those figures are the faces', measured once on this platform in
# the faces that stand in for the layouts' own (Liberation Sans narrowed to 97 % for MS Sans
# Serif, Liberation Serif for Times New Roman; a line's height is its ascent and its descent,
# each taken up to whole pixels) and written in here: (face, pixels, bold, text) -> (w, h).
MEASURED = {
    (SERIF, 21, False, 'Pokrmák'): (76, 24),
    (SANS, 11, False, 'verze 1.0'): (44, 13),
    (SANS, 11, False, 'Svobodný program pod licencí GNU GPL,'): (198, 13),
    (SANS, 11, False, 'verze 3 nebo kterékoli pozdější.'): (150, 13),
    (SANS, 11, False, 'Je šířen bez jakékoli záruky.'): (133, 13),
    # The questions were laid out 223, 275 and 266 wide; here the first two measure a pixel
    # more and less, and each still fits its window.
    (SANS, 11, False, 'Opravdu chcete vymazat celý seznam MASO ?'): (224, 13),
    (SANS, 11, False, 'Opravdu chcete vymazat celý seznam BEZMASÁ JÍDLA ?'): (274, 13),
    (SANS, 11, False, 'Opravdu chcete vymazat celý seznam SLADKÁ JÍDLA ?'): (266, 13),
    (SANS, 16, False, 'Tento průvodce Vám pomůže nakonfigurovat'): (309, 19),
    (SANS, 16, False, 'vlastnosti vytvářeného pokrmáku.'): (231, 19),
    (SANS, 11, False, 'Pro pokračování klepněte na  Další'): (166, 13),
    (SANS, 11, False, 'Na kolik dní si přejete pokrmák vytvořit ?'): (192, 13),
    (SANS, 11, False, '5 dní     Po - Pá'): (74, 13),
    (SANS, 11, False, '7 dní     Po - Ne'): (75, 13),
    (SANS, 11, False, 'Určete každému dni druh jídla'): (142, 13),
    (SANS, 11, False, 'Maso'): (27, 13),
    (SANS, 11, False, 'Bezmasá'): (45, 13),
    (SANS, 11, False, 'Sladká'): (33, 13),
    (SANS, 11, False, 'Zadejte datum platnosti pokrmáku  ( od - do )'): (213, 13),
    (SANS, 16, False, 'Po'): (19, 19),
    (SANS, 16, False, 'Ne'): (20, 19),
    (SANS, 11, False, 'Po zadání datumu klepněte na  Dokončit'): (192, 13),
    (SERIF, 27, False, 'Jídelní  lístek'): (144, 31),
    (SERIF, 16, False, 'od'): (16, 19),
    (SERIF, 16, False, 'do'): (16, 19),
    (SERIF, 16, False, ''): (4, 19),
    (SERIF, 16, True, 'Pondělí   :'): (69, 19),
    (SERIF, 16, True, 'Úterý     :'): (65, 19),
    (SERIF, 16, True, 'Středa    :'): (67, 19),
    (SERIF, 16, True, 'Čtvrtek  :'): (67, 19),
    (SERIF, 16, True, 'Pátek     :'): (65, 19),
    (SERIF, 16, True, 'Sobota   :'): (65, 19),
    (SERIF, 16, True, 'Neděle   :'): (64, 19),
}


class C:
    """One control: its kind, name, place and what it shows."""

    def __init__(self, kind, name, left, top, width=None, height=None, caption=None, *,
                 font=(SANS, 11, False), tab=None, hint=None, picture=None, disabled=False,
                 hidden=False, checked=False, tabs_hidden=False, children=()):
        self.kind, self.name, self.left, self.top = kind, name, left, top
        self.width, self.height, self.caption, self.font = width, height, caption, font
        self.tab, self.hint, self.picture = tab, hint, picture
        self.disabled, self.hidden, self.checked = disabled, hidden, checked
        self.tabs_hidden, self.children = tabs_hidden, list(children)


def label(name, left, top, caption, font=(SANS, 11, False), **kw):
    w, h = MEASURED[(font[0], font[1], font[2], caption)]
    return C("TLabel", name, left, top, w, h, caption, font=font, **kw)


def button(name, left, top, width, height, caption, **kw):
    return C("TButton", name, left, top, width, height, caption, **kw)


def page(name, caption, children, hidden=False):
    return C("TTabSheet", name, None, None, caption=caption, children=children, hidden=hidden)


# What takes the keyboard's focus by Tab; a page control only with its tabs shown.
FOCUSABLE = {"TButton", "TBitBtn", "TEdit", "TListBox", "TRadioButton", "TPageControl"}
# What fills its ground with the colour of the window it lies on; buttons, entries and
# lists keep the desktop's colours.
ON_WINDOW_GROUND = {"TLabel", "TImage", "TPanel", "TGroupBox", "TRadioButton", "TTabSheet",
                    "TPageControl"}


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def font_text(font):
    face, pixels, bold = font
    return f"font {quoted(face)} {pixels}" + (" bold" if bold else "")


def colours(ground):
    return "desktop" if ground == "desktop" else f"desktop on {ground}"


def control_lines(c, depth, ground, lines):
    f = [c.kind, c.name]
    if c.left is not None:
        f += [f"{c.left},{c.top}", f"{c.width}x{c.height}"]
    if c.caption is not None:
        f.append(quoted(c.caption))
    if c.hint is not None:
        f += ["hint", quoted(c.hint)]
    if c.picture is not None:
        f += ["picture", "%dx%d" % c.picture]
    if c.tabs_hidden:
        f.append("tabs hidden")
    f += [font_text(c.font), "colors", colours(ground if c.kind in ON_WINDOW_GROUND else "desktop")]
    if c.disabled:
        f.append("disabled")
    if c.hidden:
        f.append("hidden")
    if c.checked:
        f.append("checked")
    if c.tab is not None:
        f.append(f"tab {c.tab}")
    lines.append("  " * depth + " ".join(f))
    for child in c.children:
        control_lines(child, depth + 1, ground, lines)


def keys(controls):
    """The controls Tab visits: by tab order among siblings, each container's own inside it;
    pages, which have no tab order, in their order. The radio buttons of one parent are a
    group that Tab visits once, at its checked button, or its first while none is checked."""
    ordered = sorted((c for c in controls if c.tab is not None), key=lambda c: c.tab)
    ordered += [c for c in controls if c.tab is None]
    radios = [c for c in controls if c.kind == "TRadioButton"]
    checked = [c for c in radios if c.checked]
    stop = checked[0] if checked else (radios[0] if radios else None)
    out = []
    for c in ordered:
        if c.kind in FOCUSABLE and not c.tabs_hidden and (c.kind != "TRadioButton" or c is stop):
            out.append(c.name)
        out += keys(c.children)
    return out


def window(name, caption, client, controls, ground="desktop", frame="minimise close"):
    lines = [f"window {name} {quoted(caption)} client {client[0]}x{client[1]} "
             f"colors {colours(ground)} {font_text((SANS, 11, False))} frame {frame}"]
    for c in controls:
        control_lines(c, 0, ground, lines)
    lines.append("keys " + " ".join(keys(controls)))
    return "\n".join(lines) + "\n"


def main_window():
    return window("HL_form", "Pokrmák", (399, 241), [
        button("Button4", 224, 40, 137, 33, "Vytvoř pokrmák",
               hint="Spustí průvodce pro vytvoření pokrmáku", tab=0),
        C("TImage", "Image1", 16, 56, 145, 161, picture=(139, 161)),
        button("Button1", 224, 112, 137, 33, "Seznam  jídel",
               hint="Otevře možnosti seznamu jídel", tab=1),
        button("Button2", 224, 184, 137, 33, "Konec", hint="Ukončí program", tab=2),
        C("TBitBtn", "BitBtn1", 8, 8, 25, 25, "", hint="Info", picture=(20, 20), tab=3),
    ], ground="#a6caf0")


def info_window():
    # The notice's wording is the program's own: three lines, 8 pixels from the panel's left.
    return window("about", "info", (273, 226), [
        C("TImage", "Image1", 24, 16, 57, 41, picture=(32, 32)),
        label("Label1", 112, 16, "Pokrmák", font=(SERIF, 21, False)),
        label("Label3", 112, 40, "verze 1.0"),
        C("TPanel", "Panel1", 24, 112, 225, 65, tab=0, children=[
            label("Label5", 8, 8, "Svobodný program pod licencí GNU GPL,"),
            label("Label6", 8, 24, "verze 3 nebo kterékoli pozdější."),
            label("Label7", 8, 40, "Je šířen bez jakékoli záruky."),
        ]),
        button("Button1", 96, 192, 81, 25, "Zavřít", tab=1),
    ], frame="close")


# The editor: one tab per kind, the same eight controls on each; names by tab.
EDITOR_TABS = [
    ("Maso", "Maso", {"entry": "Edit1", "list": "ListBox1", "insert": "Button1",
                      "delete": "Button2", "save": "Button7", "clear": "Button10",
                      "saveclose": "Button13", "close": "Button14"}),
    ("Bezmasa", "Bezmasá jídla", {"entry": "Edit2", "list": "ListBox2", "insert": "Button3",
                                  "delete": "Button4", "save": "Button8", "clear": "Button11",
                                  "saveclose": "Button15", "close": "Button16"}),
    ("Sladka", "Sladká jídla", {"entry": "Edit3", "list": "ListBox3", "insert": "Button5",
                                "delete": "Button6", "save": "Button9", "clear": "Button12",
                                "saveclose": "Button17", "close": "Button18"}),
]
EDITOR_ROLES = [  # role, kind, left, top, width, height, caption, enabled at opening, tab
    ("entry", "TEdit", 16, 16, 345, 21, "", True, 0),
    ("list", "TListBox", 16, 56, 345, 257, None, True, 1),
    ("insert", "TButton", 376, 16, 89, 33, "Vložit", False, 2),
    ("delete", "TButton", 376, 56, 89, 33, "Vymazat", False, 3),
    ("save", "TButton", 376, 200, 89, 33, "Uložit  ", True, 4),
    ("clear", "TButton", 376, 96, 89, 33, "Vymazat vše", True, 5),
    ("saveclose", "TButton", 376, 240, 89, 33, "Uložit a zavřít", True, 6),
    ("close", "TButton", 376, 280, 89, 33, "Zavřít", True, 7),
]


def editor():
    pages = []
    for i, (sheet, caption, names) in enumerate(EDITOR_TABS):
        pages.append(page(sheet, caption, [
            C(kind, names[role], l, t, w, h, cap, disabled=not enabled, tab=tab)
            for role, kind, l, t, w, h, cap, enabled, tab in EDITOR_ROLES], hidden=i > 0))
    return window("Jidla", "Seznam jídel ", (495, 366), [
        C("TPageControl", "PageControl1", 8, 8, 481, 353, tab=0, children=pages)])


CONFIRMATIONS = {  # reference: client area, question, left of Ano, left of Ne
    "potM": ((242, 70), "Opravdu chcete vymazat celý seznam MASO ?", 48, 144),
    "potB": ((291, 70), "Opravdu chcete vymazat celý seznam BEZMASÁ JÍDLA ?", 64, 176),
    "potS": ((282, 69), "Opravdu chcete vymazat celý seznam SLADKÁ JÍDLA ?", 64, 176),
}


def confirmation(name):
    client, question, ano, ne = CONFIRMATIONS[name]
    return window(name, "Potvrzení", client, [
        label("Label1", 8, 8, question),
        button("Button1", ano, 32, 49, 25, "Ano", tab=0),
        button("Button2", ne, 32, 49, 25, "Ne", tab=1),
    ], frame="close")


LARGE = (SANS, 16, False)  # 12 points
GO_ON = "Pro pokračování klepněte na  Další"
DAYS = [("Po", "Po  "), ("Ut", "Út   "), ("St", "St   "), ("Ct", "Čt   "), ("Pa", "Pá  "),
        ("So", "So  "), ("Ne", "Ne  ")]
KIND_TOPS = [40, 80, 120]  # Maso, Bezmasa, Sladka within a day's box


def wizard():
    day_boxes = []
    for d, (name, caption) in enumerate(DAYS):
        buttons = []
        for c, top in enumerate(KIND_TOPS):
            number = f"RadioButton{3 + 3 * d + c}"
            buttons.append(C("TRadioButton", number, 8, top, 17, 17, number, tab=c))
        day_boxes.append(C("TGroupBox", name, 72 + 48 * d, 48, 33, 145, caption, tab=d,
                           children=buttons))
    pages = [
        page("Krok_0", "Krok_0", [
            label("text", 48, 32, "Tento průvodce Vám pomůže nakonfigurovat", LARGE),
            label("Label1", 88, 80, "vlastnosti vytvářeného pokrmáku.", LARGE),
            label("Label2", 24, 216, GO_ON),
        ]),
        page("Krok_1", "Krok_1", [
            label("Label3", 24, 8, "Na kolik dní si přejete pokrmák vytvořit ?"),
            C("TRadioButton", "RadioButton1", 24, 80, 25, 17, "", tab=0),
            label("Label4", 72, 80, "5 dní     Po - Pá"),
            C("TRadioButton", "RadioButton2", 24, 112, 25, 17, "", checked=True, tab=1),
            label("Label5", 72, 112, "7 dní     Po - Ne"),
            label("Label6", 24, 216, GO_ON),
        ], hidden=True),
        page("Krok_2", "Krok_2", [
            label("Label7", 24, 8, "Určete každému dni druh jídla"),
            label("Label9", 8, 88, "Maso"),
            label("Label10", 8, 128, "Bezmasá"),
            label("Label11", 8, 168, "Sladká"),
            label("Label8", 24, 216, GO_ON),
        ] + day_boxes, hidden=True),
        page("Krok_3", "Krok_3", [
            label("Label12", 24, 8, "Zadejte datum platnosti pokrmáku  ( od - do )"),
            label("Label14", 32, 80, "Po", LARGE),
            C("TEdit", "Edit1", 80, 80, 89, 21, "", tab=0),
            label("Label15", 224, 80, "Ne", LARGE),
            C("TEdit", "Edit2", 272, 80, 89, 21, "", tab=1),
            label("Label13", 24, 216, "Po zadání datumu klepněte na  Dokončit"),
        ], hidden=True),
    ]
    return window("Pruvodce", "Průvodce vlastností pokrmáku", (449, 327), [
        C("TPageControl", "PageControl1", 8, 8, 433, 257, tab=0, tabs_hidden=True,
          children=pages),
        button("Button1", 344, 280, 97, 33, "Další", tab=1),
        button("Button2", 216, 280, 97, 33, "Zpět", disabled=True, tab=2),
    ])


SHEET_DAYS = ["Pondělí   :", "Úterý     :", "Středa    :", "Čtvrtek  :", "Pátek     :",
              "Sobota   :", "Neděle   :"]


def sheet():
    text = (SERIF, 16, False)
    heading = {  # field: left, top, text, font
        "Label1": (232, 24, "Jídelní  lístek", (SERIF, 27, False)),
        "Label2": (168, 64, "od", text),
        "Label3": (328, 64, "do", text),
        "Label4": (200, 64, "", text),
        "Label5": (360, 64, "", text),
    }
    fields = {}
    for name, (left, top, caption, font) in heading.items():
        fields[name] = label(name, left, top, caption, font)
    for d, caption in enumerate(SHEET_DAYS):
        top = 120 + 40 * d
        fields[f"Label{6 + d}"] = label(f"Label{6 + d}", 16, top, caption, (SERIF, 16, True))
        fields[f"Label{13 + d}"] = label(f"Label{13 + d}", 96, top, "", text)
    # Painted in the order of their numbers.
    labels = [fields[f"Label{n}"] for n in range(1, 20)]
    return window("Listek", "Jídelní  Lístek", (632, 436), labels + [
        button("Button1", 208, 400, 81, 25, "Tisk", tab=0),
        button("Button2", 344, 400, 81, 25, "Zrušit", tab=1),
    ], ground="#ffffff")


REFERENCES = {
    "hl_form": main_window,
    "about": info_window,
    "jidla": editor,
    "potm": lambda: confirmation("potM"),
    "potb": lambda: confirmation("potB"),
    "pots": lambda: confirmation("potS"),
    "pruvodce": wizard,
    "listek": sheet,
}


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, make in REFERENCES.items():
        path = os.path.join(HERE, name + ".ref")
        text = make()
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    for path in stale:
        print(f"{path} is not what make_refs.py writes", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
