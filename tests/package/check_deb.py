"""The package's contents: exactly the files a user needs, where Debian and the
program look for them, and the control fields that the tools cannot judge.

    check_deb.py DEB ROOT --identifier ID --icon-sizes N... --libdir MULTIARCH-LIBDIR
ROOT is the package extracted with dpkg-deb -x.
"""

import argparse
import configparser
import os
import re
import struct
import subprocess
import sys

RECOMMENDS = "gstreamer1.0-libav | gstreamer1.0-plugins-bad, hunspell-ru, hunspell-en-us"
# Libraries the program links, which dpkg-shlibdeps must have turned into dependencies.
DEPENDS_AT_LEAST = ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0")
# Programs the client itself relies on (it starts no page without the engine's
# sandbox): named by the package, whatever the engine's package says.
DEPENDS_PROGRAMS = ("bubblewrap", "xdg-dbus-proxy")


def png_size(path: str) -> tuple[int, int]:
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("deb")
    ap.add_argument("root")
    ap.add_argument("--identifier", required=True)
    ap.add_argument("--icon-sizes", type=int, nargs="+", required=True)
    ap.add_argument("--libdir", required=True)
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

    for f in failures:
        print("FAIL:", f)
    print(f"{len(expected)} files checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
