#!/usr/bin/env bash
# The people reads of the service for the shift benchmark's organisation (500 staff, a year
# of shifts) on loopback: the staff directory, a staff summary (the entity peek) and a staff
# member's clashes, p50/p99 from wrk. Each is printed beside the baseline of the same run:
# GET /api/auth/session, the cheapest signed-in call (HTTP, token and session check only).
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 5 per wrk run).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${BENCH_SECONDS:-5}"
source "$root/bench/lib/service.sh"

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
