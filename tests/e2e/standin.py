"""Local stand-in of the web application and of the foreign sites around it.

One server answers HTTPS on 127.0.0.1:443 and plain HTTP on 127.0.0.1:80 for
every host name the sandbox's hosts file maps there. It serves small test
pages, logs every request (method, scheme, host, path, Cookie header and, for
/report, the page's JSON) in memory and as JSON lines in a file, and hands
scripted commands to the page that is showing through /control, which every
top-level page polls. A page that stops polling is gone; one that keeps
polling with the same load id is the same, living page.
"""

import html
import json
import os
import socket
import ssl
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

APP_HOST = "app.velmora.ru"
SUB_HOST = "sub.app.velmora.ru"
FOREIGN_HOSTS = ("evil.example", "idp.example")
ALL_HOSTS = (APP_HOST, SUB_HOST) + FOREIGN_HOSTS
APP = f"https://{APP_HOST}"

# Polled by every top-level page: delivers commands and proves the page lives.
LIB_JS = r"""
(function () {
  const load = Math.random().toString(36).slice(2, 10);
  const isTop = window.top === window;
  window.e2eLoad = load;
  window.report = function (kind, data) {
    return fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({kind: kind, load: load, top: isTop, url: location.href, data: data})})
      .catch(function () {});
  };
  async function poll() {
    try {
      const r = await fetch('/control?load=' + load + '&url=' + encodeURIComponent(location.href),
                            {cache: 'no-store'});
      const cmd = await r.json();
      if (cmd.js) {
        try {
          const v = await (new Function(cmd.js))();
          report('eval', {id: cmd.id, ok: true, value: v === undefined ? null : v});
        } catch (e) {
          report('eval', {id: cmd.id, ok: false, error: String(e)});
        }
      }
    } catch (e) {}
    setTimeout(poll, 100);
  }
  if (isTop) poll();
  // Two frames after the load event the page has been drawn at least once.
  addEventListener('load', function () {
    requestAnimationFrame(function () { requestAnimationFrame(function () { report('painted', {}); }); });
  });
  addEventListener('resize', function () { report('resize', {w: innerWidth, h: innerHeight}); });
  report('loaded', {title: document.title, w: innerWidth, h: innerHeight, dpr: devicePixelRatio,
                    cookie: document.cookie});
})();
"""

# Serves the pages of its scope (/sw/) and what they load from its cache
# first, so that they open with the server gone.
SERVICE_WORKER = r"""
const CACHE = 'offline-v1';
const KEEP = ['/sw/page', '/sw/data', '/lib.js'];
self.addEventListener('install', e => e.waitUntil(
  caches.open(CACHE).then(c => c.addAll(KEEP)).then(() => self.skipWaiting())));
self.addEventListener('activate', e => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', e => {
  const path = new URL(e.request.url).pathname;
  if (!KEEP.includes(path)) return;
  e.respondWith(caches.match(path).then(r => r || fetch(e.request)));
});
"""

SERVICE_WORKER_PAGE = (
    "navigator.serviceWorker.register('/sw/worker.js', {scope: '/sw/'});"
    "fetch('/sw/data').then(r => r.text()).then(t => { window.swData = t;"
    "  document.querySelector('main').append(' \u00b7 ' + t);"
    "  report('sw-data', {text: t, controlled: !!navigator.serviceWorker.controller}); });")

MEDIA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "media")

PAGE_CSS = """
  html, body { margin: 0; height: 100%; font: 16px sans-serif; }
  header { background: #24406b; color: white; padding: 10px 16px; font-size: 20px; }
  main { padding: 12px 16px; }
  .whole { position: fixed; left: 0; top: 90px; right: 0; bottom: 0; display: block;
           background: #eef3fa; border: 2px dashed #24406b; color: #24406b;
           font-size: 22px; text-align: center; padding-top: 80px; box-sizing: border-box; }
  form.whole button { font-size: 22px; position: absolute; inset: 0; width: 100%; background: transparent;
                      border: 0; color: #24406b; }
  iframe.whole { padding: 0; background: white; width: 100%; height: calc(100vh - 90px); }
  input.whole { font-size: 22px; text-align: center; }
"""


def page(host: str, path: str, query: dict[str, str]) -> str:
    """A test page; the query says which one interactive element covers it.

    link=URL [target=, download=]   a link over the whole page
    form=URL [method=, target=]      a form whose submit button covers the page
    meta=URL                         a meta refresh to URL after one second
    frame=URL                        an iframe over the whole page
    button=JS                        a button over the whole page running JS
    input=1 [prevent=1]              a focused text field; keydown is reported
                                     (and F5's default prevented with prevent=1)
    drop=1                           a drop zone reporting what is dropped on it
    run=JS                           script run when the page has loaded
    controls=1                       a heading, a link, a button and a
                                     labelled text field, for the keyboard
                                     and screen readers
    """
    q = lambda k: html.escape(query.get(k, ""), quote=True)
    head = ""
    body = ""
    if "meta" in query:
        head += f'<meta http-equiv="refresh" content="1; url={q("meta")}">'
    if "link" in query:
        attrs = f' href="{q("link")}"'
        if "target" in query:
            attrs += f' target="{q("target")}"'
        if "download" in query:
            attrs += f' download="{q("download")}"'
        body += f'<a id="it" class="whole"{attrs}>link to {q("link")}</a>'
    if "form" in query:
        method = query.get("method", "GET")
        target = f' target="{q("target")}"' if "target" in query else ""
        body += (f'<form id="it" class="whole" action="{q("form")}" method="{html.escape(method)}"{target}>'
                 f'<input type="hidden" name="field" value="value">'
                 f'<button type="submit">{html.escape(method)} form to {q("form")}</button></form>')
    if "frame" in query:
        body += f'<iframe id="it" class="whole" src="{q("frame")}"></iframe>'
    if "button" in query:
        body += f'<button id="it" class="whole" onclick="{q("button")}">button: {q("button")}</button>'
    if "input" in query:
        prevent = "e.preventDefault();" if query.get("prevent") == "1" else ""
        body += ('<input id="it" class="whole" autofocus value="type here">'
                 "<script>document.getElementById('it').addEventListener('keydown', function (e) {"
                 f"  if (e.key === 'F5') {{ {prevent} }}"
                 "  report('keydown', {key: e.key, repeat: e.repeat, prevented: e.defaultPrevented});"
                 "}); document.getElementById('it').focus();</script>")
    if "drop" in query:
        body += ('<div id="it" class="whole">drop here</div><script>'
                 "const z = document.getElementById('it');"
                 "z.addEventListener('dragover', function (e) { e.preventDefault(); });"
                 "z.addEventListener('drop', function (e) { e.preventDefault();"
                 "  report('drop', {uri: e.dataTransfer.getData('text/uri-list'),"
                 "                  text: e.dataTransfer.getData('text/plain')}); });</script>")
    if "controls" in query:
        body += ('<section><h2>Account</h2><p><a id="help" href="#help">Help</a> '
                 '<button id="save" type="button">Save</button> '
                 '<label for="name">Your name</label> <input id="name"></p></section>')
    if "run" in query:
        body += f"<script>window.addEventListener('load', function () {{ {query['run']} }});</script>"
    return f"""<!doctype html>
<html><head><meta charset="utf-8"><title>Stand-in page {html.escape(host + path)}</title>
{head}<style>{PAGE_CSS}</style><script src="/lib.js"></script></head>
<body><header>Velmora web application &mdash; local stand-in</header>
<main><b>{html.escape(host)}</b> {html.escape(path)}
<small>&nbsp;&middot; a local stand-in of the web application, served by tests/e2e/standin.py</small></main>
{body}</body></html>"""


class Log:
    """Every request the server saw, in order; thread-safe, mirrored to a file."""

    def __init__(self, path: str):
        self._lock = threading.Lock()
        self._entries: list[dict] = []
        self._file = open(path, "a", encoding="utf-8")
        self._changed = threading.Condition(self._lock)

    def add(self, entry: dict) -> None:
        with self._lock:
            entry["seq"] = len(self._entries)
            entry["t"] = time.monotonic()
            self._entries.append(entry)
            self._file.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self._file.flush()
            self._changed.notify_all()

    def mark(self) -> int:
        with self._lock:
            return len(self._entries)

    def since(self, mark: int = 0) -> list[dict]:
        with self._lock:
            return list(self._entries[mark:])

    def wait_for(self, pred, mark: int = 0, timeout: float = 10.0):
        """First entry at or after `mark` matching pred, or None after timeout."""
        deadline = time.monotonic() + timeout
        with self._lock:
            i = mark
            while True:
                while i < len(self._entries):
                    if pred(self._entries[i]):
                        return self._entries[i]
                    i += 1
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(left)


class Control:
    """Commands waiting for the page with a given load id (or any page: None)."""

    def __init__(self):
        self._lock = threading.Lock()
        self._queue: list[dict] = []
        self._next = 0

    def push(self, js: str, load: str | None) -> int:
        with self._lock:
            self._next += 1
            self._queue.append({"id": self._next, "js": js, "load": load})
            return self._next

    def take(self, load: str) -> dict:
        with self._lock:
            for i, cmd in enumerate(self._queue):
                if cmd["load"] in (None, load):
                    del self._queue[i]
                    return {"id": cmd["id"], "js": cmd["js"]}
        return {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30
    server_version = "stand-in"
    sys_version = ""

    def setup(self):
        self.dropped = self.server.standin.admit(self.request)
        if self.dropped:
            return
        if self.server.tls is not None:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()
        standin = self.server.standin
        standin.connections.add(self.request)
        # A mode set while this connection was being accepted (its TLS
        # handshake can take a while) cut the connections known then, not
        # this one: it must not go on serving as if the mode had not changed.
        if standin.answer != "serve":
            standin.connections.discard(self.request)
            try:
                self.request.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.dropped = True

    def handle(self):
        if not self.dropped:
            super().handle()

    def finish(self):
        if self.dropped:
            return
        try:
            super().finish()
        finally:
            self.server.standin.connections.discard(self.request)

    def log_message(self, *args):
        pass

    def _send(self, code: int, body: bytes = b"", ctype: str = "text/html; charset=utf-8",
              headers: dict | None = None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Access-Control-Allow-Origin", "*")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _handle(self):
        host = (self.headers.get("Host") or "").lower()
        host_name = host.split(":")[0]
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        entry = {"method": self.command, "scheme": self.server.scheme, "host": host_name,
                 "port": self.server.server_address[1], "path": self.path, "route": url.path,
                 "cookie": self.headers.get("Cookie", ""), "referer": self.headers.get("Referer", "")}
        if url.path == "/report":
            try:
                entry["report"] = json.loads(raw or b"{}")
            except ValueError:
                entry["report"] = {"unparsable": raw.decode("utf-8", "replace")}
        elif url.path == "/control":
            entry["load"] = query.get("load", "")
            entry["url"] = query.get("url", "")
        elif raw:
            entry["body"] = raw.decode("utf-8", "replace")
        st = self.server.standin
        st.log.add(entry)

        if self.command == "OPTIONS":
            return self._send(204, headers={"Access-Control-Allow-Methods": "GET, POST",
                                            "Access-Control-Allow-Headers": "Content-Type"})
        if url.path == "/report":
            return self._send(204)
        if url.path == "/control":
            return self._send(200, json.dumps(st.control.take(query.get("load", ""))).encode(),
                              "application/json")
        if url.path == "/lib.js":
            return self._send(200, LIB_JS.encode(), "text/javascript")
        if url.path == "/favicon.ico":
            return self._send(404)
        if url.path == "/redirect":
            return self._send(int(query.get("code", "302")), headers={"Location": query["to"]})
        if url.path == "/attach":
            return self._send(200, query.get("body", "attached").encode(), "application/octet-stream",
                              {"Content-Disposition": f'attachment; filename="{query.get("name", "a.bin")}"'})
        if url.path == "/broken":
            # An attachment whose connection dies after its first bytes.
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "100000")
            self.send_header("Content-Disposition", f'attachment; filename="{query.get("name", "broken.bin")}"')
            self.end_headers()
            self.wfile.write(b"the first bytes only")
            self.wfile.flush()
            self.close_connection = True
            self.request.shutdown(socket.SHUT_RDWR)
            return None
        if url.path == "/sw/worker.js":
            return self._send(200, SERVICE_WORKER.encode(), "text/javascript")
        if url.path == "/sw/page":
            return self._send(200, page(host, url.path, {"run": SERVICE_WORKER_PAGE}).encode())
        if url.path == "/sw/data":
            return self._send(200, b"from the worker's cache", "text/plain; charset=utf-8")
        if url.path.startswith("/media/"):
            name = os.path.basename(url.path)
            try:
                with open(os.path.join(MEDIA, name), "rb") as f:
                    return self._send(200, f.read(), "video/webm" if name.endswith(".webm") else "application/octet-stream")
            except OSError:
                return self._send(404)
        if url.path == "/auth" and not self.headers.get("Authorization"):
            # HTTP authentication asked for; the body shows once it is cancelled.
            return self._send(401, page(host, url.path, query).encode(),
                              headers={"WWW-Authenticate": 'Basic realm="stand-in"'})
        if url.path == "/file":
            return self._send(200, query.get("body", "file").encode(), "text/plain; charset=utf-8")
        if url.path == "/" and host_name == APP_HOST and st.start_page:
            # The client always starts on the base URL; a test may send it on.
            return self._send(302, headers={"Location": st.start_page})
        return self._send(200, page(host, url.path, query).encode())

    do_GET = do_POST = do_HEAD = do_OPTIONS = _handle


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # TLS handshakes cut short and clients that went away are normal here


class StandIn:
    """The HTTPS (443) and HTTP (80) stand-in; stop() makes every host unreachable."""

    def __init__(self, cert: str, key: str, log_path: str, host: str = "127.0.0.1"):
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(cert, key)
        self.tls.set_alpn_protocols(["http/1.1"])
        self._trusted, self._cert, self._key = self.tls, cert, key
        self.host = host
        self.log = Log(log_path)
        self.control = Control()
        self.connections: set = set()
        self.start_page = ""
        self._servers: list[_Server] = []
        # How a new connection is met: "serve"; "silent" (accepted, never
        # answered while the mode lasts); "hang-up" (accepted and closed at once);
        # "stall" (accepted and held unanswered, whatever the mode later, until
        # release_stalled(), then closed: a try that went out on a lost network).
        self.answer = "serve"
        self.accepted = 0  # connections accepted, whatever came of them
        self._released = threading.Event()

    def admit(self, sock) -> bool:
        """Meets a new connection as `answer` says; True if it was dropped."""
        self.accepted += 1
        if self.answer == "stall":
            self._released.wait(120)
            try:
                sock.close()
            except OSError:
                pass
            return True
        while self.answer == "silent" and self._servers:
            time.sleep(0.05)
        if self.answer == "serve" and self._servers:
            return False
        try:
            sock.close()
        except OSError:
            pass
        return True

    def present_untrusted_certificate(self, untrusted: bool) -> None:
        """From the next connection on, answer TLS with a certificate no CA vouches for."""
        if untrusted:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(self._cert.replace("server.crt", "untrusted.crt"),
                                self._key.replace("server.key", "untrusted.key"))
        else:
            ctx = self._trusted
        self.tls = ctx
        for srv in self._servers:
            if srv.scheme == "https":
                srv.tls = ctx
        self.cut_connections()

    def release_stalled(self) -> None:
        """Closes the connections "stall" holds; later ones are held again."""
        self._released.set()
        self._released = threading.Event()

    def answer_with(self, mode: str) -> None:
        """Sets `answer` for every connection from now on, kept-alive ones included."""
        self.answer = mode
        if mode != "serve":
            self.cut_connections()

    def cut_connections(self) -> None:
        for conn in list(self.connections):  # no kept-alive connection keeps the old way
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def start(self) -> None:
        for port, tls, scheme in ((443, self.tls, "https"), (80, None, "http")):
            srv = _Server((self.host, port), Handler)
            srv.tls, srv.scheme, srv.standin = tls, scheme, self
            threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.1},
                             daemon=True).start()
            self._servers.append(srv)

    def stop(self) -> None:
        self.release_stalled()
        for srv in self._servers:
            srv.shutdown()
            srv.server_close()
        self._servers.clear()
        self.cut_connections()
        self.connections.clear()

    def running(self) -> bool:
        return bool(self._servers)


if __name__ == "__main__":
    # Serve on its own (inside the sandbox), e.g. for trying pages by hand.
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--log", required=True)
    a = ap.parse_args()
    s = StandIn(a.cert, a.key, a.log)
    s.start()
    print("serving", flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        s.stop()
    os._exit(0)
