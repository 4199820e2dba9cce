#!/usr/bin/env bash
# Dry runs of the settings calls on loopback, for an organisation of 500 staff with a year of
# shifts: the bulk pay-rate adjustment, the shift policy, work settings, mobile settings, the
# organisation's zone and a billing rate, each called ?dry_run=true repeatedly (p50/p99),
# printed beside GET /api/settings/shift-policy from the same run as the baseline.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_REQUESTS (default 40 per call).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${ROTALY_BUILD_DIR:-$root/build/default}"
service="$build/service/rotaly-service"
requests="${BENCH_REQUESTS:-40}"
[ -x "$service" ] || { echo "service not built: $service" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
start_service() {
  "$service" --db "$work/bench.db" --port "$port" --quiet "$@" 2>"$work/service.log" &
  pid=$!
  for _ in $(seq 1 300); do
    curl -fsS "http://127.0.0.1:$port/api/app-version" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "service did not start" >&2; cat "$work/service.log" >&2; exit 1
}
stop_service() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }

start_service --demo --demo-staff 500
stop_service
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db"
start_service
echo "rotaly-service on loopback ($(nproc) cores), 500 staff, a year of shifts, $requests requests per call"
python3 "$here/dry_runs.py" "http://127.0.0.1:$port" "$requests"
