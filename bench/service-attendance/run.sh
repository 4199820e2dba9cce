#!/usr/bin/env bash
# Attendance reads and punches for the shift benchmark's organisation (500 staff, a year of
# shifts) with a year of punches on loopback: GET /api/whos-in and GET /api/attendance/late
# p50/p99 from wrk, answered in full and as 304 (If-None-Match), the service's CPU while 200
# boards poll every 5 s, and manager punches per second. Each latency is printed beside the
# baseline of the same run: GET /api/auth/session (HTTP, token and session check only).
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 5 per wrk run),
# BENCH_POLL_SECONDS (default 20), BENCH_PUNCHES (default 2000).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${BENCH_SECONDS:-5}"
poll_seconds="${BENCH_POLL_SECONDS:-20}"
punches="${BENCH_PUNCHES:-2000}"
source "$root/bench/lib/service.sh"

start_service --demo --demo-staff 500
stop_service
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db" >/dev/null
added="$(python3 "$here/seed_punches.py" "$work/bench.db")"
start_service --tick-seconds 3600
base="http://127.0.0.1:$port"
token="$(curl -fsS -X POST "$base/api/auth/desktop-login" -H 'Content-Type: application/json' \
  -d '{"email":"manager@demo.rotaly.test","password":"demo-password"}' |
  python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')"
auth="Authorization: Bearer $token"
rows="$(curl -fsS -H "$auth" "$base/api/whos-in" | python3 -c 'import sys, json; print(len(json.load(sys.stdin)))')"
late="$(curl -fsS -H "$auth" "$base/api/attendance/late" | python3 -c 'import sys, json; print(len(json.load(sys.stdin)))')"
tag() { curl -fsS -D - -o /dev/null -H "$auth" "$1" | awk 'tolower($1)=="etag:" {print $2}' | tr -d '\r'; }
board_tag="$(tag "$base/api/whos-in")"
late_tag="$(tag "$base/api/attendance/late")"

measure() {  # connections, url, [extra header] → "p50 p99"
  if [ -n "${3:-}" ]; then
    wrk -t1 -c"$1" -d"${seconds}s" --timeout 30s --latency -H "$auth" -H "$3" "$2" | wrk_ms
  else
    wrk -t1 -c"$1" -d"${seconds}s" --timeout 30s --latency -H "$auth" "$2" | wrk_ms
  fi
}
row() {
  awk -v l="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
    'BEGIN { printf "  %-52s p50 %7.2f ms  p99 %7.2f ms   (baseline session read: p50 %.2f, p99 %.2f)\n", l, a, b, c, d }'
}

echo "rotaly-service attendance on loopback ($(nproc) cores shared with wrk): $rows staff on the board, $late late now, $added punches seeded"
for c in 1 8; do
  echo "wrk -t1 -c$c -d${seconds}s"
  read -r bp50 bp99 < <(measure "$c" "$base/api/auth/session")
  read -r p50 p99 < <(measure "$c" "$base/api/whos-in")
  row "GET /api/whos-in ($rows rows)" "$p50" "$p99" "$bp50" "$bp99"
  read -r p50 p99 < <(measure "$c" "$base/api/whos-in" "If-None-Match: $board_tag")
  row "GET /api/whos-in, 304" "$p50" "$p99" "$bp50" "$bp99"
  read -r p50 p99 < <(measure "$c" "$base/api/attendance/late")
  row "GET /api/attendance/late ($late rows)" "$p50" "$p99" "$bp50" "$bp99"
  read -r p50 p99 < <(measure "$c" "$base/api/attendance/late" "If-None-Match: $late_tag")
  row "GET /api/attendance/late, 304" "$p50" "$p99" "$bp50" "$bp99"
done

read -r cpu full not_modified other < <(python3 "$here/poll.py" "$base" "$token" "$pid" 200 5 "$poll_seconds")
echo "200 boards polling both reads every 5 s for ${poll_seconds}s: service CPU ${cpu}% of one core ($full full answers, $not_modified 304, $other other)"
read -r idle_cpu _ < <(python3 "$here/poll.py" "$base" "$token" "$pid" 1 60 5)
echo "  baseline, one board over 5 s: ${idle_cpu}% of one core"

staff_ids="$(curl -fsS -H "$auth" "$base/api/whos-in" | python3 -c 'import sys, json; print(" ".join(r["staff_id"] for r in json.load(sys.stdin) if not r["is_clocked_in"]))')"
read -r rate done refused < <(python3 "$here/punch_rate.py" "$base" "$token" "$punches" $staff_ids)
echo "manager punches, one client in sequence: $rate punches/s ($done stored, $refused refused)"
