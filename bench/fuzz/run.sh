#!/usr/bin/env bash
# Fuzzes the URL parser and is_app_url for a given time.
#
#   bash bench/fuzz/run.sh [SECONDS] [libFuzzer flags...]     (default 600 s)
#
# Builds url_fuzz with the fuzz preset, seeds a corpus from the URL conformance
# data (every input, and every input with its base after a 0xFF byte; every
# host of the host tests inside an https URL), replays the saved regression
# inputs, then fuzzes at low priority. The corpus grows in
# build/fuzz/corpus-url and is reused by the next run; findings land in
# build/fuzz/findings-url/. The conformance data is read from tests/data,
# or from $VELMORA_TESTDATA_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

seconds=${1:-600}
shift || true

testdata=${VELMORA_TESTDATA_DIR:-$root/tests/data}
cases=$testdata/wpt-url/urltestdata.json
if [ ! -f "$cases" ]; then
  echo "run.sh: conformance data not found at $cases (set VELMORA_TESTDATA_DIR)" >&2
  exit 2
fi

bash scripts/install-deps.sh build fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target url_fuzz -j "$(nproc)"
fuzzer=build/fuzz/bench/fuzz/url_fuzz

work=build/fuzz
mkdir -p "$work/seed-url" "$work/corpus-url" "$work/findings-url"
python3 - "$cases" "$work/seed-url" <<'PY'
import hashlib, json, pathlib, sys

def utf8(text):
    # Lone surrogates become U+FFFD, as they do when a page passes such a
    # string to the URL API.
    return text.encode("utf-16", "surrogatepass").decode("utf-16", "replace").encode("utf-8")

out = pathlib.Path(sys.argv[2])
seeds = set()
for case in json.load(open(sys.argv[1], encoding="utf-8")):
    if not isinstance(case, dict) or "input" not in case:
        continue
    seeds.add(utf8(case["input"]))
    if case.get("base") is not None:
        seeds.add(utf8(case["input"]) + b"\xff" + utf8(case["base"]))
# The host tests: each host inside an https URL, where the parser runs domain
# to ASCII on it.
hosts = pathlib.Path(sys.argv[1]).with_name("toascii.json")
if hosts.exists():
    for case in json.load(open(hosts, encoding="utf-8")):
        if isinstance(case, dict) and "input" in case:
            seeds.add(b"https://" + utf8(case["input"]) + b"/")
for seed in seeds:
    (out / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
print(f"run.sh: {len(seeds)} seed inputs")
PY

# Symbolised stack traces in the reports (the symbolizer of the same LLVM).
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Every saved finding must stay fixed: run each once before fuzzing.
"$fuzzer" -runs=0 bench/fuzz/regressions

exec nice -n 10 "$fuzzer" \
  -dict=bench/fuzz/url.dict -max_len=4096 -timeout=10 -print_final_stats=1 \
  -max_total_time="$seconds" -artifact_prefix="$work/findings-url/" \
  "$@" "$work/corpus-url" "$work/seed-url"
