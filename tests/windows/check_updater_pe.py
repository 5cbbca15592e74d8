#!/usr/bin/python3
"""Checks what keeps the cross-built velmora-update.exe from ever asking for
elevation, with Debian's pefile:

    check_updater_pe.py EXE MANIFEST

It fails (status 1, one line per fault) unless: the subsystem is the GUI (no
console flashes at each start); RT_MANIFEST 1 is byte for byte the one in the
source tree and requests asInvoker without uiAccess (with no manifest at all
Windows' installer detection would ask for administrator rights, because the
name holds "update"); and it imports nothing but system DLLs (the updater
sits in a folder the user can write to: a DLL of ours beside it could be
swapped).
"""
import sys
from xml.etree import ElementTree

import pefile

from check_pe import RT_MANIFEST, resources

SYSTEM_DLLS = {"advapi32.dll", "crypt32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
               "shell32.dll", "user32.dll", "winhttp.dll", "wintrust.dll"}


def main():
    exe, manifest_file = sys.argv[1:3]
    faults = []
    pe = pefile.PE(exe)
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        faults.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected the GUI")
    manifests = resources(pe).get((RT_MANIFEST, 1), {})
    expected = open(manifest_file, "rb").read()
    if list(manifests.values()) != [expected]:
        faults.append("RT_MANIFEST 1 is not the source tree's manifest")
    else:
        ns = {"v3": "urn:schemas-microsoft-com:asm.v3"}
        levels = ElementTree.fromstring(expected).findall(".//v3:requestedExecutionLevel", ns)
        if [(e.get("level"), e.get("uiAccess")) for e in levels] != [("asInvoker", "false")]:
            faults.append(f"requested execution levels {[e.attrib for e in levels]}, expected asInvoker alone")
    imports = {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    if imports - SYSTEM_DLLS:
        faults.append(f"imports DLLs that are not the system's: {sorted(imports - SYSTEM_DLLS)}")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"velmora-update.exe: GUI, asInvoker manifest, imports {sorted(imports)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
