"""Runs a command as an ordinary user where the engine's sandbox cannot start.

    python3 jail.py MODE UID GID -- COMMAND...     (as root, inside the e2e sandbox)

MODE is one of
  deny-userns   the command runs in a user namespace of its own, mapped 1:1
                onto the machine's ids (so files and ids look as they are),
                whose limit of new user namespaces is 0: nothing it starts can
                make one, as with user.max_user_namespaces=0 or a security
                module that refuses them;
  own-userns    the same namespace with the limit untouched: a test lowers it
                later, while the command runs (deny_later());
  hide-bwrap    a mount namespace of its own where /usr/bin/bwrap is an empty
                file nobody may run, as when bubblewrap is not installed;
  fake-bwrap    a mount namespace of its own where /usr/bin/bwrap runs the
                command it is given without confining it: the engine starts
                its web process believing it confined, as when something
                around the program switched the sandbox off;
  hide-page-guard    a mount namespace of its own where the folder named by
                VELMORA_E2E_PAGE_GUARD_DIR is empty, as when the page guard
                module is not installed;
  broken-page-guard  the same, with a module file there that cannot be loaded.
Then it drops to UID/GID (no supplementary groups) and executes COMMAND, so
the command keeps this program's process id. The limit lives in the new
namespace alone, the hidden file in the new mount namespace alone: nothing
changes for any other process.
"""

import ctypes
import os
import subprocess
import sys
import tempfile

CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
LIMIT = "/proc/sys/user/max_user_namespaces"
BWRAP = "/usr/bin/bwrap"
MODES = ("deny-userns", "own-userns", "hide-bwrap", "fake-bwrap", "hide-page-guard", "broken-page-guard")
MODULE = "libvelmora-page-guard.so"
# Runs what follows "--" as it is, in the caller's namespaces, with no filter.
FAKE_BWRAP = "#!/bin/sh\nwhile [ $# -gt 0 ] && [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n"


def _unshare(flags: int) -> None:
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(flags) != 0:
        err = ctypes.get_errno()
        raise OSError(err, f"unshare: {os.strerror(err)}")


def own_user_namespace() -> None:
    """Moves this process into a new user namespace mapped 1:1 onto the machine's ids.

    Only a process outside it may write such a map: a child that stays
    behind writes it, then ends."""
    ready_r, ready_w = os.pipe()
    me = os.getpid()
    helper = os.fork()
    if helper == 0:
        try:
            os.close(ready_w)
            os.read(ready_r, 1)
            for name in ("uid_map", "gid_map"):
                with open(f"/proc/{me}/{name}", "w") as f:
                    f.write("0 0 4294967295\n")
            os._exit(0)
        except BaseException:
            os._exit(1)
    os.close(ready_r)
    _unshare(CLONE_NEWUSER)
    os.write(ready_w, b"x")
    os.close(ready_w)
    _, status = os.waitpid(helper, 0)
    if status != 0:
        raise RuntimeError("the id map of the new user namespace could not be written")


def deny_later(pid: int) -> None:
    """Sets the limit of new user namespaces to 0 inside the user namespace of `pid`
    (one that own-userns made), from a process that joins it for the write."""
    subprocess.run(["nsenter", f"--user=/proc/{pid}/ns/user", "--", "sh", "-c", f"echo 0 > {LIMIT}"],
                   check=True, timeout=10)


def hide_bwrap() -> None:
    _unshare(CLONE_NEWNS)
    fd, empty = tempfile.mkstemp(prefix="no-bwrap-")
    os.close(fd)
    os.chmod(empty, 0)
    try:
        subprocess.run(["mount", "--bind", empty, BWRAP], check=True, timeout=10)
    finally:
        os.unlink(empty)  # the mount keeps the file


def fake_bwrap() -> None:
    _unshare(CLONE_NEWNS)
    fd, fake = tempfile.mkstemp(prefix="fake-bwrap-")
    os.write(fd, FAKE_BWRAP.encode())
    os.close(fd)
    os.chmod(fake, 0o755)
    try:
        subprocess.run(["mount", "--bind", fake, BWRAP], check=True, timeout=10)
    finally:
        os.unlink(fake)


def replace_page_guard(broken: bool) -> None:
    folder = os.environ["VELMORA_E2E_PAGE_GUARD_DIR"]
    _unshare(CLONE_NEWNS)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", folder], check=True, timeout=10)
    if broken:
        with open(os.path.join(folder, MODULE), "w") as f:
            f.write("not a shared object\n")
        os.chmod(os.path.join(folder, MODULE), 0o755)


def main(argv: list[str]) -> int:
    if len(argv) < 5 or argv[0] not in MODES or argv[3] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    mode, uid, gid, command = argv[0], int(argv[1]), int(argv[2]), argv[4:]
    if mode == "hide-bwrap":
        hide_bwrap()
    elif mode == "fake-bwrap":
        fake_bwrap()
    elif mode in ("hide-page-guard", "broken-page-guard"):
        replace_page_guard(mode == "broken-page-guard")
    else:
        own_user_namespace()
        if mode == "deny-userns":
            with open(LIMIT, "w") as f:
                f.write("0\n")
    os.setgroups([])
    os.setgid(gid)
    os.setuid(uid)
    os.execvp(command[0], command)
    return 127


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
