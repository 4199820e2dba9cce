#!/usr/bin/env bash
# Insight reads on loopback for the shift benchmark's organisation (500 staff, a year of
# shifts) with a year of audit entries: the money series of a month by day and of a year by
# month, the month's summary and margin, two reports of a month, both forecasts for four
# weeks and a day of the audit log (wrk: requests/s, p50, p99), each beside the baseline of
# the same run (GET /api/auth/session: HTTP, token and session check only). Then shift
# writes, one after another, with the audit triggers and again after dropping them. The reads
# above repeat a range the service has already priced; the figures it prices afresh after a
# change are timed too: a shift edit, then the read, one after another.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 5), BENCH_CONNECTIONS
# (default 4), BENCH_WRITES (default 300), BENCH_AFTER_EDIT (default 20), BENCH_SEEDED_DB (a
# database this script seeded before, copied instead of seeding again, to compare two builds
# on the same data).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${BENCH_SECONDS:-5}"
connections="${BENCH_CONNECTIONS:-4}"
writes="${BENCH_WRITES:-300}"
source "$root/bench/lib/service.sh"

if [ -n "${BENCH_SEEDED_DB:-}" ]; then
  cp "$BENCH_SEEDED_DB" "$work/bench.db"
  entries="$(sqlite3 "$work/bench.db" "SELECT COUNT(*) FROM audit_log")"
else
  start_service --demo --demo-staff 500
  stop_service
  python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db" >/dev/null
  entries="$(python3 "$here/seed_audit.py" "$work/bench.db")"
fi
start_service --tick-seconds 3600
base="http://127.0.0.1:$port"
login() {
  curl -fsS -X POST "$base/api/auth/desktop-login" -H 'Content-Type: application/json' \
    -d '{"email":"manager@demo.rotaly.test","password":"demo-password"}' |
    python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])'
}
token="$(login)"
auth="Authorization: Bearer $token"

read -r month_from month_to year_from year_to weeks_from weeks_to day_from day_to < <(python3 -c '
from datetime import datetime, timedelta, timezone
n = datetime.now(timezone.utc).replace(hour=0, minute=0, second=0, microsecond=0)
f = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")
m = n.replace(day=1)
m2 = (m + timedelta(days=32)).replace(day=1)
s = timedelta(seconds=1)
y = n - timedelta(days=182)
d = n - timedelta(days=40)
print(f(m), f(m2 - s), f(y), f(y + timedelta(days=365) - s), f(n), f(n + timedelta(days=28) - s), f(d), f(d + timedelta(days=1) - s))')
month="from=$month_from&to=$month_to"

measure() { wrk -t1 -c"$connections" -d"${seconds}s" --timeout 30s --latency -H "$auth" "$1" | wrk_ms; }
rps() { wrk -t1 -c"$connections" -d"${seconds}s" --timeout 30s -H "$auth" "$1" | awk '/Requests\/sec/ {print $2}'; }
# The goal: p99 <= 50 ms for a month's figures; the other reads have none set.
row() {
  awk -v l="$1" -v a="$2" -v b="$3" -v r="$4" -v c="$5" -v d="$6" \
    'BEGIN { g = (l ~ /a month/) ? sprintf("goal p99 <= 50 ms (%s)", b <= 50 ? "meets" : "MISSES") : "no goal set";
             printf "  %-44s p50 %7.2f ms  p99 %7.2f ms  %8s req/s  %-26s (baseline session read: p50 %.2f, p99 %.2f)\n", l, a, b, r, g, c, d }'
}

echo "rotaly-service insight on loopback ($(nproc) cores shared with wrk), 500 staff, a year of shifts, $entries audit entries seeded"
echo "wrk -t1 -c$connections -d${seconds}s"
read -r bp50 bp99 < <(measure "$base/api/auth/session")
for item in \
  "timeseries, a month by day|/api/financial/timeseries?$month&bucket=day" \
  "timeseries, a year by month|/api/financial/timeseries?from=$year_from&to=$year_to&bucket=month" \
  "summary, a month|/api/financial/summary?$month" \
  "margin, a month|/api/financial/margin?$month" \
  "staff hours, a month|/api/reports/staff-hours?$month" \
  "shift roster, a month|/api/reports/shift-roster?$month" \
  "staffing forecast, 4 weeks|/api/forecast/staffing?from=$weeks_from&to=$weeks_to" \
  "client forecast, 4 weeks|/api/forecast/client-volume?from=$weeks_from&to=$weeks_to" \
  "audit log, a day|/api/audit-log?from=$day_from&to=$day_to"; do
  label="${item%%|*}"
  url="$base${item#*|}"
  curl -fsS -H "$auth" "$url" >/dev/null
  read -r p50 p99 < <(measure "$url")
  row "$label" "$p50" "$p99" "$(rps "$url")" "$bp50" "$bp99"
done

echo "the read right after a shift edit (one after another, BENCH_AFTER_EDIT rounds, default 20)"
for item in \
  "timeseries, a month by day|/api/financial/timeseries?$month&bucket=day" \
  "timeseries, a year by month|/api/financial/timeseries?from=$year_from&to=$year_to&bucket=month" \
  "staffing forecast, 4 weeks|/api/forecast/staffing?from=$weeks_from&to=$weeks_to"; do
  read -r p50 p99 < <(python3 "$here/read_after_edit.py" "$base" "$token" "${item#*|}" "${BENCH_AFTER_EDIT:-20}")
  printf '  %-44s p50 %7.2f ms  p99 %7.2f ms\n' "${item%%|*}" "$p50" "$p99"
done

read -r with_rate with_p50 with_p99 < <(python3 "$here/shift_writes.py" "$base" "$token" "$writes")
stop_service
sqlite3 "$work/bench.db" "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'audit_%'" |
  while read -r name; do sqlite3 "$work/bench.db" "DROP TRIGGER $name"; done
start_service --tick-seconds 3600
token="$(login)"
read -r without_rate without_p50 without_p99 < <(python3 "$here/shift_writes.py" "$base" "$token" "$writes")
echo "shift edits (PUT /api/shifts/{id}, $writes one after another)"
printf '  with the audit trail      %8s writes/s  p50 %7s ms  p99 %7s ms\n' "$with_rate" "$with_p50" "$with_p99"
printf '  without (triggers dropped) %7s writes/s  p50 %7s ms  p99 %7s ms\n' "$without_rate" "$without_p50" "$without_p99"
