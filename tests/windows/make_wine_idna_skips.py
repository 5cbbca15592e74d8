#!/usr/bin/python3
"""Writes wine_idna_skips.json from a run of win32_url_conformance under Wine
with an empty list:

    wine64 win32_url_conformance.exe > run.txt; make_wine_idna_skips.py run.txt

Only entries that the cross-built parser answers with failure where the data
expects a URL are taken: that is UTS #46 failing closed without icu.dll.
Any other mismatch is a real fault of the Windows build and stops the script.
"""
import json
import re
import sys

line = re.compile(r'^(\w+\.json): input "(.*?)"(?: base ".*")?: (.*)$')
entries, faults = [], []
with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as run:
    for text in run:
        m = line.match(text.rstrip("\n"))
        if not m:
            continue
        file, value, mismatch = m.groups()
        if re.fullmatch(r"expected .*, got failure", mismatch):
            entries.append({"file": file, "input": value,
                            "reason": "needs UTS #46, which fails closed under Wine (no icu.dll)"})
        else:
            faults.append(text.strip())
if faults:
    sys.exit("not a fail-closed IDNA case:\n" + "\n".join(faults))
unique = {(e["file"], e["input"]): e for e in entries}
doc = {
    "about": "Entries of the web-platform-tests URL data that need UTS #46 to succeed. The Windows build "
             "gets UTS #46 from the system's icu.dll (Windows 10 1903 and later), which Wine does not "
             "ship, so under Wine those conversions fail closed and the parser answers failure. Made by "
             "make_wine_idna_skips.py; a listed entry that passes fails the run.",
    "entries": sorted(unique.values(), key=lambda e: (e["file"], e["input"])),
}
with open(sys.argv[2] if len(sys.argv) > 2 else "wine_idna_skips.json", "w", encoding="utf-8") as out:
    json.dump(doc, out, ensure_ascii=True, indent=1)
    out.write("\n")
print(f"{len(unique)} entries")
