#!/usr/bin/env bash
# Delivery of shift events: 1,000 published shifts to five webhooks on the stand-in receiver
# (scripts/rotaly-hook-sink), one of which hangs 30 s per call: how long the four healthy
# endpoints take to receive everything, and commit-to-receipt p50/p99 (the baseline of the same
# run: commits per second of the publishing client). Then the staff-alert minute task for the
# demo organisation with 500 staff and a year of shifts, timed per tick, beside the
# missed-shift task of the same ticks (the same kind of range query).
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_EVENTS (default 1000).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
events="${BENCH_EVENTS:-1000}"
source "$root/bench/lib/service.sh"

sink_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
"$root/scripts/rotaly-hook-sink" --port "$sink_port" --log "$work/sink.log" 2>/dev/null &
sink_pid=$!
trap 'kill "$sink_pid" 2>/dev/null; cleanup' EXIT
sleep 0.5

start_service --demo --allow-private-targets --tick-seconds 3600
echo "rotaly-service deliveries on loopback ($(nproc) cores shared with the receiver and client)"
python3 "$here/deliver.py" "http://127.0.0.1:$port" "http://127.0.0.1:$sink_port" "$events"
stop_service

rm -f "$work/bench.db"*
start_service --demo --demo-staff 500 --tick-seconds 3600
stop_service
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db" >/dev/null
export ROTALY_TICK_TIMINGS=1
start_service --tick-seconds 2
sleep 9
stop_service
echo "minute tasks, 500 staff and a year of shifts (per tick, ms):"
awk '/^minute task (staff alerts|missed shifts):/ { name = $3 " " $4; sub(":", "", name); v[name] = v[name] sprintf(" %.1f", $(NF-1)) }
     END { for (n in v) printf "  %-14s%s\n", n, v[n] }' "$work/service.log"
