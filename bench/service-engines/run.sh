#!/usr/bin/env bash
# Schedule reads on both engines, side by side, for an organisation of 500 staff with a year
# of shifts: SQLite with one instance, PostgreSQL with one instance, and PostgreSQL with two
# instances over one database (wrk drives both ports at once; their req/s add up). The
# PostgreSQL database is a copy of the SQLite one made by --migrate-from, whose time is
# printed too. PostgreSQL runs in a throwaway cluster on a Unix socket (fsync off, as in the
# tests), so the figures compare the engines' read paths, not their disks.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 10), BENCH_CONNECTIONS (8).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${ROTALY_BUILD_DIR:-$root/build/default}"
service="$build/service/rotaly-service"
seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-8}"
cluster="$root/service/tests/postgres/cluster.sh"
[ -x "$service" ] || { echo "service not built: $service" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  "$cluster" stop "$work/cluster.state" || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
summarise() {
  awk '/Requests\/sec/ {rps=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2} END {printf "%10s req/s   p50 %8s   p99 %8s\n", rps, p50, p99}'
}
start_instance() {  # port, then service options
  local port="$1"; shift
  "$service" --port "$port" --quiet --signing-key "$work/signing.key" "$@" 2>>"$work/service.log" &
  pids+=($!)
  for _ in $(seq 1 300); do
    curl -fsS "http://127.0.0.1:$port/api/app-version" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "service did not start" >&2; cat "$work/service.log" >&2; exit 1
}
stop_instances() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null || true; done; pids=(); }
sign_in() {
  curl -fsS -X POST "http://127.0.0.1:$1/api/auth/desktop-login" -H 'Content-Type: application/json' \
    -d '{"email":"scheduler@demo.rotaly.test","password":"demo-password"}' |
    python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])'
}

read -r week_from week_to days90_to < <(python3 -c '
from datetime import datetime, timedelta, timezone
d = datetime.now(timezone.utc).replace(hour=0, minute=0, second=0, microsecond=0)
f = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")
print(f(d - timedelta(days=1)), f(d + timedelta(days=8)), f(d + timedelta(days=90)))')
paths=("/api/shifts?from=$week_from&to=$week_to" "/api/shifts/details?from=$week_from&to=$days90_to" "/api/staff")

# One instance: each path with wrk on one port.
bench_one() {
  local port="$1" token; token="$(sign_in "$port")"
  for path in "${paths[@]}"; do
    printf '    GET %-20s' "${path%%\?*}"
    wrk -t2 -c"$connections" -d"${seconds}s" --timeout 30s --latency -H "Authorization: Bearer $token" \
      "http://127.0.0.1:$port$path" | summarise
  done
  # The schedule's timed reload of an unchanged week: 304 with no body.
  local tag
  tag="$(curl -fsS -D - -o /dev/null "http://127.0.0.1:$port${paths[0]}" -H "Authorization: Bearer $token" |
    tr -d '\r' | awk -F': ' 'tolower($1)=="etag" {print $2}')"
  printf '    GET %-20s' "/api/shifts (304)"
  wrk -t2 -c"$connections" -d"${seconds}s" --timeout 30s --latency -H "Authorization: Bearer $token" \
    -H "If-None-Match: $tag" "http://127.0.0.1:$port${paths[0]}" | summarise
}
# Two instances: half the connections on each port at once; req/s summed, latencies of each.
bench_two() {
  local a="$1" b="$2" token; token="$(sign_in "$a")"
  local half=$(( connections / 2 > 0 ? connections / 2 : 1 ))
  for path in "${paths[@]}"; do
    wrk -t1 -c"$half" -d"${seconds}s" --timeout 30s --latency -H "Authorization: Bearer $token" \
      "http://127.0.0.1:$a$path" >"$work/a.txt" &
    local wa=$!
    wrk -t1 -c"$half" -d"${seconds}s" --timeout 30s --latency -H "Authorization: Bearer $token" \
      "http://127.0.0.1:$b$path" >"$work/b.txt"
    wait "$wa"
    printf '    GET %-20s' "${path%%\?*}"
    awk '/Requests\/sec/ {rps+=$2} $1=="50%" {p50=p50 " " $2} $1=="99%" {p99=p99 " " $2}
         END {printf "%10.2f req/s   p50%s   p99%s (each instance)\n", rps, p50, p99}' "$work/a.txt" "$work/b.txt"
  done
}

echo "Schedule reads on both engines: 500 staff, a year of shifts ($(nproc) cores shared with wrk; wrk -c$connections -d${seconds}s)"
port="$(free_port)"
start_instance "$port" --db "$work/bench.db" --demo --demo-staff 500
stop_instances
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db" | sed 's/^/  /'

echo "  SQLite, one instance"
start_instance "$port" --db "$work/bench.db"
bench_one "$port"
stop_instances

"$cluster" start "$work/cluster.state"
pgdir="$(cat "$work/cluster.state")"
psql -q "postgresql://rotaly@/postgres?host=$pgdir" -c "CREATE DATABASE bench"
pg="postgresql://rotaly@/bench?host=$pgdir"
started=$(date +%s.%N)
"$service" --db "$pg" --signing-key "$work/signing.key" --migrate-from "sqlite:$work/bench.db" >"$work/copy.txt"
printf '  --migrate-from copied %s rows in %.1f s\n' \
  "$(awk 'NR>1 {n+=$2} END {print n}' "$work/copy.txt")" "$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$started" "$(date +%s.%N)")"
psql -q "postgresql://rotaly@/bench?host=$pgdir" -c "ANALYZE"

echo "  PostgreSQL, one instance"
start_instance "$port" --db "$pg"
bench_one "$port"
stop_instances

echo "  PostgreSQL, two instances over one database"
port2="$(free_port)"
start_instance "$port" --db "$pg"
start_instance "$port2" --db "$pg"
bench_two "$port" "$port2"
stop_instances
