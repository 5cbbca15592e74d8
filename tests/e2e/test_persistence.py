"""The profile (and so the sign-in) survives a restart, lives in
$XDG_DATA_HOME/ru.velmora.client, and removing that folder starts afresh; it
survives a kill, and a damaged, blocked or full profile never stops a start
that can go on."""

import json
import os
import shutil
import signal
import subprocess
import time

import client as clientlib
from e2e import APP, APP_HOST, PROFILE, E2E, main

SET = ("document.cookie = 'session=kept; max-age=86400; secure; path=/';"
       "localStorage.setItem('signed-in', 'yes'); return document.cookie;")
GET = "return JSON.stringify({cookie: document.cookie, stored: localStorage.getItem('signed-in')});"


class Persistence(E2E):
    def restart(self) -> tuple[dict, dict]:
        """Closes the client as a user would, starts it again; the first request and the page's view."""
        self.assertEqual(E2E._shared.close(), 0)
        E2E._shared = None
        mark = self.log.mark()
        self.app()
        first = self.requests(mark, APP_HOST)[0]
        got = self.run_js(GET)
        self.assertIsNotNone(got)
        import json
        return first, json.loads(got["data"]["value"])

    def test_profile_survives_restart_and_removal_starts_afresh(self):
        self.sb.fresh_home("home")
        self.app()
        r = self.run_js(SET)
        self.assertIn("session=kept", r["data"]["value"])
        data = os.path.join(self.home(), ".local/share", PROFILE)
        cache = os.path.join(self.home(), ".cache", PROFILE)

        with self.case("profile-folder"):
            self.assertTrue(os.path.isdir(data), f"profile in {data}")
        with self.case("cache-folder"):
            self.assertTrue(os.path.isdir(cache), f"cache in {cache}")
        with self.case("survives-restart"):
            first, seen = self.restart()
            self.assertIn("session=kept", first["cookie"], "the cookie goes with the first request")
            self.assertEqual(seen, {"cookie": "session=kept", "stored": "yes"})
        with self.case("removing-profile-starts-afresh"):
            self.assertEqual(E2E._shared.close(), 0)
            E2E._shared = None
            shutil.rmtree(data)
            mark = self.log.mark()
            self.app()
            self.assertEqual(self.requests(mark, APP_HOST)[0]["cookie"], "")
            got = self.run_js(GET)
            import json
            self.assertEqual(json.loads(got["data"]["value"]), {"cookie": "", "stored": None})
            self.assertTrue(os.path.isdir(data), "the profile folder is made again")
        self.assertTrue(APP)

    def start_in(self, home: str):
        """Starts a client on `home`, the only one running (the page helpers
        talk to whichever page polls); the client and its first loaded page."""
        self.drop_shared()
        mark = self.log.mark()
        c = self.launch(home)
        c.wait_window()
        loaded = self.wait_loaded(mark)
        self.wait_painted(mark, loaded["load"])
        return c, loaded

    def test_sign_in_survives_sigkill(self):
        home = self.sb.fresh_home("killed")
        c, _ = self.start_in(home)
        try:
            self.assertIn("session=kept", self.run_js(SET)["data"]["value"])
            time.sleep(2)
            os.killpg(c.pid, signal.SIGKILL)
            c.wait_exit(10)
        finally:
            c.kill()
        c, _ = self.start_in(home)
        try:
            with self.case("sigkill-two-seconds-after-sign-in"):
                self.assertEqual(json.loads(self.run_js(GET)["data"]["value"]), {"cookie": "session=kept", "stored": "yes"})
            self.assertEqual(c.close(), 0)
        finally:
            c.kill()

    def test_damaged_profile(self):
        def noise(home):
            for root in (os.path.join(home, ".local/share", PROFILE), os.path.join(home, ".cache", PROFILE)):
                for folder, _, files in os.walk(root):
                    for name in files:
                        path = os.path.join(folder, name)
                        size = max(os.path.getsize(path), 64)
                        with open(path, "wb") as f:
                            f.write(os.urandom(size))

        with self.case("every-profile-file-noise-starts-and-loads"):
            home = self.sb.fresh_home("noise")
            c, _ = self.start_in(home)
            self.run_js(SET)
            self.assertEqual(c.close(), 0)
            noise(home)
            c, _ = self.start_in(home)
            self.assertEqual(c.close(), 0)

        with self.case("file-where-profile-folder-is-dialog-and-exit-101"):
            # Said where the user looks, in the client's own dialog, then 101
            # and the report; nothing is asked of the server.
            home = self.sb.fresh_home("blocked")
            with open(os.path.join(home, ".local/share", PROFILE), "w") as f:
                f.write("not a folder\n")
            mark = self.log.mark()
            c = self.launch(home)
            try:
                dialog = self.wait_dialog(c, "Velmora: ошибка запуска")
                self.shot("start-failure", dialog)
                clientlib.close_window(dialog, c.display)
                self.assertEqual(c.wait_exit(30), 101)
                self.assertIn("could not start Velmora: cannot create the profile folder", c.stderr())
                self.assertEqual(self.requests(mark), [], "nothing was asked of the application's server")
            finally:
                c.kill()

        with self.case("full-disk-under-profile-still-runs"):
            home = self.sb.fresh_home("full")
            data = os.path.join(home, ".local/share", PROFILE)
            os.makedirs(data)
            # A small file system of its own, inside this sandbox's mount namespace.
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", data], check=True)
            try:
                with open(os.path.join(data, "filler"), "wb") as f:
                    try:
                        while True:
                            f.write(b"\0" * 65536)
                    except OSError:
                        pass
                c, _ = self.start_in(home)
                self.assertIsNotNone(self.run_js(SET), "the page runs and answers")
                self.assertEqual(c.close(), 0)
            finally:
                subprocess.run(["umount", "-l", data], check=False)


if __name__ == "__main__":
    main()
