#!/usr/bin/env bash
# Service throughput and latency on loopback with wrk: GET /api/staff and GET /api/auth/session,
# for the demo organisation (25 staff) and for an organisation of 500 staff.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 10), BENCH_CONNECTIONS (16).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ROTALY_BUILD_DIR:-$root/build/default}"
service="$build/service/rotaly-service"
seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-16}"
[ -x "$service" ] || { echo "service not built: $service" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# wrk output → "req/s p50 p99"
summarise() {
  awk '/Requests\/sec/ {rps=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2} END {printf "%10s req/s   p50 %8s   p99 %8s\n", rps, p50, p99}'
}

run_case() {
  local staff="$1"
  local port; port="$(free_port)"
  rm -f "$work"/db*
  "$service" --db "$work/db-$staff.db" --port "$port" --demo --demo-staff "$staff" --quiet 2>"$work/service.log" &
  pid=$!
  for _ in $(seq 1 100); do
    curl -fsS "http://127.0.0.1:$port/api/app-version" >/dev/null 2>&1 && break
    sleep 0.1
  done
  local token
  token="$(curl -fsS -X POST "http://127.0.0.1:$port/api/auth/desktop-login" -H 'Content-Type: application/json' \
    -d '{"email":"owner@demo.rotaly.test","password":"demo-password"}' |
    python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')"
  local bytes
  bytes="$(curl -fsS "http://127.0.0.1:$port/api/staff" -H "Authorization: Bearer $token" | wc -c)"
  echo "organisation with $staff staff (GET /api/staff answers $bytes bytes); wrk -t2 -c$connections -d${seconds}s"
  for path in /api/staff /api/auth/session; do
    printf '  GET %-20s' "$path"
    wrk -t2 -c"$connections" -d"${seconds}s" --latency -H "Authorization: Bearer $token" \
      "http://127.0.0.1:$port$path" | summarise
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
}

echo "rotaly-service on loopback ($(nproc) cores shared with the load generator)"
run_case 25
run_case 500
