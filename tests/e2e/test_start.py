"""Start and end: one window titled Velmora with a 1200 x 800 web view on the
base URL, its icon and window class, exit status 0 on close and 101 without a display,
arguments ignored, copies independent, no developer tools."""

import time

import client as clientlib
from e2e import APP_HOST, EVIL, PROFILE, SETTLE, E2E, main

SCREEN = "2600x1800"  # room for the window at GDK_SCALE=2


class Start(E2E):
    def start(self, name: str, args: tuple[str, ...] = (), **env: str):
        home = self.sb.fresh_home(name)
        mark = self.log.mark()
        c = self.launch(home, args, **env)
        wid = c.wait_window()
        loaded = self.wait_loaded(mark)
        self.wait_painted(mark, loaded["load"])
        return c, wid, loaded, mark

    def check_main_window(self, c, wid, loaded, mark, scale: int):
        time.sleep(SETTLE)  # a second window would have come with the first
        self.assertEqual(len(c.windows()), 1, "exactly one window")
        self.assertEqual(clientlib.title(wid, c.display), "Velmora")
        data = loaded["data"]
        self.assertEqual((data["w"], data["h"], data["dpr"]), (1200, 800, scale),
                         "web view: 1200 x 800 CSS pixels at the display scale")
        w, h = clientlib.geometry(wid, c.display)
        self.assertEqual(w, 1200 * scale, "window width in device pixels")
        self.assertGreater(h, 800 * scale, "the menu bar sits above the 1200 x 800 web view")
        first = self.requests(mark, APP_HOST)[0]
        self.assertEqual((first["method"], first["scheme"], first["path"]), ("GET", "https", "/"),
                         "the start URL is the first request")
        self.assertNotEqual(loaded["data"]["title"], "Velmora", "page title differs from the window title")

    def test_main_window(self):
        for scale in (1, 2):
            with self.case(f"main-window-scale-{scale}"):
                c, wid, loaded, mark = self.start(f"scale{scale}", GDK_SCALE=str(scale))
                try:
                    self.check_main_window(c, wid, loaded, mark, scale)
                    with self.case(f"icon-scale-{scale}"):
                        self.assertTrue(clientlib.has_property(wid, "_NET_WM_ICON", c.display),
                                        "_NET_WM_ICON is set")
                    with self.case(f"window-class-scale-{scale}"):
                        self.assertEqual(clientlib.wm_class(wid, c.display), (PROFILE, PROFILE),
                                         "WM_CLASS names the desktop entry (its StartupWMClass)")
                    self.shot(f"main-window-scale-{scale}", wid)
                    with self.case(f"close-exit-0-scale-{scale}"):
                        self.assertEqual(c.close(), 0, "closing the window ends the process with status 0")
                        self.assertEqual(c.windows(), [])
                finally:
                    c.kill()

    def test_no_display(self):
        # Without a display the toolkit cannot start: status 101 and a report.
        for name, env in (("unset", {"DISPLAY": ""}), ("absent-server", {"DISPLAY": ":97"})):
            with self.case(f"no-display-{name}"):
                home = self.sb.fresh_home("nodisplay")
                c = self.launch(home, **env)
                status = c.wait_exit(30)
                c.kill()
                self.assertEqual(status, 101, "exit status without a display")
                err = c.stderr()
                self.assertTrue("could not start Velmora" in err or "Failed to setup app: " in err,
                                f"report on stderr, got {err!r}")

    def test_arguments_change_nothing(self):
        argument_sets = (
            ("--help", "--version"),
            (f"https://{EVIL}/from-argument",),
            ("--gapplication-service",),
            ("--display=:97", "--class=Other", "--name=other", "--", "-x", "file:///etc/passwd"),
        )
        for args in argument_sets:
            with self.case("args " + " ".join(args)):
                c, wid, loaded, mark = self.start("args", args)
                try:
                    self.assertEqual(clientlib.title(wid, c.display), "Velmora")
                    self.assertEqual(clientlib.wm_class(wid, c.display), (PROFILE, PROFILE))
                    self.assertEqual(loaded["url"], f"https://{APP_HOST}/")
                    self.assertEqual(self.requests(mark, EVIL), [], "nothing went to the URL given as argument")
                    self.assertEqual(c.close(), 0)
                finally:
                    c.kill()

    def test_two_copies_side_by_side(self):
        home = self.sb.fresh_home("two")
        mark = self.log.mark()
        a = self.launch(home)
        b = self.launch(home)
        try:
            wa, wb = a.wait_window(), b.wait_window()
            self.assertNotEqual(wa, wb)
            first = self.wait_loaded(mark)
            second = self.wait_report(mark, "loaded", 30,
                                      lambda r: r["top"] and r["load"] != first["load"])
            self.assertIsNotNone(second, "the second copy shows the application too")
            self.wait_painted(mark, first["load"])
            self.wait_painted(mark, second["load"])
            self.assertEqual((len(a.windows()), len(b.windows())), (1, 1))
            self.shot("two-copies")
            self.assertEqual(b.close(), 0, f"closing one copy (its windows then: {b.windows()})")
            self.assertIsNone(a.proc.poll(), "the other copy keeps running")
            self.assertEqual(a.close(), 0)
        finally:
            a.kill()
            b.kill()

    def test_tls_errors_are_not_bypassed(self):
        # The application host answers with a certificate nobody vouches for:
        # the page must not load, and no HTTP request may follow the handshake.
        self.sb.server.present_untrusted_certificate(True)
        try:
            home = self.sb.fresh_home("tls")
            mark = self.log.mark()
            c = self.launch(home)
            try:
                wid = c.wait_window()
                time.sleep(4)  # the failed handshake and whatever the engine shows for it
                self.shot("untrusted-certificate", wid)
                with self.case("untrusted-certificate-not-bypassed"):
                    self.assertEqual(self.requests(mark, APP_HOST), [], "no request after a failed handshake")
                    self.assertEqual(self.reports(mark, "loaded"), [], "the page did not load")
                    self.assertEqual(len(c.windows()), 1)
            finally:
                c.kill()
        finally:
            self.sb.server.present_untrusted_certificate(False)

    def test_close_during_a_load_that_never_answers(self):
        server = self.sb.server
        server.answer_with("silent")
        try:
            c = self.launch(self.sb.fresh_home("silent"))
            try:
                c.wait_window()
                time.sleep(SETTLE)
                with self.case("close-during-unanswered-load-exit-0"):
                    self.assertEqual(c.close(), 0)
            finally:
                c.kill()
        finally:
            server.answer_with("serve")

    def test_developer_tools_do_not_open(self):
        self.addCleanup(self.drop_shared)  # the other cases here count windows
        c, wid = self.app()
        page = self.current()
        c.focus(wid)
        c.click_center(wid)  # focus inside the page, where the engine's own keys act
        for keys in ("F12", "ctrl+shift+i", "ctrl+shift+c", "ctrl+shift+j", "ctrl+alt+i"):
            with self.case(f"devtools-key {keys}"):
                mark = self.log.mark()
                c.key(keys)
                time.sleep(SETTLE)
                self.assertEqual(len(c.windows()), 1, "no inspector window")
                self.assertEqual(self.reports(mark, "resize"), [], "no docked inspector shrank the page")
                self.assertTrue(self.alive(page["load"], page["url"]), "the page is unchanged")


if __name__ == "__main__":
    main()
