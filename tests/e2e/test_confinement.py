"""The page's process confined: the web process runs under the engine's
sandbox (user, mount and PID namespaces other than the client's, a seccomp
filter, no new privileges), sees nothing of the user's home outside what the
engine gives it, and still loads the page guard. Where the sandbox cannot
start (user namespaces refused, bubblewrap missing, or refused later while
the client runs) the client says so in its own dialog and ends with 101, and
no web process ever runs unconfined."""

import os
import sys
import threading
import time

import client as clientlib
from e2e import E2E, engine_processes, main

HERE = os.path.dirname(os.path.abspath(__file__))
JAIL = (sys.executable, "-B", os.path.join(HERE, "jail.py"))
import jail  # noqa: E402

MODULE = "libvelmora-page-guard.so"
DIALOG_TITLE = "Velmora: защищённый процесс не запущен"
NAMESPACES = ("user", "mnt", "pid")


def namespace(pid: int, kind: str) -> str | None:
    try:
        return os.readlink(f"/proc/{pid}/ns/{kind}")
    except OSError:
        return None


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

    def refused_run(self, c, watch: WebProcessWatch, name: str):
        """The client's own dialog, its report and status 101; no unconfined web process."""
        try:
            dialogs = clientlib.wait_until(
                lambda: [w for w in c.windows() if clientlib.title(w, c.display) == DIALOG_TITLE]
                or c.proc.poll() is not None, 30, 0.1)
            self.assertIsInstance(dialogs, list, f"the client's dialog (exit status {c.proc.poll()}; "
                                                 f"stderr {c.stderr()[-400:]!r})")
            dialog = dialogs[0]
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
