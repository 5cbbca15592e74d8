"""The client under test as a process with windows: start, inspect, drive, close.

Windows are found through _NET_WM_PID (every GTK top-level carries it), so a
count of visible windows of the process is the number of windows it opened.
Closing sends WM_DELETE_WINDOW, as a window manager's close button does.
"""

import ctypes
import ctypes.util
import os
import re
import shlex
import signal
import subprocess
import time

DEFAULT_TIMEOUT = 30.0  # software rendering on a busy 2-core machine is slow to start


def _x(*cmd: str, display: str, check: bool = False) -> str:
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=20,
                       env=dict(os.environ, DISPLAY=display))
    if check and r.returncode != 0:
        raise RuntimeError(f"{cmd}: {r.stderr.strip()}")
    return r.stdout


def windows_of(pid: int, display: str) -> list[int]:
    # xdotool walks the whole window tree; a window destroyed during the walk
    # (another program's, closing at that moment) ends it with an X error and
    # no output, which would read as "no windows". Walk again then.
    for _ in range(20):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                           text=True, timeout=20, env=dict(os.environ, DISPLAY=display))
        if "X Error" not in r.stderr:
            break
    return [int(w) for w in r.stdout.split()]


def managed_windows(display: str) -> list[int]:
    """Top-level windows a window manager manages (prompts and dialogs included)."""
    out = _x("xprop", "-root", "_NET_CLIENT_LIST", display=display)
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def title(wid: int, display: str) -> str:
    out = _x("xprop", "-id", str(wid), "_NET_WM_NAME", "WM_NAME", display=display)
    m = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', out) or re.search(r'WM_NAME\(\w+\) = "(.*)"', out)
    return m.group(1) if m else ""


def wm_class(wid: int, display: str) -> tuple[str, ...]:
    """WM_CLASS as (instance, class): what docks match against a desktop entry."""
    out = _x("xprop", "-id", str(wid), "WM_CLASS", display=display)
    return tuple(re.findall(r'"([^"]*)"', out))


def geometry(wid: int, display: str) -> tuple[int, int]:
    out = _x("xwininfo", "-id", str(wid), display=display)
    w = int(re.search(r"Width: (\d+)", out).group(1))
    h = int(re.search(r"Height: (\d+)", out).group(1))
    return w, h


def frame(wid: int, display: str) -> tuple[int, int, int, int]:
    """The window with its title bar as (x, y, width, height) on the screen."""
    out = _x("xwininfo", "-id", str(wid), display=display)
    x, y, w, h = (int(re.search(p + r":\s+(-?\d+)", out).group(1))
                  for p in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    ext = re.findall(r"\d+", _x("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS", display=display))
    left, right, top, bottom = (int(v) for v in ext[-4:]) if len(ext) >= 4 else (0, 0, 0, 0)
    return max(x - left, 0), max(y - top, 0), w + left + right, h + top + bottom


def has_property(wid: int, name: str, display: str) -> bool:
    out = _x("xprop", "-id", str(wid), name, display=display)
    return "not found" not in out and "no such atom" not in out and out.strip() != ""


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _send_client_message(display: str, wid: int, message_type: bytes, data: list, to_root: bool) -> None:
    """Sends a 32-bit ClientMessage about window `wid`, to it or (for the window manager) to the root."""
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    try:
        ev = _Event()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = x.XInternAtom(dpy, message_type, 0)
        ev.xclient.format = 32
        for i, v in enumerate(data):
            ev.xclient.l[i] = x.XInternAtom(dpy, v, 0) if isinstance(v, bytes) else v
        # SubstructureRedirectMask | SubstructureNotifyMask, as EWMH asks of requests to the manager
        target, mask = (x.XDefaultRootWindow(dpy), (1 << 20) | (1 << 19)) if to_root else (wid, 0)
        x.XSendEvent(dpy, target, 0, mask, ctypes.byref(ev))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


def close_window(wid: int, display: str) -> None:
    """Asks the window to close (WM_DELETE_WINDOW), like a title-bar close button."""
    _send_client_message(display, wid, b"WM_PROTOCOLS", [b"WM_DELETE_WINDOW"], to_root=False)


def set_wm_state(wid: int, display: str, add: bool, *states: bytes) -> None:
    """Asks the window manager to add or remove _NET_WM_STATE_* states, as its own keys and pagers do."""
    atoms = [b"_NET_WM_STATE_" + s for s in states][:2]
    _send_client_message(display, wid, b"_NET_WM_STATE", [1 if add else 0, *atoms, *([0] * (2 - len(atoms))), 1],
                         to_root=True)


def wm_state(wid: int, display: str) -> str:
    return _x("xprop", "-id", str(wid), "_NET_WM_STATE", display=display)


def wait_until(pred, timeout: float, step: float = 0.05):
    """pred()'s first truthy value, or its last value after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        v = pred()
        if v or time.monotonic() >= deadline:
            return v
        time.sleep(step)


class Client:
    """One run of the client: its process, its output and its windows."""

    def __init__(self, command: str, display: str, env: dict, log_dir: str, name: str,
                 args: tuple[str, ...] = (), user: tuple[int, int] | None = None):
        self.display = display
        os.makedirs(log_dir, exist_ok=True)
        self.stderr_path = f"{log_dir}/{name}.stderr"
        self.stdout_path = f"{log_dir}/{name}.stdout"
        with open(self.stdout_path, "w") as out, open(self.stderr_path, "w") as err:
            ids = {} if user is None else {"user": user[0], "group": user[1], "extra_groups": []}
            self.proc = subprocess.Popen([*shlex.split(command), *args], env=env, cwd=log_dir,
                                         stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                         start_new_session=True, **ids)
        self.pid = self.proc.pid

    def windows(self) -> list[int]:
        return windows_of(self.pid, self.display)

    def wait_window(self, timeout: float = DEFAULT_TIMEOUT) -> int:
        wins = wait_until(lambda: self.windows() or self.proc.poll() is not None, timeout, 0.1)
        if not isinstance(wins, list) or not wins:
            raise AssertionError(f"no window within {timeout}s (exit status {self.proc.poll()}); "
                                 f"stderr: {self.stderr()[-500:]!r}")
        return wins[0]

    def stderr(self) -> str:
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def focus(self, wid: int) -> None:
        _x("xdotool", "windowactivate", "--sync", str(wid), display=self.display)
        _x("xdotool", "windowfocus", "--sync", str(wid), display=self.display)

    def click(self, wid: int, x: int, y: int, button: int = 1) -> None:
        # No --sync: it waits forever when the pointer is already there.
        _x("xdotool", "mousemove", "--window", str(wid), str(x), str(y), "click", str(button),
           display=self.display)

    def click_center(self, wid: int, button: int = 1) -> None:
        w, h = geometry(wid, self.display)
        self.click(wid, w // 2, h // 2 + 40, button)

    def key(self, *keys: str) -> None:
        _x("xdotool", "key", "--clearmodifiers", *keys, display=self.display)

    def hold(self, key: str, seconds: float) -> None:
        """Holds `key` down for `seconds`, so the server's auto-repeat repeats it."""
        _x("xdotool", "keydown", "--clearmodifiers", key, display=self.display)
        try:
            time.sleep(seconds)
        finally:
            _x("xdotool", "keyup", key, display=self.display)

    def close(self, timeout: float = 20) -> int | None:
        """Closes every window as a user would; the exit status, or None if it stays."""
        for wid in self.windows():
            close_window(wid, self.display)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def wait_exit(self, timeout: float) -> int | None:
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self) -> None:
        if self.proc.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(10)
        else:
            try:
                os.killpg(self.pid, signal.SIGKILL)  # the engine's helpers, if any are left
            except (ProcessLookupError, PermissionError):
                pass
