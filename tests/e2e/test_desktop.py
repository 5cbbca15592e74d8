"""The desktop around the client: screen readers (the AT-SPI tree from the
application "Velmora" down to the page's elements, and where focus events
land), the keyboard (the menu by F10, Tab round the page), the desktop's
light or dark preference from the Settings portal and, without one, from
GNOME's key, and the desktop's text size and motion settings (XSETTINGS).

One desktop session for the file: a session bus (run as the client's user:
the accessibility bus it starts lets nobody but that user and root connect,
and only that user reach the client), the AT-SPI watcher (atspi_watch.py,
as that user too), a stand-in Settings portal (fake_portal.py) and an
XSETTINGS daemon. Two starts of the client: with the portal, then without it.
"""

import json
import os
import queue
import re
import signal
import subprocess
import threading
import time

import client as clientlib
from e2e import HERE, SETTLE, E2E, app_url, engine_processes, main

PYTHON = "/usr/bin/python3"  # the system's, with its GObject bindings
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><include>/usr/share/dbus-1/session.conf</include>
<policy context="default"><allow user="root"/></policy></busconfig>
"""
PORTAL_LIGHT, PORTAL_DARK, PORTAL_NONE = 2, 1, 0
DOCUMENT = "document web"
ENOUGH = 10  # seconds for an effect that has an event to wait for


class Lines:
    """A helper process speaking JSON lines: what it wrote, and a way to ask."""

    def __init__(self, cmd: list[str], env: dict, user: tuple[int, int] | None):
        ids = {} if user is None else {"user": user[0], "group": user[1], "extra_groups": []}
        self.proc = subprocess.Popen(cmd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     **ids)
        self.seen: list[dict] = []
        self.answers: queue.Queue = queue.Queue()
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self) -> None:
        for line in self.proc.stdout:
            value = json.loads(line)
            with self.lock:
                self.seen.append(value)
            if "event" not in value:
                self.answers.put(value)

    def ask(self, line: str, timeout: float = ENOUGH) -> dict:
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.answers.get(timeout=timeout)

    def mark(self) -> int:
        with self.lock:
            return len(self.seen)

    def since(self, mark: int) -> list[dict]:
        with self.lock:
            return list(self.seen[mark:])

    def wait(self, pred, mark: int = 0, timeout: float = ENOUGH):
        return clientlib.wait_until(lambda: next((v for v in self.since(mark) if pred(v)), None), timeout)

    def close(self) -> None:
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)


def find(node: list, role: str, name: str | None = None) -> list | None:
    """The first node of the AT-SPI tree [role, name, states, children] with this role (and name)."""
    if node[0] == role and (name is None or node[1] == name):
        return node
    return next((f for f in (find(k, role, name) for k in node[3]) if f), None)


class Desktop(E2E):
    bus = watcher = portal = xsettings = None
    xsettings_file = ""

    @classmethod
    def setUpClass(cls):
        home = cls.home()
        run = f"{home}/run"
        with open(f"{cls.sb.work}/session.conf", "w") as f:
            f.write(BUS_CONFIG)
        cls.address = f"unix:path={run}/bus"
        user = (cls.sb.uid, cls.sb.gid)
        env = cls.sb.env(home)
        cls.bus = subprocess.Popen(["dbus-daemon", "--nofork", f"--config-file={cls.sb.work}/session.conf",
                                    f"--address={cls.address}"], env=env, user=user[0], group=user[1],
                                   extra_groups=[], stderr=open(f"{cls.sb.work}/dbus.log", "w"))
        assert clientlib.wait_until(lambda: os.path.exists(f"{run}/bus"), ENOUGH), "the session bus runs"
        env = dict(env, DBUS_SESSION_BUS_ADDRESS=cls.address)
        cls.watcher = Lines([PYTHON, "-B", f"{HERE}/atspi_watch.py"], env, user)
        assert cls.watcher.answers.get(timeout=ENOUGH) == {"ready": True}
        cls.xsettings_file = f"{cls.sb.work}/xsettingsd.conf"
        cls.write_xsettings()
        cls.xsettings = subprocess.Popen(["xsettingsd", "-c", cls.xsettings_file], env=env,
                                         stdout=subprocess.DEVNULL, stderr=open(f"{cls.sb.work}/xsettingsd.log", "w"))
        cls.start_portal(PORTAL_LIGHT)

    @classmethod
    def tearDownClass(cls):
        cls.drop_shared()
        for p in (cls.portal, cls.watcher):
            if p is not None:
                p.close()
        for p in (cls.xsettings, cls.bus):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait(5)

    @classmethod
    def start_portal(cls, scheme: int) -> None:
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=cls.address)
        cls.portal = Lines([PYTHON, "-B", f"{HERE}/fake_portal.py", str(scheme)], env, None)
        assert cls.portal.answers.get(timeout=ENOUGH) == {"ready": True}, "the portal owns its name"

    @classmethod
    def write_xsettings(cls, dpi: int = 96, animations: bool = True, theme: str = "Adwaita") -> None:
        with open(cls.xsettings_file, "w") as f:
            f.write(f'Xft/DPI {dpi * 1024}\nGtk/EnableAnimations {int(animations)}\nNet/ThemeName "{theme}"\n')

    def set_xsettings(self, **values) -> None:
        self.write_xsettings(**values)
        self.xsettings.send_signal(signal.SIGHUP)

    @classmethod
    def launch_in_session(cls, **env: str) -> clientlib.Client:
        return cls.launch(cls.home(), DBUS_SESSION_BUS_ADDRESS=cls.address, NO_AT_BRIDGE="0", **env)

    def app(self):
        if E2E._shared is None or E2E._shared.proc.poll() is not None:
            mark = self.log.mark()
            E2E._shared = self.launch_in_session()
            E2E._shared.wait_window()
            self.wait_painted(mark, self.wait_loaded(mark)["load"])
        return E2E._shared, E2E._shared.windows()[0]

    # ---- what the page and the screen show ----------------------------------------

    def media(self, query: str) -> bool:
        r = self.run_js(f"return matchMedia({json.dumps(query)}).matches;")
        self.assertIsNotNone(r, "the page answers")
        return r["data"]["value"]

    def wait_media(self, query: str, want: bool) -> bool:
        return clientlib.wait_until(lambda: self.media(query) == want, ENOUGH, 0.2) and want or self.media(query)

    def menu_brightness(self, name: str) -> float:
        """The mean brightness (0..255) of the menu bar's empty right part, from a screenshot."""
        c, wid = self.app()
        x, y, w, h = clientlib.frame(wid, c.display)
        path = self.shot(name, wid)  # the window with its frame, from (x, y)
        inner_top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)",
                                  clientlib._x("xwininfo", "-id", str(wid), display=c.display)).group(1))
        px = self.pixels(path, (w - 200, inner_top - y + 4, 150, 10))
        return sum(sum(p) / 3 for p in px) / len(px)

    def focus_events(self, mark: int) -> list[tuple[str, str]]:
        return [(e["role"], e["name"]) for e in self.watcher.since(mark) if e.get("event") == "focus"]

    def wait_focus(self, mark: int, pred, timeout: float = ENOUGH) -> tuple[str, str] | None:
        """The last focus event after `mark` once it satisfies pred (the role and name), else None."""
        def last():
            events = self.focus_events(mark)
            return events[-1] if events and pred(events[-1]) else None
        return clientlib.wait_until(last, timeout, 0.1)

    def wait_focus_quiet(self, mark: int, quiet: float = SETTLE, timeout: float = ENOUGH) -> None:
        """Waits until no focus event has come after `mark` for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        seen = len(self.focus_events(mark))
        while time.monotonic() < deadline:
            time.sleep(quiet)
            now = len(self.focus_events(mark))
            if now == seen:
                return
            seen = now

    def active_element(self) -> str | None:
        r = self.run_js("const e = document.activeElement;"
                        "return e && e !== document.body ? e.id || e.tagName : null;")
        self.assertIsNotNone(r, "the page answers")
        return r["data"]["value"]

    def reload_and_announce(self, keys: tuple[str, ...], title: str) -> None:
        c, wid = self.app()
        before = self.current()["load"]
        mark, events = self.log.mark(), self.watcher.mark()
        c.key(*keys)
        self.assertNotEqual(self.wait_loaded(mark)["load"], before, "the page loaded again")
        self.assertIsNotNone(self.wait_focus(events, lambda e: e[1] == title),
                             f"a focus event names the page; saw {self.focus_events(events)}")

    # ---- cases ------------------------------------------------------------------------

    def test_1_screen_reader_and_keyboard(self):
        events = self.watcher.mark()
        c, wid = self.app()
        start_title = self.run_js("return document.title;")["data"]["value"]
        with self.case("start-announces-the-page"):
            self.assertIsNotNone(self.wait_focus(events, lambda e: e[1] == start_title),
                                 f"the last focus event names the page; saw {self.focus_events(events)}")

        url = app_url("/desktop/page", controls="1")
        self.goto(url)
        title = "Stand-in page app.velmora.ru/desktop/page"
        c.focus(wid)
        with self.case("tree"):
            apps = self.watcher.ask("tree")["tree"]
            app = next((a for a in apps if a[1] == "Velmora"), None)
            self.assertIsNotNone(app, f"an application named Velmora; saw {[a[1] for a in apps]}")
            self.assertEqual(app[0], "application")
            frame = find(app, "frame", "Velmora")
            self.assertIsNotNone(frame, "its window, named Velmora")
            menu = find(frame, "menu", "Velmora")
            self.assertIsNotNone(menu, "the menu, named exactly Velmora (no mnemonic mark)")
            self.assertIsNotNone(find(menu, "menu item", "Перезагрузить"))
            self.assertIsNotNone(find(frame, "filler", title), "the web view is named after its page")
            document = find(frame, DOCUMENT, title)
            self.assertIsNotNone(document, "the page's document, named by its title")
            for role, name in (("heading", "Account"), ("link", "Help"), ("push button", "Save"),
                               ("entry", "Your name")):
                self.assertIsNotNone(find(document, role, name), f"{role} {name!r} in the document")

        for name, keys in (("f5", ("F5",)), ("menu-f10-down-enter", ("F10", "Down", "Return"))):
            with self.case(f"reload-{name}-announces-the-page"):
                self.reload_and_announce(keys, title)

        with self.case("recovery-announces-the-page"):
            # The page's process killed: the window loads the page again by itself.
            events, mark = self.watcher.mark(), self.log.mark()
            for pid in engine_processes(c.pid, "WebKitWebProcess"):
                os.kill(pid, signal.SIGKILL)
            self.wait_loaded(mark, url)
            self.assertIsNotNone(self.wait_focus(events, lambda e: e[1] == title),
                                 f"a focus event names the page; saw {self.focus_events(events)}")
            # The reloaded page can be announced twice, the second time shortly
            # after the first: the next case's keys wait until the
            # announcements are over, or its menu's focus event may come
            # before the page's last one.
            self.wait_focus_quiet(events)

        with self.case("menu-escape-returns-to-the-page"):
            events = self.watcher.mark()
            c.key("F10")
            self.assertIsNotNone(self.wait_focus(events, lambda e: e == ("menu", "Velmora")),
                                 f"F10 opened the menu; saw {self.focus_events(events)}")
            c.key("Escape")
            self.assertIsNotNone(self.wait_focus(events, lambda e: e[1] == title),
                                 f"focus back on the page; saw {self.focus_events(events)}")

        with self.case("tab-goes-round-the-page"):
            for key, want, role, name in (("Tab", "help", "link", "Help"), ("Tab", "save", "push button", "Save"),
                                          ("Tab", "name", "entry", "Your name"),
                                          ("Tab", "help", "link", "Help"),  # past the last: the first again
                                          ("shift+Tab", "name", "entry", "Your name")):  # before the first
                events = self.watcher.mark()
                c.key(key)
                self.assertIsNotNone(self.wait_focus(events, lambda e: e == (role, name)),
                                     f"{key} to {name}; saw {self.focus_events(events)}")
                self.assertEqual(self.active_element(), want, f"{key}: focused element in the page")
                ring = self.run_js("return document.activeElement.matches(':focus-visible');")
                self.assertTrue(ring and ring["data"]["value"], f"{key}: {want} shows its focus ring")
            self.shot("tab-round", wid)

        with self.case("alt-v-stays-with-the-page"):
            events = self.watcher.mark()
            c.key("alt+v")
            time.sleep(SETTLE)
            self.assertNotIn(("menu", "Velmora"), self.focus_events(events), "Alt+V opened no menu")
            self.assertEqual(self.active_element(), "name", "the text field keeps the focus")

        with self.case("a-page-that-focuses-its-field-is-left-alone"):
            # The page puts the focus into its field at its load event: the
            # field is announced, and the page's name must not come after it.
            events = self.watcher.mark()
            self.goto(app_url("/desktop/page", controls="1", run="document.getElementById('name').focus()"))
            self.assertIsNotNone(self.wait_focus(events, lambda e: e == ("entry", "Your name")),
                                 f"the field is announced; saw {self.focus_events(events)}")
            time.sleep(SETTLE)
            self.assertEqual(self.focus_events(events)[-1], ("entry", "Your name"),
                             f"nothing announced after the field; saw {self.focus_events(events)}")
            self.assertEqual(self.active_element(), "name", "the field keeps the focus")

        with self.case("nothing-to-focus-keeps-the-page"):
            self.goto(app_url("/desktop/empty"))
            c.focus(wid)
            events = self.watcher.mark()
            c.key("Tab")
            time.sleep(SETTLE)
            c.key("Tab")
            time.sleep(SETTLE)
            self.assertTrue(self.alive(self.current()["load"], app_url("/desktop/empty")), "the page lives")
            page = [e for e in self.focus_events(events) if e[1] != "Stand-in page app.velmora.ru/desktop/empty"]
            self.assertEqual(page, [], "focus stays on the page, nowhere else")

    def test_2_colour_scheme_from_the_portal(self):
        self.app()
        self.goto(app_url("/desktop/page", controls="1"))
        dark_query = "(prefers-color-scheme: dark)"
        for step, (scheme, dark) in enumerate(((PORTAL_LIGHT, False), (PORTAL_DARK, True), (PORTAL_LIGHT, False),
                                               (PORTAL_DARK, True), (PORTAL_NONE, False))):
            with self.case(f"portal-{step}-{scheme}"):
                if step > 0:
                    self.portal.ask(f"color-scheme {scheme}")
                self.assertEqual(self.wait_media(dark_query, dark), dark, "the page's prefers-color-scheme")
                bright = clientlib.wait_until(lambda: (self.menu_brightness(f"portal-{step}") < 100) == dark,
                                              ENOUGH, 0.3)
                self.assertTrue(bright, f"the menu bar is {'dark' if dark else 'light'}")
        calls = [v["call"] for v in self.portal.since(0) if "call" in v]
        self.assertEqual(calls, ["ReadOne"], "one question at start; changes come as signals")

        with self.case("high-contrast-inverse-is-dark"):
            self.set_xsettings(theme="HighContrastInverse")
            self.assertTrue(self.wait_media(dark_query, True), "the page is dark with the inverse theme")
            self.assertTrue(self.media("(prefers-contrast: more)"), "and high contrast")
            self.assertTrue(clientlib.wait_until(lambda: self.menu_brightness("high-contrast-inverse") < 100,
                                                 ENOUGH, 0.3), "the menu bar is dark")
            self.set_xsettings()
            self.assertFalse(self.wait_media(dark_query, False), "light again with the ordinary theme")

    def test_3_text_size_and_motion(self):
        self.app()
        with self.case("font-dpi-144-scales-by-1.5"):
            size = "return [devicePixelRatio, innerWidth];"
            before = self.run_js(size)["data"]["value"]
            self.set_xsettings(dpi=144)
            after = clientlib.wait_until(lambda: (v := self.run_js(size)["data"]["value"]) != before and v, ENOUGH, 0.3)
            print(f"\n    Xft/DPI 96 -> 144: [devicePixelRatio, innerWidth] {before} -> {after}", flush=True)
            self.assertTrue(after, "the page saw the change while it ran")
            self.assertAlmostEqual(before[1] / after[1], 1.5, delta=0.01, msg="CSS pixels 1.5 times as large")
        with self.case("animations-off-reduces-motion"):
            reduce = "(prefers-reduced-motion: reduce)"
            self.assertFalse(self.media(reduce))
            self.set_xsettings(dpi=144, animations=False)
            self.assertTrue(self.wait_media(reduce, True), "prefers-reduced-motion follows the desktop")
            self.set_xsettings()
            self.assertFalse(self.wait_media(reduce, False))

    def test_4_colour_scheme_from_gnome_settings(self):
        # No portal: the client falls back to GNOME's key. The keyfile
        # backend reads a file the test rewrites (the memory backend lives
        # inside the process and cannot be changed from outside).
        self.drop_shared()
        self.portal.close()
        keyfile = f"{self.home()}/.config/glib-2.0/settings/keyfile"
        os.makedirs(os.path.dirname(keyfile), exist_ok=True)

        def gnome(value: str) -> None:
            with open(keyfile + ".new", "w") as f:
                f.write(f"[org/gnome/desktop/interface]\ncolor-scheme='{value}'\n")
            os.replace(keyfile + ".new", keyfile)
            self.sb.own(os.path.dirname(keyfile))

        gnome("prefer-dark")
        mark = self.log.mark()
        E2E._shared = self.launch_in_session(GSETTINGS_BACKEND="keyfile")
        E2E._shared.wait_window()
        self.wait_painted(mark, self.wait_loaded(mark)["load"])
        dark_query = "(prefers-color-scheme: dark)"
        for step, (value, dark) in enumerate((("prefer-dark", True), ("prefer-light", False), ("prefer-dark", True),
                                               ("default", False))):
            with self.case(f"gnome-{step}-{value}"):
                if step > 0:
                    gnome(value)
                self.assertEqual(self.wait_media(dark_query, dark), dark, "the page's prefers-color-scheme")
                self.assertTrue(clientlib.wait_until(
                    lambda: (self.menu_brightness(f"gnome-{step}") < 100) == dark, ENOUGH, 0.3),
                    f"the menu bar is {'dark' if dark else 'light'}")


if __name__ == "__main__":
    main()
