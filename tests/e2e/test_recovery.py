"""The window heals itself: a killed web process brings the page back with no
key pressed (at most three times a minute, then a page of the client's own);
a killed network process changes nothing; a server that cannot be reached
gets the client's own Russian page, retried by a timer, by the network coming
back (at once, even while a try hangs, and the schedule afresh), by its button
and by F5; a certificate failure gets a page that says
the connection is not secure, with no retry loop and no way around it."""

import json
import os
import signal
import subprocess
import time

from e2e import APP_HOST, EVIL, SETTLE, E2E, app_url, engine_processes, main

# The retry button on the client's own pages, in the window's coordinates
# (the page centres its text in the 1200 x 800 view below the menu bar).
RETRY_BUTTON = (396, 506)
# The page's schedule tries 2 and 6 s after a failure, then not before 14 s:
# a try in between was not the timer's.
BETWEEN_TRIES = 7.0
BEFORE_TIMER = 6.5
# A network that comes back starts the schedule afresh: a try at once, and
# should it fail, the next 2 s later (not the 16 s the schedule had reached).
AFTER_NETWORK_BACK = 4.0


# GIO's network monitor reads the whole routing table again a second after
# each change; a route removed while it reads can stay in its list, and adding
# it back then says nothing. Each change waits for the last one's reading.
MONITOR_RELOAD = 1.5


def add_default_route() -> None:
    subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)


def del_default_route() -> None:
    time.sleep(MONITOR_RELOAD)
    subprocess.run(["ip", "route", "del", "default"], check=False)
    time.sleep(MONITOR_RELOAD)


def wait_for(condition, timeout: float) -> bool:
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class Recovery(E2E):
    def kill_engine(self, c, kind: str) -> None:
        pids = engine_processes(c.pid, kind)
        self.assertTrue(pids, f"the client runs a {kind}")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)

    def refused_foreign_navigation(self) -> None:
        page = self.current()
        mark = self.log.mark()
        self.sb.server.control.push(f"location.href = {json.dumps(f'https://{EVIL}/after-recovery')};",
                                    page["load"])
        time.sleep(SETTLE)
        self.assertEqual(self.requests(mark, EVIL), [], "nothing went to the foreign host")
        self.assertTrue(self.alive(page["load"], page["url"]), "the recovered page stays")

    def test_web_process_killed(self):
        self.addCleanup(self.drop_shared)  # its budget is spent for a minute
        c, wid = self.app()
        address = app_url("/recovering", n="1")
        self.goto(address)
        first_kill = time.monotonic()
        for n in (1, 2, 3):
            with self.case(f"killed-{n}-page-back-by-itself"):
                mark = self.log.mark()
                t0 = time.monotonic()
                self.kill_engine(c, "WebKitWebProcess")
                loaded = self.wait_loaded(mark, address)
                print(f"\nweb process killed ({n}): the page was back after {time.monotonic() - t0:.2f} s",
                      flush=True)
                self.wait_painted(mark, loaded["load"])
            if n == 1:
                self.shot("recovered", wid)
                with self.case("foreign-navigation-refused-after-recovery"):
                    self.refused_foreign_navigation()
        with self.case("killed-4-within-a-minute-own-page-no-loop"):
            mark = self.log.mark()
            self.kill_engine(c, "WebKitWebProcess")
            time.sleep(5 * SETTLE)
            self.assertLess(time.monotonic() - first_kill, 60, "four losses within the minute")
            self.shot("stopped", wid)
            self.assertEqual(self.requests(mark, APP_HOST), [], "no further automatic load")
            self.assertEqual(self.reports(mark, "loaded"), [])
            self.assertEqual(len(c.windows()), 1)
        with self.case("stopped-page-button-loads-again"):
            mark = self.log.mark()
            c.click(wid, *RETRY_BUTTON)
            self.wait_loaded(mark, address)
        with self.case("still-within-the-minute-stopped-again-f5-loads-again"):
            # The user's load is not the window's: the budget stays spent.
            mark = self.log.mark()
            self.kill_engine(c, "WebKitWebProcess")
            time.sleep(3 * SETTLE)
            self.assertEqual(self.requests(mark, APP_HOST), [], "no automatic load")
            c.focus(wid)
            c.key("F5")
            self.wait_loaded(mark, address)

    def test_network_process_killed(self):
        c, _ = self.app()
        self.kill_engine(c, "WebKitNetworkProcess")
        with self.case("network-process-killed-page-reaches-origin"):
            self.goto(app_url("/after-network-process", n="1"))
            self.assertIsNotNone(self.poll(5), "the page goes on polling its origin")

    def offline_then(self, c, wid, action, name: str) -> None:
        """Makes the page fail (F5 with every connection cut), then lets the
        server answer again and does `action` between two timer tries."""
        server = self.sb.server
        server.answer_with("hang-up")
        try:
            mark = self.log.mark()
            c.focus(wid)
            c.key("F5")
            time.sleep(BETWEEN_TRIES)
            self.assertEqual(self.reports(mark, "loaded"), [], "no page while every connection is cut")
            self.shot(f"offline-{name}", wid)
        finally:
            server.answer_with("serve")
        mark = self.log.mark()
        action()
        self.wait_loaded(mark, timeout=BEFORE_TIMER)

    def test_host_unreachable(self):
        server = self.sb.server
        server.stop()
        c = self.launch(self.sb.fresh_home("down"))
        try:
            wid = c.wait_window()
            time.sleep(3)  # the first failure and the page that takes its place
            self.shot("offline", wid)
            with self.case("host-down-at-start-back-by-itself"):
                mark = self.log.mark()
                t0 = time.monotonic()
                server.start()
                loaded = self.wait_loaded(mark, timeout=40)
                print(f"\nhost back: the page was back by itself after {time.monotonic() - t0:.2f} s",
                      flush=True)
                self.wait_painted(mark, loaded["load"])
            with self.case("retry-button"):
                self.offline_then(c, wid, lambda: c.click(wid, *RETRY_BUTTON), "button")
            with self.case("f5"):
                self.offline_then(c, wid, lambda: (c.focus(wid), c.key("F5")), "f5")
            with self.case("network-back"):
                try:
                    self.offline_then(c, wid, add_default_route, "network")
                finally:
                    del_default_route()
            with self.case("network-back-while-a-try-hangs-loads-at-once"):
                # The timer's try went out before the network came back and
                # hangs there: a new load goes at once instead of waiting for it.
                server.answer_with("hang-up")
                try:
                    before = server.accepted
                    c.focus(wid)
                    c.key("F5")
                    self.assertTrue(wait_for(lambda: server.accepted > before, 5), "F5 tried the server")
                    time.sleep(SETTLE / 2)  # the failure and the offline page; its try comes after 2 s
                    held = server.accepted
                    server.answer_with("stall")
                    self.assertTrue(wait_for(lambda: server.accepted > held, 5), "the timer's try is under way")
                finally:
                    server.answer_with("serve")
                mark = self.log.mark()
                try:
                    add_default_route()
                    self.wait_loaded(mark, timeout=BEFORE_TIMER)
                finally:
                    del_default_route()
                    server.release_stalled()
            with self.case("network-back-restarts-the-schedule"):
                server.answer_with("hang-up")
                try:
                    try:
                        c.focus(wid)
                        c.key("F5")
                        time.sleep(BETWEEN_TRIES)  # the tries after 2 and 6 s; the next waits 8 s
                        before = server.accepted
                        add_default_route()
                        time.sleep(AFTER_NETWORK_BACK)
                        tries = server.accepted - before
                        print(f"\nnetwork back, server still failing: {tries} connections in "
                              f"{AFTER_NETWORK_BACK} s", flush=True)
                        self.assertGreaterEqual(tries, 2, "a try at once and the next 2 s after it")
                        mark = self.log.mark()
                    finally:
                        server.answer_with("serve")
                    self.wait_loaded(mark, timeout=BEFORE_TIMER)  # the next try, 4 s after the last
                finally:
                    del_default_route()
            with self.case("http-error-status-shown-as-it-is"):
                mark = self.log.mark()
                self.sb.server.control.push(f"location.href = {json.dumps(app_url('/redirect', code='503', to='/'))};",
                                            self.current()["load"])
                time.sleep(3 * SETTLE)
                statuses = [e for e in self.log.since(mark) if e["route"] == "/redirect"]
                self.assertEqual(len(statuses), 1, "the error page was fetched once, not retried")
            with self.case("close-while-retrying-exit-0"):
                server.answer_with("hang-up")
                try:
                    c.focus(wid)
                    c.key("F5")
                    time.sleep(3)  # the offline page, its timer running
                    self.assertEqual(c.close(), 0)
                finally:
                    server.answer_with("serve")
        finally:
            if not server.running():
                server.start()
            c.kill()

    def test_network_failures(self):
        # The failures the host-down and hang-up cases leave out; each gets the
        # offline page, and its timer brings the page back once the cause is gone.
        server = self.sb.server
        hosts = f"{self.sb.work}/hosts"  # bind-mounted over /etc/hosts
        with open(hosts) as f:
            known = f.read()

        def write_hosts(text: str) -> None:
            with open(hosts, "w") as f:
                f.write(text)

        rows = (
            # name, make it fail, undo, how long the failure takes to show
            ("name-not-resolved", lambda: write_hosts("127.0.0.1 localhost\n"), lambda: write_hosts(known), 3),
            ("no-answer", lambda: server.answer_with("silent"), lambda: server.answer_with("serve"), 14),
        )
        for name, fail, undo, shows_after in rows:
            with self.case(f"{name}-offline-page-back-by-itself"):
                mark = self.log.mark()
                fail()
                c = None
                try:
                    # A client of its own: the engine keeps names it resolved.
                    c = self.launch(self.sb.fresh_home(name))
                    wid = c.wait_window()
                    time.sleep(shows_after)
                    self.shot(f"offline-{name}", wid)
                    self.assertEqual(self.reports(mark, "loaded"), [], "no page while the failure lasts")
                finally:
                    undo()
                try:
                    self.wait_loaded(mark, timeout=40)
                    self.assertEqual(c.close(), 0)
                finally:
                    if c is not None:
                        c.kill()

    def test_certificate_failure(self):
        server = self.sb.server
        server.present_untrusted_certificate(True)
        try:
            mark = self.log.mark()
            c = self.launch(self.sb.fresh_home("tls"))
            try:
                wid = c.wait_window()
                time.sleep(3)
                before = server.accepted
                time.sleep(10)
                self.shot("insecure", wid)
                with self.case("certificate-failure-no-retry-loop"):
                    self.assertLessEqual(server.accepted - before, 1, "connections in 10 s after the failure")
                with self.case("certificate-failure-no-bypass"):
                    self.assertEqual(self.requests(mark, APP_HOST), [], "no request after a failed handshake")
                    self.assertEqual(self.reports(mark, "loaded"), [])
                with self.case("certificate-failure-retry-button"):
                    server.present_untrusted_certificate(False)
                    mark = self.log.mark()
                    c.click(wid, *RETRY_BUTTON)
                    self.wait_loaded(mark)
            finally:
                c.kill()
        finally:
            server.present_untrusted_certificate(False)


if __name__ == "__main__":
    main()
