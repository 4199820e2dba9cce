#!/usr/bin/env bash
# Host benchmarks: launch to page loaded (median), PSS of the host and its WebKit processes
# after load, executable size, and the UI store's size raw vs compressed; each beside a bare
# WebKitGTK window as the baseline. Needs Xvfb; builds a test build of the host (the load
# report exists only there) in build/bench-host.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/host"
build="$root/build/bench-host"
runs="${ROTALY_BENCH_RUNS:-5}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROTALY_BUILD_SERVICE=OFF \
  -DROTALY_BUILD_TESTS=OFF -DROTALY_AUTOMATION=ON -DROTALY_HOST_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j2 --target rotaly-scheduling embed_store >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/baseline" "$here/baseline.c" $(pkg-config --cflags --libs webkit2gtk-4.1)

host="$build/host/rotaly-scheduling"
results="$work/results.jsonl"
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash -c "
  python3 '$here/measure.py' baseline $runs '$work/baseline' > '$results'
  python3 '$here/measure.py' host $runs '$host' >> '$results'
"

cp "$host" "$work/host-stripped" && strip "$work/host-stripped"
cp "$work/baseline" "$work/baseline-stripped" && strip "$work/baseline-stripped"
store="$("$build/host/embed_store" --stats "$root/ui/dist")"

python3 - "$results" "$host" "$work/host-stripped" "$work/baseline-stripped" "$store" <<'PY'
import json, os, sys
rows = {json.loads(line)["label"]: json.loads(line) for line in open(sys.argv[1])}
host, base = rows["host"], rows["baseline"]
size = lambda p: os.path.getsize(p) / 1024 / 1024
print(f"runs per program: {host['runs']} (median; one warm-up run not counted)")
print(f"{'':28}{'host':>12}{'baseline':>12}{'ratio':>8}")
print(f"{'launch -> page loaded (ms)':28}{host['load_ms']:>12}{base['load_ms']:>12}{host['load_ms']/base['load_ms']:>8.2f}")
print(f"{'PSS after load (MiB)':28}{host['pss_mib']:>12}{base['pss_mib']:>12}{host['pss_mib']/base['pss_mib']:>8.2f}")
print(f"{'processes measured':28}{host['processes']:>12}{base['processes']:>12}")
print(f"{'executable, stripped (MiB)':28}{size(sys.argv[3]):>12.2f}{size(sys.argv[4]):>12.2f}")
print(f"{'executable, with debug (MiB)':28}{size(sys.argv[2]):>12.2f}")
files, raw, packed = sys.argv[5].split(",")
raw_n = int(raw.split()[0]); packed_n = int(packed.split()[0])
print(f"UI store: {files.strip()}, {raw_n/1024:.0f} KiB raw -> {packed_n/1024:.0f} KiB Brotli ({packed_n/raw_n:.2f})")
PY
