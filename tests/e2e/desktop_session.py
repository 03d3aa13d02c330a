"""A private desktop for driving the installed program from outside its process.

One session per Python process: an X server (Xvfb) on a display it picks itself, a
private session bus with a runtime folder of its own (so the accessibility bus is ours
alone), and the bus helpers it activates, reaped and stopped by pid at the end.
libatspi binds to the first bus it sees, so start the session before importing pyatspi.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36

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


class DesktopSession:
    def __init__(self, width=1280, height=800):
        self.width, self.height = width, height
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
        return self

    def program_env(self, **extra):
        """The environment for the program: xcb, on the accessibility bus."""
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update(extra)
        return env

    def stop(self):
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
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False
