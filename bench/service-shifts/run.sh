#!/usr/bin/env bash
# Schedule reads and series generation of the service on loopback:
#   GET /api/shifts for one week and GET /api/shifts/details for 90 days, for an organisation
#   of 500 staff with a year of shifts (wrk: requests/s, p50, p99), and the time from
#   POST /api/series (daily, endless) to its job's "completed".
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 10), BENCH_CONNECTIONS (8).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${ROTALY_BUILD_DIR:-$root/build/default}"
service="$build/service/rotaly-service"
seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-8}"
[ -x "$service" ] || { echo "service not built: $service" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }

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

summarise() {
  awk '/Requests\/sec/ {rps=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2} END {printf "%10s req/s   p50 %8s   p99 %8s\n", rps, p50, p99}'
}

start_service --demo --demo-staff 500
stop_service
python3 "$here/seed_year.py" "$work/bench.db"
start_service
base="http://127.0.0.1:$port"
token="$(curl -fsS -X POST "$base/api/auth/desktop-login" -H 'Content-Type: application/json' \
  -d '{"email":"scheduler@demo.rotaly.test","password":"demo-password"}' |
  python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')"

read -r week_from week_to days90_to < <(python3 -c '
from datetime import datetime, timedelta, timezone
d = datetime.now(timezone.utc).replace(hour=0, minute=0, second=0, microsecond=0)
f = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")
print(f(d - timedelta(days=1)), f(d + timedelta(days=8)), f(d + timedelta(days=90)))')

echo "rotaly-service on loopback ($(nproc) cores shared with wrk), 500 staff, a year of shifts"
python3 "$here/series_job.py" "$base" "$token" 5
echo "  wrk -t2 -c$connections -d${seconds}s --timeout 30s"
for path in "/api/shifts?from=$week_from&to=$week_to" "/api/shifts/details?from=$week_from&to=$days90_to"; do
  rows="$(curl -fsS "$base$path" -H "Authorization: Bearer $token" | python3 -c 'import sys, json; print(len(json.load(sys.stdin)))')"
  printf '  GET %-16s %6s rows ' "${path%%\?*}" "$rows"
  wrk -t2 -c"$connections" -d"${seconds}s" --timeout 30s --latency -H "Authorization: Bearer $token" "$base$path" | summarise
done
