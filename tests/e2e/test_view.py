"""How the page is shown: fullscreen for the page's element (whole screen, no
menu bar, everything back afterwards, however it ends), page zoom with the
keyboard and the wheel (the shared levels, kept across reloads and
navigations), and spelling marks in text fields."""

import re
import time

import client as clientlib
from e2e import E2E, app_url, main

SCREEN = "1600x1000"
SCREEN_W, SCREEN_H = 1600, 1000
VIEW_W, VIEW_H = 1200, 800  # the main window's web view, as the setup hook sizes it
HEADER_RGB = (0x24, 0x40, 0x6b)  # the stand-in page's header bar

FULLSCREEN_PAGE = app_url("/view/fullscreen", button="document.documentElement.requestFullscreen()")
ZOOM_PAGE = app_url("/view/zoom")


def near(rgb, want, tolerance=24) -> bool:
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


class View(E2E):
    # ---- fullscreen --------------------------------------------------------------

    def normal(self, size) -> bool:
        return size[:2] == (VIEW_W, VIEW_H) and not size[2]

    def enter_fullscreen(self) -> tuple[clientlib.Client, int]:
        self.goto(FULLSCREEN_PAGE)
        c, wid = self.app()
        c.focus(wid)
        c.click_center(wid)  # the button: a user's click, which requestFullscreen needs
        size = self.wait_page_size(lambda s: s[2] and s[:2] == (SCREEN_W, SCREEN_H))
        print(f"\n    in fullscreen the page measures {size[0]}x{size[1]}, "
              f"the window {clientlib.geometry(wid, c.display)}", flush=True)
        self.assertEqual(size, (SCREEN_W, SCREEN_H, True), "the page has the whole screen")
        self.assertEqual(clientlib.geometry(wid, c.display), (SCREEN_W, SCREEN_H))
        return c, wid

    def assert_back(self, c: clientlib.Client, wid: int, how: str) -> None:
        size = self.wait_page_size(self.normal)
        print(f"    after {how} the page measures {size[0]}x{size[1]}, "
              f"the window {clientlib.geometry(wid, c.display)}", flush=True)
        self.assertEqual(size, (VIEW_W, VIEW_H, False), "the page's size from before")
        w, h = clientlib.geometry(wid, c.display)
        self.assertEqual(w, VIEW_W)
        self.assertGreater(h, VIEW_H, "the menu bar is back above the page")
        self.assertNotIn("FULLSCREEN", clientlib.wm_state(wid, c.display))

    def test_fullscreen(self):
        with self.case("fullscreen-whole-screen-no-menu-bar"):
            c, wid = self.enter_fullscreen()
            # The top rows of the whole screen are the page's header, not the
            # menu bar. The engine draws the larger page a little after the
            # page has measured it: shots are taken until it shows, or 10 s.
            top = clientlib.wait_until(
                lambda: all(near(p, HEADER_RGB) for p in self.pixels(self.shot("fullscreen"), (0, 0, SCREEN_W, 8))),
                10, 0.3)
            self.assertTrue(top, "the page's header fills the top of the screen")
        with self.case("fullscreen-escape"):
            c.key("Escape")
            self.assert_back(c, wid, "Escape")
            self.shot("after-escape", wid)
        with self.case("fullscreen-page-exits"):
            c, wid = self.enter_fullscreen()
            self.run_js("document.exitFullscreen();")
            self.assert_back(c, wid, "the page's exitFullscreen")
        with self.case("fullscreen-window-manager-ends-it"):
            c, wid = self.enter_fullscreen()
            clientlib.set_wm_state(wid, c.display, False, b"FULLSCREEN")
            self.assert_back(c, wid, "the window manager's end of fullscreen")
        with self.case("fullscreen-f5-reloads"):
            c, wid = self.enter_fullscreen()
            before = self.current()
            mark = self.log.mark()
            c.key("F5")
            after = self.wait_report(mark, "loaded", 15, lambda r: r["top"])
            self.assertIsNotNone(after, "F5 reloads in fullscreen")
            self.assertNotEqual(after["load"], before["load"])
            self.assert_back(c, wid, "F5 (the new document is not fullscreen)")
        with self.case("fullscreen-keeps-maximized"):
            c, wid = self.app()
            clientlib.set_wm_state(wid, c.display, True, b"MAXIMIZED_VERT", b"MAXIMIZED_HORZ")
            maximized = clientlib.wait_until(lambda: "MAXIMIZED_VERT" in clientlib.wm_state(wid, c.display), 10)
            self.assertTrue(maximized, "the window manager maximized the window")
            self.enter_fullscreen()
            c.key("Escape")
            self.wait_page_size(lambda s: not s[2] and s[:2] != (SCREEN_W, SCREEN_H))
            state = clientlib.wait_until(lambda: "MAXIMIZED_VERT" in clientlib.wm_state(wid, c.display)
                                         and "FULLSCREEN" not in clientlib.wm_state(wid, c.display), 10)
            self.assertTrue(state, f"maximized again: {clientlib.wm_state(wid, c.display)}")
            clientlib.set_wm_state(wid, c.display, False, b"MAXIMIZED_VERT", b"MAXIMIZED_HORZ")
            self.wait_page_size(self.normal)

    # ---- zoom ----------------------------------------------------------------------

    def assert_zoom(self, level: float, what: str) -> None:
        want = (round(VIEW_W / level), round(VIEW_H / level))
        size = self.wait_page_size(lambda s: all(abs(a - b) <= 1 for a, b in zip(s[:2], want)), 5)
        self.assertLessEqual(abs(size[0] - want[0]), 1, f"{what}: CSS width {size[0]}, want {want[0]} at {level:.0%}")
        self.assertLessEqual(abs(size[1] - want[1]), 1, f"{what}: CSS height {size[1]}, want {want[1]}")
        if level == 1.0:
            self.assertEqual(size[:2], (VIEW_W, VIEW_H), f"{what}: 100 % restores the size exactly")

    def test_zoom(self):
        self.goto(ZOOM_PAGE)
        c, wid = self.app()
        c.focus(wid)
        steps = (("ctrl+plus", 1.1), ("ctrl+equal", 1.25), ("ctrl+KP_Add", 1.5), ("ctrl+minus", 1.25),
                 ("ctrl+minus", 1.1), ("ctrl+minus", 1.0), ("ctrl+KP_Subtract", 0.9), ("ctrl+minus", 0.8),
                 # Keypad 0 without NumLock is Insert, and Ctrl+Insert is the page's (copy): the
                 # level stays, which the next step shows (it would start from 100 % otherwise).
                 ("ctrl+KP_Insert", 0.8), ("ctrl+minus", 0.75),
                 ("ctrl+0", 1.0))
        with self.case("zoom-keys"):
            for keys, level in steps:
                c.key(keys)
                self.assert_zoom(level, keys)
            print(f"\n    zoom steps checked: {', '.join(f'{k} -> {l:.0%}' for k, l in steps)}", flush=True)
        with self.case("zoom-limits"):
            c.key(*["ctrl+plus"] * 20)
            self.assert_zoom(5.0, "twenty times ctrl+plus")
            c.key(*["ctrl+minus"] * 20)
            self.assert_zoom(0.25, "twenty times ctrl+minus")
            c.key("ctrl+0")
            self.assert_zoom(1.0, "ctrl+0")
        with self.case("zoom-kept-across-reload-and-navigation"):
            c.key("ctrl+plus")
            self.assert_zoom(1.1, "ctrl+plus")
            mark = self.log.mark()
            c.key("F5")
            self.assertIsNotNone(self.wait_report(mark, "loaded", 15, lambda r: r["top"]))
            self.assert_zoom(1.1, "after F5")
            self.goto(app_url("/view/elsewhere"))
            self.assert_zoom(1.1, "after a navigation in the application")
            c.key("ctrl+0")
            self.assert_zoom(1.0, "ctrl+0")
        with self.case("zoom-ctrl-wheel"):
            w, h = clientlib.geometry(wid, c.display)

            def wheel(button: int) -> None:
                clientlib._x("xdotool", "mousemove", "--window", str(wid), str(w // 2), str(h // 2),
                             "keydown", "ctrl", "click", str(button), "keyup", "ctrl", display=c.display)

            wheel(4)  # up
            self.assert_zoom(1.1, "ctrl+wheel up")
            wheel(5)
            wheel(5)
            self.assert_zoom(0.9, "ctrl+wheel down twice")
            c.key("ctrl+0")
            self.assert_zoom(1.0, "ctrl+0")

    # ---- spelling ------------------------------------------------------------------

    SPELLING = (("misspelt-ru", "малако", True), ("misspelt-en", "recieve", True),
                ("correct-ru", "молоко", False), ("correct-en", "receive", False))

    @staticmethod
    def anonymous_mib(pid: int) -> float:
        """The UI process's anonymous memory, where the spell checker keeps its
        dictionaries (Russian and English: over 20 MiB)."""
        with open(f"/proc/{pid}/smaps_rollup") as f:
            return next(int(l.split()[1]) for l in f if l.startswith("Anonymous:")) / 1024

    def test_spelling_marks(self):
        # A client of its own, in which no field has had the focus yet.
        self.drop_shared()
        self.goto(app_url("/view/spelling"))
        c, wid = self.app()
        c.focus(wid)
        before = self.anonymous_mib(c.pid)
        words = [w for _, w, _ in self.SPELLING]
        # Typed as a user types (the engine checks a word when it is finished),
        # one field each, large enough to see the marks.
        r = self.run_js(f"""
            const rects = [];
            {words!r}.forEach((word, i) => {{
              const t = document.createElement('textarea');
              t.spellcheck = true;
              t.style.cssText = 'position:fixed;left:40px;width:520px;height:56px;font:32px sans-serif;' +
                                'border:1px solid #888;background:white;color:black;top:' + (130 + i * 90) + 'px';
              document.body.append(t);
              t.focus();
              document.execCommand('insertText', false, word + ' ');
              const b = t.getBoundingClientRect();
              rects.push([Math.round(b.left), Math.round(b.top), Math.round(b.width), Math.round(b.height)]);
            }});
            document.activeElement.blur();
            return rects;""")
        self.assertIsNotNone(r)
        rects = r["data"]["value"]
        # The view's top left corner on the screen: the window's client area,
        # below the menu bar (what the window has beyond the page's height).
        out = clientlib._x("xwininfo", "-id", str(wid), display=c.display)
        ax = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
        ay = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
        _, wh = clientlib.geometry(wid, c.display)
        crop_x, crop_y = ax, ay + (wh - VIEW_H)

        def red_pixels() -> list[int]:
            path = self.shot("spelling")
            return [sum(1 for p in self.pixels(path, (crop_x + left + 2, crop_y + top + 2, width - 4, height - 4))
                        if p[0] > 160 and p[1] < 100 and p[2] < 100) for left, top, width, height in rects]

        # The check runs after the typing, asynchronously: shots until the
        # misspelt words are marked, or 10 s.
        counts = red_pixels()
        deadline = time.monotonic() + 10
        while (not all(red > 10 for red, (_, _, bad) in zip(counts, self.SPELLING) if bad)
               and time.monotonic() < deadline):
            time.sleep(0.5)
            counts = red_pixels()
        after = self.anonymous_mib(c.pid)
        print(f"\n    UI process anonymous memory {before:.1f} MiB before the first field had the focus, "
              f"{after:.1f} after", flush=True)
        with self.case("spelling-dictionaries-at-first-focus"):
            # Loaded at start, they would already be in `before`.
            self.assertGreater(after - before, 10, "the dictionaries are loaded when a field first has the focus")
        for (name, word, misspelt), red in zip(self.SPELLING, counts):
            with self.case(f"spelling-{name}"):
                print(f"    {word!r}: {red} red pixels under the word", flush=True)
                if misspelt:
                    self.assertGreater(red, 10, f"{word!r} is marked")
                else:
                    self.assertEqual(red, 0, f"{word!r} is not marked")


if __name__ == "__main__":
    main()
