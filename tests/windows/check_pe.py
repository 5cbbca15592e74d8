#!/usr/bin/python3
"""Checks the structure of the cross-built velmora.exe with Debian's pefile.

    check_pe.py EXE --version 0.1.0 --icons DIR --manifest FILE

It fails (status 1, one line per fault) unless: the subsystem is the GUI;
the resource directory holds exactly RT_VERSION 1, RT_GROUP_ICON 32512,
RT_ICON 1..7 and RT_MANIFEST 1, each only in language 0x0409; the version
resource has the fixed fields and exactly the five strings; the icon group
has its seven entries, 16, 24, 32, 48, 64, 128 and 256 pixels in that order,
pointing at icon images 1 to 7, PNGs identical to icons/icon-N.png;
the manifest is byte for byte the one in the source tree; and the
load-time imports are Known DLLs only (KNOWN_DLLS below): the common
controls and the web view's loader are loaded at run time, from System32 and
by full path, with SetDefaultDllDirectories imported to keep every other
load in System32.
"""
import argparse
import struct
import sys
from xml.etree import ElementTree

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

# The DLLs the system loads only from its own KnownDlls section, whatever the
# search order: the values of
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs as Windows 10
# (x64, version 1809 to 22H2) holds them. The key and its effect are
# documented in Microsoft's "Dynamic-link library search order"
# (https://learn.microsoft.com/windows/win32/dlls/dynamic-link-library-search-order,
# "Factors that affect searching"); the page names the key, not its values,
# which are taken from the key itself. ntdll.dll is not in the key: the
# system maps it into every process before anything else. The WOW64 and
# emulation entries (wow64*.dll, xtajit.dll) do not matter to a 64-bit program.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll", "ntdll.dll",
}
SIZES = (16, 24, 32, 48, 64, 128, 256)
LANG = 0x0409


def resources(pe):
    """{(type, id): {language: bytes}} for every resource, names included as text."""
    found = {}
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in root.entries if root else []:
        type_key = kind.id if kind.id is not None else str(kind.name)
        for entry in kind.directory.entries:
            id_key = entry.id if entry.id is not None else str(entry.name)
            for lang in entry.directory.entries:
                data = lang.data.struct
                found.setdefault((type_key, id_key), {})[lang.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


def parse_version(blob):
    """The VS_VERSIONINFO tree as (key, value bytes, value type, children)."""
    def node(pos):
        length, value_length, value_type = struct.unpack_from("<HHH", blob, pos)
        end = pos + length
        key_end = blob.index(b"\0\0", pos + 6)
        while (key_end - pos - 6) % 2:
            key_end = blob.index(b"\0\0", key_end + 1)
        key = blob[pos + 6:key_end].decode("utf-16-le")
        p = (key_end + 2 + 3) & ~3
        size = value_length * 2 if value_type == 1 else value_length
        value = blob[p:p + size]
        p = (p + size + 3) & ~3
        children = []
        while p < end:
            child, p = node(p)
            children.append(child)
        return (key, value, value_type, children), (end + 3) & ~3
    return node(0)[0]


def manifest_faults(manifest):
    """Only the dependency on common controls 6: no execution level, no DPI
    awareness, no supported-OS list."""
    ns = "{urn:schemas-microsoft-com:asm.v1}"
    root = ElementTree.fromstring(manifest)
    tags = [e.tag for e in root.iter()]
    want_tags = [ns + t for t in ("assembly", "dependency", "dependentAssembly", "assemblyIdentity")]
    faults = []
    if tags != want_tags:
        faults.append(f"manifest elements {tags}, expected {want_tags}")
    identity = root.find(f"{ns}dependency/{ns}dependentAssembly/{ns}assemblyIdentity")
    want = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}
    if identity is None or dict(identity.attrib) != want:
        faults.append(f"manifest dependency {None if identity is None else dict(identity.attrib)}")
    return faults


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--version", required=True)
    ap.add_argument("--icons", required=True)
    ap.add_argument("--manifest", required=True)
    args = ap.parse_args()
    faults = []

    pe = pefile.PE(args.exe)
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        faults.append(f"subsystem is {pe.OPTIONAL_HEADER.Subsystem}, not the GUI (2)")

    # Load-time imports.
    imports = {e.dll.decode().lower(): {i.name.decode() for i in e.imports if i.name}
               for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    unknown = sorted(set(imports) - KNOWN_DLLS)
    if unknown:
        faults.append(f"imports DLLs that are not Known DLLs, found by the search order: {unknown}")
    for needed in ("SetDefaultDllDirectories", "LoadLibraryExW", "GetModuleFileNameW"):
        if needed not in imports.get("kernel32.dll", set()):
            faults.append(f"{needed} is not imported from kernel32.dll")
    toolchain = sorted(d for d in imports if d.startswith(("libgcc", "libstdc++", "libwinpthread")))
    if toolchain:
        faults.append(f"needs the toolchain's DLLs: {toolchain}")

    found = resources(pe)
    expected = {(RT_VERSION, 1), (RT_GROUP_ICON, 32512), (RT_MANIFEST, 1)} | {(RT_ICON, i) for i in range(1, len(SIZES) + 1)}
    if set(found) != expected:
        faults.append(f"resources {sorted(map(str, found))}, expected {sorted(map(str, expected))}")
    for key, langs in found.items():
        if set(langs) != {LANG}:
            faults.append(f"resource {key} has languages {[hex(l) for l in langs]}, expected only 0x409")

    def blob(key):
        return found.get(key, {}).get(LANG)

    # Version information.
    version = blob((RT_VERSION, 1))
    if version is None:
        faults.append("no version resource")
    else:
        key, fixed, _, children = parse_version(version)
        if key != "VS_VERSION_INFO" or len(fixed) != 52:
            faults.append("version resource without VS_FIXEDFILEINFO")
        else:
            (sig, _, fv_ms, fv_ls, pv_ms, pv_ls, mask, flags, os_, ftype, subtype, _, _) = struct.unpack("<13I", fixed)
            major, minor, patch = (int(x) for x in args.version.split("."))
            want_ms, want_ls = (major << 16) | minor, patch << 16
            checks = {"signature": (sig, 0xFEEF04BD), "file version high": (fv_ms, want_ms),
                      "file version low": (fv_ls, want_ls), "product version high": (pv_ms, want_ms),
                      "product version low": (pv_ls, want_ls), "flags mask": (mask, 0x3F), "flags": (flags, 0),
                      "file OS": (os_, 0x40004), "file type": (ftype, 1), "file subtype": (subtype, 0)}
            for name, (got, want) in checks.items():
                if got != want:
                    faults.append(f"version {name} is {got:#x}, expected {want:#x}")
        blocks = {c[0]: c for c in children}
        if set(blocks) != {"StringFileInfo", "VarFileInfo"}:
            faults.append(f"version blocks {sorted(blocks)}")
        sfi = blocks.get("StringFileInfo")
        tables = sfi[3] if sfi else []
        if [t[0] for t in tables] != ["000004b0"]:
            faults.append(f"string tables {[t[0] for t in tables]}, expected ['000004b0']")
        else:
            strings = {s[0]: s[1].decode("utf-16-le") for s in tables[0][3]}
            want = {"CompanyName": "velmora", "FileDescription": "Velmora", "FileVersion": args.version,
                    "ProductName": "Velmora", "ProductVersion": args.version}
            # Values are stored with their terminating NUL.
            got = {k: v[:-1] if v.endswith("\0") else v for k, v in strings.items()}
            if got != want:
                faults.append(f"version strings {got}, expected {want}")
        vfi = blocks.get("VarFileInfo")
        translations = [c for c in (vfi[3] if vfi else []) if c[0] == "Translation"]
        if len(translations) != 1 or translations[0][1] != struct.pack("<HH", 0x0000, 0x04B0):
            faults.append("translation is not language 0x0000, code page 0x04b0")

    # Icon group and images.
    group = blob((RT_GROUP_ICON, 32512))
    if group is None:
        faults.append("no icon group 32512")
    else:
        reserved, kind, count = struct.unpack_from("<HHH", group)
        if (reserved, kind, count) != (0, 1, len(SIZES)) or len(group) != 6 + 14 * len(SIZES):
            faults.append(f"icon group header {(reserved, kind, count)}, size {len(group)}")
        for n in range(min(count, len(SIZES))):
            w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * n)
            px = SIZES[n]
            dim = 0 if px == 256 else px
            if (w, h, colours, planes, bits, icon_id) != (dim, dim, 0, 1, 32, n + 1):
                faults.append(f"icon group entry {n + 1}: {(w, h, colours, planes, bits, icon_id)}")
            image = blob((RT_ICON, n + 1))
            if image is None:
                continue
            with open(f"{args.icons}/icon-{px}.png", "rb") as f:
                source = f.read()
            if image != source or size != len(image):
                faults.append(f"icon image {n + 1} is not icons/icon-{px}.png")
            if image[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", image[16:24]) != (px, px) \
                    or image[24:26] != b"\x08\x06":
                faults.append(f"icon image {n + 1} is not a {px}-pixel 8-bit RGBA PNG")

    # Manifest.
    manifest = blob((RT_MANIFEST, 1))
    with open(args.manifest, "rb") as f:
        if manifest != f.read():
            faults.append("the manifest is not the one in the source tree")
    if manifest is not None:
        faults += manifest_faults(manifest)

    for fault in faults:
        print(f"check_pe: {fault}")
    if not faults:
        print(f"check_pe: {args.exe}: GUI subsystem, {len(found)} resources as expected, "
              f"imports only Known DLLs: {sorted(imports)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
