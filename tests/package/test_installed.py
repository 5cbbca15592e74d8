"""The packaged program from its packaged paths, in the end-to-end sandbox.

Inside the sandbox's mount namespace the extracted package's usr/ is laid
over the machine's /usr (a read-only overlay, seen by nothing outside), so the
client runs as /usr/bin/velmora with its module in the multiarch library
folder, as after `apt install`. It must open its window with the desktop
entry's class, load the start page, have its web process load the page guard
from the packaged folder, and still refuse a foreign navigation before the
request leaves (which on WebKitGTK 2.50 needs that module).
VELMORA_PACKAGE_ROOT is the extracted package (tests/package/make_deb.sh).
"""

import configparser
import glob
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import client as clientlib  # noqa: E402
import e2e  # noqa: E402
import sandbox  # noqa: E402
from e2e import EVIL, PROFILE, SETTLE, E2E, app_url  # noqa: E402

ROOT = os.environ.get("VELMORA_PACKAGE_ROOT", "")
MODULE = "libvelmora-page-guard.so"


def lay_package_over_usr() -> None:
    if not os.path.isfile(f"{ROOT}/usr/bin/velmora"):
        sys.exit(f"package: no extracted package at {ROOT!r} (VELMORA_PACKAGE_ROOT)")
    subprocess.run(["mount", "-t", "overlay", "overlay", "-o", f"ro,lowerdir={ROOT}/usr:/usr", "/usr"],
                   check=True, timeout=30)


def mapped_page_guards() -> set[str]:
    """Every page guard module file mapped by a process of the sandbox."""
    found = set()
    for maps in glob.glob("/proc/[0-9]*/maps"):
        try:
            with open(maps) as f:
                found.update(line.split(maxsplit=5)[-1].strip() for line in f if MODULE in line)
        except OSError:
            pass  # the process has ended
    return found


class Installed(E2E):
    def test_packaged_program(self):
        packaged = glob.glob(f"{ROOT}/usr/lib/*/velmora/webkit-extensions/{MODULE}")
        self.assertEqual(len(packaged), 1, f"one page guard module in the package: {packaged}")
        module = "/" + os.path.relpath(packaged[0], ROOT)
        c, wid = self.app()  # /usr/bin/velmora: its window and the start page, loaded and drawn
        self.shot("start", wid)

        with self.case("installed-window-class"):
            entry = configparser.ConfigParser(interpolation=None)
            entry.read(f"/usr/share/applications/{PROFILE}.desktop", encoding="utf-8")
            wm_class = entry.get("Desktop Entry", "StartupWMClass", fallback=None)
            self.assertEqual(clientlib.wm_class(wid, c.display), (wm_class, wm_class),
                             "WM_CLASS matches the desktop entry's StartupWMClass")

        with self.case("installed-module-loaded"):
            self.assertEqual(mapped_page_guards(), {module},
                             "the web process maps the page guard from the packaged folder, and no other")

        with self.case("installed-foreign-link-refused"):
            start = app_url("/page", case="installed", link=f"https://{EVIL}/t/installed")
            before = self.goto(start)
            mark = self.log.mark()
            c.focus(wid)
            c.click_center(wid)
            time.sleep(SETTLE)
            self.assertEqual(self.requests(mark, EVIL), [], "the foreign request must not leave")
            self.assertTrue(self.alive(before["load"], start), "the page is unchanged and still running")


if __name__ == "__main__":
    sandbox.enter()
    lay_package_over_usr()
    e2e.main()
