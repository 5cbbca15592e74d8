"""The package's contents: exactly the files a user needs, where Debian and the
program look for them, and the control fields that the tools cannot judge.

    check_deb.py DEB ROOT --identifier ID --icon-sizes N... --libdir MULTIARCH-LIBDIR
                 --apt-url URL --apt-suite SUITE [--build-paths FOLDER...]
ROOT is the package extracted with dpkg-deb -x.
"""

import argparse
import configparser
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

RECOMMENDS = "gstreamer1.0-libav | gstreamer1.0-plugins-bad, hunspell-ru, hunspell-en-us"
# Libraries the program links, which dpkg-shlibdeps must have turned into dependencies.
DEPENDS_AT_LEAST = ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0")
# Programs the client itself relies on (it starts no page without the engine's
# sandbox): named by the package, whatever the engine's package says.
DEPENDS_PROGRAMS = ("bubblewrap", "xdg-dbus-proxy")
SOURCE = "etc/apt/sources.list.d/velmora.sources"
KEYRING = "etc/apt/keyrings/velmora-archive-keyring.gpg"
PREFERENCES = "etc/apt/preferences.d/velmora.pref"


def png_size(path: str) -> tuple[int, int]:
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def control_file(deb: str, name: str) -> str:
    """One file of the package's control archive, "" when it has none."""
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(["dpkg-deb", "--control", deb, d], check=True)
        path = os.path.join(d, name)
        return open(path, encoding="utf-8").read() if os.path.exists(path) else ""


def deb822(text: str) -> dict[str, str]:
    """The fields of a one-entry deb822 file (comments skipped)."""
    fields = {}
    for line in text.splitlines():
        if line and not line.startswith("#"):
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    return fields


def check_apt_source(a, arch: str, conffiles: str) -> list[str]:
    """The vendor's apt source and its keyring: conffiles (the administrator's
    from then on), pointing at the configured repository, trusting that keyring alone."""
    failures = []
    want_conffiles = sorted(f"/{p}" for p in (SOURCE, KEYRING, PREFERENCES))
    if sorted(conffiles.split()) != want_conffiles:
        failures.append(f"conffiles: {conffiles.split()}, expected exactly {want_conffiles}")
    failures += check_apt_pin(a)
    path = os.path.join(a.root, SOURCE)
    if not os.path.exists(path):
        return failures
    fields = deb822(open(path, encoding="utf-8").read())
    want = {"Types": "deb", "URIs": a.apt_url, "Suites": a.apt_suite, "Components": "main",
            "Architectures": arch, "Signed-By": f"/{KEYRING}"}
    if fields != want:
        failures.append(f"{SOURCE}: {fields}, expected {want}")
    keyring = os.path.join(a.root, KEYRING)
    if os.path.exists(keyring):
        with tempfile.TemporaryDirectory() as home:
            keys = subprocess.run(["gpg", "--batch", "--homedir", home, "--with-colons", "--show-keys", keyring],
                                  capture_output=True, text=True).stdout
        kinds = [line.split(":")[0] for line in keys.splitlines() if line.split(":")[0] in ("pub", "sec", "ssb")]
        if not kinds or set(kinds) != {"pub"}:
            failures.append(f"{KEYRING}: key records {kinds}, expected public keys only")
        if open(keyring, "rb").read(1) == b"-":
            failures.append(f"{KEYRING} is armoured; apt's Signed-By wants a binary keyring for .gpg")
    return failures


def check_apt_pin(a) -> list[str]:
    """The preferences that hold the repository to this package: by the host
    of the source's URI, first the package, then everything else refused
    (what apt makes of them, tests/package/test_apt_repo.py tries)."""
    path = os.path.join(a.root, PREFERENCES)
    if not os.path.exists(path):
        return []
    host = re.match(r"https://([^/]+)/", a.apt_url).group(1).lower()
    records = [{k: v for k, v in deb822(r).items() if k != "Explanation"}
               for r in open(path, encoding="utf-8").read().split("\n\n") if r.strip()]
    want = [{"Package": package, "Pin": f'origin "{host}"', "Pin-Priority": priority}
            for package, priority in (("velmora", "500"), ("/./:any", "-1"))]
    return [] if records == want else [f"{PREFERENCES}: {records}, expected {want}"]


def check_versions(a, version: str) -> list[str]:
    """The changelog's and the metainfo's newest release are the package's."""
    failures = []
    changelog = os.path.join(a.root, "usr/share/doc/velmora/changelog.Debian.gz")
    if os.path.exists(changelog):
        with gzip.open(changelog, "rt", encoding="utf-8") as f:
            top = f.readline()
        m = re.match(r"velmora \(([^)]+)\)", top)
        if not m or m.group(1) != version:
            failures.append(f"changelog's first entry: {top.strip()!r}, expected version {version}")
    metainfo = os.path.join(a.root, f"usr/share/metainfo/{a.identifier}.metainfo.xml")
    if os.path.exists(metainfo):
        releases = ET.parse(metainfo).getroot().findall("releases/release")
        upstream = version.rsplit("-", 1)[0]
        if not releases or releases[0].get("version") != upstream or \
                not re.fullmatch(r"\d{4}-\d\d-\d\d", releases[0].get("date", "")):
            failures.append(f"metainfo's newest release: {[r.attrib for r in releases[:1]]}, "
                            f"expected version {upstream} with a date")
    print(f"Version: {version}")
    return failures


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("deb")
    ap.add_argument("root")
    ap.add_argument("--identifier", required=True)
    ap.add_argument("--icon-sizes", type=int, nargs="+", required=True)
    ap.add_argument("--libdir", required=True)
    ap.add_argument("--apt-url", required=True)
    ap.add_argument("--apt-suite", required=True)
    ap.add_argument("--build-paths", nargs="+", default=[],
                    help="folders of the build machine that no shipped file may name")
    a = ap.parse_args()
    ident = a.identifier
    failures = []

    sizes = a.icon_sizes
    expected = {
        "usr/bin/velmora",
        f"{a.libdir.lstrip('/')}/velmora/webkit-extensions/libvelmora-page-guard.so",
        f"usr/share/applications/{ident}.desktop",
        f"usr/share/metainfo/{ident}.metainfo.xml",
        "usr/share/man/man1/velmora.1.gz",
        "usr/share/man/ru/man1/velmora.1.gz",
        "usr/share/doc/velmora/copyright",
        "usr/share/doc/velmora/changelog.Debian.gz",
        "usr/share/lintian/overrides/velmora",
        SOURCE,
        KEYRING,
        PREFERENCES,
        *(f"usr/share/icons/hicolor/{n}x{n}/apps/{ident}.png" for n in sizes),
    }
    present = {os.path.relpath(os.path.join(d, f), a.root)
               for d, _, files in os.walk(a.root) for f in files}
    for path in sorted(expected - present):
        failures.append(f"missing: /{path}")
    for path in sorted(present - expected):
        failures.append(f"not expected in the package: /{path}")
    for n in sizes:
        icon = f"{a.root}/usr/share/icons/hicolor/{n}x{n}/apps/{ident}.png"
        if os.path.exists(icon) and png_size(icon) != (n, n):
            failures.append(f"{icon} is {png_size(icon)}, not {n}x{n}")
    if not os.access(f"{a.root}/usr/bin/velmora", os.X_OK):
        failures.append("/usr/bin/velmora is not executable")

    # A build's own folders make the package differ between two builds of one
    # source (docs/reproducible-builds.md) and point an installed program at
    # whatever is there on the user's machine.
    for path in sorted(present):
        with open(os.path.join(a.root, path), "rb") as f:
            data = f.read()
        for folder in a.build_paths:
            if folder.encode() in data:
                failures.append(f"/{path} names the build machine's folder {folder}")

    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(f"{a.root}/usr/share/applications/{ident}.desktop", encoding="utf-8")
    if entry.has_section("Desktop Entry"):
        de = entry["Desktop Entry"]
        for key, want in (("Exec", "velmora"), ("Icon", ident), ("StartupWMClass", ident)):
            if de.get(key) != want:
                failures.append(f"desktop entry: {key}={de.get(key)!r}, expected {want!r}")

    def field(name: str) -> str:
        return subprocess.run(["dpkg-deb", "--field", a.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    depends = field("Depends")
    names = {re.match(r"\s*([^\s(]+)", alt).group(1) for dep in depends.split(",") for alt in dep.split("|")}
    for lib in DEPENDS_AT_LEAST:
        if lib not in names:
            failures.append(f"Depends lacks {lib}: {depends!r}")
    # Each its own entry, not an alternative that another package could satisfy.
    entries = {dep.strip().split(" ")[0] for dep in depends.split(",") if "|" not in dep}
    for program in DEPENDS_PROGRAMS:
        if program not in entries:
            failures.append(f"Depends lacks {program} as an entry of its own: {depends!r}")
    if field("Recommends") != RECOMMENDS:
        failures.append(f"Recommends: {field('Recommends')!r}, expected {RECOMMENDS!r}")
    print(f"Depends: {depends}\nRecommends: {field('Recommends')}")

    version = field("Version")
    failures += check_apt_source(a, field("Architecture"), control_file(a.deb, "conffiles"))
    failures += check_versions(a, version)

    for f in failures:
        print("FAIL:", f)
    print(f"{len(expected)} files checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
