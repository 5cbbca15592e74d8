"""Navigations of the page: those on the application origin proceed, every other
one is cancelled before its request leaves, and the page stays as it was
(same document, still running, same URL). Frames load other origins freely."""

import os
import subprocess
import sys
import time
import urllib.parse

import client as clientlib

from e2e import APP, APP_HOST, EVIL, IDP, SETTLE, SUB_HOST, E2E, app_url, is_control, main

PAGE = "/page"

# (case, how it is triggered, where it leads, expected)
#   how: "click" on the page's one element, "load" (the page acts by itself),
#        or "js:<script>" run in the page
#   where: (host, scheme, route) that must be reached ("proceed") or never
#          reached ("cancel"); None for targets with no server behind them
#   expected: "proceed" with the URL the page then shows, or "cancel"
CASES = [
    # links
    ("link-same-origin", {"link": f"{APP}/t/link?q=1#frag"}, "click", (APP_HOST, "https", "/t/link"),
     ("proceed", f"{APP}/t/link?q=1#frag")),
    ("link-port-443", {"link": f"https://{APP_HOST}:443/t/port"}, "click", (APP_HOST, "https", "/t/port"),
     ("proceed", f"{APP}/t/port")),
    ("link-foreign", {"link": f"https://{EVIL}/t/link-foreign"}, "click", (EVIL, "https", "/t/link-foreign"),
     "cancel"),
    ("link-subdomain", {"link": f"https://{SUB_HOST}/t/link-sub"}, "click", (SUB_HOST, "https", "/t/link-sub"),
     "cancel"),
    ("link-http-app-host", {"link": f"http://{APP_HOST}/t/link-http"}, "click", (APP_HOST, "http", "/t/link-http"),
     "cancel"),
    ("link-user-info", {"link": f"https://user:pw@{APP_HOST}/t/link-cred"}, "click",
     (APP_HOST, "https", "/t/link-cred"), "cancel"),
    ("link-about-blank", {"link": "about:blank"}, "click", None, "cancel"),
    ("link-data", {"link": "data:text/html,<h1>data page</h1>"}, "click", None, "cancel"),
    ("link-file", {"link": "file:///etc/hostname"}, "click", None, "cancel"),
    ("link-mailto", {"link": f"mailto:someone@{EVIL}"}, "click", None, "cancel"),
    ("link-custom-scheme", {"link": "velmora-e2e://open"}, "click", None, "cancel"),
    # forms
    ("form-get-same-origin", {"form": f"{APP}/t/form-get", "method": "GET"}, "click",
     (APP_HOST, "https", "/t/form-get"), ("proceed", f"{APP}/t/form-get?field=value")),
    ("form-post-same-origin", {"form": f"{APP}/t/form-post", "method": "POST"}, "click",
     (APP_HOST, "https", "/t/form-post"), ("proceed", f"{APP}/t/form-post")),
    ("form-get-foreign", {"form": f"https://{IDP}/t/form-get", "method": "GET"}, "click",
     (IDP, "https", "/t/form-get"), "cancel"),
    ("form-post-foreign", {"form": f"https://{EVIL}/t/form-post", "method": "POST"}, "click",
     (EVIL, "https", "/t/form-post"), "cancel"),
    # script
    ("script-same-origin", {}, f"js:location.assign('{APP}/t/script')", (APP_HOST, "https", "/t/script"),
     ("proceed", f"{APP}/t/script")),
    ("script-foreign", {}, f"js:location.href = 'https://{EVIL}/t/script'", (EVIL, "https", "/t/script"),
     "cancel"),
    ("script-replace-foreign", {}, f"js:location.replace('https://{IDP}/t/replace')",
     (IDP, "https", "/t/replace"), "cancel"),
    ("script-about-blank", {}, "js:location.href = 'about:blank'", None, "cancel"),
    ("script-data", {}, "js:location.href = 'data:text/html,<h1>data</h1>'", None, "cancel"),
    ("script-http-app-host", {}, f"js:location.href = 'http://{APP_HOST}/t/script-http'",
     (APP_HOST, "http", "/t/script-http"), "cancel"),
    # meta refresh
    ("meta-refresh-same-origin", {"meta": f"{APP}/t/meta"}, "load", (APP_HOST, "https", "/t/meta"),
     ("proceed", f"{APP}/t/meta")),
    ("meta-refresh-foreign", {"meta": f"https://{EVIL}/t/meta"}, "load", (EVIL, "https", "/t/meta"), "cancel"),
    # server redirects: the first hop is the application's, the next one is not
    ("redirect-302-same-origin", {"link": app_url("/redirect", code="302", to=f"{APP}/t/r-same")}, "click",
     (APP_HOST, "https", "/t/r-same"), ("proceed", f"{APP}/t/r-same")),
    ("redirect-302-foreign", {"link": app_url("/redirect", code="302", to=f"https://{EVIL}/t/r302")}, "click",
     (EVIL, "https", "/t/r302"), "cancel"),
    ("redirect-307-foreign-post", {"form": app_url("/redirect", code="307", to=f"https://{EVIL}/t/r307"),
                                   "method": "POST"}, "click", (EVIL, "https", "/t/r307"), "cancel"),
    ("redirect-302-http", {"link": app_url("/redirect", code="302", to=f"http://{APP_HOST}/t/r-http")}, "click",
     (APP_HOST, "http", "/t/r-http"), "cancel"),
    ("redirect-302-subdomain", {"link": app_url("/redirect", code="302", to=f"https://{SUB_HOST}/t/r-sub")},
     "click", (SUB_HOST, "https", "/t/r-sub"), "cancel"),
    ("redirect-chain-leaves-and-returns",
     {"link": app_url("/redirect", code="302",
                      to=f"https://{IDP}/redirect?code=302&to=" + urllib.parse.quote(f"{APP}/t/r-back", safe=""))},
     "click", (IDP, "https", "/redirect"), "cancel"),
    # a frame of another origin tries to move the whole page
    ("frame-link-target-top", {"frame": f"https://{EVIL}{PAGE}?" + urllib.parse.urlencode(
        {"link": f"https://{EVIL}/t/top", "target": "_top"})}, "click", (EVIL, "https", "/t/top"), "cancel"),
    ("frame-script-top", {"frame": f"https://{EVIL}{PAGE}?" + urllib.parse.urlencode(
        {"button": f"top.location.href = 'https://{EVIL}/t/top-script'"})}, "click",
     (EVIL, "https", "/t/top-script"), "cancel"),
]


class Navigation(E2E):
    def reached(self, mark: int, target) -> list[str]:
        host, scheme, route = target
        return [f'{e["method"]} {e["scheme"]}://{e["host"]}{e["path"]}'
                for e in self.requests(mark, host, route) if e["scheme"] == scheme]

    def trigger(self, how: str) -> None:
        c, wid = self.app()
        if how == "load":
            time.sleep(1.0)  # the page's own one-second refresh
        elif how == "click":
            c.focus(wid)
            c.click_center(wid)
        elif how.startswith("js:"):
            self.run_js(how[3:], timeout=2)

    def test_navigation_table(self):
        for name, query, how, target, expected in CASES:
            with self.case(name):
                start = app_url(PAGE, case=name, **query)
                mark = self.log.mark()
                before = self.goto(start)
                if "frame" in query:  # the click has to land in a loaded frame
                    self.assertIsNotNone(self.wait_report(mark, "loaded", 10, lambda r: not r["top"]),
                                         "the frame loaded")
                mark = self.log.mark()
                self.trigger(how)
                if expected == "cancel":
                    time.sleep(SETTLE)
                    if target:
                        self.assertEqual(self.reached(mark, target), [],
                                         f"the request to {target} must not leave the machine")
                    self.assertTrue(self.alive(before["load"], start),
                                    "the page is unchanged and still running")
                else:
                    _, url = expected
                    hit = self.log.wait_for(lambda e: not is_control(e)
                                            and (e["host"], e["scheme"], e["route"]) == target, mark, 10)
                    self.assertIsNotNone(hit, f"{target} was requested")
                    self.wait_loaded(mark, url, timeout=10)
                    if name == "form-post-same-origin":
                        self.assertEqual(hit["method"], "POST")
                if name in ("link-foreign", "redirect-302-foreign", "link-same-origin"):
                    self.shot(name, self.app()[1])

    def test_history(self):
        first = app_url(PAGE, step="1")
        second = app_url(PAGE, step="2")
        self.goto(first)
        self.goto(second)
        with self.case("history-back"):
            mark = self.log.mark()
            self.run_js("history.back()", timeout=2)
            cur = self.log.wait_for(lambda e: e["route"] == "/control" and e["url"] == first, mark, 10)
            self.assertIsNotNone(cur, "history.back() returns to the earlier application page")
        with self.case("history-forward"):
            mark = self.log.mark()
            self.run_js("history.forward()", timeout=2)
            cur = self.log.wait_for(lambda e: e["route"] == "/control" and e["url"] == second, mark, 10)
            self.assertIsNotNone(cur, "history.forward() goes to the later application page")

    def test_cross_origin_frames_load(self):
        frames = [
            ("frame-foreign", f"https://{EVIL}{PAGE}?frame-case=1", EVIL),
            ("frame-subdomain", f"https://{SUB_HOST}{PAGE}?frame-case=2", SUB_HOST),
            ("frame-navigates-itself-away", f"https://{EVIL}{PAGE}?" + urllib.parse.urlencode(
                {"run": f"if (location.hostname === '{EVIL}') location.href = 'https://{IDP}{PAGE}?moved=1'"}),
             IDP),
        ]
        for name, src, host in frames:
            with self.case(name):
                mark = self.log.mark()
                start = app_url(PAGE, frame=src)
                before = self.goto(start)
                r = self.wait_report(mark, "loaded", 10,
                                     lambda r: not r["top"] and urllib.parse.urlsplit(r["url"]).hostname == host)
                self.assertIsNotNone(r, f"a frame from {host} loaded inside the application page")
                self.assertTrue(self.alive(before["load"], start), "the application page stays")
                if name == "frame-foreign":
                    self.shot(name, self.app()[1])

    def drag_link_onto(self, url: str, wid: int) -> None:
        """Drags `url` from another program's window and drops it on the web view."""
        src = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "dragsource.py"), url],
                               env=self.sb.env(self.home()), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            swid = clientlib.wait_until(lambda: clientlib.windows_of(src.pid, self.sb.display), 10, 0.1)
            self.assertTrue(swid, "the drag source window appeared")
            d = self.sb.display
            sx, sy, sw, sh = clientlib.frame(swid[0], d)
            tx, ty, tw, th = clientlib.frame(wid, d)
            x0, y0 = sx + sw // 2, sy + sh // 2
            x1, y1 = tx + tw // 2, ty + th // 2 + 40
            xdo = lambda *a: subprocess.run(["xdotool", *map(str, a)], env=dict(os.environ, DISPLAY=d),
                                            timeout=10, check=False)
            xdo("mousemove", x0, y0)
            time.sleep(0.2)
            xdo("mousedown", 1)
            for i in range(1, 21):  # past the drag threshold, then across to the web view
                xdo("mousemove", x0 + (x1 - x0) * i // 20, y0 + (y1 - y0) * i // 20)
                time.sleep(0.03)
            # Over the view, the engine asks the page (its process) whether it
            # takes the drop before it answers the source; released before that
            # answer, the drag ends with no drop. A loaded machine answers late:
            # the pointer stays a while and keeps moving a little, as a hand does.
            for i in range(6):
                time.sleep(0.25)
                xdo("mousemove", x1 + i % 2, y1)
            xdo("mouseup", 1)
        finally:
            src.kill()
            src.wait()

    def test_dropped_links(self):
        # After an external drag the engine's view may keep swallowing clicks
        # for a while; the cases after this one get a fresh client.
        self.addCleanup(self.drop_shared)
        drops = [
            # (case, page query, dropped URL, expected)
            ("drop-foreign-link", {}, f"https://{EVIL}/t/dropped", "cancel"),
            ("drop-onto-page-drop-zone", {"drop": "1"}, f"https://{EVIL}/t/dropped-zone", "page"),
        ]
        for name, query, url, expected in drops:
            with self.case(name):
                self.drop_shared()  # a fresh view: the last drag may not have ended for the engine
                start = app_url(PAGE, case=name, **query)
                before = self.goto(start)
                c, wid = self.app()
                mark = self.log.mark()
                self.drag_link_onto(url, wid)
                time.sleep(SETTLE)
                if expected == "page":
                    drops_seen = self.reports(mark, "drop")
                    self.assertTrue(drops_seen and url in drops_seen[0]["data"]["uri"],
                                    "the drop reached the page's own handler")
                self.assertEqual(self.requests(mark, EVIL), [], "nothing went to the dropped link's host")
                self.assertTrue(self.alive(before["load"], start), "the page is unchanged")


if __name__ == "__main__":
    main()
