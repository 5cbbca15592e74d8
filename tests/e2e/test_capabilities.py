"""What a web application commonly needs of the engine, kept working in the
client: <select>, alert/confirm/prompt, printing from the page, file
choosers, IndexedDB, WebGL 1 and 2, copy and paste, WebM video, and a service
worker that opens its pages from its cache while the server is gone. One
client runs every case (the service worker's, which stops the server, last)."""

import os
import time

import client as clientlib
from e2e import APP, E2E, app_url, main

VIEW_H = 800

# A control of the case, large and at a known place of the page.
PLACE = "position:fixed;left:40px;top:140px;width:600px;height:60px;font:28px sans-serif;"


class Capabilities(E2E):
    def page(self, name: str, html: str, script: str = "") -> tuple[clientlib.Client, int]:
        """Shows an application page holding `html` and running `script` (placed by script), focused."""
        self.goto(app_url(f"/capabilities/{name}"))
        c, wid = self.app()
        r = self.run_js(f"document.body.insertAdjacentHTML('beforeend', {html!r}); {script}; return true;", 30)
        self.assertEqual(r and r["data"].get("value"), True, f"the page set up its case: {r}")
        c.focus(wid)
        return c, wid

    def open_dialog(self, c: clientlib.Client, wid: int, x: int, shot: str) -> int:
        """Clicks the page's control at x, waits for the dialog it opens; the dialog, focused."""
        self.click_page(c, wid, x, 170)
        dialog = self.new_dialog(c, wid)
        self.assertIsNotNone(dialog, f"the {shot} opens")
        time.sleep(1.0)
        self.shot(shot)
        c.focus(dialog)
        return dialog

    def click_page(self, c: clientlib.Client, wid: int, x: int, y: int) -> None:
        _, h = clientlib.geometry(wid, c.display)
        c.click(wid, x, y + h - VIEW_H)  # below the menu bar

    def new_dialog(self, c: clientlib.Client, wid: int, timeout: float = 20) -> int | None:
        """A window of the client's other than the main window (a dialog, a popup list)."""
        found = clientlib.wait_until(lambda: [w for w in c.windows() if w != wid], timeout, 0.2)
        return found[0] if found else None

    def wait_blocked(self, quiet: float = 0.8, timeout: float = 15) -> bool:
        """Waits until the page stops polling (a script dialog holds its script)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.poll(quiet) is None:
                return True
        return False

    def test_capabilities(self):
        for name in ("select", "script-dialogs", "print", "indexeddb", "webgl", "copy-paste", "webm-video",
                     "file-chooser", "service-worker-offline"):
            if os.environ.get("VELMORA_E2E_ONLY", name) not in name:
                continue
            with self.case(name):
                try:
                    getattr(self, "check_" + name.replace("-", "_"))()
                finally:
                    self.close_dialogs()

    def close_dialogs(self) -> None:
        """A dialog a failed case left open would hold the keys of the next."""
        c, wid = self.app()
        for other in [w for w in c.windows() if w != wid]:
            clientlib.close_window(other, c.display)
        clientlib.wait_until(lambda: c.windows() == [wid], 10)

    def check_select(self):
        c, wid = self.page("select", f'<select id="s" style="{PLACE}"><option>первый</option>'
                                     '<option>второй</option><option>третий</option></select>',
                           "const s = document.getElementById('s'); s.focus();"
                           "s.onchange = e => report('select', {value: e.target.value})")
        # From the keyboard (a quick click's release lands on the list as it
        # opens and may close it again): Down chooses the next option in
        # place; Return opens the list, where Down and Return choose again.
        mark = self.log.mark()
        c.key("Down")
        r = self.wait_report(mark, "select")
        self.assertEqual(r and r["data"]["value"], "второй", "Down chooses the next option")
        mark = self.log.mark()
        c.key("Return")
        self.assertIsNotNone(self.new_dialog(c, wid, 10), "Return opens the list")
        time.sleep(0.5)
        self.shot("select-open")
        c.key("Down", "Return")
        r = self.wait_report(mark, "select")
        self.assertEqual(r and r["data"]["value"], "третий", "chosen from the list")

    def check_script_dialogs(self):
        # Script dialogs need no click: the page opens them a moment after
        # this command has answered.
        c, wid = self.page("dialogs", "", "setTimeout(() => {"
                           "  alert('Сообщение'); report('dialog', {kind: 'alert'});"
                           "  report('dialog', {kind: 'confirm', value: confirm('Продолжить?')});"
                           "  report('dialog', {kind: 'prompt', value: prompt('Имя?', '')}); }, 300)")
        mark = self.log.mark()
        for kind, keys, want in (("alert", ("Return",), None), ("confirm", ("Return",), True),
                                 ("prompt", ("a", "n", "s", "w", "e", "r", "Return"), "answer")):
            self.assertTrue(self.wait_blocked(), f"the page waits for the {kind} dialog")
            time.sleep(0.5)  # drawn over the page
            if kind == "confirm":
                self.shot("confirm")
            c.key(*keys)
            r = self.wait_report(mark, "dialog", 10, lambda r, kind=kind: r["data"]["kind"] == kind)
            self.assertIsNotNone(r, f"{kind} returned to the page")
            self.assertEqual(r["data"].get("value"), want, kind)

    def check_print(self):
        c, wid = self.page("print", f'<button id="b" style="{PLACE}">print</button>',
                           "document.getElementById('b').onclick = () => { window.print(); report('printed', {}); }")
        mark = self.log.mark()
        dialog = self.open_dialog(c, wid, 200, "print-dialog")
        print(f"\n    print dialog: {clientlib.title(dialog, c.display)!r}", flush=True)
        c.key("Escape")
        self.assertIsNotNone(self.wait_report(mark, "printed"), "print() returns once the dialog is closed")
        self.assertTrue(clientlib.wait_until(lambda: c.windows() == [wid], 10), "the dialog is gone")

    def check_file_chooser(self):
        chosen = os.path.join(self.home(), "chosen.txt")  # typed by xdotool: ASCII
        with open(chosen, "w", encoding="utf-8") as f:
            f.write("содержимое файла")
        c, wid = self.page("file", f'<input id="f" type="file" style="{PLACE}">',
                           "document.getElementById('f').onchange = async e => { const f = e.target.files[0];"
                           "  report('file', {name: f.name, text: await f.text()}); }")
        mark = self.log.mark()
        self.open_dialog(c, wid, 100, "file-chooser")
        c.key("ctrl+l")
        clientlib._x("xdotool", "type", "--delay", "20", chosen, display=c.display)
        time.sleep(0.5)
        self.shot("file-chooser-typed")
        c.key("Return")
        r = self.wait_report(mark, "file", 15)
        self.assertIsNotNone(r, "the page got the chosen file")
        self.assertEqual(r["data"], {"name": "chosen.txt", "text": "содержимое файла"})
        # The pointer leaves the field, whose tooltip would be a window of the client's.
        clientlib._x("xdotool", "mousemove", "0", "0", display=c.display)

    def check_indexeddb(self):
        self.goto(app_url("/capabilities/indexeddb"))
        open_db = ("const db = await new Promise((ok, no) => { const q = indexedDB.open('cases', 1);"
                   "  q.onupgradeneeded = () => q.result.createObjectStore('notes');"
                   "  q.onsuccess = () => ok(q.result); q.onerror = () => no(q.error); });")
        r = self.run_js(f"return (async () => {{ {open_db}"
                        "  await new Promise((ok, no) => { const t = db.transaction('notes', 'readwrite');"
                        "    t.objectStore('notes').put({text: 'запись'}, 'k'); t.oncomplete = ok; t.onerror = no; });"
                        "  return 'stored'; })();")
        self.assertEqual(r and r["data"].get("value"), "stored", r)
        before = self.current()
        c, wid = self.app()
        mark = self.log.mark()
        c.key("F5")
        self.assertIsNotNone(self.wait_report(mark, "loaded", 15, lambda r: r["top"] and r["load"] != before["load"]))
        r = self.run_js(f"return (async () => {{ {open_db}"
                        "  return await new Promise(ok => { const q = db.transaction('notes').objectStore('notes')"
                        "    .get('k'); q.onsuccess = () => ok(q.result); }); })();")
        self.assertEqual(r and r["data"].get("value"), {"text": "запись"}, "the record is there after a reload")

    def check_webgl(self):
        self.goto(app_url("/capabilities/webgl"))
        r = self.run_js("return ['webgl', 'webgl2'].map(kind => { const gl = document.createElement('canvas')"
                        "  .getContext(kind); if (!gl) return kind + ': none';"
                        "  gl.clearColor(0, 1, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
                        "  const p = new Uint8Array(4); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, p);"
                        "  return kind + ': ' + Array.from(p).join(','); });")
        self.assertIsNotNone(r)
        self.assertEqual(r["data"].get("value"), ["webgl: 0,255,0,255", "webgl2: 0,255,0,255"], r)

    def check_copy_paste(self):
        c, wid = self.page("clipboard", f'<input id="from" value="скопировано copied" style="{PLACE}">'
                                        f'<input id="to" style="{PLACE}top:240px">',
                           "const f = document.getElementById('from'); f.focus(); f.select()")
        c.key("ctrl+c")
        self.run_js("document.getElementById('to').focus();")
        c.key("ctrl+v")
        value = clientlib.wait_until(
            lambda: (self.run_js("return document.getElementById('to').value;") or {}).get("data", {}).get("value"),
            10, 0.3)
        self.assertEqual(value, "скопировано copied")

    def check_webm_video(self):
        self.goto(app_url("/capabilities/video"))
        r = self.run_js("""return (async () => {
            const v = document.createElement('video');
            v.muted = true; v.src = '/media/smpte-vp8.webm';
            v.style.cssText = 'position:fixed;left:40px;top:140px;width:480px;height:360px';
            document.body.append(v);
            await v.play();
            await new Promise(ok => { const f = () => v.currentTime > 0.3 ? ok() : setTimeout(f, 50); f(); });
            v.pause();
            const c = document.createElement('canvas'); c.width = 160; c.height = 120;
            const g = c.getContext('2d'); g.drawImage(v, 0, 0);
            return {type: v.canPlayType('video/webm; codecs="vp8"'), w: v.videoWidth, h: v.videoHeight,
                    pixel: Array.from(g.getImageData(5, 5, 1, 1).data)};
        })();""", timeout=20)
        self.assertIsNotNone(r)
        v = r["data"].get("value")
        self.assertTrue(v, r)
        self.shot("webm-video", self.app()[1])
        self.assertEqual((v["type"], v["w"], v["h"]), ("probably", 160, 120), v)
        # The colour bars' first bar is white: a decoded frame, not a black or empty one.
        self.assertEqual(v["pixel"][3], 255, v["pixel"])
        self.assertTrue(all(ch > 150 for ch in v["pixel"][:3]), v["pixel"])

    def check_service_worker_offline(self):
        mark = self.log.mark()
        loaded = self.goto(f"{APP}/sw/page")
        self.assertIsNotNone(self.wait_report(mark, "sw-data"), "the page read its data")
        controlled = clientlib.wait_until(
            lambda: (self.run_js("return !!navigator.serviceWorker.controller;") or {}).get("data", {}).get("value"),
            15, 0.3)
        self.assertTrue(controlled, "the worker controls the page")
        # A reload a moment after the server has gone (the page's own reload:
        # the keys are checked elsewhere).
        self.assertIsNotNone(self.run_js("setTimeout(() => location.reload(), 1500);"))
        self.sb.server.stop()
        try:
            time.sleep(4)  # the reload, answered by the worker alone
            self.shot("service-worker-offline")
        finally:
            self.sb.server.start()
        now = self.current(10)  # the page polls again once the server is back
        self.assertEqual(now["url"], f"{APP}/sw/page")
        self.assertNotEqual(now["load"], loaded["load"], "a new document, opened while the server was gone")
        r = self.run_js("return window.swData;")
        self.assertEqual(r and r["data"].get("value"), "from the worker's cache")


if __name__ == "__main__":
    main()
