#!/usr/bin/env bash
# The request lists with 5,000 requests of each kind on loopback: GET /api/swap-requests,
# /api/claims (flags judged per shift when listed), /api/claims?status=pending and
# /api/time-off (conflicts counted when listed) for the demo organisation of 500 staff, beside
# GET /api/staff (500 rows) of the same run as the baseline. wrk: requests/s, p50, p99.
# Env: ROTALY_BUILD_DIR (default build/default), BENCH_SECONDS (default 10), BENCH_CONNECTIONS (4).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-4}"
threads=$(( connections < 2 ? connections : 2 ))
source "$root/bench/lib/service.sh"


start_service --demo --demo-staff 500
stop_service
# 5,000 of each kind on the organisation's shifts around today, spread over its staff.
python3 - "$work/bench.db" <<'PY'
import random, sqlite3, sys, uuid
from datetime import date, datetime, timedelta, timezone
db = sqlite3.connect(sys.argv[1])
# The audit triggers ask the service's connection who is writing: a seed is nobody's change.
for name, value in (("rotaly_quiet", 1), ("rotaly_actor_id", None), ("rotaly_actor_name", None),
                    ("rotaly_write_id", None)):
    db.create_function(name, 0, lambda v=value: v)
random.seed(7)
org = db.execute("SELECT id FROM organisations ORDER BY (SELECT COUNT(*) FROM staff s "
                 "WHERE s.org_id = organisations.id) DESC LIMIT 1").fetchone()[0]
staff = [r[0] for r in db.execute("SELECT id FROM staff WHERE org_id = ? AND active = 1", (org,))]
now = datetime.now(timezone.utc)
fmt = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")
shifts = [r[0] for r in db.execute(
    "SELECT id FROM shifts WHERE org_id = ? AND start_at >= ? AND start_at < ? AND status <> 'cancelled'",
    (org, fmt(now - timedelta(days=30)), fmt(now + timedelta(days=30))))]
held = {}
for sid, person in db.execute(
        "SELECT a.shift_id, a.staff_id FROM shift_assignments a JOIN shifts s ON s.id = a.shift_id "
        "WHERE s.org_id = ? AND s.start_at >= ?", (org, fmt(now - timedelta(days=30)))):
    held.setdefault(sid, person)
created = lambda i: fmt(now - timedelta(minutes=i))
n = 5000
swap_shifts = [s for s in shifts if s in held]
rows = []
seen = {r[0] for r in db.execute(
    "SELECT shift_id FROM swap_requests WHERE status IN ('pending', 'accepted_by_staff')")}
while len(rows) < n:
    sid = random.choice(swap_shifts)
    status = random.choice(["pending", "accepted_by_staff", "declined_by_staff", "approved", "rejected", "cancelled"])
    if status in ("pending", "accepted_by_staff"):
        if sid in seen: status = "rejected"
        seen.add(sid)
    target = random.choice(staff) if random.random() < 0.8 else None
    rows.append((str(uuid.uuid4()), org, sid, held[sid], target, "Cover please", status, created(len(rows))))
db.executemany("INSERT INTO swap_requests (id, org_id, shift_id, requester_staff_id, target_staff_id, note, status, created_at) VALUES (?,?,?,?,?,?,?,?)", rows)
rows = []
pending = set(db.execute("SELECT shift_id, staff_id FROM open_shift_claims WHERE status = 'pending'"))
approved = {r[0] for r in db.execute("SELECT shift_id FROM open_shift_claims WHERE status = 'approved'")}
while len(rows) < n:
    sid, person = random.choice(shifts), random.choice(staff)
    status = random.choice(["pending", "approved", "declined", "cancelled", "expired"])
    if status == "pending" and (sid, person) in pending: status = "declined"
    if status == "approved" and sid in approved: status = "declined"
    if status == "pending": pending.add((sid, person))
    if status == "approved": approved.add(sid)
    rows.append((str(uuid.uuid4()), org, sid, person, None, status, created(len(rows))))
db.executemany("INSERT INTO open_shift_claims (id, org_id, shift_id, staff_id, note, status, created_at) VALUES (?,?,?,?,?,?,?)", rows)
rows = []
for i in range(n):
    start = date.today() + timedelta(days=random.randint(-30, 60))
    end = start + timedelta(days=random.randint(0, 4))
    rows.append((str(uuid.uuid4()), org, random.choice(staff), start.isoformat(), end.isoformat(),
                 random.choice(["vacation", "sick", "personal", "other"]), "Away",
                 random.choice(["pending", "approved", "declined", "cancelled"]), created(i)))
db.executemany("INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, reason, status, created_at) VALUES (?,?,?,?,?,?,?,?,?)", rows)
db.commit()
PY
start_service
base="http://127.0.0.1:$port"
token="$(curl -fsS -X POST "$base/api/auth/desktop-login" -H 'Content-Type: application/json' \
  -d '{"email":"scheduler@demo.rotaly.test","password":"demo-password"}' |
  python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')"

goal=100  # ms, p99 of a whole list of 5,000 (our own goal: a page load stays well under a second)
echo "rotaly-service on loopback ($(nproc) cores shared with wrk), 500 staff, 5,000 requests of each kind"
echo "  wrk -t$threads -c$connections -d${seconds}s --timeout 30s; each figure beside its goal and the baseline"
echo "  of this run (GET /api/staff: 500 rows)"
auth="Authorization: Bearer $token"
measure() {
  wrk -t"$threads" -c"$connections" -d"${seconds}s" --timeout 30s --latency -H "$auth" "$1" |
    awk 'function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /m$/) return v * 60000; return v * 1000 }
         /Requests\/sec/ {rps=$2} $1=="50%" {p50=ms($2)} $1=="99%" {p99=ms($2)} END {printf "%.2f %.2f %s\n", p50, p99, rps}'
}
read -r base_p50 base_p99 base_rps < <(measure "$base/api/staff")
printf '  %-34s %5s rows  p50 %7.2f ms  p99 %7.2f ms  %9s req/s\n' "GET /api/staff (baseline)" 500 "$base_p50" "$base_p99" "$base_rps"
for path in /api/swap-requests /api/claims "/api/claims?status=pending" /api/time-off; do
  rows="$(curl -fsS "$base$path" -H "$auth" |
    python3 -c 'import sys, json; print(len(json.load(sys.stdin)))')"
  read -r p50 p99 rps < <(measure "$base$path")
  verdict="$(awk -v p="$p99" -v g="$goal" 'BEGIN { print (p + 0 == 0 ? "no result" : p <= g ? "meets" : "MISSES") }')"
  printf '  %-34s %5s rows  p50 %7.2f ms  p99 %7.2f ms  %9s req/s  goal p99 <= %s ms (%s)  baseline p50 %.2f, p99 %.2f\n' \
    "GET $path" "$rows" "$p50" "$p99" "$rps" "$goal" "$verdict" "$base_p50" "$base_p99"
done
