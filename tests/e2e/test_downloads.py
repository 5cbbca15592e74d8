"""Downloads from the application origin are saved, with their content, in the
user's download folder, never as a hidden file and never in the home folder
itself; foreign, blob: and data: downloads leave no file."""

import json
import os
import time
import urllib.parse

import client as clientlib
from e2e import APP, EVIL, SETTLE, E2E, app_url, main

BLOB = ("const a = document.createElement('a');"
        "a.href = URL.createObjectURL(new Blob(['made in the page'], {type: 'text/plain'}));"
        "a.download = 'blob.txt'; document.body.appendChild(a); a.click();")
DATA = ("const a = document.createElement('a'); a.href = 'data:text/plain,data%20url';"
        "a.download = 'data.txt'; document.body.appendChild(a); a.click();")

# (case, page query, how: click | load, the file that must appear with its content, or None:
#  no file at all, not even a part of one)
CASES = [
    ("attachment-same-origin", {"link": app_url("/attach", name="attached.txt", body="same-origin attachment")},
     "click", ("attached.txt", "same-origin attachment")),
    ("a-download-same-origin", {"link": app_url("/file", body="download attribute"), "download": "linked.txt"},
     "click", ("linked.txt", "download attribute")),
    ("attachment-by-script-same-origin",
     {"run": f"setTimeout(() => location.href = '{app_url('/attach', name='scripted.txt', body='by script')}', 300)"},
     "load", ("scripted.txt", "by script")),
    # A name the shell or the desktop would read by itself is saved visible.
    ("attachment-hidden-name-same-origin", {"link": app_url("/attach", name=".bash_login", body="hidden name")},
     "click", ("bash_login", "hidden name")),
    ("attachment-foreign-frame",
     {"frame": f"https://{EVIL}/page?" + urllib.parse.urlencode(
         {"run": f"setTimeout(() => location.href = 'https://{EVIL}/attach?name=foreign.txt&body=foreign', 300)"})},
     "load", None),
    ("a-download-foreign", {"link": f"https://{EVIL}/attach?name=foreign-link.txt&body=foreign",
                            "download": "foreign-link.txt"}, "click", None),
    ("attachment-broken-same-origin", {"link": app_url("/broken", name="broken.txt")}, "click", None),
    ("blob-url", {"button": BLOB}, "click", None),
    ("data-url", {"button": DATA}, "click", None),
]

# Refused cases whose download does reach the server: that request must be seen.
ASKED = {"attachment-foreign-frame": "/attach", "attachment-broken-same-origin": "/broken"}


class Downloads(E2E):
    def folder(self) -> str:
        return os.path.join(self.home(), "Downloads")

    def files(self) -> dict[str, str]:
        out = {}
        for name in sorted(os.listdir(self.folder())):
            with open(os.path.join(self.folder(), name), encoding="utf-8", errors="replace") as f:
                out[name] = f.read()
        return out

    def test_download_table(self):
        for name, query, how, expected in CASES:
            with self.case(name):
                start = app_url("/page", case=name, **query)
                self.app()
                before = self.files()
                mark = self.log.mark()
                page = self.goto(start)
                c, wid = self.app()
                if how == "click":
                    c.focus(wid)
                    c.click_center(wid)
                if expected:
                    fname, content = expected
                    path = os.path.join(self.folder(), fname)
                    got = clientlib.wait_until(lambda: os.path.isfile(path) and open(path).read() == content,
                                               15, 0.1)
                    self.assertTrue(got, f"{fname} saved with its content; folder has {self.files()}")
                    time.sleep(0.5)  # no temporary files left beside it
                    new = set(self.files()) - set(before)
                    self.assertEqual(new, {fname})
                else:
                    if name in ASKED:  # the download really was asked for
                        self.assertIsNotNone(self.log.wait_for(lambda e: e["route"] == ASKED[name], mark, 10),
                                             f"{ASKED[name]} was requested")
                    time.sleep(2 * SETTLE)
                    self.assertEqual(self.files(), before, "no file was saved")
                self.assertEqual(len(c.windows()), 1, "no download panel or window")
                self.assertTrue(self.alive(page["load"], start), "the page stays")

    def test_no_download_folder_configured(self):
        # No user-dirs configuration and no Downloads folder yet: the file goes
        # to ~/Downloads, made for it, and nothing lands in the home itself.
        home = self.sb.fresh_home("no-user-dirs")
        os.remove(os.path.join(home, ".config", "user-dirs.dirs"))
        os.rmdir(os.path.join(home, "Downloads"))
        start = app_url("/page", case="no-user-dirs",
                        link=app_url("/attach", name=".profile", body="no folder configured"))
        mark = self.log.mark()
        c = self.launch(home, args=())
        try:
            wid = c.wait_window()
            first = self.wait_loaded(mark)
            self.wait_painted(mark, first["load"])
            mark = self.log.mark()
            self.sb.server.control.push(f"location.href = {json.dumps(start)};", first["load"])
            self.wait_painted(mark, self.wait_loaded(mark, start)["load"])
            mark = self.log.mark()
            c.focus(wid)
            c.click_center(wid)
            saved = os.path.join(home, "Downloads", "profile")
            self.assertIsNotNone(self.log.wait_for(lambda e: e["route"] == "/attach", mark, 10),
                                 "the click reached the page and the download was asked for")
            got = clientlib.wait_until(lambda: os.path.isfile(saved) and open(saved).read() == "no folder configured",
                                       15, 0.1)
            self.assertTrue(got, f"saved as ~/Downloads/profile; home has {sorted(os.listdir(home))}")
            self.assertFalse(os.path.exists(os.path.join(home, ".profile")), "nothing in the home folder itself")
            self.assertFalse(os.path.exists(os.path.join(home, "profile")), "nothing in the home folder itself")
            self.assertEqual(c.close(), 0)
        finally:
            c.kill()


if __name__ == "__main__":
    main()
