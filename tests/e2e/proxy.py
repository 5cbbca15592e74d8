"""A CONNECT proxy of the tests' own, in front of the stand-in.

It tunnels HTTPS to the stand-in for the names the stand-in serves and for
nothing else, asks for Basic authentication when given credentials, and logs
every request it gets (CONNECT or not) with its answer, in memory and as JSON
lines (the same Log as the stand-in's, so tests wait on it the same way).
stop() closes the port and cuts every tunnel, as a proxy that went down.
Given `inspect` (a TLS server context with its own certificate for the
stand-in's names), it is a TLS-inspecting proxy: it ends the client's TLS
itself and speaks TLS to the stand-in, trusting `upstream_ca`, as a company's
inspecting proxy does with its own CA.

    entry: {"method", "target", "host", "auth": "none"|"missing"|"wrong"|"right", "status"}
"""

import base64
import select
import socket
import ssl
import threading

import standin

REALM = "Velmora test proxy"


class ConnectProxy:
    def __init__(self, log_path: str, address: tuple[str, int], upstream: str = "127.0.0.1",
                 credentials: tuple[str, str] | None = None, inspect: ssl.SSLContext | None = None,
                 upstream_ca: str | None = None):
        self.address = address
        self.inspect = inspect
        self.upstream_tls = ssl.create_default_context(cafile=upstream_ca) if inspect else None
        self.upstream = upstream  # where the stand-in listens, whatever the names resolve to here
        self.credentials = credentials
        self.log = standin.Log(log_path)
        self._listener: socket.socket | None = None
        self._open: set[socket.socket] = set()
        self._lock = threading.Lock()

    @property
    def url(self) -> str:
        return f"http://{self.address[0]}:{self.address[1]}"

    def running(self) -> bool:
        return self._listener is not None

    def start(self) -> None:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(self.address)
        s.listen(64)
        self._listener = s
        threading.Thread(target=self._accept, args=(s,), daemon=True).start()

    def stop(self) -> None:
        s, self._listener = self._listener, None
        if s is not None:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()
        with self._lock:
            for conn in list(self._open):
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            self._open.clear()

    def connects(self, mark: int = 0, host: str | None = None) -> list[dict]:
        return [e for e in self.log.since(mark) if e["method"] == "CONNECT" and (host is None or e["host"] == host)]

    # ---- the connections ----------------------------------------------------

    def _track(self, conn: socket.socket) -> None:
        with self._lock:
            self._open.add(conn)

    def _untrack(self, conn: socket.socket) -> None:
        with self._lock:
            self._open.discard(conn)
        try:
            conn.close()
        except OSError:
            pass

    def _accept(self, listener: socket.socket) -> None:
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return  # stopped
            self._track(conn)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _auth(self, headers: dict[str, str]) -> str:
        if self.credentials is None:
            return "none"
        given = headers.get("proxy-authorization", "")
        if not given:
            return "missing"
        want = "Basic " + base64.b64encode(":".join(self.credentials).encode()).decode()
        return "right" if given == want else "wrong"

    def _serve(self, conn: socket.socket) -> None:
        buf = b""
        try:
            while True:  # requests on one kept-alive connection, until a tunnel takes it
                while b"\r\n\r\n" not in buf:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buf += chunk
                head, buf = buf.split(b"\r\n\r\n", 1)
                lines = head.decode("latin-1").split("\r\n")
                method, target = (lines[0].split(" ") + ["", ""])[:2]
                headers = {}
                for line in lines[1:]:
                    name, _, value = line.partition(":")
                    headers[name.strip().lower()] = value.strip()
                length = int(headers.get("content-length") or 0)
                while len(buf) < length:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buf += chunk
                buf = buf[length:]
                host, _, port = target.rpartition(":")
                entry = {"method": method, "target": target, "host": host.strip("[]").lower(),
                         "auth": self._auth(headers)}
                if method != "CONNECT":
                    status = 405
                elif entry["auth"] in ("missing", "wrong"):
                    status = 407
                elif entry["host"] not in standin.ALL_HOSTS or port not in ("443", "80"):
                    status = 502
                else:
                    status = 200
                entry["status"] = status
                self.log.add(entry)
                if status != 200:
                    extra = f'Proxy-Authenticate: Basic realm="{REALM}"\r\n' if status == 407 else ""
                    conn.sendall(f"HTTP/1.1 {status} {'Proxy Authentication Required' if status == 407 else 'No'}"
                                 f"\r\n{extra}Content-Length: 0\r\n\r\n".encode())
                    continue
                try:
                    up = socket.create_connection((self.upstream, int(port)), timeout=10)
                except OSError:
                    conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
                    continue
                up.settimeout(None)
                self._track(up)
                conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                if self.inspect is not None:
                    # The client's TLS ends here (it must trust our CA); ours
                    # to the stand-in checks the stand-in's certificate.
                    conn = self.inspect.wrap_socket(conn, server_side=True)
                    self._track(conn)
                    up = self.upstream_tls.wrap_socket(up, server_hostname=entry["host"])
                    self._track(up)
                elif buf:
                    up.sendall(buf)
                self._relay(conn, up)
                return
        except OSError as e:  # a TLS failure of an inspected tunnel too, logged for people
            self.log.add({"method": "", "target": "", "host": "", "auth": "", "status": 0, "error": str(e)})
            return
        finally:
            self._untrack(conn)

    def _relay(self, conn: socket.socket, up: socket.socket) -> None:
        if isinstance(conn, ssl.SSLSocket):
            return self._relay_tls(conn, up)

        def pump(src: socket.socket, dst: socket.socket) -> None:
            try:
                while chunk := src.recv(65536):
                    dst.sendall(chunk)
            except OSError:
                pass
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        back = threading.Thread(target=pump, args=(up, conn), daemon=True)
        back.start()
        pump(conn, up)
        back.join()
        self._untrack(up)

    def _relay_tls(self, conn: ssl.SSLSocket, up: ssl.SSLSocket) -> None:
        """Both ends in TLS, from one thread (an SSL socket is not read and
        written from two at once). Each end is read until it has nothing
        before waiting: records that came with the handshake sit in the TLS
        layer's buffer, where neither select() nor pending() sees them."""
        peer = {conn: up, up: conn}
        try:
            while True:
                moved = False
                for s in peer:
                    s.settimeout(0)
                    try:
                        chunk = s.recv(65536)
                    except (ssl.SSLWantReadError, ssl.SSLWantWriteError, BlockingIOError):
                        continue
                    if not chunk:
                        return
                    peer[s].settimeout(10)
                    peer[s].sendall(chunk)
                    moved = True
                if not moved and not select.select(list(peer), [], [], 60)[0]:
                    return
        except (OSError, ssl.SSLError):
            return
        finally:
            for s in peer:
                self._untrack(s)
