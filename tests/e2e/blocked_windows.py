#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A modal window minimised on its own (as window managers without a task bar and without
openbox's habit of minimising the whole family do), on a private X display with no window
manager, from outside the process:

    blocked_windows.py PREFIX       exit status 0 when every check passed

- while the editor is open the main window is insensitive to assistive tools, and
  sensitive again once the editor has closed;
- a click on the main window brings the minimised editor back.
"""

import ctypes
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from journey import Journey, run  # noqa: E402


def minimise_alone(display_name, window):
    """What a window manager does to minimise one window: unmaps it and marks it Iconic in
    WM_STATE (ICCCM 4.1.3.1), which is how the program learns that it is minimised."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display_name.encode())
    assert d, f"cannot open display {display_name}"
    wm_state = x.XInternAtom(d, b"WM_STATE", 0)
    iconic = (ctypes.c_long * 2)(3, 0)  # IconicState, no icon window
    x.XUnmapWindow(d, window)
    x.XChangeProperty(d, window, wm_state, wm_state, 32, 0, ctypes.cast(iconic, ctypes.c_void_p), 2)
    x.XSync(d, 0)
    x.XCloseDisplay(d)


def viewable(session, window):
    return "IsViewable" in session.x("xwininfo", "-id", str(window))


class BlockedWindows(Journey):
    def run(self):
        u = self.start()
        main = u.window("Pokrmák")
        assert u.is_sensitive(main), "the main window is insensitive with no modal window open"
        u.press(main, "Seznam  jídel")
        editor = u.window("Seznam jídel ")
        u.wait("the main window to be insensitive under the editor",
               lambda: not u.is_sensitive(main))
        shown = self.session.x("xdotool", "search", "--onlyvisible", "--pid",
                               str(self.program.pid)).split()
        found = [w for w in shown
                 if '"Seznam jídel "' in self.session.x("xwininfo", "-id", w).split("\n", 2)[1]]
        assert len(found) == 1, f"expected one X window of the editor among {shown}, found {found}"
        editor_win = int(found[0])
        minimise_alone(self.session.env["DISPLAY"], editor_win)
        u.wait("the editor to be unmapped", lambda: not viewable(self.session, editor_win))
        u.click(main)
        u.wait("the editor to come back after a click on the main window",
               lambda: viewable(self.session, editor_win))
        editor = u.window("Seznam jídel ")
        u.press(editor, "Zavřít")
        u.gone(editor)
        main = u.window("Pokrmák")
        u.wait("the main window to be sensitive again", lambda: u.is_sensitive(main))
        self.end_with_konec(main)


def main():
    run(BlockedWindows, lists={"maso.dat": ["Guláš"], "bezmasa.dat": ["Guláš"],
                               "sladka.dat": ["Buchty"]})
    print("blocked windows passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
