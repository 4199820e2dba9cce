#!/usr/bin/env bash
# The people reads of the service for the shift benchmark's organisation (500 staff, a year
# of shifts) on loopback: the staff directory, a staff summary (the entity peek) and a staff
# member's clashes, p50/p99 from wrk. Each is printed beside the baseline of the same run:
# GET /api/auth/session, the cheapest signed-in call (HTTP, token and session check only).
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 5 per wrk run).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${ROTALY_BUILD_DIR:-$root/build/default}"
service="$build/service/rotaly-service"
seconds="${BENCH_SECONDS:-5}"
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

# wrk --latency output → "p50 p99" in milliseconds
wrk_ms() {
  awk 'function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /m$/) return v * 60000; return v * 1000 }
       $1=="50%" {p50=ms($2)} $1=="99%" {p99=ms($2)} END {printf "%.2f %.2f\n", p50, p99}'
}

start_service --demo --demo-staff 500
stop_service
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db" >/dev/null
read -r person upcoming < <(python3 "$here/pick_people.py" "$work/bench.db")
start_service
base="http://127.0.0.1:$port"
token="$(curl -fsS -X POST "$base/api/auth/desktop-login" -H 'Content-Type: application/json' \
  -d '{"email":"manager@demo.rotaly.test","password":"demo-password"}' |
  python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')"
auth="Authorization: Bearer $token"
staff_count="$(curl -fsS -H "$auth" "$base/api/staff" | python3 -c 'import sys, json; print(len(json.load(sys.stdin)))')"
clashes="$(curl -fsS -H "$auth" "$base/api/staff/$person/conflicts" | python3 -c 'import sys, json; print(len(json.load(sys.stdin)))')"

measure() {  # connections, url → "p50 p99"
  wrk -t1 -c"$1" -d"${seconds}s" --timeout 30s --latency -H "$auth" "$2" | wrk_ms
}
row() {  # label, p50, p99, baseline p50, baseline p99
  awk -v l="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
    'BEGIN { printf "  %-52s p50 %7.2f ms  p99 %7.2f ms   (baseline session read: p50 %.2f, p99 %.2f)\n", l, a, b, c, d }'
}

echo "rotaly-service people reads on loopback ($(nproc) cores shared with wrk), $staff_count staff, a year of shifts"
echo "the person read holds $upcoming shifts in the next 28 days, $clashes of them clashing"
for c in 1 8; do
  echo "wrk -t1 -c$c -d${seconds}s"
  read -r bp50 bp99 < <(measure "$c" "$base/api/auth/session")
  read -r p50 p99 < <(measure "$c" "$base/api/staff")
  row "GET /api/staff ($staff_count records)" "$p50" "$p99" "$bp50" "$bp99"
  read -r p50 p99 < <(measure "$c" "$base/api/staff/$person/summary")
  row "GET /api/staff/{id}/summary" "$p50" "$p99" "$bp50" "$bp99"
  read -r p50 p99 < <(measure "$c" "$base/api/staff/$person/conflicts")
  row "GET /api/staff/{id}/conflicts (28 days)" "$p50" "$p99" "$bp50" "$bp99"
done
