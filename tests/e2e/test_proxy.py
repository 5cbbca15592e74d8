"""Behind a company's proxy: the client reaches the application only through
the proxy the desktop names, and only the proxy and the application's own
origin may ask for a password.

The proxy (proxy.py) is the only way to the stand-in here: the hosts file
sends the stand-in's names to 192.0.2.1, an address with no route in the
sandbox's network namespace, so a direct connection fails at once ("network
unreachable"); the proxy alone knows that the names live on 127.0.0.1. The
client learns of the proxy the way a desktop tells programs: https_proxy and
no_proxy, which GIO's default resolver here (libproxy's, through
glib-networking) reads, or GNOME's proxy keys when the desktop is GNOME (then
GIO takes GNOME's resolver, which reads GSettings and ignores the variables;
the keys are written to GSettings' keyfile backend).

The engine's prompt for credentials is drawn inside the web view and dims the
page; cases see it as a darkened view and type into it with xdotool. A third
proxy inspects TLS with a CA of its own, trusted once added to the sandbox's
system bundle."""

import os
import ssl
import subprocess
import time

import proxy as proxylib
import sandbox
from e2e import APP_HOST, EVIL, SETTLE, E2E, app_url, clientlib, main

UNROUTED = "192.0.2.1"  # TEST-NET-1: no route in the sandbox's namespace
USER, PASSWORD = "ivanov", "Secret-123"
ASKING = ("127.0.0.1", 3128)  # wants Basic credentials
OPEN = ("127.0.0.1", 3129)  # wants none
INSPECTING = ("127.0.0.1", 3130)  # ends TLS with a CA of its own


def told_of(via: proxylib.ConnectProxy) -> dict:
    """The variables by which a desktop names its proxy to programs."""
    return dict(https_proxy=via.url, HTTPS_PROXY=via.url, no_proxy="localhost,127.0.0.1")


class Proxy(E2E):
    @classmethod
    def setUpClass(cls):
        hosts = f"{cls.sb.work}/hosts"  # bind-mounted over /etc/hosts: written in place
        with open(hosts) as f:
            text = f.read()
        with open(hosts, "w") as f:
            f.write(text.replace("127.0.0.1 app.", f"{UNROUTED} app."))
        cls.asking = proxylib.ConnectProxy(f"{cls.sb.work}/proxy-asking.jsonl", ASKING, credentials=(USER, PASSWORD))
        cls.open = proxylib.ConnectProxy(f"{cls.sb.work}/proxy-open.jsonl", OPEN)
        cls.asking.start()
        cls.open.start()
        d = f"{cls.sb.work}/inspecting-ca"
        os.makedirs(d, exist_ok=True)
        cls.inspecting_ca, cert, key = sandbox.make_ca(d, name="Velmora test inspecting proxy CA")
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(cert, key)
        tls.set_alpn_protocols(["http/1.1"])
        cls.inspecting = proxylib.ConnectProxy(f"{cls.sb.work}/proxy-inspecting.jsonl", INSPECTING,
                                               inspect=tls, upstream_ca=cls.sb.ca)
        cls.inspecting.start()

    @classmethod
    def tearDownClass(cls):
        cls.asking.stop()
        cls.open.stop()
        cls.inspecting.stop()

    def start(self, name: str, via: proxylib.ConnectProxy | None, **env: str) -> tuple[clientlib.Client, int]:
        """A client with a fresh home, told of `via` by the environment (None: no proxy)."""
        if via is not None:
            env = dict(told_of(via), **env)
        c = self.launch(self.sb.fresh_home(name), **env)
        self.addCleanup(c.kill)
        return c, c.wait_window()

    def dimmed(self, c: clientlib.Client, wid: int, name: str) -> bool:
        """Whether the engine's prompt shades the view (white, or the page, otherwise)."""
        shot = self.shot(name)
        x, y, w, h = clientlib.frame(wid, c.display)
        middle = self.pixels(shot, (x + w // 2 - 100, y + h // 2 + 150, 20, 20))
        return sum(sum(p) for p in middle) / (3 * len(middle)) < 200

    def wait_prompt(self, c, wid, name: str, timeout: float = 15) -> bool:
        return bool(clientlib.wait_until(lambda: self.dimmed(c, wid, name), timeout, 0.5))

    def answer_prompt(self, c, wid, user: str, password: str) -> None:
        c.focus(wid)
        clientlib._x("xdotool", "type", "--delay", "20", user, display=c.display)
        c.key("Tab")
        clientlib._x("xdotool", "type", "--delay", "20", password, display=c.display)
        c.key("Return")

    def wait_connect(self, via: proxylib.ConnectProxy, mark: int, auth: str, timeout: float = 15) -> dict | None:
        return via.log.wait_for(lambda e: e["method"] == "CONNECT" and e["host"] == APP_HOST and e["auth"] == auth,
                                mark, timeout)

    def test_authenticating_proxy(self):
        pmark, smark = self.asking.log.mark(), self.log.mark()
        c, wid = self.start("asking", self.asking)
        with self.case("prompt-for-the-proxy"):
            self.assertIsNotNone(self.wait_connect(self.asking, pmark, "missing"), "the client asked the proxy")
            self.assertTrue(self.wait_prompt(c, wid, "prompt"), "the engine's prompt for the proxy's password")
            self.assertEqual(self.log.since(smark), [], "nothing reached the application without the proxy")
        with self.case("wrong-credentials-ask-again"):
            pmark = self.asking.log.mark()
            self.answer_prompt(c, wid, USER, "wrong")
            self.assertIsNotNone(self.wait_connect(self.asking, pmark, "wrong"), "the typed credentials were sent")
            time.sleep(SETTLE)
            self.assertTrue(self.wait_prompt(c, wid, "prompt-again"), "asked again")
            self.assertEqual(self.log.since(smark), [], "the application did not load")
        with self.case("right-credentials-load-the-application"):
            pmark = self.asking.log.mark()
            self.answer_prompt(c, wid, USER, PASSWORD)
            self.assertIsNotNone(self.wait_connect(self.asking, pmark, "right"), "the right credentials were sent")
            loaded = self.wait_loaded(smark)
            self.wait_painted(smark, loaded["load"])
            self.shot("loaded", wid)
        E2E._shared = c  # goto() and run_js() drive this client from here on
        with self.case("later-connections-without-a-second-prompt"):
            pmark = self.asking.log.mark()
            self.sb.server.cut_connections()  # every tunnel ends: the next request needs a new CONNECT
            self.goto(app_url("/later", n="1"))
            self.assertTrue(self.wait_connect(self.asking, pmark, "right", 1), "a new tunnel, with the credentials")
            self.assertFalse(self.dimmed(c, wid, "later"), "no prompt")
        with self.case("foreign-navigation-refused-nothing-through-the-proxy"):
            cur = self.current()
            pmark, mark = self.asking.log.mark(), self.log.mark()
            self.sb.server.control.push(f"location.href = 'https://{EVIL}/page';", cur["load"])
            time.sleep(2 * SETTLE)
            self.assertTrue(self.alive(cur["load"], cur["url"]), "the page stays")
            self.assertEqual(self.asking.connects(pmark, EVIL), [], "no tunnel to the foreign host")
            self.assertEqual(self.requests(mark, EVIL), [])
        with self.case("foreign-401-no-prompt"):
            mark = self.log.mark()
            self.goto(app_url("/page", frame=f"https://{EVIL}/auth"))
            self.assertIsNotNone(self.log.wait_for(lambda e: e["route"] == "/auth" and e["host"] == EVIL, mark, 10),
                                 "the frame asked its server, through the proxy")
            time.sleep(SETTLE)  # a prompt would be up by now
            self.assertFalse(self.dimmed(c, wid, "foreign-401"), "no prompt for another site")
            self.assertEqual(len(self.requests(mark, EVIL, "/auth")), 1, "asked once, no credentials sent")
        with self.case("proxy-down-offline-page-then-back-by-itself"):
            self.asking.stop()
            try:
                mark = self.log.mark()
                c.focus(wid)
                c.key("F5")
                time.sleep(5)  # the failure and the client's own page in its place
                self.shot("proxy-down", wid)
                self.assertEqual(self.reports(mark, "loaded"), [], "no page while the proxy is down")
            finally:
                self.asking.start()
            loaded = self.wait_loaded(mark, timeout=40)
            self.wait_painted(mark, loaded["load"])
            self.assertFalse(self.dimmed(c, wid, "proxy-back"), "no second prompt")
        E2E._shared = None
        self.assertEqual(c.close(), 0)

    def test_open_proxy_and_no_way_around_it(self):
        gnome = {"XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "keyfile"}
        rows = (
            # name, proxy in the environment, extra environment, GNOME's proxy
            # mode in the keyfile (None: no keyfile), the proxy expected to
            # carry the page (None: no page)
            ("direct-connection-fails", None, {}, None, None),
            ("environment", self.open, {}, None, self.open),
            ("gnome-keys", None, gnome, "manual", self.open),
            # Under GNOME the variables are not read: the keys say "none".
            ("gnome-keys-say-none", self.open, gnome, "none", None),
        )
        for name, via, extra, mode, carrier in rows:
            with self.case(name):
                pmark, mark = self.open.log.mark(), self.log.mark()
                env = dict(extra)
                home = self.sb.fresh_home(name)
                if mode is not None:
                    os.makedirs(f"{home}/.config/glib-2.0/settings", exist_ok=True)
                    with open(f"{home}/.config/glib-2.0/settings/keyfile", "w") as f:
                        f.write(f"[system/proxy]\nmode='{mode}'\n\n[system/proxy/https]\n"
                                f"host='{OPEN[0]}'\nport={OPEN[1]}\n")
                if via is not None:
                    env.update(told_of(via))
                c = self.launch(home, **env)
                try:
                    wid = c.wait_window()
                    if carrier is None:
                        time.sleep(5)
                        self.shot(name, wid)
                        self.assertEqual(self.reports(mark, "loaded"), [], "no page without the proxy")
                        self.assertEqual(self.open.connects(pmark), [])
                    else:
                        self.wait_loaded(mark)
                        self.assertTrue(self.wait_connect(carrier, pmark, "none", 1), "through the proxy")
                        self.assertFalse(self.dimmed(c, wid, name), "no prompt")
                    self.assertEqual(c.close(), 0)
                finally:
                    c.kill()

    def test_prompt_under_a_russian_locale(self):
        # The prompt is the engine's, in the engine's translation: for
        # people to look at (ru-prompt.png). WebKitGTK 2.50's Russian
        # catalogue has none of the dialog's strings, so it shows in English.
        # The locale is made here (LOCPATH), not installed on the machine.
        locales = f"{self.sb.work}/locale"
        os.makedirs(locales, exist_ok=True)
        made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", f"{locales}/ru_RU.UTF-8"],
                              capture_output=True, text=True, timeout=120)
        self.assertIn(made.returncode, (0, 1), made.stderr)  # 1: made, with warnings
        pmark = self.asking.log.mark()
        c, wid = self.start("russian", self.asking, LANG="ru_RU.UTF-8", LOCPATH=locales)
        self.assertIsNotNone(self.wait_connect(self.asking, pmark, "missing"))
        self.assertTrue(self.wait_prompt(c, wid, "ru-prompt"))
        c.kill()

    def test_tls_inspecting_proxy(self):
        # A company's proxy that reads HTTPS: the client trusts it exactly when
        # its CA is in the system's bundle, as every other program does.
        bundle = f"{self.sb.work}/pki/ca-certificates.crt"  # bind-mounted over the system's
        for name, trusted in (("inspecting-proxy-untrusted", False), ("inspecting-proxy-trusted", True)):
            with self.case(name):
                if trusted:
                    with open(bundle, "ab") as out, open(self.inspecting_ca, "rb") as f:
                        out.write(b"\n" + f.read())
                pmark, mark = self.inspecting.log.mark(), self.log.mark()
                c, wid = self.start(name, self.inspecting)
                self.assertIsNotNone(self.wait_connect(self.inspecting, pmark, "none"), "through the proxy")
                if trusted:
                    self.wait_loaded(mark)
                else:
                    time.sleep(5)
                    self.assertEqual(self.requests(mark), [], "nothing reached the application")
                self.shot(name, wid)
                self.assertEqual(c.close(), 0)


if __name__ == "__main__":
    main()
