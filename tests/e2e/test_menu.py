"""The reload command: menu "Velmora" > "Перезагрузить" and F5 reload an
application page (the server sees the same URL again, the URL stays); an
engine error page for an application URL is reloaded; F5 works with the
keyboard focus inside the page."""

import time

import client as clientlib
from e2e import APP, APP_HOST, SETTLE, E2E, app_url, main


class Menu(E2E):
    def reload_with(self, how: str, page_query: dict | None = None) -> tuple[dict, dict, int]:
        """Shows an application page, triggers the command; (page before, page after, mark)."""
        url = app_url("/menu/page", how=how, **(page_query or {})) + "#section"
        before = self.goto(url)
        c, wid = self.app()
        mark = self.log.mark()
        c.focus(wid)
        if how == "f5":
            c.key("F5")
        elif how == "f5-focus-in-page":
            c.click_center(wid)  # into the page's text field
            c.key("F5")
        elif how == "menu-mouse":
            c.click(wid, 30, 12)  # "Velmora" in the menu bar
            time.sleep(0.4)
            self.shot("menu-open", wid)
            c.click(wid, 60, 40)  # "Перезагрузить", the menu's one item
        elif how == "menu-keyboard":
            c.key("F10")  # the toolkit's key for the menu bar
            time.sleep(0.3)
            c.key("Down", "Return")
        after = self.wait_report(mark, "loaded", 10, lambda r: r["top"])
        return before, after, mark

    def test_reload_application_page(self):
        for how, query in (("f5", None), ("menu-mouse", None), ("menu-keyboard", None),
                           ("f5-focus-in-page", {"input": "1"})):
            with self.case(f"reload-{how}"):
                before, after, mark = self.reload_with(how, query)
                self.assertIsNotNone(after, "the page loaded again")
                self.assertNotEqual(after["load"], before["load"], "a new document")
                self.assertEqual(after["url"], before["url"], "the URL did not change")
                again = [e["path"] for e in self.requests(mark, APP_HOST) if e["route"] == "/menu/page"]
                self.assertEqual(again, [f"/menu/page?how={how}" + ("&input=1" if query else "")],
                                 "the server saw the same URL once more")

    def test_f5_when_page_prevents_default(self):
        # The toolkit runs window accelerators before the focused widget sees the
        # key, so the page cannot keep F5 for itself. Reported, and checked.
        with self.case("reload-f5-page-prevents-default"):
            before, after, mark = self.reload_with("f5-focus-in-page", {"input": "1", "prevent": "1"})
            keys = [r["data"] for r in self.reports(mark, "keydown") if r["data"]["key"] == "F5"]
            print(f"\n    F5 with preventDefault in the page: reloaded={after is not None and after['load'] != before['load']}"
                  f", page saw keydown={keys}", flush=True)
            self.assertIsNotNone(after, "the command reloads even when the page prevents F5's default")
            self.assertNotEqual(after["load"], before["load"])

    def test_error_page_is_reloaded(self):
        # The application host cannot be reached at start: the engine shows its
        # error page for the base URL. F5 tries the host again.
        self.drop_shared()
        self.sb.server.stop()
        try:
            c = self.launch(self.home())
            E2E._shared = c
            wid = c.wait_window()
            time.sleep(3)  # let the failed load settle into the engine's error page
            self.shot("error-page", wid)
        finally:
            self.sb.server.start()
        with self.case("error-page-reload"):
            mark = self.log.mark()
            time.sleep(SETTLE)
            self.assertEqual(self.requests(mark, APP_HOST), [], "the client does not retry by itself")
            c.focus(wid)
            c.key("F5")
            self.wait_loaded(mark, f"{APP}/", timeout=15)
            self.shot("after-error-page-reload", wid)

    def test_f5_elsewhere_goes_to_base_url(self):
        # A correct client never leaves the application origin, so "the web view
        # shows something else" is reached only where a refused navigation leaves
        # an empty page behind (see expected_failures.py). Either way F5 must end
        # on the application: the same page reloaded if it stayed, the base URL
        # if the view was left elsewhere.
        for target in ("velmora-e2e://open", "about:blank"):
            with self.case(f"f5-after-refused-navigation-to-{target.split(':')[0]}"):
                start = app_url("/menu/page", link=target)
                before = self.goto(start)
                c, wid = self.app()
                c.focus(wid)
                c.click_center(wid)
                time.sleep(SETTLE)
                stayed = self.alive(before["load"], start)
                mark = self.log.mark()
                c.key("F5")
                after = self.wait_report(mark, "loaded", 10, lambda r: r["top"])
                print(f"\n    F5 after a refused link to {target}: the page "
                      f"{'stayed' if stayed else 'was replaced'}; F5 loaded {after and after['url']}", flush=True)
                self.assertIsNotNone(after, "F5 shows an application page")
                # An empty page left behind may still report the page's URL.
                self.assertIn(after["url"], (start,) if stayed else (start, f"{APP}/"))
                self.assertNotEqual(after["load"], before["load"])

    def test_f5_held_reloads_once(self):
        # Held down, a key repeats its press; the command runs on the press
        # alone. The letter held in the page's text field first shows that
        # this display repeats held keys at all.
        with self.case("reload-f5-held"):
            url = app_url("/menu/page", how="f5-held", input="1")
            before = self.goto(url)
            c, wid = self.app()
            c.focus(wid)
            c.click_center(wid)  # into the page's text field
            mark = self.log.mark()
            c.hold("a", 1.5)
            repeated = self.wait_report(mark, "keydown", 5, lambda r: r["data"]["key"] == "a" and r["data"].get("repeat"))
            letters = [r for r in self.reports(mark, "keydown") if r["data"]["key"] == "a"]
            self.assertIsNotNone(repeated, "the display repeats a held key")
            mark = self.log.mark()
            c.hold("F5", 1.5)
            after = self.wait_report(mark, "loaded", 10, lambda r: r["top"])
            self.assertIsNotNone(after, "the press reloaded the page")
            self.assertNotEqual(after["load"], before["load"])
            # Any second reload would have started by now; give it the time anyway.
            again = self.wait_report(mark, "loaded", 3, lambda r: r["top"] and r["load"] != after["load"])
            loads = [e["path"] for e in self.requests(mark, APP_HOST) if e["route"] == "/menu/page"]
            print(f"\n    F5 held 1.5 s: {len(loads)} load(s) of the page; 'a' held 1.5 s: {len(letters)} keydowns",
                  flush=True)
            self.assertIsNone(again, "no second reload")
            self.assertEqual(len(loads), 1, "the server saw the page once more, not again and again")


if __name__ == "__main__":
    main()
