# SPDX-License-Identifier: GPL-3.0-or-later
"""A private desktop for driving the installed program from outside its process.

One session per Python process: an X server (Xvfb) on a display it picks itself, a
private session bus with a runtime folder of its own (so the accessibility bus is ours
alone), and the bus helpers it activates, reaped and stopped by pid at the end.
libatspi binds to the first bus it sees, so start the session before importing pyatspi.
"""

import codecs
import fcntl
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import tty

PR_SET_CHILD_SUBREAPER = 36

# How long a journey waits for anything it expects (a window, a state, a word of Orca's)
# before it fails, naming what it waited for: far beyond the few seconds these take on a
# machine busy on every core, so that only what never comes makes a test fail.
WAIT_SECONDS = 45
# Screen-reader sessions of one user take turns (see _start_orca): a suite running beside
# another may wait this long for the other's turn to end.
ORCA_TURN_SECONDS = 240

# Xvfb's US keymap lacks the Czech letters, and xdotool then maps each one onto a spare
# key just for the moment of its press; a program under load reads the key after the
# mapping is gone and drops the letter. So the letters get keys of their own for good,
# lower case and, with Shift, upper case, before the program starts.
CZECH_LETTERS = ("aacute", "ccaron", "dcaron", "eacute", "ecaron", "iacute", "ncaron",
                 "oacute", "rcaron", "scaron", "tcaron", "uacute", "uring", "yacute",
                 "zcaron")


def _czech_keymap():
    keys = "\n".join(
        f"        key <I{208 + i}> {{ type = \"ALPHABETIC\", [ {k}, {k[0].upper()}{k[1:]} ] }};"
        for i, k in enumerate(CZECH_LETTERS))
    return ("xkb_keymap {\n"
            "    xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
            "    xkb_types { include \"complete\" };\n"
            "    xkb_compat { include \"complete\" };\n"
            "    xkb_symbols { include \"pc+us+inet(evdev)\"\n" + keys + "\n    };\n"
            "    xkb_geometry { include \"pc(pc105)\" };\n"
            "};\n")


def _descendants_reparented_to_us():
    """Pids whose parent is this process (children, and orphans we reaped)."""
    me = os.getpid()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold blanks and parentheses; fields follow the last ')'.
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[1]) == me:
            pids.append(int(entry))
    return pids


def _try_lock(f):
    try:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def _try_bind(sock, name):
    """Takes the abstract socket name, which one process at a time can hold."""
    try:
        sock.bind(name)
        return True
    except OSError:
        return False


def _wait_for(what, probe, timeout=WAIT_SECONDS):
    deadline = time.monotonic() + timeout
    while not probe():
        if time.monotonic() > deadline:
            raise RuntimeError(f"waited in vain for {what}")
        time.sleep(0.05)


class DesktopSession:
    """window_manager: openbox on the display; wayland: a headless weston beside it, which
    program_env(wayland=True) points the program at; screen_reader: Orca on the session's
    bus without a voice, its words in a debug file (spoken())."""

    def __init__(self, width=1280, height=800, window_manager=False, wayland=False,
                 screen_reader=False):
        self.width, self.height = width, height
        self.window_manager, self.wayland = window_manager, wayland
        self.screen_reader = screen_reader
        self.orca = None
        self.openbox = None
        self.weston = None
        self.root = tempfile.mkdtemp(prefix="pokrmak-e2e-")
        self.runtime = os.path.join(self.root, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.xvfb = None
        self.bus = None
        self.env = {}

    def start(self):
        # Orphaned helpers (bus launcher, registry) become our children, so we can stop them.
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")

        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = b""
        with os.fdopen(read_fd, "rb") as r:
            while not display.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb ended before naming its display")
                display += chunk
        display = ":" + display.decode().strip()

        base = {k: v for k, v in os.environ.items()
                if not k.startswith(("QT_", "DBUS_", "AT_SPI", "XDG_", "WAYLAND", "DISPLAY"))}
        base.update({
            "DISPLAY": display,
            "XDG_RUNTIME_DIR": self.runtime,
            "HOME": os.path.join(self.root, "home"),
            "NO_AT_BRIDGE": "0",
            "LC_ALL": "C.UTF-8",
        })
        os.makedirs(base["HOME"], exist_ok=True)
        subprocess.run(["xkbcomp", "-w", "0", "-", display], input=_czech_keymap().encode(),
                       env=base, check=True, stdout=subprocess.DEVNULL)
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             f"--address=unix:path={self.runtime}/bus"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=base)
        address = self.bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        base["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = base
        os.environ.update(base)
        for k in list(os.environ):
            if k.startswith("QT_") or k.startswith("AT_SPI"):
                del os.environ[k]
        if self.window_manager:
            self._start_openbox()
        if self.wayland:
            self._start_weston()
        if self.screen_reader:
            self._start_orca()
        return self

    def _start_orca(self):
        # Orca ends every other Orca of the same user as it starts (--replace, and without it
        # it refuses to start), whatever its file system: sessions of one user take turns, so
        # suites run side by side do not end each other's screen reader. The turn is an
        # abstract socket's name, which a suite in another root folder (a chroot) or with
        # another TMPDIR shares, as it shares the processes Orca looks for; the kernel frees
        # it when its holder ends, however it ends. The lock file taken first is the turn as
        # older checkouts of this suite take it.
        self._orca_file_lock = open(os.path.join(tempfile.gettempdir(),
                                                 f"pokrmak-orca-{os.getuid()}.lock"), "w")
        self._orca_lock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        name = f"\0pokrmak-orca-turn-{os.getuid()}"
        deadline = time.monotonic() + ORCA_TURN_SECONDS
        _wait_for("the other screen-reader session to end",
                  lambda: _try_lock(self._orca_file_lock), timeout=ORCA_TURN_SECONDS)
        _wait_for("the other screen-reader session to end",
                  lambda: _try_bind(self._orca_lock, name),
                  timeout=max(1, deadline - time.monotonic()))
        # Orca writes its debug file through a buffer, at once only to a terminal: so the
        # file is a pseudo-terminal that a thread reads as it comes.
        master, self._orca_tty = os.openpty()
        tty.setraw(self._orca_tty)
        self._orca_said = []
        decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")

        def read():
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                self._orca_said.append(decoder.decode(chunk))
            os.close(master)
        threading.Thread(target=read, daemon=True).start()
        self.orca = subprocess.Popen(
            ["orca", "--replace", f"--debug-file={os.ttyname(self._orca_tty)}"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def ready():
            if self.orca.poll() is not None:
                raise RuntimeError("orca ended at its start")
            return any("Screen reader on" in s for s in self.spoken())
        _wait_for("orca to start", ready)

    def spoken(self):
        """What Orca has said so far, each utterance with its blanks and line breaks
        collapsed to single blanks."""
        log = "".join(self._orca_said)
        # Orca 43 writes "SPEECH OUTPUT: 'text'{'established': …", Orca 48 puts a blank
        # before the brace.
        return [" ".join(m.split()) for m in
                re.findall(r"SPEECH OUTPUT: '(.*?)' ?\{'established'", log, re.S)]

    def _start_openbox(self):
        # Its own configuration folder (empty: the system's defaults) and no session manager.
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def ready():
            if self.openbox.poll() is not None:
                raise RuntimeError("openbox ended at its start")
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True).stdout
            return "window id" in out
        _wait_for("openbox to manage the display", ready)

    def _start_weston(self):
        self.wayland_socket = "wayland-pokrmak"
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1600",
             "--height=1000", f"--socket={self.wayland_socket}", "--no-config", "--idle-time=0"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def ready():
            if self.weston.poll() is not None:
                raise RuntimeError("weston ended at its start")
            return os.path.exists(os.path.join(self.runtime, self.wayland_socket))
        _wait_for("weston's socket", ready)

    def program_env(self, wayland=False, **extra):
        """The environment for the program: xcb (or weston's Wayland), on the accessibility
        bus."""
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        if wayland:
            env["QT_QPA_PLATFORM"] = "wayland"
            env["WAYLAND_DISPLAY"] = self.wayland_socket
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update(extra)
        return env

    def x(self, *command):
        """Runs an X client (xprop, xwininfo, xdotool) on the display; its output."""
        return subprocess.run(command, env=self.env, capture_output=True, text=True,
                              timeout=WAIT_SECONDS).stdout

    def stop(self):
        for proc in (self.orca, self.openbox, self.weston):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if self.orca:
            os.close(self._orca_tty)
        for lock in ("_orca_lock", "_orca_file_lock"):
            if getattr(self, lock, None):
                getattr(self, lock).close()
        for proc in (self.bus, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
        for proc in (self.bus, self.xvfb):
            if proc:
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        # Whatever the bus activated outlived it and is ours now: stop each by its pid.
        deadline = time.monotonic() + 5
        while True:
            pids = _descendants_reparented_to_us()
            if not pids:
                break
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGTERM if time.monotonic() < deadline else signal.SIGKILL)
                except ProcessLookupError:
                    pass
            for pid in pids:
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
            time.sleep(0.05)
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        # A session that fails part way through its start stops what it had started.
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()
        return False


class ManagedWindows:
    """A program's windows as the window manager sees them, read from outside with xprop,
    xwininfo and xdotool: titles, frames, owners and the stacking order."""

    def __init__(self, session, pid):
        self.session, self.pid = session, pid

    def _prop(self, win, name):
        out = self.session.x("xprop", "-id", str(win), name)
        return out.split("=", 1)[1].strip() if "=" in out else (
            out.split("#", 1)[1].strip() if "#" in out else None)

    def title(self, win):
        v = self._prop(win, "_NET_WM_NAME")
        return v[1:-1] if v else None

    def find(self, title, timeout=WAIT_SECONDS, dialog=False):
        """The mapped window whose title is title (the desktop may add its own suffix);
        dialog: only one the window manager takes for a dialog (the failure box shares
        the main window's title)."""
        def probe():
            for w in self.session.x("xdotool", "search", "--pid", str(self.pid)).split():
                if dialog and "_NET_WM_WINDOW_TYPE_DIALOG" not in (
                        self._prop(int(w), "_NET_WM_WINDOW_TYPE") or ""):
                    continue
                t = self.title(w)
                if t is not None and (t == title or t.startswith(title + " —")) and \
                        "IsViewable" in self.session.x("xwininfo", "-id", w) and \
                        self.frame_extents(int(w)) is not None:
                    return int(w)
            return None
        deadline = time.monotonic() + timeout
        while True:
            found = probe()
            if found:
                return found
            if time.monotonic() > deadline:
                raise AssertionError(f"no mapped window titled {title!r} with a frame")
            time.sleep(0.1)

    def frame_extents(self, win):
        v = self._prop(win, "_NET_FRAME_EXTENTS")
        return tuple(int(n) for n in v.split(",")) if v else None  # left, right, top, bottom

    def frame(self, win):
        """The outer rectangle: x, y, width, height on the screen, frame included."""
        info = self.session.x("xwininfo", "-id", str(win))
        field = lambda name: int(info.split(name + ":", 1)[1].split()[0])
        left, right, top, bottom = self.frame_extents(win)
        return (field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                field("Width") + left + right, field("Height") + top + bottom)

    def transient_for(self, win):
        v = self._prop(win, "WM_TRANSIENT_FOR")
        return int(v, 16) if v else None

    def stacking(self):
        """Managed windows from the bottom up."""
        v = self.session.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in v.split("#", 1)[1].split(",")] if "#" in v else []
