"""What every end-to-end test file shares: one sandbox, the client, page helpers.

A test file calls e2e.main(); it re-executes itself inside the sandbox's
namespaces, starts one stand-in server and one display for the whole file and
runs its unittest cases. Settings come from the environment CTest sets:
  VELMORA_E2E_CLIENT       the client command (the shipped build/release/velmora)
  VELMORA_E2E_WORK         a folder for logs, homes and certificates
  VELMORA_E2E_SCREENSHOTS  where screenshots for people go
"""

import contextlib
import faulthandler
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import client as clientlib  # noqa: E402
import sandbox  # noqa: E402
import standin  # noqa: E402
from expected_failures import EXPECTED_FAILURES  # noqa: E402

APP = standin.APP
APP_HOST = standin.APP_HOST
SUB_HOST = standin.SUB_HOST
EVIL, IDP = standin.FOREIGN_HOSTS
PROFILE = "ru.velmora.client"

# How long a refused action gets to show an effect before we call it refused.
# There is no event for "nothing happened"; the engine answers a click within
# a few tens of milliseconds, so this is generous even under load.
SETTLE = 1.0


def app_url(path: str = "/", **query: str) -> str:
    q = urllib.parse.urlencode(query)
    return f"{APP}{path}" + (f"?{q}" if q else "")


def descendants(pid: int) -> list[int]:
    """Every living process started by `pid`, its children's children too."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    rest = f.read().rsplit(")", 1)[1].split()
                if rest[0] != "Z":
                    parents[int(entry)] = int(rest[1])
            except (OSError, ValueError, IndexError):
                pass
    found, grew = {pid}, True
    while grew:
        grew = False
        for p, parent in parents.items():
            if parent in found and p not in found:
                found.add(p)
                grew = True
    return sorted(found - {pid})


def engine_processes(client_pid: int, kind: str) -> list[int]:
    """The client's engine helpers of one kind (WebKitWebProcess, WebKitNetworkProcess),
    also where the engine starts them inside bubblewrap's namespaces."""
    found = []
    for p in descendants(client_pid):
        try:
            with open(f"/proc/{p}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if os.path.basename(cmd) == kind:
            found.append(p)
    return found


def is_control(e: dict) -> bool:
    return e["route"] in ("/control", "/report", "/lib.js", "/favicon.ico")


class E2E(unittest.TestCase):
    sb: sandbox.Sandbox = None
    command: str = ""
    file_name: str = ""
    screenshots: str = ""
    _shared: clientlib.Client | None = None
    _runs = 0

    # ---- the client -----------------------------------------------------------

    @classmethod
    def launch(cls, home: str, args: tuple[str, ...] = (), wrap: tuple[str, ...] = (), **env: str) -> clientlib.Client:
        """The client as the sandbox's ordinary user, HOME `home`. `wrap` is a
        command that gets the user's ids and the client's command line and
        runs it (jail.py), started as root."""
        cls._runs += 1
        cls.sb.own(home)  # files a case wrote there as root
        user = (cls.sb.uid, cls.sb.gid)
        command = cls.command
        if wrap:
            command = shlex.join([*wrap, str(user[0]), str(user[1]), "--"]) + " " + command
            user = None
        c = clientlib.Client(command, cls.sb.display, cls.sb.env(home, **env),
                             f"{cls.sb.work}/clients", f"{cls._runs:02d}", args, user)
        cls._all_clients.append(c)
        return c

    _all_clients: list = []

    @classmethod
    def home(cls) -> str:
        """The file's shared home (profile, downloads), made on first use."""
        home = f"{cls.sb.work}/home"
        if not os.path.isdir(home):
            cls.sb.fresh_home("home")
        return home

    def app(self) -> tuple[clientlib.Client, int]:
        """The file's shared client, started on first use or after it died."""
        c = E2E._shared
        if c is None or c.proc.poll() is not None or not c.windows():
            if c is not None:
                c.kill()
            mark = self.log.mark()
            c = E2E._shared = self.launch(self.home())
            c.wait_window()
            self.wait_painted(mark, self.wait_loaded(mark)["load"])
        return c, c.windows()[0]

    @classmethod
    def drop_shared(cls) -> None:
        if E2E._shared is not None:
            if E2E._shared.close(10) is None:
                E2E._shared.kill()
            E2E._shared = None

    # ---- the server's log -----------------------------------------------------

    @property
    def log(self):
        return self.sb.server.log

    def requests(self, mark: int, host: str | None = None, route: str | None = None) -> list[dict]:
        return [e for e in self.log.since(mark) if not is_control(e)
                and (host is None or e["host"] == host) and (route is None or e["route"] == route)]

    def reports(self, mark: int, kind: str) -> list[dict]:
        return [e["report"] for e in self.log.since(mark)
                if e["route"] == "/report" and e.get("report", {}).get("kind") == kind]

    def wait_report(self, mark: int, kind: str, timeout: float = 15, pred=lambda r: True) -> dict | None:
        e = self.log.wait_for(lambda e: e["route"] == "/report" and e.get("report", {}).get("kind") == kind
                              and pred(e["report"]), mark, timeout)
        return e["report"] if e else None

    def wait_loaded(self, mark: int, url: str | None = None, timeout: float = 30) -> dict:
        """The 'loaded' report of a top-level application page (of `url` if given)."""
        r = self.wait_report(mark, "loaded", timeout,
                             lambda r: r["top"] and urllib.parse.urlsplit(r["url"]).hostname == APP_HOST
                             and (url is None or r["url"] == url))
        self.assertIsNotNone(r, f"no application page {url or ''} loaded within {timeout}s")
        return r

    def wait_painted(self, mark: int, load: str, timeout: float = 10) -> bool:
        """Waits until the page with this load id has been drawn (clicks land, shots show it)."""
        return self.wait_report(mark, "painted", timeout, lambda r: r["load"] == load) is not None

    def current(self, timeout: float = 5) -> dict:
        """The page now showing: its latest /control poll (load id and URL)."""
        e = self.poll(timeout)
        self.assertIsNotNone(e, "no page is polling: the web view shows no live application page")
        return e

    def poll(self, timeout: float = 2) -> dict | None:
        mark = self.log.mark()
        return self.log.wait_for(lambda e: e["route"] == "/control", mark, timeout)

    def alive(self, load: str, url: str, timeout: float = 3) -> bool:
        """True if the page with this load id is still there, at this URL, polling."""
        mark = self.log.mark()
        e = self.log.wait_for(lambda e: e["route"] == "/control", mark, timeout)
        return bool(e) and e["load"] == load and e["url"] == url

    # ---- driving the page -------------------------------------------------------

    def goto(self, url: str) -> dict:
        """Sends the live page to an application URL and waits until it shows."""
        self.app()
        cur = self.poll()
        if cur is None or cur["host"] != APP_HOST:
            # An earlier case left the web view off the application: start afresh
            # (same profile) so that this case does not inherit the fault.
            self.drop_shared()
            self.app()
            cur = self.current()
        mark = self.log.mark()
        self.sb.server.control.push(f"location.href = {json.dumps(url)};", cur["load"])
        loaded = self.wait_loaded(mark, url)
        self.wait_painted(mark, loaded["load"])
        return loaded

    def run_js(self, js: str, timeout: float = 10) -> dict | None:
        """Runs script in the live page; its 'eval' report (None if the page went away)."""
        cur = self.current()
        mark = self.log.mark()
        cid = self.sb.server.control.push(js, cur["load"])
        return self.wait_report(mark, "eval", timeout, lambda r: r["data"]["id"] == cid)

    # ---- pictures and expected failures -----------------------------------------

    def wait_dialog(self, c: clientlib.Client, title: str, timeout: float = 30) -> int:
        """The client's window titled `title`, once it shows; fails if the client ends first."""
        dialogs = clientlib.wait_until(
            lambda: [w for w in c.windows() if clientlib.title(w, c.display) == title]
            or c.proc.poll() is not None, timeout, 0.1)
        self.assertIsInstance(dialogs, list, f"the client's dialog {title!r} (exit status {c.proc.poll()}; "
                                             f"stderr {c.stderr()[-400:]!r})")
        return dialogs[0]

    def shot(self, name: str, wid: int | None = None) -> str:
        """A screenshot for people to look at: the window `wid` with its frame, or the screen."""
        crop = clientlib.frame(wid, self.sb.display) if wid else None
        time.sleep(0.3)  # the last paint after a load reaches the screen a little later
        return self.sb.screenshot(f"{self.screenshots}/{self.file_name}-{name}.png", crop)

    @staticmethod
    def pixels(path: str, box: tuple[int, int, int, int]) -> list[tuple[int, int, int]]:
        """The RGB pixels of a screenshot inside (x, y, width, height), row by row."""
        x, y, w, h = box
        raw = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=30, check=True).stdout
        return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]

    def page_size(self) -> tuple[int, int, bool]:
        """The live page's innerWidth, innerHeight and whether an element of it is fullscreen."""
        r = self.run_js("return [innerWidth, innerHeight, !!document.fullscreenElement];")
        self.assertIsNotNone(r, "the page answers")
        return tuple(r["data"]["value"])

    def wait_page_size(self, want, timeout: float = 10) -> tuple[int, int, bool]:
        """Polls the page's size until `want(size)` holds; the last size seen."""
        deadline = time.monotonic() + timeout
        while True:
            size = self.page_size()
            if want(size) or time.monotonic() >= deadline:
                return size
            time.sleep(0.2)

    @contextlib.contextmanager
    def case(self, name: str):
        """A subtest; failures of cases listed in expected_failures.py are reported, not counted."""
        key = f"{self.file_name}.{name}"
        reason = EXPECTED_FAILURES.get(key)
        with self.subTest(name):
            if reason is None:
                yield
                return
            try:
                yield
            except AssertionError as e:
                print(f"\nexpected failure {key}: {reason}\n    {str(e).splitlines()[0]}", flush=True)
                return
            raise AssertionError(f"{key} passed but is listed in expected_failures.py ({reason})")


def main() -> None:
    sandbox.enter()
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0].removeprefix("test_")
    root = os.environ.get("VELMORA_E2E_WORK") or os.path.join(HERE, "..", "..", "build", "e2e-work")
    work = os.path.join(root, name)
    shutil.rmtree(work, ignore_errors=True)
    command = os.environ.get("VELMORA_E2E_CLIENT", "")
    if not command or not shutil.which(shlex.split(command)[0]):
        print(f"e2e: client {command!r} is not built; skipped", file=sys.stderr)
        sys.exit(sandbox.SKIP)
    E2E.command = command
    E2E.file_name = name
    E2E.screenshots = os.environ.get("VELMORA_E2E_SCREENSHOTS") or os.path.join(root, "..", "e2e-screenshots")
    screen = getattr(sys.modules["__main__"], "SCREEN", "1400x1000")
    # Never hang: print where every thread is and end before CTest's limit.
    faulthandler.register(signal.SIGUSR1)
    faulthandler.dump_traceback_later(int(os.environ.get("VELMORA_E2E_LIMIT", "400")), exit=True)
    # VELMORA_E2E_WM=0: no window manager, so nothing but the client places
    # and sizes its window.
    E2E.sb = sandbox.Sandbox(work, screen, wm=os.environ.get("VELMORA_E2E_WM", "1") != "0")
    ok = False
    try:
        prog = unittest.main(exit=False, verbosity=2, warnings="ignore")
        ok = prog.result.wasSuccessful()
    finally:
        for c in E2E._all_clients:
            c.kill()
        E2E.sb.close()
        print(f"e2e: logs in {work}, screenshots in {os.path.abspath(E2E.screenshots)}", flush=True)
    sys.stdout.flush()
    os._exit(0 if ok else 1)
