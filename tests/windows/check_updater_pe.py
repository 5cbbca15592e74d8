#!/usr/bin/python3
"""Checks what keeps the cross-built velmora-update.exe from ever asking for
elevation, with Debian's pefile:

    check_updater_pe.py EXE MANIFEST

It fails (status 1, one line per fault) unless: the subsystem is the GUI (no
console flashes at each start); RT_MANIFEST 1 is byte for byte the one in the
source tree and requests asInvoker without uiAccess (with no manifest at all
Windows' installer detection would ask for administrator rights, because the
name holds "update"); and it imports, at load time or delayed, nothing but
KnownDLLs. The loader takes a KnownDLL from System32 only; any other DLL it
looks for in the program's own folder first, where the updater sits in the
user's profile, so that a DLL put beside it would run at every start. The
updater loads the others it needs (winhttp, wintrust, crypt32) from
System32 itself, at run time.
"""
import sys
from xml.etree import ElementTree

import pefile

from check_pe import RT_MANIFEST, resources

# The values of HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs
# on 64-bit Windows 10, the key Microsoft's "Dynamic-link library search
# order" names as the list of known DLLs (the wow64 entries left out: they
# serve 32-bit programs only).
KNOWN_DLLS = {f"{name}.dll" for name in (
    "advapi32", "clbcatq", "combase", "comdlg32", "coml2", "difxapi", "gdi32", "gdiplus", "imagehlp", "imm32",
    "kernel32", "msctf", "msvcrt", "normaliz", "nsi", "ole32", "oleaut32", "psapi", "rpcrt4", "sechost",
    "setupapi", "shcore", "shell32", "shlwapi", "user32", "wldap32", "ws2_32")}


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
    imports = {entry.dll.decode().lower()
               for directory in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT")
               for entry in getattr(pe, directory, [])}
    if imports - KNOWN_DLLS:
        faults.append(f"imports DLLs that are not KnownDLLs: {sorted(imports - KNOWN_DLLS)}")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"velmora-update.exe: GUI, asInvoker manifest, imports {sorted(imports)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
