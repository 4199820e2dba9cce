#!/usr/bin/env bash
# Host benchmarks: launch to page loaded (median), PSS of the host and its WebKit processes
# after load, executable size, and the UI store's size raw vs compressed; each beside a bare
# WebKitGTK window as the baseline. Then, against a service (ROTALY_BUILD_DIR, default
# build/default) whose demo organisation has 200 staff and 2,000 shifts in the week the
# schedule opens on: PSS at the sign-in screen and with that week's board drawn, beside the
# same bare window. Needs Xvfb; builds a test build of the host (the load report and
# automation exist only there) in build/bench-host.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/host"
build="$root/build/bench-host"
runs="${ROTALY_BENCH_RUNS:-5}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROTALY_BUILD_SERVICE=OFF \
  -DROTALY_BUILD_TESTS=OFF -DROTALY_AUTOMATION=ON -DROTALY_HOST_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j2 --target rotaly-scheduling embed_store >/dev/null

work="$(mktemp -d)"
service_pid=""
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null; wait; rm -rf "$work"' EXIT
cc -O2 -o "$work/baseline" "$here/baseline.c" $(pkg-config --cflags --libs webkit2gtk-4.1)

host="$build/host/rotaly-scheduling"
results="$work/results.jsonl"

# The service with the large week, when it is built.
service="${ROTALY_BUILD_DIR:-$root/build/default}/service/rotaly-service"
board_runs="${ROTALY_BENCH_BOARD_RUNS:-3}"
board=""
if [ -x "$service" ] && command -v WebKitWebDriver >/dev/null; then
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
  start_service() {
    "$service" --db "$work/board.db" --port "$port" --quiet "$@" 2>"$work/service.log" &
    service_pid=$!
    for _ in $(seq 1 300); do
      curl -fsS "http://127.0.0.1:$port/api/app-version" >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    echo "service did not start" >&2; cat "$work/service.log" >&2; exit 1
  }
  start_service --demo --demo-staff 200
  kill "$service_pid"; wait "$service_pid" 2>/dev/null || true
  week_shifts="$(python3 "$here/seed_week.py" "$work/board.db" 2000)"
  start_service
  board="python3 '$here/board.py' $board_runs '$host' http://127.0.0.1:$port scheduler@demo.rotaly.test demo-password >> '$results'"
else
  echo "week board: skipped (needs $service and WebKitWebDriver)"
fi

xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash -c "
  cd '$here'
  python3 '$here/measure.py' baseline $runs '$work/baseline' > '$results'
  python3 '$here/measure.py' host $runs '$host' >> '$results'
  $board
"

cp "$host" "$work/host-stripped" && strip "$work/host-stripped"
cp "$work/baseline" "$work/baseline-stripped" && strip "$work/baseline-stripped"
store="$("$build/host/embed_store" --stats "$root/ui/dist")"

python3 - "$results" "$host" "$work/host-stripped" "$work/baseline-stripped" "$store" "${week_shifts:-}" <<'PY'
import json, os, sys
rows = {json.loads(line)["label"]: json.loads(line) for line in open(sys.argv[1])}
host, base = rows["host"], rows["baseline"]
size = lambda p: os.path.getsize(p) / 1024 / 1024
print(f"runs per program: {host['runs']} (median; one warm-up run not counted)")
print(f"{'':28}{'host':>12}{'baseline':>12}{'ratio':>8}")
print(f"{'launch -> page loaded (ms)':28}{host['load_ms']:>12}{base['load_ms']:>12}{host['load_ms']/base['load_ms']:>8.2f}")
print(f"{'PSS after load (MiB)':28}{host['pss_mib']:>12}{base['pss_mib']:>12}{host['pss_mib']/base['pss_mib']:>8.2f}")
print(f"{'  of which anonymous (MiB)':28}{host['anon_mib']:>12}{base['anon_mib']:>12}{host['anon_mib']/base['anon_mib']:>8.2f}")
print(f"{'processes measured':28}{host['processes']:>12}{base['processes']:>12}")
print(f"{'executable, stripped (MiB)':28}{size(sys.argv[3]):>12.2f}{size(sys.argv[4]):>12.2f}")
print(f"{'executable, with debug (MiB)':28}{size(sys.argv[2]):>12.2f}")
files, raw, packed = sys.argv[5].split(",")
raw_n = int(raw.split()[0]); packed_n = int(packed.split()[0])
print(f"UI store: {files.strip()}, {raw_n/1024:.0f} KiB raw -> {packed_n/1024:.0f} KiB Brotli ({packed_n/raw_n:.2f})")
if "board" in rows:
    b = rows["board"]
    print(f"with the service, 200 staff, {sys.argv[6]} shifts in the week ({b['cards']} cards drawn; "
          f"median of {b['runs']} runs under WebKitWebDriver):")
    print(f"{'':28}{'host':>12}{'baseline':>12}{'ratio':>8}")
    print(f"{'PSS at sign-in (MiB)':28}{b['signin_pss_mib']:>12}{base['pss_mib']:>12}{b['signin_pss_mib']/base['pss_mib']:>8.2f}")
    print(f"{'  of which anonymous (MiB)':28}{b['signin_anon_mib']:>12}{base['anon_mib']:>12}{b['signin_anon_mib']/base['anon_mib']:>8.2f}")
    print(f"{'PSS, week board (MiB)':28}{b['board_pss_mib']:>12}{base['pss_mib']:>12}{b['board_pss_mib']/base['pss_mib']:>8.2f}")
    print(f"{'  of which anonymous (MiB)':28}{b['board_anon_mib']:>12}{base['anon_mib']:>12}{b['board_anon_mib']/base['anon_mib']:>8.2f}")
    print(f"week board over sign-in: +{b['board_pss_mib'] - b['signin_pss_mib']:.1f} MiB (goal <= +80), "
          f"anonymous +{b['board_anon_mib'] - b['signin_anon_mib']:.1f} MiB")
PY
