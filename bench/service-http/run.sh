#!/usr/bin/env bash
# The HTTP layer of the service under connection load, and the schedule reads, for the
# shift benchmark's organisation (500 staff, a year of shifts) on loopback. Each figure is
# printed beside its baseline from the same run: the goal value for the connection rows,
# SQLite's own json_group_array of the same rows for the shift list.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 5 per wrk run).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${BENCH_SECONDS:-5}"
# shellcheck source=../lib/service.sh
source "$root/bench/lib/service.sh"

# label, measured, goal (both ms), "<=" check
row() { awk -v l="$1" -v m="$2" -v g="$3" 'BEGIN { printf "  %-58s %9.2f ms   goal <= %6.1f ms   %s\n", l, m, g, (m <= g ? "ok" : "OVER") }'; }

start_service --demo --demo-staff 500
stop_service
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db" >/dev/null
start_service
base="http://127.0.0.1:$port"
token="$(curl -fsS -X POST "$base/api/auth/desktop-login" -H 'Content-Type: application/json' \
  -d '{"email":"scheduler@demo.rotaly.test","password":"demo-password"}' |
  python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')"
auth="Authorization: Bearer $token"

read -r week_from week_to days90_to < <(python3 -c '
from datetime import datetime, timedelta, timezone
d = datetime.now(timezone.utc).replace(hour=0, minute=0, second=0, microsecond=0)
f = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")
print(f(d - timedelta(days=1)), f(d + timedelta(days=8)), f(d + timedelta(days=90)))')

echo "rotaly-service HTTP layer on loopback ($(nproc) cores shared with the clients), 500 staff, a year of shifts"
echo "connections (wrk -t2 -d${seconds}s; python clients for idle and slow connections)"
read -r p50 p99 < <(wrk -t2 -c50 -d"${seconds}s" --timeout 30s --latency -H "$auth" "$base/api/auth/session" | wrk_ms)
row "GET /api/auth/session, 50 keep-alive clients, p99 (p50 $p50)" "$p99" 50
read -r p50 p99 < <(wrk -t2 -c100 -d"${seconds}s" --timeout 30s --latency -H "$auth" "$base/api/clients" | wrk_ms)
row "GET /api/clients, 100 clients, p99 (p50 $p50)" "$p99" 80
read -r p50 worst < <(python3 "$here/clients.py" "$port" "$token" idle 30 20)
row "one request beside 30 idle keep-alive connections (max $worst)" "$p50" 20
read -r p50 worst < <(python3 "$here/clients.py" "$port" "$token" slow 30 20)
row "one request beside 30 slow-header clients (max $worst)" "$p50" 20

echo "schedule reads"
shifts="$base/api/shifts?from=$week_from&to=$week_to"
read -r sql_ms rows bytes < <(python3 "$here/sqlite_baseline.py" "$work/bench.db" "$week_from" "$week_to" 20)
read -r p50 p99 < <(wrk -t1 -c1 -d"${seconds}s" --timeout 30s --latency -H "$auth" "$shifts" | wrk_ms)
read -r sql_after _ _ < <(python3 "$here/sqlite_baseline.py" "$work/bench.db" "$week_from" "$week_to" 20)
sql_ms="$(awk -v a="$sql_ms" -v b="$sql_after" 'BEGIN { printf "%.2f", (a < b ? a : b) }')"
printf '  GET /api/shifts, 9 days, %s rows (%s bytes), one client: p50 %.2f ms; SQLite json_group_array %.2f ms; ratio %s (goal <= 1.2)\n' \
  "$rows" "$bytes" "$p50" "$sql_ms" "$(awk -v a="$p50" -v b="$sql_ms" 'BEGIN { printf "%.2f", a / b }')"
read -r p50 p99 < <(wrk -t2 -c8 -d"${seconds}s" --timeout 30s --latency -H "$auth" "$shifts" | wrk_ms)
row "GET /api/shifts, 9 days, 8 connections, p99 (p50 $p50)" "$p99" 60

details="$base/api/shifts/details?from=$week_from&to=$days90_to"
# Peak anonymous memory (the heap: what building an answer costs) sampled while the five
# answers are read; resident file pages are the memory-mapped database, shared with the page
# cache, and are shown apart.
rss() { awk -v k="$1:" '$1==k {print $2}' "/proc/$pid/status"; }
before="$(rss RssAnon)"
touch "$work/sampling"
python3 - "$pid" "$work/sampling" > "$work/anon_peak" <<'PY' &
import os, sys, time
pid, flag = sys.argv[1], sys.argv[2]
peak = 0
while os.path.exists(flag):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("RssAnon:"):
                peak = max(peak, int(line.split()[1]))
    time.sleep(0.002)
print(peak)
PY
sampler=$!
times=""
for _ in 1 2 3 4 5; do
  times="$times $(curl -fsS -o "$work/details.json" -w '%{time_total}' -H "$auth" "$details")"
done
rm -f "$work/sampling"
wait "$sampler"
peak="$(cat "$work/anon_peak")"
detail_rows="$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$work/details.json")"
detail_bytes="$(wc -c < "$work/details.json")"
median="$(echo "$times" | tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] * 1000}')"
row "GET /api/shifts/details, 90 days, $detail_rows rows ($((detail_bytes / 1048576)) MiB), median of 5" "$median" 300
printf '  peak anonymous memory growth while answering it: %d KiB (answer %d KiB; anonymous before %d KiB; database pages mapped %d KiB)\n' \
  "$(( peak > before ? peak - before : 0 ))" "$((detail_bytes / 1024))" "$before" "$(rss RssFile)"
