"""An isolated machine for the client: its own network, names, trust and display.

enter() re-executes the calling program inside new network, mount and PID
namespaces (root only). Inside, Sandbox brings up loopback, points the test
host names at 127.0.0.1 through a bind-mounted hosts file, makes a test CA
that the system bundle trusts (bind-mounted too, nothing outside changes),
starts the stand-in server, Xvfb and, when installed, a window manager so that
windows get title bars and focus as on a desktop. The calling program is PID 1
of its namespace, so when it ends the kernel ends every process it started.

Run a command inside (how scripts/run.sh and other test programs use it):
    python3 tests/e2e/sandbox.py [--screenshot FILE] [--work DIR] -- COMMAND...
The command gets DISPLAY, a fresh HOME and XDG folders, and E2E_SERVER_LOG
(the JSON-lines request log). Exit status: the command's.

The sandbox also has an ordinary user, TEST_USER, known only inside its mount
namespace (a copy of /etc/passwd and /etc/group with one more line is
bind-mounted over them): the tests run the client as that user, as people
run it, since the engine confines its page process in namespaces of an
unprivileged user. Homes belong to it; the tests, as root, read everything.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import standin  # noqa: E402

INSIDE = "VELMORA_E2E_SANDBOX"
TEST_USER = "velmora-e2e"
FIRST_TEST_ID = 61000  # the user's id and group id: the first free one from here
SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


def enter() -> None:
    """Re-executes this program inside fresh namespaces unless already there."""
    if os.environ.get(INSIDE) == "1":
        return
    if os.geteuid() != 0:
        print("e2e: needs root for network and mount namespaces; skipped", file=sys.stderr)
        sys.exit(SKIP)
    missing = [t for t in ("unshare", "ip", "Xvfb", "xdotool", "xprop", "xwininfo", "import", "openssl")
               if shutil.which(t) is None]
    if missing:
        print(f"e2e: missing tools {missing} (scripts/install-deps.sh test); skipped", file=sys.stderr)
        sys.exit(SKIP)
    env = dict(os.environ, **{INSIDE: "1"})
    argv = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
            sys.executable, "-B", os.path.abspath(sys.argv[0]), *sys.argv[1:]]
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvpe("unshare", argv, env)


def run(*cmd: str, **kw) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=30, **kw)


def make_ca(d: str, hosts: tuple[str, ...] = standin.ALL_HOSTS,
            name: str = "Velmora end-to-end test CA") -> tuple[str, str, str]:
    """A test CA and one server certificate for every host given (EC keys: quick).
    A second CA needs a name of its own: trust is looked up by the issuer's name."""
    ca_key, ca_crt = f"{d}/ca.key", f"{d}/ca.crt"
    key, csr, crt, ext = f"{d}/server.key", f"{d}/server.csr", f"{d}/server.crt", f"{d}/server.ext"
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_crt, "-days", "30",
        "-subj", f"/CN={name}",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", *ec, "-keyout", key, "-out", csr, "-subj", f"/CN={hosts[0]}")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName="
                + ",".join(f"DNS:{h}" for h in hosts) + "\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
        "-out", crt, "-days", "30", "-extfile", ext)
    # The same names, signed by nobody the client trusts: for TLS-error cases.
    run("openssl", "req", "-x509", *ec, "-keyout", f"{d}/untrusted.key", "-out", f"{d}/untrusted.crt",
        "-days", "30", "-subj", f"/CN={hosts[0]}", "-addext",
        "subjectAltName=" + ",".join(f"DNS:{h}" for h in hosts))
    return ca_crt, crt, key


def bind(src: str, dst: str) -> None:
    run("mount", "--bind", src, dst)


class Sandbox:
    """Network, names, trust, the stand-in server and a display; close() ends them."""

    def __init__(self, work: str, screen: str = "1400x1000", wm: bool = True):
        if os.environ.get(INSIDE) != "1":
            raise RuntimeError("Sandbox() outside the namespaces: call sandbox.enter() first")
        self.work = work = os.path.abspath(work)
        os.makedirs(work, exist_ok=True)
        os.chmod(work, 0o755)  # TEST_USER reaches its homes inside (a temporary folder is 0700)
        self.procs: list[subprocess.Popen] = []
        self.display = None
        self.server = None
        try:
            self._network()
            self._user()
            self._trust()
            self.server = standin.StandIn(self.cert, self.key, f"{work}/requests.jsonl")
            self.server.start()
            self._display(screen, wm)
        except BaseException:
            self.close()
            raise

    def _network(self) -> None:
        run("ip", "link", "set", "lo", "up")
        # With 127.0.0.1 as the only IPv4 address, getaddrinfo's AI_ADDRCONFIG
        # decides the machine has no IPv4 and resolves no name at all.
        run("ip", "addr", "add", "127.0.0.2/8", "dev", "lo")
        hosts = f"{self.work}/hosts"
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost\n")
            f.write("127.0.0.1 " + " ".join(standin.ALL_HOSTS) + "\n")
        bind(hosts, "/etc/hosts")

    def _user(self) -> None:
        """TEST_USER, with an id of its own, in this mount namespace's passwd and group files."""
        with open("/etc/passwd") as f:
            passwd = f.read()
        with open("/etc/group") as f:
            group = f.read()
        line = next((l for l in passwd.splitlines() if l.startswith(TEST_USER + ":")), None)
        if line is not None:  # already known on this machine: take it as it is
            self.uid, self.gid = (int(v) for v in line.split(":")[2:4])
            return
        taken = {int(l.split(":")[2]) for l in (passwd + group).splitlines() if l.count(":") >= 3}
        self.uid = self.gid = next(i for i in range(FIRST_TEST_ID, 65534) if i not in taken)
        for name, text, added in (("passwd", passwd, f"{TEST_USER}:x:{self.uid}:{self.gid}::/nonexistent:"
                                                     "/usr/sbin/nologin"),
                                  ("group", group, f"{TEST_USER}:x:{self.gid}:")):
            copy = f"{self.work}/{name}"
            with open(copy, "w") as f:
                f.write(text.rstrip("\n") + "\n" + added + "\n")
            os.chmod(copy, 0o644)
            bind(copy, f"/etc/{name}")

    def own(self, path: str) -> None:
        """Gives `path` and everything under it to TEST_USER (files a test wrote as root too)."""
        for top, dirs, files in os.walk(path):
            for name in [top, *(os.path.join(top, n) for n in dirs + files)]:
                os.lchown(name, self.uid, self.gid)

    def _trust(self) -> None:
        d = f"{self.work}/pki"
        os.makedirs(d, exist_ok=True)
        self.ca, self.cert, self.key = make_ca(d)
        system = "/etc/ssl/certs/ca-certificates.crt"
        bundle = f"{d}/ca-certificates.crt"
        with open(bundle, "wb") as out:
            with open(system, "rb") as f:
                out.write(f.read())
            with open(self.ca, "rb") as f:
                out.write(b"\n" + f.read())
        bind(bundle, system)

    def _display(self, screen: str, wm: bool) -> None:
        # The display's socket file in a folder of this sandbox's own. /tmp is
        # the machine's, and the X servers of sandboxes running side by side
        # may all take display :0 (each checks the others' lock files in a
        # PID namespace where their owners do not exist). Clients here reach
        # theirs through the abstract socket, which is per network namespace,
        # but the engine's confined web process has a network namespace of
        # its own and only the socket file.
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", "mode=1777,size=1m", "tmpfs", "/tmp/.X11-unix")
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{screen}x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                stdout=subprocess.DEVNULL, stderr=open(f"{self.work}/xvfb.log", "w"))
        self.procs.append(xvfb)
        os.close(w)
        num = b""
        deadline = time.monotonic() + 15
        os.set_blocking(r, False)
        while not num.endswith(b"\n") and time.monotonic() < deadline and xvfb.poll() is None:
            try:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                num += chunk
            except BlockingIOError:
                time.sleep(0.02)
        os.close(r)
        if not num.strip():
            raise RuntimeError("Xvfb did not start (see xvfb.log)")
        self.display = ":" + num.decode().strip()
        os.environ["DISPLAY"] = self.display
        self.wm = None
        if wm and shutil.which("openbox"):
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(self._home("wm")),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(self.wm)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                     capture_output=True, text=True).stdout
                if "window id" in out:
                    break
                time.sleep(0.05)

    def _home(self, name: str) -> str:
        home = f"{self.work}/{name}"
        for sub in ("", "/.local/share", "/.cache", "/.config", "/Downloads", "/run"):
            os.makedirs(home + sub, exist_ok=True)
        os.chmod(home + "/run", 0o700)
        with open(f"{home}/.config/user-dirs.dirs", "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.own(home)
        return home

    def fresh_home(self, name: str) -> str:
        """A new, empty HOME with its XDG folders (profile, cache, downloads)."""
        shutil.rmtree(f"{self.work}/{name}", ignore_errors=True)
        return self._home(name)

    def env(self, home: str, **extra: str) -> dict:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND", "DBUS_", "GDK_", "GTK_", "WEBKIT_", "VELMORA_E2E"))}
        env.update(HOME=home, DISPLAY=self.display, XDG_DATA_HOME=f"{home}/.local/share",
                   XDG_CACHE_HOME=f"{home}/.cache", XDG_CONFIG_HOME=f"{home}/.config",
                   XDG_RUNTIME_DIR=f"{home}/run", NO_AT_BRIDGE="1", LANG="C.UTF-8",
                   E2E_SERVER_LOG=f"{self.work}/requests.jsonl")
        env.update(extra)
        return env

    def screenshot(self, path: str, crop: tuple[int, int, int, int] | None = None) -> str:
        """The whole screen, or the part (x, y, width, height) given, as a PNG."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        region = ["-crop", "{2}x{3}+{0}+{1}".format(*crop), "+repage"] if crop else []
        subprocess.run(["import", "-window", "root", *region, path], env=dict(os.environ, DISPLAY=self.display),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return path

    def close(self) -> None:
        if self.server is not None and self.server.running():
            self.server.stop()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(3)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs.clear()


def _main() -> int:
    import argparse
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--work", help="folder for the request log, homes and certificates")
    ap.add_argument("--screenshot", help="save a screenshot here once the start page has loaded")
    ap.add_argument("--screen", default="1400x1000")
    ap.add_argument("--wait", type=float, default=60, help="seconds to wait for the start page")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = a.command[1:] if a.command[:1] == ["--"] else a.command
    if not cmd:
        ap.error("no command")
    enter()
    work = a.work or tempfile.mkdtemp(prefix="velmora-sandbox-")
    sb = Sandbox(work, a.screen)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        home = sb.fresh_home("home")
        proc = subprocess.Popen(cmd, env=sb.env(home))
        if a.screenshot:
            import client
            seen = sb.server.log.wait_for(
                lambda e: e.get("report", {}).get("kind") == "painted" and e["host"] == standin.APP_HOST,
                0, a.wait)
            time.sleep(1.0)  # the engine's drawing reaches the X server a little after the page's frame
            wins = client.windows_of(proc.pid, sb.display)
            sb.screenshot(a.screenshot, client.frame(wins[0], sb.display) if wins else None)
            print(f"screenshot: {a.screenshot}" + ("" if seen else " (the start page did not load)"),
                  flush=True)
            for wid in wins:
                client.close_window(wid, sb.display)
        try:
            return proc.wait(timeout=None if not a.screenshot else 30)
        except subprocess.TimeoutExpired:
            proc.kill()
            return proc.wait()
    finally:
        sb.close()


if __name__ == "__main__":
    sys.exit(_main())
