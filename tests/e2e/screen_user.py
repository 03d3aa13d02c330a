# SPDX-License-Identifier: GPL-3.0-or-later
"""A user at the screen: reads the program's windows through the accessibility tree and
acts on them with real input (xdotool), so modality blocks a click as it blocks a person.

Import only after the DesktopSession has started: pyatspi binds to the first bus it meets.
"""

import subprocess
import time

import gi
import pyatspi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from desktop_session import WAIT_SECONDS  # noqa: E402

# A call into a program that hangs must not hang the test: libatspi's own bound is 25 s a
# call, and describing a whole window makes hundreds of them.
CALL_MS = 10000
Atspi.set_timeout(CALL_MS, 3 * CALL_MS)
# What a failure shows of the screen is cut short after this long.
DESCRIBE_SECONDS = 20


class JourneyFailure(AssertionError):
    pass


# Roles by AT-SPI's constants: the names libatspi gives them differ between its versions
# (a push button is "button" in newer ones).
ROLES = {
    "push button": pyatspi.ROLE_PUSH_BUTTON,
    "page tab": pyatspi.ROLE_PAGE_TAB,
    "radio button": pyatspi.ROLE_RADIO_BUTTON,
    "check box": pyatspi.ROLE_CHECK_BOX,
    "label": pyatspi.ROLE_LABEL,
    "list": pyatspi.ROLE_LIST,
    "list item": pyatspi.ROLE_LIST_ITEM,
    "panel": pyatspi.ROLE_PANEL,
    "text": pyatspi.ROLE_TEXT,
}


def has_role(acc, *roles):
    return acc.getRole() in [ROLES[r] for r in roles]


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def showing(acc):
    return "showing" in states(acc)


def sensitive(acc):
    return "sensitive" in states(acc)


def text_of(acc):
    """What a screen reader reads for a control: its name, else its text."""
    if acc.name:
        return acc.name
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return ""


def descendants(acc):
    for child in acc:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def shown_descendants(acc):
    """Descendants on screen; a hidden page's list still calls its items showing."""
    for child in acc:
        if child is None or not showing(child):
            continue
        yield child
        yield from shown_descendants(child)


def describe(acc, depth=0, deadline=None):
    """The tree below acc as lines of role, name and states: what a failure shows, cut
    short if the program stops answering."""
    if deadline is None:
        deadline = time.monotonic() + DESCRIBE_SECONDS
    if time.monotonic() > deadline:
        return f"{'  ' * depth}... (cut short: the program answered too slowly)"
    try:
        st = states(acc)
    except Exception as e:  # gone, or not answering
        return f"{'  ' * depth}(unreadable: {e})"
    flags = " ".join(f for f in ("showing", "sensitive", "focused", "checked", "active")
                     if f in st)
    shown = repr(acc.name)
    if has_role(acc, "text"):
        shown += f" holding {ScreenUser.text_of_entry(acc)!r}"
    lines = [f"{'  ' * depth}{acc.getRoleName()} {shown} [{flags}]"]
    for child in acc:
        if child is not None:
            lines.append(describe(child, depth + 1, deadline))
            if time.monotonic() > deadline:
                break
    return "\n".join(lines)


class ScreenUser:
    def __init__(self, pid, scale=1):
        self.pid = pid
        # Qt (6.4 and 6.8) reports extents in its logical pixels, unscaled by QT_SCALE_FACTOR.
        self.scale = scale
        self.desktop = pyatspi.Registry.getDesktop(0)
        # Read every state and text afresh: libatspi's cache learns of changes only from
        # events that this process never dispatches, and a stale "focused" sent keys astray.
        self.desktop.set_cache_mask(Atspi.Cache.NONE)

    # --- looking ------------------------------------------------------------------------
    def app(self):
        for a in self.desktop:
            if a is not None and a.get_process_id() == self.pid:
                return a
        return None

    def windows(self):
        app = self.app()
        return [w for w in app if w is not None and showing(w)] if app else []

    def screen(self):
        app = self.app()
        if app:
            return describe(app)
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            state = "gone"
        running = "has ended" if state in ("Z", "X", "gone") else "runs"
        return f"(the program is not on the accessibility bus; it {running})"

    def wait(self, what, probe, timeout=WAIT_SECONDS):
        """Waits until probe() gives something true and returns it; fails with the screen."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                found = probe()
            except Exception:  # the tree changes under us while windows open and close
                found = None
            if found:
                return found
            if time.monotonic() > deadline:
                raise JourneyFailure(f"waited in vain for {what}; the screen shows:\n{self.screen()}")
            time.sleep(0.05)

    def window(self, title, text=None, active=True):
        """The active window, once it is the one titled so (and, for a box, says text)."""
        def probe():
            for w in self.windows():
                if w.name == title and (not active or "active" in states(w)):
                    if text is None or any(text_of(c) == text for c in descendants(w)):
                        return w
            return None
        shown = f"the window {title!r}" + (f" saying {text!r}" if text else "")
        return self.wait(shown, probe)

    def gone(self, window):
        title = window.name

        def probe():
            try:
                return not showing(window)
            except Exception:  # a window that is gone from the tree is gone from the screen
                return True
        self.wait(f"the window {title!r} to close", probe)

    def controls(self, window, role, name=None):
        return [c for c in shown_descendants(window)
                if has_role(c, role) and (name is None or text_of(c) == name)]

    def radio_buttons(self, window):
        # Qt calls a radio button outside auto-exclusive grouping a check box.
        return [c for c in shown_descendants(window)
                if has_role(c, "radio button", "check box")]

    def control(self, window, role, name):
        found = self.controls(window, role, name)
        if len(found) != 1:
            raise JourneyFailure(f"expected one {role} {name!r} in {window.name!r}, found "
                                 f"{len(found)}:\n{describe(window)}")
        return found[0]

    @staticmethod
    def text_of_entry(acc):
        t = acc.queryText()
        return t.getText(0, t.characterCount)

    @staticmethod
    def is_sensitive(acc):
        return sensitive(acc)

    @staticmethod
    def sheet_rows(window):
        """The shown day rows of a sheet: (caption, dish) by the line they stand on."""
        placed = []
        for lab in shown_descendants(window):
            if has_role(lab, "label"):
                e = lab.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                placed.append((e.y, text_of(lab)))
        rows = {y: [t, ""] for y, t in placed if t.endswith(":")}
        for y, t in placed:
            if y in rows and not t.endswith(":"):
                rows[y][1] = t
        return [tuple(rows[y]) for y in sorted(rows)]

    # --- acting -------------------------------------------------------------------------
    def click(self, acc):
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x = (e.x + e.width // 2) * self.scale
        y = (e.y + e.height // 2) * self.scale
        # No --sync: it waits for a pointer motion, and there is none when the pointer is
        # already there (two boxes in a row put their OK at the same place).
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"],
                       check=True, timeout=WAIT_SECONDS)

    def act(self, acc):
        """Runs the control's first accessible action (Press, Toggle), as a screen reader
        does; no pointer, so it also works where xdotool cannot reach (Wayland)."""
        acc.queryAction().doAction(0)

    def press(self, window, name):
        """Clicks the push button that reads name in window."""
        self.click(self.control(window, "push button", name))

    def type(self, text):
        """Types text into the focused control; the session's keymap has the Czech letters."""
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True,
                       timeout=WAIT_SECONDS)

    def type_into(self, entry, text):
        """Clicks an entry, waits for it to take the focus, types text and waits for it."""
        self.click(entry)
        self.wait("the entry to take the focus", lambda: "focused" in states(entry))
        self.type(text)
        self.wait(f"{text!r} in the entry", lambda: self.text_of_entry(entry) == text)

    def key(self, name):
        subprocess.run(["xdotool", "key", name], check=True, timeout=WAIT_SECONDS)

