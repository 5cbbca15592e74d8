"""Requests for a new window open nothing, and the page that asked stays."""

import time

import client as clientlib
from e2e import APP, APP_HOST, EVIL, SETTLE, E2E, app_url, main

# (case, page query, how: click | middle | context | js:<script>, (host, route) that must not be requested)
CASES = [
    ("window-open-click-same-origin", {"button": f"window.open('{APP}/t/open')"}, "click", (APP_HOST, "/t/open")),
    ("window-open-click-foreign", {"button": f"window.open('https://{EVIL}/t/open')"}, "click", (EVIL, "/t/open")),
    ("window-open-click-empty-url", {"button": "window.open()"}, "click", None),
    ("window-open-click-features", {"button": f"window.open('{APP}/t/open-features', 'w',"
                                              " 'width=300,height=200,left=10,top=10')"}, "click",
     (APP_HOST, "/t/open-features")),
    ("window-open-without-gesture", {}, f"js:window.open('{APP}/t/open-script')", (APP_HOST, "/t/open-script")),
    ("link-target-blank-same-origin", {"link": f"{APP}/t/blank", "target": "_blank"}, "click",
     (APP_HOST, "/t/blank")),
    ("link-target-blank-foreign", {"link": f"https://{EVIL}/t/blank", "target": "_blank"}, "click",
     (EVIL, "/t/blank")),
    ("link-target-named", {"link": f"{APP}/t/named", "target": "other"}, "click", (APP_HOST, "/t/named")),
    ("form-target-blank", {"form": f"{APP}/t/form-blank", "method": "POST", "target": "_blank"}, "click",
     (APP_HOST, "/t/form-blank")),
    ("link-middle-click", {"link": f"{APP}/t/middle"}, "middle", (APP_HOST, "/t/middle")),
]


class NewWindows(E2E):
    def test_new_window_table(self):
        for name, query, how, target in CASES:
            with self.case(name):
                start = app_url("/page", case=name, **query)
                before = self.goto(start)
                c, wid = self.app()
                managed = len(clientlib.managed_windows(c.display))
                mark = self.log.mark()
                c.focus(wid)
                if how == "click":
                    c.click_center(wid)
                elif how == "middle":
                    c.click_center(wid, button=2)
                else:
                    self.run_js(how[3:], timeout=2)
                time.sleep(SETTLE)
                self.assertEqual(len(c.windows()), 1, "no second window of the client")
                self.assertEqual(len(clientlib.managed_windows(c.display)), managed, "no new window at all")
                if target:
                    host, route = target
                    self.assertEqual(self.requests(mark, host, route), [], "nothing loaded for a new window")
                self.assertTrue(self.alive(before["load"], start), "the page that asked stays as it was")

    def test_context_menu_items_open_no_window(self):
        # The engine's menu for a link holds at most four items (Open Link, Open
        # Link in New Window, Download Linked File, Copy Link Location); a client
        # may leave some out. Choosing each in turn (the menu wraps around)
        # must never open a window; what the others do is their own business.
        for item in range(1, 5):
            with self.case(f"context-menu-item-{item}"):
                self.goto(app_url("/page", item=str(item), link=f"{APP}/t/context-{item}"))
                c, wid = self.app()
                managed = len(clientlib.managed_windows(c.display))
                c.focus(wid)
                c.click_center(wid, button=3)
                time.sleep(0.5)
                if item == 1:
                    self.shot("context-menu", wid)
                c.key(*["Down"] * item, "Return")
                time.sleep(SETTLE)
                self.assertEqual(len(c.windows()), 1, "no second window of the client")
                self.assertEqual(len(clientlib.managed_windows(c.display)), managed, "no new window at all")


if __name__ == "__main__":
    main()
