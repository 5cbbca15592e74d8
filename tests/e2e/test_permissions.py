"""Every permission a page asks for is denied, with no prompt: the page itself
reports each outcome to the stand-in server, which the test reads."""

import time
import urllib.parse

import client as clientlib
from e2e import EVIL, SETTLE, E2E, app_url, main

# One click runs every request (some need a user gesture) and reports each.
ASK_ALL = r"""
(async function () {
  const say = (name, result) => report('perm', {name: name, result: String(result)});
  const query = async (name) => {
    try { return (await navigator.permissions.query({name: name})).state; }
    catch (e) { return 'query-error:' + e.name; }
  };
  for (const n of ['geolocation', 'notifications', 'camera', 'microphone'])
    say('query-before-' + n, await query(n));
  const tries = {
    'geolocation': () => new Promise(done => navigator.geolocation.getCurrentPosition(
        () => done('granted'), e => done('error:' + e.code), {timeout: 5000})),
    'notifications': async () => typeof Notification === 'undefined' ? 'unsupported'
        : await Notification.requestPermission(),
    'camera': () => navigator.mediaDevices ? navigator.mediaDevices.getUserMedia({video: true})
        .then(() => 'granted', e => e.name) : 'unsupported',
    'microphone': () => navigator.mediaDevices ? navigator.mediaDevices.getUserMedia({audio: true})
        .then(() => 'granted', e => e.name) : 'unsupported',
    'clipboard-read': () => navigator.clipboard ? navigator.clipboard.readText()
        .then(() => 'granted', e => e.name) : 'unsupported',
    'device-enumeration': () => navigator.mediaDevices ? navigator.mediaDevices.enumerateDevices()
        .then(ds => ds.some(d => d.label) ? 'labels-visible' : 'no-labels', e => e.name) : 'unsupported',
    'pointer-lock': () => new Promise(done => {
        document.addEventListener('pointerlockchange',
            () => done(document.pointerLockElement ? 'granted' : 'released'), {once: true});
        document.addEventListener('pointerlockerror', () => done('denied'), {once: true});
        try { const p = document.body.requestPointerLock(); if (p && p.catch) p.catch(() => done('denied')); }
        catch (e) { done('denied'); }
        setTimeout(() => done(document.pointerLockElement ? 'granted' : 'no-answer'), 4000);
    }),
  };
  await Promise.all(Object.entries(tries).map(async ([name, f]) => {
    try { say(name, await f()); } catch (e) { say(name, 'threw:' + e.name); }
  }));
  if (document.pointerLockElement) document.exitPointerLock();
  for (const n of ['geolocation', 'notifications', 'camera', 'microphone'])
    say('query-after-' + n, await query(n));
  say('done', 'done');
})();
"""

# Storage access is asked for by a frame of another origin (a top-level page has it anyway).
STORAGE_ACCESS = r"""
(async function () {
  let r;
  report('clicked', {});
  if (!document.requestStorageAccess) r = 'unsupported';
  else try {
    r = await Promise.race([document.requestStorageAccess().then(() => 'granted'),
                            new Promise(done => setTimeout(() => done('no-answer'), 5000))]);
  } catch (e) { r = e.name || 'denied'; }
  report('perm', {name: 'storage-access', result: r});
})();
"""

# The outcome a refused request shows the page, per kind. Where the machine has
# no such device the engine may answer before asking; that is refused as well.
ACCEPTED = {
    "geolocation": {"error:1"},
    "notifications": {"denied"},
    "camera": {"NotAllowedError", "NotFoundError", "OverconstrainedError"},
    "microphone": {"NotAllowedError", "NotFoundError", "OverconstrainedError"},
    "clipboard-read": {"NotAllowedError"},
    "device-enumeration": {"no-labels"},
    "pointer-lock": {"denied"},
    "storage-access": {"NotAllowedError", "denied"},
    **{f"query-{when}-{n}": {"denied"} for when in ("before", "after")
       for n in ("geolocation", "notifications", "camera", "microphone")},
}


class Permissions(E2E):
    def results(self, mark: int) -> dict[str, str]:
        """Every outcome the page reported (its reports may arrive in any order)."""
        wanted = set(ACCEPTED) - {"storage-access"}
        names = lambda: {r["data"]["name"] for r in self.reports(mark, "perm")}
        clientlib.wait_until(lambda: wanted <= names(), 20, 0.1)
        return {r["data"]["name"]: r["data"]["result"] for r in self.reports(mark, "perm")
                if r["data"]["name"] != "done"}

    def test_every_permission_is_denied_without_prompt(self):
        start = app_url("/page", button=ASK_ALL)
        before = self.goto(start)
        c, wid = self.app()
        managed = len(clientlib.managed_windows(c.display))
        mark = self.log.mark()
        c.focus(wid)
        c.click_center(wid)
        got = self.results(mark)
        time.sleep(0.5)
        self.shot("after-requests", wid)
        print("\npermission outcomes seen by the page:", flush=True)
        for name in sorted(got):
            print(f"    {name:32} {got[name]}", flush=True)
        for name, accepted in ACCEPTED.items():
            if name == "storage-access":
                continue
            with self.case(name):
                self.assertIn(got.get(name, "no report"), accepted)
        with self.case("no-prompt"):
            self.assertEqual(len(c.windows()), 1)
            self.assertEqual(len(clientlib.managed_windows(c.display)), managed, "no prompt window")
            self.assertTrue(self.alive(before["load"], start))

    def test_storage_access_from_foreign_frame(self):
        frame = f"https://{EVIL}/page?" + urllib.parse.urlencode({"button": STORAGE_ACCESS})
        mark = self.log.mark()
        start = app_url("/page", frame=frame)
        self.goto(start)
        self.assertIsNotNone(self.wait_report(mark, "loaded", 10, lambda r: not r["top"]))
        c, wid = self.app()
        mark = self.log.mark()
        c.focus(wid)
        c.click_center(wid)
        r = self.wait_report(mark, "perm", 10)
        with self.case("storage-access"):
            self.assertTrue(self.reports(mark, "clicked"), "the click reached the frame's button")
            self.assertIsNotNone(r, "the frame reported")
            print(f"\n    storage-access (frame of {EVIL})  {r['data']['result']}", flush=True)
            self.assertIn(r["data"]["result"], ACCEPTED["storage-access"])
            self.assertEqual(len(c.windows()), 1)

    def test_http_authentication_only_for_the_application(self):
        # The engine's prompt dims the whole page behind its dialog. A frame of
        # another site asking for a password gets none: the challenge is
        # cancelled (the frame stays empty) and the page keeps its colours. The
        # application's own challenge is left to the engine's prompt.
        c, wid = self.app()

        def dimmed(name: str) -> bool:
            # The middle of the page, white unless the prompt's shade covers it.
            shot = self.shot(name)
            x, y, w, h = clientlib.frame(wid, c.display)
            middle = self.pixels(shot, (x + w // 2 - 100, y + h // 2 + 150, 20, 20))
            return sum(sum(p) for p in middle) / (3 * len(middle)) < 200

        with self.case("authentication-foreign-frame"):
            mark = self.log.mark()
            self.goto(app_url("/page", frame=f"https://{EVIL}/auth"))
            asked = self.log.wait_for(lambda e: e["route"] == "/auth" and e["host"] == EVIL, mark, 10)
            self.assertIsNotNone(asked, "the frame asked its server")
            time.sleep(SETTLE)  # a prompt would be up by now
            self.assertFalse(dimmed("authentication-foreign-frame"), "no prompt for another site")
            self.assertEqual(len(self.requests(mark, EVIL, "/auth")), 1, "asked once, no credentials sent")
        with self.case("authentication-application"):
            cur = self.current()
            mark = self.log.mark()
            self.sb.server.control.push(f"location.href = {app_url('/auth')!r};", cur["load"])
            self.assertTrue(self.log.wait_for(lambda e: e["route"] == "/auth", mark, 10), "the page was asked for")
            shaded = clientlib.wait_until(lambda: dimmed("authentication-application-prompt"), 10, 0.5)
            self.assertTrue(shaded, "the engine's prompt for the application")
            self.assertIsNone(self.wait_report(mark, "loaded", 1, lambda r: r["top"]), "the page waits behind it")
        self.drop_shared()  # the prompt stays open: the next case starts afresh

if __name__ == "__main__":
    main()
