#!/usr/bin/env python3
"""Start-up, memory and idle cost of the client against its floor and its peers.

Runs inside the end-to-end sandbox (tests/e2e: own network, hosts file, test CA,
HTTPS stand-in of the application, Xvfb), as root:

    python3 bench/startup/startup_bench.py [--build build/bench] [--runs 5] [--rtt 0,100]

Contenders, each started with a fresh HOME (a cold profile) on the client's
start URL, which the stand-in answers with a one-line page with a stylesheet
and a script, without timers:
  velmora   build/bench/velmora, the shipped client
  floor     build/bench/bench_floor: one GTK window, one WebKitGTK view, default
            profile, nothing else
  floor-sandbox  the same with the engine's web-process sandbox on (bubblewrap,
            xdg-dbus-proxy), as the client always has it: floor-sandbox / floor
            is what the sandbox costs
Every contender runs as the sandbox's ordinary user (tests/e2e/sandbox.py), as
people run them: the engine's sandbox makes its namespaces as that user.
  surf      the minimal WebKitGTK browser (Debian package)
  chromium  chromium --app=URL with a fresh --user-data-dir

Per run and contender:
  start   exec to the page's load event; the page posts it to the stand-in and
          the stand-in's monotonic clock (the one this program reads before
          exec) stamps it
  CPU     CPU time the process tree had used by then (what start-up costs
          whatever else the machine is doing)
  PSS     sum of Pss over the process tree (the client and every engine helper,
          found by session and parentage) from /proc/*/smaps_rollup, read after
          the load has settled and the idle window has passed
  own     the distinct physical pages of the same tree (pagemap): Pss as it
          would be with nothing outside the tree sharing the engine's libraries
  idle    CPU time of the whole tree over --idle seconds after --settle seconds,
          as a percentage of one core (per-thread schedstat, nanoseconds)
  typed   Pss of the tree after a click into the page's text field and a few
          typed words (the client loads its spelling dictionaries then)
Each figure is taken on every link of --rtt: 0 is loopback; a round-trip time
sends the application's name to a delay proxy in front of the stand-in (the
kernel here has no netem), which holds each new connection one round trip and
every chunk half a round trip each way.

The start-up trace: VELMORA_TRACE names a file in which the client and the
floor note their own start-up steps (shell/trace.hpp); the stand-in and the
proxy add when the first connection came, the page its response and first
paint; the bench prints the medians, ms from exec.

Runs alternate between contenders (the order rotates every round) after one
unmeasured warm-up round; the table gives medians and the ratios of velmora to
each peer from the same run. Executable sizes are of stripped copies.
It is a benchmark: it prints figures and never fails on them.
"""

import argparse
import array
import datetime
import json
import os
import platform
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import client as clientlib  # noqa: E402
import sandbox  # noqa: E402
import standin  # noqa: E402

URL = standin.APP + "/"
CONTENDERS = ("velmora", "floor", "floor-sandbox", "surf", "chromium")
CHROMIUM_FLAGS = ("--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync")

# The start page: one line of text with a stylesheet and a script, as any
# application's first page has, no timers, so the idle window measures the
# engine and the client, not the page. At its load event the script posts the
# load report (the start figure) with the page's own clock readings, and once
# the engine has painted text, the first paint; and a text field for the typing
# step (nothing focuses it by itself).
PAGE = (b"<!doctype html><meta charset=utf-8><title>Velmora</title>"
        b"<link rel=stylesheet href=/bench.css><script src=/bench.js></script>"
        b"<body>Velmora<p><textarea id=typing spellcheck=true></textarea>")
STYLE = (b"body{font:16px sans-serif;margin:24px;color:#222;background:#fff}"
         b"#typing{position:fixed;left:40px;top:80px;width:400px;height:60px;font:24px sans-serif}")
SCRIPT = b"""(function () {
  function post(kind, data) {
    data.kind = kind;
    data.origin = performance.timeOrigin;
    return fetch('/report', {method: 'POST', body: JSON.stringify(data)});
  }
  addEventListener('load', function () {
    var nav = performance.getEntriesByType('navigation')[0] || {};
    post('load', {url: location.href, response_end: nav.responseEnd, request_start: nav.requestStart,
                  now: performance.now()});
  });
  var painted = false;
  function paint(at) {
    if (painted) return;
    painted = true;
    post('paint', {at: at});
  }
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (e) { if (e.name === 'first-contentful-paint') paint(e.startTime); });
    }).observe({type: 'paint', buffered: true});
  } catch (e) {
    addEventListener('load', function () {
      requestAnimationFrame(function () { requestAnimationFrame(function () { paint(performance.now()); }); });
    });
  }
})();
"""
PAGE_HEIGHT = 800  # the web view's height in the client and the floor
SUBRESOURCES = {"/bench.css": (STYLE, "text/css"), "/bench.js": (SCRIPT, "text/javascript")}


class BenchPages(standin.Handler):
    """The stand-in with the one-line page at the application's base URL; it
    also notes each connection once its TLS handshake is done."""

    def setup(self):
        super().setup()
        if self.server.tls is not None:
            self.server.standin.log.add({"route": "(connection)", "scheme": "https", "peer": self.client_address[1]})

    def _handle(self):
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        if self.command != "GET" or host != standin.APP_HOST or (self.path != "/" and self.path not in SUBRESOURCES):
            return super()._handle()
        self.server.standin.log.add({"method": "GET", "scheme": self.server.scheme, "host": host,
                                     "path": self.path, "route": self.path, "peer": self.client_address[1]})
        if self.path == "/":
            return self._send(200, PAGE)
        body, ctype = SUBRESOURCES[self.path]
        return self._send(200, body, ctype)

    do_GET = do_POST = do_HEAD = do_OPTIONS = _handle


# ---- the slow link -------------------------------------------------------------------

PROXY_ADDRESS = "127.0.0.3"  # the application's name points here on a slow link
SERVER_ADDRESS = "127.0.0.1"  # where the stand-in listens


class DelayProxy:
    """A link with a round-trip time, in user space (the kernel here has no
    netem): every connection to PROXY_ADDRESS's ports 443 and 80 reaches the
    stand-in one round trip after it was opened (the TCP handshake), and every
    chunk read from either side is written to the other half a round trip
    later, in order, without holding back the chunks behind it (latency, no
    bandwidth limit). Each accepted connection is noted in the stand-in's log
    as "(accept)": when the client opened it, on this side of the link."""

    def __init__(self, log: standin.Log):
        import asyncio
        self.asyncio, self.log, self.rtt = asyncio, log, 0.0
        self.hosts: list[str] | None = None  # the sandbox's hosts file as it was
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        threading.Thread(target=self._run, args=(ready,), daemon=True).start()
        ready.wait(10)

    def _run(self, ready: threading.Event) -> None:
        aio = self.asyncio
        aio.set_event_loop(self.loop)
        for port in (443, 80):
            self.loop.run_until_complete(aio.start_server(
                lambda r, w, port=port: self._connection(r, w, port), PROXY_ADDRESS, port))
        ready.set()
        self.loop.run_forever()

    async def _connection(self, reader, writer, port: int) -> None:
        aio = self.asyncio
        rtt = self.rtt
        self.log.add({"route": "(accept)", "port": port, "peer": writer.get_extra_info("peername")[1]})
        try:
            await aio.sleep(rtt)
            up_reader, up_writer = await aio.open_connection(SERVER_ADDRESS, port)
        except OSError:
            writer.close()
            return
        await aio.gather(self._pipe(reader, up_writer, rtt / 2), self._pipe(up_reader, writer, rtt / 2))

    async def _pipe(self, reader, writer, delay: float) -> None:
        aio = self.asyncio
        queue: "asyncio.Queue" = aio.Queue()

        async def deliver() -> None:
            while True:
                at, chunk = await queue.get()
                wait = at - self.loop.time()
                if wait > 0:
                    await aio.sleep(wait)
                if not chunk:
                    break
                writer.write(chunk)
                await writer.drain()

        sender = aio.ensure_future(deliver())
        try:
            while True:
                chunk = await reader.read(65536)
                queue.put_nowait((self.loop.time() + delay, chunk))
                if not chunk:
                    break
            await sender
        except (OSError, aio.CancelledError):
            pass
        finally:
            sender.cancel()
            try:
                if writer.can_write_eof():
                    writer.write_eof()
            except OSError:
                pass

    def point_names(self, work: str, rtt_ms: float) -> None:
        """The link the application's name leads to from now on: straight to
        the stand-in (0 ms, loopback) or through this proxy with `rtt_ms`. The
        hosts file is the sandbox's bind-mounted copy, rewritten in place."""
        self.rtt = rtt_ms / 1000.0
        if self.hosts is None:
            with open(f"{work}/hosts", encoding="utf-8") as f:
                self.hosts = f.read().splitlines()
        # The resolver gives every address a name has in the file, so the
        # name leaves the stand-in's line.
        lines = [" ".join(w for w in l.split() if w != standin.APP_HOST) for l in self.hosts]
        lines.append(f"{SERVER_ADDRESS if rtt_ms <= 0 else PROXY_ADDRESS} {standin.APP_HOST}")
        with open(f"{work}/hosts", "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


# ---- /proc ------------------------------------------------------------------------

def _stat(pid: str) -> tuple[int, int, str] | None:
    """(parent, session, state) of a process, None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            rest = f.read().rsplit(")", 1)[1].split()
        return int(rest[1]), int(rest[3]), rest[0]
    except (OSError, IndexError, ValueError):
        return None


def tree(root: int) -> list[int]:
    """The root and everything it started: its session and its descendants (a
    helper that moved to a session of its own is still a descendant; one that
    was orphaned and reparented is still in the session)."""
    procs = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            st = _stat(name)
            if st is not None:
                procs[int(name)] = st
    found = {p for p, (_, sid, _) in procs.items() if sid == root}
    found.add(root)
    grew = True
    while grew:
        grew = False
        for p, (ppid, _, _) in procs.items():
            if ppid in found and p not in found:
                found.add(p)
                grew = True
    return sorted(p for p in found if p in procs and procs[p][2] != "Z")


def memory_kib(pids: list[int]) -> dict[str, int]:
    """Two views of the tree's memory.

    pss: the sum of Pss from smaps_rollup (parts: each process's, split into
    anonymous, file-backed and shared memory, for --detail). Pss shares each page among every
    process on the machine that maps it, so it drops while anything outside
    the benchmark runs the same engine (other builds and tests on a shared
    machine do).
    own: the distinct physical pages mapped by the tree (pagemap), each
    counted once however many of the tree's processes map it: what Pss would
    be if nothing outside the tree used the same libraries. It does not move
    with what else runs."""
    pss = 0
    parts: dict[str, str] = {}
    frames: set[int] = set()
    page = os.sysconf("SC_PAGE_SIZE")
    for p in pids:
        try:
            kinds = {}
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss"):
                        key, value = line.split()[:2]
                        kinds[key.rstrip(":")] = int(value)
            pss += kinds.get("Pss", 0)
            parts[f"{comm(p)}[{p}]"] = (f"{kinds.get('Pss', 0) / 1024:.1f} (anon {kinds.get('Pss_Anon', 0) / 1024:.1f}, "
                                        f"file {kinds.get('Pss_File', 0) / 1024:.1f}, "
                                        f"shmem {kinds.get('Pss_Shmem', 0) / 1024:.1f})")
            ranges = []
            with open(f"/proc/{p}/smaps") as f:
                current = None
                for line in f:
                    if "-" in line.split(" ", 1)[0] and not line[0].isupper():
                        lo, hi = line.split(" ", 1)[0].split("-")
                        current = (int(lo, 16), int(hi, 16))
                    elif line.startswith("Rss:") and current and int(line.split()[1]) > 0:
                        ranges.append(current)
            fd = os.open(f"/proc/{p}/pagemap", os.O_RDONLY)
            try:
                for lo, hi in ranges:
                    entries = array.array("Q", os.pread(fd, (hi - lo) // page * 8, lo // page * 8))
                    frames.update(e & PFN_MASK for e in entries if e & PRESENT)
            finally:
                os.close(fd)
        except (OSError, ValueError, IndexError):
            pass  # gone in between
    return {"pss": pss, "own": len(frames) * page // 1024, "parts": parts}


PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1


def started_s(pid: int) -> float | None:
    """When a process started, on CLOCK_BOOTTIME (10 ms steps)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[19]) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def comm(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def cpu_ns(pids: list[int]) -> dict[tuple[int, int], int]:
    """Time on a CPU of every thread of these processes, by (pid, tid)."""
    out = {}
    for p in pids:
        try:
            tids = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in tids:
            try:
                with open(f"/proc/{p}/task/{t}/schedstat") as f:
                    out[(p, int(t))] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return out


def thread_name(pid: int, tid: int) -> str:
    try:
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def reap(pids: list[int]) -> None:
    """This program is PID 1 of its namespace: orphaned helpers are its children."""
    for p in pids:
        try:
            os.waitpid(p, os.WNOHANG)
        except ChildProcessError:
            pass


# ---- contenders --------------------------------------------------------------------

def real_executable(path: str) -> str:
    """A launcher script's binary (Debian's chromium is a shell script)."""
    if path.endswith("/chromium") and os.path.exists("/usr/lib/chromium/chromium"):
        return "/usr/lib/chromium/chromium"
    return path


def stripped_size(path: str, strip: str = "strip") -> int | None:
    if not os.path.isfile(path) or shutil.which(strip) is None:
        return None
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "exe")
        r = subprocess.run([strip, "-o", out, path], capture_output=True)
        return os.path.getsize(out) if r.returncode == 0 else None


class Contender:
    def __init__(self, name: str, exe: str | None, argv: list[str]):
        self.name, self.exe, self.argv = name, exe, argv
        self.runs: dict[float, list[dict]] = {}  # by round-trip time
        self.failures: list[str] = []

    def command(self, home: str) -> list[str]:
        if self.name == "chromium":
            return [*self.argv, f"--user-data-dir={home}/chromium-profile"]
        return list(self.argv)


def contenders(build: str, names: list[str]) -> tuple[list[Contender], list[str]]:
    found, missing = [], []
    for name in names:
        if name == "velmora":
            exe = os.path.join(build, "velmora")
            argv = [exe]
        elif name in ("floor", "floor-sandbox"):
            exe = os.path.join(build, "bench_floor")
            argv = [exe] if name == "floor" else [exe, "--sandbox"]
        elif name == "surf":
            exe = shutil.which("surf")
            argv = [exe or "surf", URL]
        else:
            exe = shutil.which("chromium")
            # It reads no system CA bundle, so the test CA is unknown to it:
            # the one flag only this peer gets.
            argv = [exe or "chromium", f"--app={URL}", *CHROMIUM_FLAGS, "--ignore-certificate-errors"]
        if exe is None or not os.access(exe, os.X_OK):
            missing.append(f"{name} ({exe or 'not installed'})")
        else:
            found.append(Contender(name, exe, argv))
    return found, missing


# ---- one run -----------------------------------------------------------------------

TRACE_MARKS = (  # in the order a start goes through them; who notes each
    ("main", "the program's main()"),
    ("record", "the application record built (client)"),
    ("toolkit", "GTK initialised"),
    ("engine", "the engine's network work started (client)"),
    ("loop", "the event loop's ready event (client: the ready event; floor: first idle)"),
    ("load-started", "the start URL handed to the web view"),
    ("window", "the window built and shown"),
    ("connect", "first connection accepted by the slow link's proxy"),
    ("tls", "first TLS handshake done at the stand-in"),
    ("request", "GET / at the stand-in"),
    ("response", "the page's response in (page's clock)"),
    ("paint", "first contentful paint (page's clock)"),
    ("load", "the load event (stand-in's clock)"),
)


def read_trace(path: str, t0: float) -> dict[str, float]:
    """The program's own marks (VELMORA_TRACE), ms from exec; the first of each name."""
    marks: dict[str, float] = {}
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            for line in f:
                name, _, ns = line.strip().partition(" ")
                if name and ns.isdigit() and name not in marks:
                    marks[name] = (int(ns) / 1e9 - t0) * 1000.0
    except OSError:
        pass
    return marks


def type_into_page(sb: sandbox.Sandbox, pid: int, page_height: int) -> bool:
    """Clicks the page's text field and types two misspelt words, as a user
    would. The web view is the window's lowest `page_height` pixels."""
    wins = clientlib.windows_of(pid, sb.display)
    if not wins:
        return False
    wid = wins[0]
    _, h = clientlib.geometry(wid, sb.display)
    top = max(0, h - page_height)
    clientlib._x("xdotool", "mousemove", "--window", str(wid), "100", str(top + 110), "click", "1",
                 display=sb.display)
    time.sleep(0.3)
    clientlib._x("xdotool", "type", "--delay", "40", "recieve teh word ", display=sb.display)
    return True


def one_run(sb: sandbox.Sandbox, c: Contender, tag: str, args, env: dict, measure: bool) -> dict | None:
    home = sb.fresh_home(f"home-{tag}")
    log = sb.server.log
    mark = log.mark()
    trace = f"{home}/trace"
    boot0 = time.clock_gettime(time.CLOCK_BOOTTIME)
    t0 = time.monotonic()
    wall_minus_mono = time.time() - t0  # the page's clock reads the wall clock
    proc = clientlib.Client(shlex.join(c.command(home)), sb.display, sb.env(home, VELMORA_TRACE=trace, **env),
                            f"{sb.work}/logs", tag, user=(sb.uid, sb.gid))
    try:
        def report_of(kind: str, timeout: float):
            return log.wait_for(lambda e: e.get("route") == "/report" and e.get("report", {}).get("kind") == kind
                                and e.get("host") == standin.APP_HOST, mark, timeout)

        seen = report_of("load", args.timeout)
        if seen is None:
            c.failures.append(f"{tag}: no load event within {args.timeout:.0f}s "
                              f"(exit status {proc.proc.poll()}; stderr {proc.stderr()[-300:]!r})")
            return None
        pids = tree(proc.pid)
        spent_at_load = cpu_ns(pids)
        result = {"start_ms": (seen["t"] - t0) * 1000.0,
                  "start_cpu_ms": sum(spent_at_load.values()) / 1e6}
        # Who spent the start-up's CPU time, by process, for --detail.
        by_process: dict[int, int] = {}
        for (p, _), ns in spent_at_load.items():
            by_process[p] = by_process.get(p, 0) + ns
        result["start_cpu_by_process"] = {f"{comm(p)}[{p}]": round(ns / 1e6) for p, ns in by_process.items()}

        def page_ms(origin, at) -> float | None:
            if not isinstance(origin, (int, float)) or not isinstance(at, (int, float)):
                return None
            return ((origin + at) / 1000.0 - wall_minus_mono - t0) * 1000.0

        # Where the start-up time went, ms from exec.
        marks = read_trace(trace, t0)
        for name, route in (("connect", "(accept)"), ("tls", "(connection)"), ("request", "/")):
            e = log.wait_for(lambda e: e.get("route") == route and e.get("seq", 0) < seen["seq"], mark, 0)
            if e is not None:
                marks[name] = (e["t"] - t0) * 1000.0
        page = seen.get("report", {})
        marks["response"] = page_ms(page.get("origin"), page.get("response_end"))
        painted = report_of("paint", 5)
        if painted is not None:
            marks["paint"] = page_ms(painted["report"].get("origin"), painted["report"].get("at"))
        marks["load"] = result["start_ms"]
        result["trace"] = {k: v for k, v in marks.items() if v is not None}
        result["milestones"] = {f"{comm(p)}[{p}]": round((started_s(p) - boot0) * 1000.0)
                                for p in pids if started_s(p) is not None}
        if not measure:
            return result
        time.sleep(args.settle)
        before = cpu_ns(tree(proc.pid))
        t1 = time.monotonic()
        time.sleep(args.idle)
        pids = tree(proc.pid)
        after = cpu_ns(pids)
        spent = sum(ns - before.get(k, 0) for k, ns in after.items() if ns >= before.get(k, 0))
        result["idle_pct"] = 100.0 * spent / ((time.monotonic() - t1) * 1e9)
        # Who spent it: the busiest threads, for --detail.
        busy = sorted(((ns - before.get(k, 0), k) for k, ns in after.items() if ns > before.get(k, 0)), reverse=True)
        result["idle_threads"] = [f"{comm(p)}[{p}]/{thread_name(p, t)} {ns / 1e6:.1f} ms" for ns, (p, t) in busy[:6]]
        mem = memory_kib(pids)
        result["pss_mib"] = mem["pss"] / 1024.0
        result["own_mib"] = mem["own"] / 1024.0
        result["pss_parts"] = mem["parts"]
        result["processes"] = len(pids)
        if args.typing and type_into_page(sb, proc.pid, PAGE_HEIGHT):
            time.sleep(args.settle)
            result["typed_pss_mib"] = memory_kib(tree(proc.pid))["pss"] / 1024.0
        return result
    finally:
        pids = tree(proc.pid)
        proc.kill()
        for p in pids:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        clientlib.wait_until(lambda: not tree(proc.pid), 10)
        reap(pids)


# ---- report ------------------------------------------------------------------------

def median(values: list[float]) -> float | None:
    return statistics.median(values) if values else None


def fmt(v: float | None, form: str) -> str:
    return "n/a" if v is None else format(v, form)


def machine() -> str:
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    return f"{platform.machine()}, {os.cpu_count()} cores ({cpu}), {mem:.0f} GiB, {platform.system()} {platform.release()}"


def versions() -> str:
    out = []
    for pkg in ("libwebkit2gtk-4.1-0", "surf", "chromium"):
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True, text=True)
        if r.returncode == 0:
            out.append(f"{pkg} {r.stdout}")
    return ", ".join(out)


METRICS = (  # key, heading, format, compared with the peers
    ("start_ms", "start ms", "8.0f", True),
    ("start_cpu_ms", "CPU ms", "7.0f", True),
    ("pss_mib", "PSS MiB", "7.1f", True),
    ("own_mib", "own MiB", "7.1f", True),
    ("typed_pss_mib", "typed MiB", "9.1f", True),
    ("idle_pct", "idle %", "6.2f", False),
    ("processes", "procs", "5.0f", False),
)


def link_name(rtt: float) -> str:
    return "loopback (0 ms)" if rtt <= 0 else f"{rtt:g} ms round trip (delay proxy)"


def report(cs: list[Contender], sizes: dict[str, int | None], args) -> dict:
    print(f"\nstart-up benchmark, {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC")
    print(f"machine: {machine()}")
    print(f"engines: {versions()}")
    print(f"medians of {args.runs} alternating runs after one warm-up round; Xvfb, software rendering; "
          f"nice {args.nice}; load average before the run {args.load:.1f};")
    print("start: exec to load event; CPU: CPU time of the process tree until then; PSS and own (distinct pages): after "
          f"{args.settle + args.idle:.0f} s; typed: PSS {args.settle:.0f} s after typing into the page's text field; "
          f"idle: % of one core over {args.idle:.0f} s")
    data: dict = {"machine": machine(), "versions": versions(), "links": {}}
    head = " ".join(f"{h:>{f.split('.')[0]}}" for _, h, f, _ in METRICS)
    for rtt in args.rtts:
        rows, ratios = {}, {}
        for c in cs:
            runs = c.runs.get(rtt, [])
            rows[c.name] = {k: median([r[k] for r in runs if r.get(k) is not None]) for k, *_ in METRICS}
            rows[c.name].update(size=sizes.get(c.name), runs=len(runs))
        print(f"\n== {link_name(rtt)}\n")
        print(f"{'contender':<13} {head} {'stripped exe':>13}  runs")
        for name, r in rows.items():
            cells = " ".join(fmt(r[k], f) for k, _, f, _ in METRICS)
            size = "n/a" if r["size"] is None else f"{r['size'] / 1024:,.0f} KiB"
            print(f"{name:<13} {cells} {size:>13}  {r['runs']}")
        if sizes.get("velmora.exe") is not None and rtt == args.rtts[0]:
            print(f"{'velmora.exe':<13} {' ' * len(head)} {sizes['velmora.exe'] / 1024:>9,.0f} KiB")
        ours = rows.get("velmora")
        if ours:
            compared = [(k, h, f) for k, h, f, cmp in METRICS if cmp]
            print("\nvelmora / peer " + " ".join(f"{h:>{f.split('.')[0]}}" for _, h, f in compared))
            for name, r in rows.items():
                if name == "velmora":
                    continue
                ratios[name] = {k: (ours[k] / r[k] if ours[k] is not None and r[k] else None) for k, _, _ in compared}
                print(f"  / {name:<10} " + " ".join(f"{fmt(ratios[name][k], '.2f'):>{f.split('.')[0]}}"
                                                   for k, _, f in compared))
        on, off = rows.get("floor-sandbox"), rows.get("floor")
        if on and off:
            ratios["sandbox"] = {k: (on[k] / off[k] if on[k] is not None and off[k] else None) for k, *_ in METRICS}
            print("\nsandbox cost, floor-sandbox / floor: " + ", ".join(
                f"{h.strip()} {fmt(ratios['sandbox'][k], '.2f')}" for k, h, _, _ in METRICS))
        # The start-up trace: medians of each mark, ms from exec.
        traced = [c for c in cs if c.runs.get(rtt)]
        print("\nstart-up trace, median ms from exec:")
        print(f"  {'mark':<13}" + "".join(f"{c.name:>14}" for c in traced))
        trace_rows = {}
        for name, what in TRACE_MARKS:
            cells = {c.name: median([r["trace"][name] for r in c.runs[rtt] if name in r.get("trace", {})])
                     for c in traced}
            if all(v is None for v in cells.values()):
                continue
            trace_rows[name] = cells
            print(f"  {name:<13}" + "".join(f"{fmt(cells[c.name], '.0f'):>14}" for c in traced) + f"   {what}")
        data["links"][str(rtt)] = {"rows": rows, "ratios": ratios, "trace": trace_rows}
    for c in cs:
        for f in c.failures:
            print(f"failed run of {c.name}: {f}")
    data["runs"] = {c.name: {str(k): v for k, v in c.runs.items()} for c in cs}
    return data


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "bench"),
                    help="build folder with velmora and bench_floor (default build/bench)")
    ap.add_argument("--runs", type=int, default=5, help="measured runs per contender (default 5)")
    ap.add_argument("--only", default=",".join(CONTENDERS), help="contenders, comma-separated")
    ap.add_argument("--settle", type=float, default=2.0, help="seconds after the load before the idle window")
    ap.add_argument("--idle", type=float, default=10.0, help="length of the idle window in seconds")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for a load event")
    ap.add_argument("--json", help="also write every run's figures here")
    ap.add_argument("--also", action="append", default=[], metavar="NAME=COMMAND",
                    help="one more contender, e.g. a variant of the client under study (repeatable)")
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                    help="set in every contender's environment, e.g. an engine switch under study")
    ap.add_argument("--nice", type=int, default=0,
                    help="scheduling priority of the sandbox and every contender (e.g. -15 on a machine "
                         "that builds at the same time; root may go below 0)")
    ap.add_argument("--detail", action="store_true",
                    help="print each run's trace, when each of its processes started, its busiest threads "
                         "while idle and each process's PSS")
    ap.add_argument("--work", help="folder for homes and logs (default: a new temporary folder)")
    ap.add_argument("--rtt", default="0,100",
                    help="round-trip times in ms to measure, comma-separated (default 0,100); 0 is loopback, "
                         "anything else goes through the delay proxy")
    ap.add_argument("--no-typing", dest="typing", action="store_false",
                    help="skip typing into the page's text field (and the PSS after it)")
    args = ap.parse_args()
    names = [n.strip() for n in args.only.split(",") if n.strip()]
    unknown = [n for n in names if n not in CONTENDERS]
    try:
        args.rtts = sorted({float(v) for v in args.rtt.split(",") if v.strip()})
    except ValueError:
        args.rtts = []
    if unknown or not names or args.runs < 1 or not args.rtts or min(args.rtts) < 0:
        ap.error(f"contenders are {', '.join(CONTENDERS)}; runs at least 1; --rtt: ms, 0 or more")
    args.load = os.getloadavg()[0]
    cs, missing = contenders(os.path.abspath(args.build), names)
    for extra in args.also:
        name, _, command = extra.partition("=")
        argv = shlex.split(command)
        if not name or not argv or name in CONTENDERS or shutil.which(argv[0]) is None:
            ap.error(f"--also {extra!r}: give NAME=COMMAND with a new name and a command that exists")
        cs.append(Contender(name, shutil.which(argv[0]), argv))
    env = dict(e.partition("=")[::2] for e in args.env)
    for m in missing:
        print(f"not measured: {m}", file=sys.stderr)
    if not cs:
        return 1

    sandbox.enter()
    if args.nice:
        os.setpriority(os.PRIO_PROCESS, 0, args.nice)  # inherited by Xvfb, the stand-in and the contenders
    # The sandbox starts the stand-in's servers with the module's handler.
    standin.Handler = BenchPages
    work = args.work or tempfile.mkdtemp(prefix="velmora-startbench-")
    sb = sandbox.Sandbox(work)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    proxy = DelayProxy(sb.server.log)
    try:
        for c in cs:
            one_run(sb, c, f"warmup-{c.name}", args, env, measure=False)
            c.failures.clear()
        for run in range(args.runs):
            for rtt in args.rtts:
                proxy.point_names(work, rtt)
                for c in cs[run % len(cs):] + cs[:run % len(cs)]:
                    r = one_run(sb, c, f"{run + 1}-{rtt:g}ms-{c.name}", args, env, measure=True)
                    if r is None:
                        continue
                    c.runs.setdefault(rtt, []).append(r)
                    typed = f"  typed {r['typed_pss_mib']:5.1f} MiB" if "typed_pss_mib" in r else ""
                    print(f"run {run + 1} {rtt:4g} ms {c.name:<9} start {r['start_ms']:5.0f} ms "
                          f"(CPU {r['start_cpu_ms']:5.0f} ms)  PSS {r['pss_mib']:5.1f} MiB{typed}  "
                          f"own {r['own_mib']:5.1f} MiB  idle {r['idle_pct']:5.2f} %  {r['processes']} processes",
                          flush=True)
                    if args.detail:
                        print("    " + ", ".join(f"{k} {v:.0f}" for k, v in
                                                 sorted(r["trace"].items(), key=lambda kv: kv[1])))
                        print("    " + ", ".join(f"{k} {v}" for k, v in
                                                 sorted(r["milestones"].items(), key=lambda kv: kv[1])))
                        print("    CPU ms to load: " + ", ".join(
                            f"{k} {v}" for k, v in sorted(r["start_cpu_by_process"].items(), key=lambda kv: -kv[1])))
                        print("    idle: " + ", ".join(r.get("idle_threads", [])))
                        print("    PSS MiB: " + ", ".join(f"{k} {v}" for k, v in r.get("pss_parts", {}).items()))
    finally:
        sb.close()
    sizes = {c.name: stripped_size(real_executable(c.exe)) for c in cs}
    exe = os.path.join(ROOT, "build", "windows", "velmora.exe")
    sizes["velmora.exe"] = stripped_size(exe, "x86_64-w64-mingw32-strip")
    data = report(cs, sizes, args)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(data, f, indent=2)
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
