"""The page's process confined: the web process runs under the engine's
sandbox (user, mount and PID namespaces other than the client's, a seccomp
filter, no new privileges), sees nothing of the user's home outside what the
engine gives it, and still loads the page guard. Where the sandbox cannot
start (user namespaces refused, bubblewrap missing, or refused later while
the client runs) the client says so in its own dialog and ends with 101, and
no web process ever runs unconfined."""

import os
import shlex
import socket
import sys
import threading
import time

import client as clientlib
from e2e import E2E, engine_processes, main

HERE = os.path.dirname(os.path.abspath(__file__))
JAIL = (sys.executable, "-B", os.path.join(HERE, "jail.py"))
import jail  # noqa: E402

MODULE = "libvelmora-page-guard.so"
# The engine's own switches that would take the page out of its confinement
# or open it to an inspector, as a snap-packaged terminal or a careless
# script leaves them in the environment.
INSPECTOR_PORT, INSPECTOR_HTTP_PORT = 9222, 9223
ENGINE_SWITCHES = {
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
    "WEBKIT_FORCE_SANDBOX": "0",
    "SNAP": "/snap/terminal/1",
    "SNAP_NAME": "terminal",
    "SNAP_REVISION": "1",
    "WEBKIT_INSPECTOR_SERVER": f"127.0.0.1:{INSPECTOR_PORT}",
    "WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{INSPECTOR_HTTP_PORT}",
}
DIALOG_TITLE = "Velmora: защищённый процесс не запущен"
NAMESPACES = ("user", "mnt", "pid")


def namespace(pid: int, kind: str) -> str | None:
    try:
        return os.readlink(f"/proc/{pid}/ns/{kind}")
    except OSError:
        return None


def environment(pid: int) -> dict[str, str]:
    with open(f"/proc/{pid}/environ", "rb") as f:
        return dict(item.decode(errors="replace").split("=", 1) for item in f.read().split(b"\0") if b"=" in item)


def listening(port: int) -> bool:
    with socket.socket() as s:
        s.settimeout(2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def status_fields(pid: int) -> dict[str, str]:
    with open(f"/proc/{pid}/status") as f:
        return dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)


class WebProcessWatch:
    """Every web process the client starts while it runs, looked at as soon as
    it is seen (every 20 ms): whether it shares the client's user namespace."""

    def __init__(self, client_pid: int):
        self.client_pid = client_pid
        self.client_user_ns = namespace(client_pid, "user")
        self.seen: dict[int, bool] = {}  # pid -> confined
        self.when: dict[int, float] = {}  # pid -> time.monotonic() it was first seen
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self) -> None:
        while not self._stop.is_set():
            for pid in engine_processes(self.client_pid, "WebKitWebProcess"):
                if pid not in self.seen:
                    ns = namespace(pid, "user")
                    if ns is not None:
                        self.seen[pid] = ns != self.client_user_ns
                        self.when[pid] = time.monotonic()
            time.sleep(0.02)

    def stop(self) -> dict[int, bool]:
        self._stop.set()
        self._thread.join(5)
        return self.seen


class Confinement(E2E):
    def test_page_process_confined(self):
        home = self.sb.fresh_home("confined")
        canary = os.path.join(home, "canary-outside-the-profile.txt")
        with open(canary, "w") as f:
            f.write("the page's process must not read this\n")
        mark = self.log.mark()
        c = self.launch(home)
        try:
            wid = c.wait_window()
            self.wait_painted(mark, self.wait_loaded(mark)["load"])
            with self.case("client-runs-as-ordinary-user"):
                self.assertEqual(os.stat(f"/proc/{c.pid}").st_uid, self.sb.uid)
            web = engine_processes(c.pid, "WebKitWebProcess")
            self.assertTrue(web, "the client runs a web process")
            for pid in web:
                with self.case("web-process-in-namespaces-of-its-own"):
                    for kind in NAMESPACES:
                        self.assertNotEqual(namespace(pid, kind), namespace(c.pid, kind),
                                            f"the web process {pid} has a {kind} namespace of its own")
                with self.case("web-process-seccomp-no-new-privileges"):
                    fields = status_fields(pid)
                    self.assertEqual((fields.get("Seccomp"), fields.get("NoNewPrivs")), ("2", "1"),
                                     "a seccomp filter and no new privileges")
                with self.case("home-outside-the-profile-unseen"):
                    root = f"/proc/{pid}/root"
                    self.assertTrue(os.path.isdir(f"{root}/usr/lib"), "the web process's root can be read")
                    self.assertTrue(os.path.exists(canary), "the canary is there for the client")
                    self.assertFalse(os.path.exists(root + canary),
                                     "a file in the home outside the profile is not in the web process's view")
                with self.case("page-guard-loaded-inside"):
                    with open(f"/proc/{pid}/maps") as f:
                        self.assertIn(MODULE, f.read(), "the web process maps the page guard module")
            self.shot("confined", wid)
            self.assertEqual(c.close(), 0)
        finally:
            c.kill()

    def test_engine_switches_in_the_environment_change_nothing(self):
        mark = self.log.mark()
        c = self.launch(self.sb.fresh_home("switches"), **ENGINE_SWITCHES)
        try:
            wid = c.wait_window()
            self.wait_painted(mark, self.wait_loaded(mark)["load"])
            web = engine_processes(c.pid, "WebKitWebProcess")
            self.assertTrue(web, "the client runs a web process")
            for pid in web:
                with self.case("switches-web-process-still-confined"):
                    for kind in NAMESPACES:
                        self.assertNotEqual(namespace(pid, kind), namespace(c.pid, kind),
                                            f"the web process {pid} has a {kind} namespace of its own")
                    self.assertEqual(status_fields(pid).get("Seccomp"), "2", "a seccomp filter")
                with self.case("switches-not-handed-on"):
                    left = sorted(set(environment(pid)) & set(ENGINE_SWITCHES))
                    self.assertEqual(left, [], "no engine switch reaches the web process's environment")
            with self.case("switches-no-inspector"):
                for port in (INSPECTOR_PORT, INSPECTOR_HTTP_PORT):
                    self.assertFalse(listening(port), f"nothing listens on the inspector port {port}")
            self.shot("switches", wid)
            self.assertEqual(c.close(), 0)
        finally:
            c.kill()

    def test_unconfined_web_process_shows_no_page(self):
        # Whatever took the sandbox away (here a bubblewrap that confines
        # nothing), the web process the engine started says from inside that
        # it runs unconfined: it loads nothing and the client ends.
        mark = self.log.mark()
        c = self.launch(self.sb.fresh_home("unconfined"), wrap=(*JAIL, "fake-bwrap"))
        watch = WebProcessWatch(c.pid)
        seen = self.refused_run(c, watch, "unconfined")
        with self.case("unconfined-said-why"):
            self.assertIn("the page's web process runs unconfined", c.stderr())
        with self.case("unconfined-nothing-loaded"):
            self.assertTrue(seen and not any(seen.values()), f"the fake started an unconfined web process: {seen}")
            self.assertEqual(self.requests(mark), [], "nothing was asked of the application's server")

    def test_page_guard_required(self):
        folder = os.path.join(os.path.dirname(shlex.split(self.command)[0]), "webkit-extensions")
        self.assertTrue(os.path.exists(os.path.join(folder, MODULE)), f"the build's module is in {folder}")
        for name, mode, said in (("no-page-guard", "hide-page-guard", "is missing"),
                                 ("broken-page-guard", "broken-page-guard", "did not report")):
            mark = self.log.mark()
            c = self.launch(self.sb.fresh_home(name), wrap=(*JAIL, mode), VELMORA_E2E_PAGE_GUARD_DIR=folder)
            watch = WebProcessWatch(c.pid)
            self.refused_run(c, watch, name)
            with self.case(f"{name}-said-why"):
                self.assertIn(said, c.stderr())
            with self.case(f"{name}-no-page-shown"):
                shown = [r for r in self.reports(mark, "loaded") if r.get("top")]
                self.assertEqual(shown, [], "the application's page never reported a load")

    def refused_run(self, c, watch: WebProcessWatch, name: str):
        """The client's own dialog, its report and status 101; no unconfined web process."""
        try:
            dialog = self.wait_dialog(c, DIALOG_TITLE)
            self.shot(name, dialog)
            clientlib.close_window(dialog, c.display)
            with self.case(f"{name}-exit-101"):
                self.assertEqual(c.wait_exit(20), 101)
            with self.case(f"{name}-report"):
                self.assertIn("confined web process cannot be started", c.stderr())
        finally:
            seen = watch.stop()
            c.kill()
        return seen

    def test_sandbox_cannot_start(self):
        for name, mode in (("no-user-namespaces", "deny-userns"), ("no-bubblewrap", "hide-bwrap")):
            mark = self.log.mark()
            c = self.launch(self.sb.fresh_home(name), wrap=(*JAIL, mode))
            watch = WebProcessWatch(c.pid)
            seen = self.refused_run(c, watch, name)
            with self.case(f"{name}-no-web-process"):
                self.assertEqual(seen, {}, "no web process was started at all")
                self.assertEqual(self.requests(mark), [], "nothing was asked of the application's server")

    def test_sandbox_refused_while_running(self):
        # The client starts confined in a user namespace of its own; then that
        # namespace refuses new ones and the web process is killed: the window
        # must not bring the page back unconfined, nor try again and again.
        mark = self.log.mark()
        c = self.launch(self.sb.fresh_home("later"), wrap=(*JAIL, "own-userns"))
        watch = WebProcessWatch(c.pid)
        try:
            c.wait_window()
            self.wait_painted(mark, self.wait_loaded(mark)["load"])
            before = engine_processes(c.pid, "WebKitWebProcess")
            self.assertTrue(before, "the client runs a web process")
            jail.deny_later(c.pid)
            mark = self.log.mark()
            lost = time.monotonic()
            for pid in before:
                os.kill(pid, 9)
        except BaseException:
            watch.stop()
            c.kill()
            raise
        seen = self.refused_run(c, watch, "refused-later")
        with self.case("refused-later-no-web-process-after-the-loss"):
            self.assertTrue(seen, "the first web process was seen")
            self.assertTrue(all(seen.values()), f"every web process was confined: {seen}")
            self.assertEqual([p for p in seen if watch.when[p] > lost], [], "no web process started again")
            self.assertEqual(self.requests(mark), [], "no page was loaded again")


if __name__ == "__main__":
    main()
