"""The profile (and so the sign-in) survives a restart, lives in
$XDG_DATA_HOME/ru.velmora.client, and removing that folder starts afresh."""

import os
import shutil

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


if __name__ == "__main__":
    main()
