#!/usr/bin/env bash
# Eligibility of one shift for every active staff member on loopback:
#   GET /api/shifts/{id}/eligibility (and with a moved window) for an organisation of 500 staff
#   with a year of shifts (wrk: requests/s, p50, p99; budget p99 <= 25 ms), beside the plain
#   GET /api/shifts/{id} of the same shift and GET /api/shifts/{id}/recommendations as baselines.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 10), BENCH_CONNECTIONS (8).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-8}"
threads=$(( connections < 2 ? connections : 2 ))
source "$root/bench/lib/service.sh"


start_service --demo --demo-staff 500
stop_service
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db"
start_service
base="http://127.0.0.1:$port"
token="$(curl -fsS -X POST "$base/api/auth/desktop-login" -H 'Content-Type: application/json' \
  -d '{"email":"scheduler@demo.rotaly.test","password":"demo-password"}' |
  python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')"

# A shift two days ahead, and the same shift moved by a day.
read -r shift_id moved_from moved_to < <(python3 - "$work/bench.db" <<'PY'
import sqlite3, sys
from datetime import datetime, timedelta, timezone
db = sqlite3.connect(sys.argv[1])
# The audit triggers ask the service's connection who is writing: a seed is nobody's change.
for name, value in (("rotaly_quiet", 1), ("rotaly_actor_id", None), ("rotaly_actor_name", None),
                    ("rotaly_write_id", None)):
    db.create_function(name, 0, lambda v=value: v)
soon = (datetime.now(timezone.utc) + timedelta(days=2)).strftime("%Y-%m-%dT%H:%M:%S.000Z")
sid, start, end = db.execute(
    "SELECT id, start_at, end_at FROM shifts WHERE start_at >= ? AND status <> 'cancelled' "
    "ORDER BY start_at LIMIT 1", (soon,)).fetchone()
p = lambda t: datetime.strptime(t[:19], "%Y-%m-%dT%H:%M:%S")
f = lambda t: (t + timedelta(days=1)).strftime("%Y-%m-%dT%H:%M:%SZ")
print(sid, f(p(start)), f(p(end)))
PY
)

echo "rotaly-service on loopback ($(nproc) cores shared with wrk), 500 staff, a year of shifts"
echo "  wrk -t$threads -c$connections -d${seconds}s --timeout 30s; each figure beside its goal and the baseline"
echo "  of this run (GET /api/shifts/{id}: the same shift read plainly)"
auth="Authorization: Bearer $token"
measure() {
  wrk -t"$threads" -c"$connections" -d"${seconds}s" --timeout 30s --latency -H "$auth" "$1" |
    awk 'function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /m$/) return v * 60000; return v * 1000 }
         /Requests\/sec/ {rps=$2} $1=="50%" {p50=ms($2)} $1=="99%" {p99=ms($2)} END {printf "%.2f %.2f %s\n", p50, p99, rps}'
}
read -r base_p50 base_p99 base_rps < <(measure "$base/api/shifts/$shift_id")
printf '  %-46s %5s rows  p50 %7.2f ms  p99 %7.2f ms  %9s req/s\n' "GET /api/shifts/{id} (baseline)" 1 "$base_p50" "$base_p99" "$base_rps"
for path in "/api/shifts/$shift_id/recommendations" \
  "/api/shifts/$shift_id/eligibility" \
  "/api/shifts/$shift_id/eligibility?start_at=$moved_from&end_at=$moved_to"; do
  rows="$(curl -fsS "$base$path" -H "$auth" |
    python3 -c 'import sys, json; d = json.load(sys.stdin); print(len(d) if isinstance(d, list) else 1)')"
  label="${path//$shift_id/{id\}}"
  case "$path" in *\?*) label="${label%%\?*} (moved)" ;; esac
  read -r p50 p99 rps < <(measure "$base$path")
  verdict="$(awk -v p="$p99" 'BEGIN { print (p + 0 == 0 ? "no result" : p <= 25 ? "meets" : "MISSES") }')"
  printf '  %-46s %5s rows  p50 %7.2f ms  p99 %7.2f ms  %9s req/s  goal p99 <= 25 ms (%s)  baseline p50 %.2f, p99 %.2f\n' \
    "GET $label" "$rows" "$p50" "$p99" "$rps" "$verdict" "$base_p50" "$base_p99"
done
