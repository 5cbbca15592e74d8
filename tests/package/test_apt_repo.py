"""The vendor's apt repository, end to end: installed copies receive new
versions through apt, and nothing else.

Two packages are made from the release build with a throwaway archive key,
the build's own version and the next one (cpack's version override, no second
build), and published with packaging/linux/publish-repo.sh. Inside its own
network, mount and PID namespaces the test serves the repository over HTTPS
at the address the package's apt source names, and gives each case a fresh
machine: /usr, /var and /etc overlaid (the machine's files, its dpkg database
with the client's dependencies included, seen through writable layers that
vanish after the case), /etc/apt emptied of the machine's sources and
settings, date checks on. The machine's apt and dpkg never change.

Environment: VELMORA_BUILD_DIR (the release build), VELMORA_APT_WORK (a
scratch folder). Root for the namespaces; skipped without.
"""

import contextlib
import http.server
import os
import re
import shutil
import ssl
import subprocess
import sys
import threading
import time
import types
import unittest
import urllib.request
from email.utils import format_datetime, parsedate_to_datetime
from datetime import datetime, timedelta, timezone

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import sandbox  # noqa: E402

PUBLISH = os.path.join(HERE, "..", "..", "packaging", "linux", "publish-repo.sh")
BUILD = os.environ.get("VELMORA_BUILD_DIR", "")
WORK = os.path.abspath(os.environ.get("VELMORA_APT_WORK", "apt-repo-work"))
SOURCE = "/etc/apt/sources.list.d/velmora.sources"
KEYRING = "/etc/apt/keyrings/velmora-archive-keyring.gpg"
INSIDE = "VELMORA_APT_SANDBOX"
TOOLS = ("unshare", "ip", "openssl", "cpack", "dpkg-deb", "apt-get", "apt-ftparchive", "gpg", "gpgv", "mount")
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C.UTF-8", LANGUAGE="")
# Settings of the sandbox's apt: its own, none of the machine's. Date checks
# on, as on a user's machine (build machines often turn them off).
APT_CONF = """Acquire::Check-Valid-Until "true";
Acquire::Check-Date "true";
Acquire::Languages "none";
APT::Install-Recommends "false";
Dpkg::Use-Pty "false";
"""


def run(*cmd: str, ok=True, **kw) -> subprocess.CompletedProcess:
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300,
                       env=kw.pop("env", APT_ENV), **kw)
    if ok and r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}:\n{r.stdout}")
    return r


def enter() -> None:
    """Re-executes this program in new network, mount and PID namespaces."""
    if os.environ.get(INSIDE) == "1":
        return
    if os.geteuid() != 0:
        print("apt repository: needs root for the namespaces; skipped", file=sys.stderr)
        sys.exit(sandbox.SKIP)
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"apt repository: missing {missing} (scripts/install-deps.sh package test); skipped",
              file=sys.stderr)
        sys.exit(sandbox.SKIP)
    sys.stdout.flush()
    os.execvpe("unshare", ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
                           sys.executable, "-B", os.path.abspath(sys.argv[0]), *sys.argv[1:]],
               dict(os.environ, **{INSIDE: "1"}))


# --- keys, packages, repository -------------------------------------------

def make_key(name: str) -> str:
    """A throwaway ed25519 signing key in a keyring of its own; its folder."""
    home = f"{WORK}/{name}"
    os.makedirs(home, mode=0o700)
    run("gpg", "--batch", "--homedir", home, "--passphrase", "", "--quick-gen-key",
        f"Velmora test archive key ({name}) <{name}@test.invalid>", "ed25519", "sign", "1d")
    return home


def export(home: str, path: str, secret: bool = False) -> str:
    run("gpg", "--batch", "--homedir", home, "--armor", "--output", path,
        "--export-secret-keys" if secret else "--export")
    return path


def sign(dists: str, home: str) -> None:
    """Signs a suite's Release again, as its InRelease and Release.gpg."""
    for mode, out in (("--clearsign", "InRelease"), ("--detach-sign", "Release.gpg")):
        run("gpg", "--batch", "--yes", "--homedir", home, "--armor", mode, "--output", f"{dists}/{out}",
            f"{dists}/Release")


def cpack_version() -> str:
    with open(f"{BUILD}/CPackConfig.cmake") as f:
        return re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', f.read()).group(1)


def next_version(version: str) -> str:
    major, minor, patch = version.split(".")
    return f"{major}.{minor}.{int(patch) + 1}"


def make_packages(keyring: str, versions: tuple[str, ...]) -> dict[str, str]:
    """The release build packaged once per version with the test's keyring
    (cpack only: nothing is compiled), both at once."""
    procs = {}
    for v in versions:
        out = f"{WORK}/packages-{v}"
        procs[v] = (out, subprocess.Popen(
            ["cpack", "--config", f"{BUILD}/CPackConfig.cmake", "-B", out, "-D", f"CPACK_PACKAGE_VERSION={v}",
             "-D", f"CPACK_VELMORA_APT_KEYRING={keyring}"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
    debs = {}
    for v, (out, p) in procs.items():
        log = p.communicate(timeout=300)[0]
        found = [f for f in os.listdir(out) if f.startswith(f"velmora_{v}-") and f.endswith(".deb")]
        if p.returncode != 0 or len(found) != 1:
            raise AssertionError(f"cpack for {v} failed:\n{log}")
        debs[v] = f"{out}/{found[0]}"
    return debs


class Server:
    """Serves the repository folder over HTTPS, always whole: http.server's
    If-Modified-Since answers go by whole seconds, and a repository published
    again within the second would look unchanged to apt."""

    def __init__(self, root: str, cert: str, key: str):
        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **kw):
                super().__init__(*a, directory=root, **kw)

            def send_head(self):
                del self.headers["If-Modified-Since"]
                return super().send_head()

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 443), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()


# --- a machine of the case's own ------------------------------------------

def kept_in_tmp() -> list[str]:
    """The source tree and the scratch folder, those of them under /tmp, none
    inside another."""
    paths = sorted({os.path.realpath(p) for p in (os.path.join(HERE, "..", ".."), WORK)})
    under = [p for p in paths if p.startswith("/tmp/")]
    return [p for p in under if not any(p.startswith(q + "/") for q in under)]


@contextlib.contextmanager
def machine(hosts: str, bundle: str):
    """The machine's /usr, /var, /etc and /tmp under writable layers that are
    dropped afterwards; apt configured for the test alone."""
    layers = f"{WORK}/layers"
    os.makedirs(layers, exist_ok=True)
    run("mount", "-t", "tmpfs", "tmpfs", layers)
    mounted = [layers]
    try:
        for d in ("usr", "var", "etc"):
            os.makedirs(f"{layers}/{d}/upper")
            os.makedirs(f"{layers}/{d}/work")
            run("mount", "-t", "overlay", "overlay", "-o",
                f"lowerdir=/{d},upperdir={layers}/{d}/upper,workdir={layers}/{d}/work", f"/{d}")
            mounted.insert(0, f"/{d}")
        # An empty /tmp of the case's own, but for what this test reads there
        # (a clone under /tmp): a tmpfs given those folders, then moved over /tmp.
        fresh = f"{layers}/tmp"
        os.makedirs(fresh)
        run("mount", "-t", "tmpfs", "tmpfs", fresh)
        for keep in kept_in_tmp():
            os.makedirs(fresh + keep.removeprefix("/tmp"))
            run("mount", "--bind", keep, fresh + keep.removeprefix("/tmp"))
        run("mount", "--move", fresh, "/tmp")
        mounted.insert(0, "/tmp")
        shutil.copyfile(hosts, "/etc/hosts")
        shutil.copyfile(bundle, "/etc/ssl/certs/ca-certificates.crt")
        for d in ("/etc/apt/sources.list.d", "/etc/apt/apt.conf.d", "/etc/apt/preferences.d",
                  "/var/lib/apt/lists", "/var/cache/apt"):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        with contextlib.suppress(FileNotFoundError):
            os.remove("/etc/apt/sources.list")
        # man-db's trigger (rebuilding the manual pages' index, 8 of an
        # installation's 10 seconds here) runs only while this file exists.
        with contextlib.suppress(FileNotFoundError):
            os.remove("/var/lib/man-db/auto-update")
        os.makedirs("/var/lib/apt/lists/partial")
        os.makedirs("/var/cache/apt/archives/partial")
        with open("/etc/apt/apt.conf.d/50velmora-test", "w") as f:
            f.write(APT_CONF)
        yield
    finally:
        for m in mounted:
            subprocess.run(["umount", "--lazy", m], check=False)


def apt(*args: str, ok=True) -> subprocess.CompletedProcess:
    return run("apt-get", "-q", "-y", *args, ok=ok)


def update() -> subprocess.CompletedProcess:
    return apt("update", "--error-on=any", ok=False)


def installed() -> str:
    r = run("dpkg-query", "-W", "-f", "${Status} ${Version}", "velmora", ok=False)
    return r.stdout.removeprefix("install ok installed ") if r.stdout.startswith("install ok installed") else ""


def version_of(package: str) -> str:
    r = run("dpkg-query", "-W", "-f", "${db:Status-Status} ${Version}", package, ok=False)
    return r.stdout.removeprefix("installed ") if r.stdout.startswith("installed ") else ""


def foreign_package(name: str) -> str:
    """A package of that name and a version above any Debian's, holding one
    file: what the vendor's key could sign besides the client."""
    root = f"{WORK}/foreign/{name}"
    os.makedirs(f"{root}/DEBIAN")
    os.makedirs(f"{root}/usr/share/doc/{name}")
    with open(f"{root}/usr/share/doc/{name}/README", "w") as f:
        f.write("Not from Debian.\n")
    with open(f"{root}/DEBIAN/control", "w") as f:
        f.write(f"Package: {name}\nVersion: 99:1.0\nArchitecture: {W.arch}\n"
                "Maintainer: Velmora tests <test@test.invalid>\nDescription: not the client\n")
    deb = f"{WORK}/foreign/{name}_1.0_{W.arch}.deb"  # the publisher indexes NAME_VERSION_ARCH.deb
    run("dpkg-deb", "--root-owner-group", "--build", root, deb)
    return deb


# What every case shares: the keys, the two packages, the served repository.
W = types.SimpleNamespace()


def setUpModule():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    W.key = make_key("vendor")
    W.other = make_key("other")
    W.key_file = export(W.key, f"{WORK}/vendor-secret.asc", secret=True)
    W.other_file = export(W.other, f"{WORK}/other-secret.asc", secret=True)
    W.old = cpack_version()
    W.new = next_version(W.old)
    W.debs = make_packages(export(W.key, f"{WORK}/vendor.asc"), (W.old, W.new))
    W.version = {v: run("dpkg-deb", "--field", d, "Version").stdout.strip() for v, d in W.debs.items()}
    W.arch = run("dpkg-deb", "--field", W.debs[W.old], "Architecture").stdout.strip()
    # The repository's address, as the package's apt source names it.
    W.root = f"{WORK}/root"
    run("dpkg-deb", "-x", W.debs[W.old], W.root)
    with open(W.root + SOURCE) as f:
        source = f.read()
    W.url = re.search(r"^URIs:\s*(\S+)", source, re.M).group(1)
    W.suite = re.search(r"^Suites:\s*(\S+)", source, re.M).group(1)
    host = re.match(r"https://([^/]+)/", W.url).group(1)

    run("ip", "link", "set", "lo", "up")
    run("ip", "addr", "add", "127.0.0.2/8", "dev", "lo")  # see sandbox.py: AI_ADDRCONFIG
    W.hosts = f"{WORK}/hosts"
    with open(W.hosts, "w") as f:
        f.write(f"127.0.0.1 localhost {host}\n::1 localhost\n")
    pki = f"{WORK}/pki"
    os.makedirs(pki)
    W.ca, cert, key = sandbox.make_ca(pki, (host,))
    W.bundle = f"{pki}/ca-certificates.crt"
    with open(W.bundle, "wb") as out:
        for part in ("/etc/ssl/certs/ca-certificates.crt", W.ca):
            with open(part, "rb") as f:
                out.write(f.read() + b"\n")
    W.repo = f"{WORK}/repo"
    os.makedirs(W.repo)
    Server(W.repo, cert, key)


class Repository(unittest.TestCase):
    # -- the vendor's side

    def publish(self, *versions: str) -> subprocess.CompletedProcess:
        """A fresh repository holding these versions, signed with the vendor's key."""
        for entry in os.listdir(W.repo):  # the server keeps serving the folder itself
            path = f"{W.repo}/{entry}"
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        return run("bash", PUBLISH, W.repo, *(W.debs[v] for v in versions),
                   env=dict(APT_ENV, VELMORA_REPO_KEY_FILE=W.key_file))

    def dists(self) -> str:
        (suite,) = os.listdir(f"{W.repo}/dists")
        return f"{W.repo}/dists/{suite}"

    def publish_beside(self, *debs: str) -> None:
        """Lists packages other than the client in the published suite, signed
        with the vendor's key: what that key could do."""
        suite = os.path.basename(self.dists())
        for deb in debs:
            name = run("dpkg-deb", "--field", deb, "Package").stdout.strip()
            pool = f"{W.repo}/pool/{suite}/main/{name[0]}/{name}"
            os.makedirs(pool, exist_ok=True)
            shutil.copy(deb, pool)
        run("bash", PUBLISH, W.repo, env=dict(APT_ENV, VELMORA_REPO_KEY_FILE=W.key_file))

    # -- the administrator's side

    def install_from_repository(self) -> None:
        """Adds the repository by hand (its keyring and apt source from the
        server), then installs the client from it, as the README says."""
        ctx = ssl.create_default_context(cafile=W.ca)
        for path in (SOURCE, KEYRING):
            with urllib.request.urlopen(W.url + os.path.basename(path), context=ctx, timeout=30) as r:
                with open(path, "wb") as f:
                    f.write(r.read())
        r = update()
        self.assertEqual(r.returncode, 0, r.stdout)
        apt("install", "velmora")
        self.assertEqual(installed(), W.version[W.old])
        conffiles = run("dpkg-query", "-W", "-f", "${Conffiles}", "velmora").stdout
        for path in (SOURCE, KEYRING):
            self.assertIn(path, conffiles, "the apt source and its key are the administrator's conffiles")

    def upgrade(self) -> subprocess.CompletedProcess:
        return run("sh", "-c", "apt-get -q update --error-on=any && apt-get -q -y install --only-upgrade velmora",
                   ok=False)

    def assert_refused(self, r: subprocess.CompletedProcess, reason: str) -> None:
        self.assertEqual(r.returncode, 100, r.stdout)
        self.assertRegex(r.stdout, reason)
        self.assertEqual(installed(), W.version[W.old], f"{W.old} stays installed")

    # -- the cases

    def test_upgrade_from_repository(self):
        """The documented upgrade, with the apt source as shipped and as an
        administrator edited it: either way the file is left as it was."""
        for name, edit in (("source as shipped", ""), ("source edited", "# Checked by the administrator.\n")):
            with self.subTest(name):
                self.publish(W.old)
                with machine(W.hosts, W.bundle):
                    self.install_from_repository()
                    with open(SOURCE, "a") as f:
                        f.write(edit)
                    with open(SOURCE) as f:
                        before = f.read()
                    self.publish(W.old, W.new)
                    r = self.upgrade()
                    self.assertEqual(r.returncode, 0, r.stdout)
                    self.assertEqual(installed(), W.version[W.new])
                    with open(SOURCE) as f:
                        self.assertEqual(f.read(), before, "the apt source is the administrator's")

    def test_repository_brings_the_client_alone(self):
        """The repository lists, beside the client's new version, a higher
        version of a package installed from Debian and a package of another
        name: an upgrade brings the client and neither of them, also where
        apt is told to prefer the release the repository's suite is named
        after."""
        other = "bubblewrap"  # a dependency of the client: installed beside it everywhere
        debs = [foreign_package(other), foreign_package("velmora-extra")]
        for name, conf in (("apt's defaults", ""),
                           ("a default release", f'APT::Default-Release "{W.suite}";\n')):
            with self.subTest(name):
                self.publish(W.old)
                with machine(W.hosts, W.bundle):
                    self.install_from_repository()
                    before = version_of(other)
                    self.assertTrue(before, f"{other} is installed")
                    with open("/etc/apt/apt.conf.d/60velmora-test-release", "w") as f:
                        f.write(conf)
                    self.publish(W.old, W.new)
                    self.publish_beside(*debs)
                    r = run("sh", "-c", "apt-get -q update --error-on=any && apt-get -q -y upgrade", ok=False)
                    self.assertEqual(r.returncode, 0, r.stdout)
                    self.assertEqual(installed(), W.version[W.new], r.stdout)
                    self.assertEqual(version_of(other), before, f"{other} is not the repository's to upgrade")
                    r = apt("install", "velmora-extra", ok=False)
                    self.assertEqual((r.returncode, version_of("velmora-extra")), (100, ""), r.stdout)

    # How a repository can go wrong after the vendor published it; each
    # changes the repository in place.

    def resign_with_other_key(self):
        sign(self.dists(), W.other)

    def expire(self):
        """An old Release, once validly signed: what a stale mirror or an
        attacker holding back a fix would serve."""
        now = datetime.now(timezone.utc)
        release = f"{self.dists()}/Release"
        with open(release) as f:
            text = f.read()
        for name, when in (("Date", now - timedelta(days=20)), ("Valid-Until", now - timedelta(days=10))):
            text, n = re.subn(rf"^{name}: .*$", f"{name}: {format_datetime(when, usegmt=True)}", text, flags=re.M)
            self.assertEqual(n, 1, f"the Release has one {name}")
        with open(release, "w") as f:
            f.write(text)
        sign(self.dists(), W.key)

    def change_package(self, change):
        (deb,) = (os.path.join(d, f) for d, _, files in os.walk(f"{W.repo}/pool")
                  for f in files if f.startswith(f"velmora_{W.new}-"))
        with open(deb, "rb") as f:
            data = f.read()
        with open(deb, "wb") as f:
            f.write(change(data))

    def test_refused_updates(self):
        """Each leaves the installed version as it was, apt exiting 100."""
        def flip(data):
            return data[:len(data) // 2] + bytes([data[len(data) // 2] ^ 1]) + data[len(data) // 2 + 1:]

        cases = (
            ("signed with another key", self.resign_with_other_key, r"NO_PUBKEY", None),
            # Accepted with the date checks off, as on the build machine: the
            # refusal is the date check's.
            ("expired", self.expire, r"is expired", "Acquire::Check-Valid-Until=false"),
            ("package changed after signing", lambda: self.change_package(flip), r"Hash Sum mismatch", None),
            ("package grown after signing", lambda: self.change_package(lambda d: d + b"\0"),
             r"unexpected size", None),
        )
        self.publish(W.old)
        with machine(W.hosts, W.bundle):
            self.install_from_repository()
            for name, spoil, reason, accepted_with in cases:
                with self.subTest(name):
                    self.publish(W.old, W.new)
                    spoil()
                    shutil.rmtree("/var/lib/apt/lists")  # nothing from the case before
                    os.makedirs("/var/lib/apt/lists/partial")
                    self.assert_refused(self.upgrade(), reason)
                    if accepted_with:
                        r = apt("-o", accepted_with, "update", "--error-on=any", ok=False)
                        self.assertEqual(r.returncode, 0, r.stdout)

    def test_deleted_source_stays_deleted(self):
        # Installed from the downloaded package, which adds the repository.
        self.publish(W.old)
        with machine(W.hosts, W.bundle):
            apt("install", W.debs[W.old])
            self.assertTrue(os.path.exists(SOURCE))
            r = update()
            self.assertEqual(r.returncode, 0, r.stdout)
            self.assertIn(f"Get:1 {W.url.rstrip('/')} ", r.stdout, "apt reads the repository the package added")
            os.remove(SOURCE)
            apt("install", W.debs[W.new])  # upgraded by hand
            self.assertEqual(installed(), W.version[W.new])
            self.assertFalse(os.path.exists(SOURCE), "the administrator's removal survives the upgrade")


    def test_remove_then_purge(self):
        """Removed, the package leaves a source apt can still verify; purged,
        the source and its key go."""
        self.publish(W.old)
        with machine(W.hosts, W.bundle):
            apt("install", W.debs[W.old])
            apt("remove", "velmora")
            self.assertEqual([os.path.exists(p) for p in (SOURCE, KEYRING)], [True, True])
            r = update()
            self.assertEqual(r.returncode, 0, r.stdout)
            apt("purge", "velmora")
            self.assertEqual([os.path.exists(p) for p in (SOURCE, KEYRING)], [False, False])


class Publishing(unittest.TestCase):
    """The publishing script's refusals: each leaves the repository as it was."""

    def test_refusals(self):
        # Any file of the source tree will do: the place is refused before the key is read.
        key_in_tree = os.path.join(HERE, "..", "..", "packaging", "linux", "velmora-archive-keyring.asc")
        cases = (
            ("validity too long", ["--valid-days", "30"], {}, r"7 to 14"),
            ("no key", [], {"VELMORA_REPO_KEY_FILE": ""}, r"no signing key"),
            ("unknown key", [], {"VELMORA_REPO_KEY_FILE": "", "VELMORA_REPO_KEY": "nobody", "GNUPGHOME": W.key},
             r"no secret key 'nobody'"),
            ("key in the source tree", [], {"VELMORA_REPO_KEY_FILE": key_in_tree}, r"source tree"),
            ("key the package does not trust", [], {"VELMORA_REPO_KEY_FILE": W.other_file}, r"does not trust"),
        )
        target = f"{WORK}/refusals"
        for name, args, env, reason in cases:
            with self.subTest(name):
                r = run("bash", PUBLISH, *args, target, W.debs[W.old], ok=False,
                        env=dict(APT_ENV, VELMORA_REPO_KEY_FILE=W.key_file) | env)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertRegex(r.stdout, reason)
                self.assertFalse(os.path.exists(f"{target}/pool") or os.path.exists(f"{target}/dists"),
                                 "nothing is published")

    def test_release_fields(self):
        target = f"{WORK}/fields"
        run("bash", PUBLISH, "--valid-days", "7", target, W.debs[W.old], W.debs[W.new],
            env=dict(APT_ENV, VELMORA_REPO_KEY_FILE=W.key_file))
        (suite,) = os.listdir(f"{target}/dists")
        with open(f"{target}/dists/{suite}/Release") as f:
            release = dict(re.findall(r"^([A-Za-z-]+): (.*)$", f.read(), re.M))
        date, until = (parsedate_to_datetime(release[f]) for f in ("Date", "Valid-Until"))
        self.assertEqual(until - date, timedelta(days=7))
        self.assertEqual((release["Suite"], release["Components"]), (suite, "main"))
        # Both signatures verify against the keyring the package carries.
        for cmd in (["gpgv", "--keyring", W.root + KEYRING, f"{target}/dists/{suite}/InRelease"],
                    ["gpgv", "--keyring", W.root + KEYRING, f"{target}/dists/{suite}/Release.gpg",
                     f"{target}/dists/{suite}/Release"]):
            run(*cmd)
        packages = run("zcat", f"{target}/dists/{suite}/main/binary-{W.arch}/Packages.gz").stdout
        self.assertEqual(sorted(re.findall(r"^Version: (.*)$", packages, re.M)),
                         sorted(W.version.values()))


if __name__ == "__main__":
    enter()
    started = time.monotonic()
    result = unittest.main(exit=False, verbosity=2).result
    print(f"apt repository: {time.monotonic() - started:.1f} s")
    sys.exit(0 if result.wasSuccessful() else 1)
