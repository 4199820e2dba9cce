#!/usr/bin/env bash
# Dry runs of the settings calls on loopback, for an organisation of 500 staff with a year of
# shifts: the bulk pay-rate adjustment, the shift policy, work settings, mobile settings, the
# organisation's zone and a billing rate, each called ?dry_run=true repeatedly (p50/p99),
# printed beside GET /api/settings/shift-policy from the same run as the baseline.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_REQUESTS (default 40 per call).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
requests="${BENCH_REQUESTS:-40}"
# shellcheck source=../lib/service.sh
source "$root/bench/lib/service.sh"

start_service --demo --demo-staff 500
stop_service
python3 "$root/bench/service-shifts/seed_year.py" "$work/bench.db"
start_service
echo "rotaly-service on loopback ($(nproc) cores), 500 staff, a year of shifts, $requests requests per call"
python3 "$here/dry_runs.py" "http://127.0.0.1:$port" "$requests"
