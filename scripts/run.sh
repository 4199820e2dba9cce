#!/usr/bin/env bash
# Builds the program, starts the local scheduling service with the demo organisation,
# then opens the desktop window (or prints the browser address when there is no display).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

port="${ROTALY_PORT:-8787}"
started="$(date +%s.%N)"

have_display=0
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && have_display=1

"$root/scripts/bootstrap.sh"
# Only what runs is built: the service and the UI, and the desktop window when there is a
# display to show it. The test binaries are left to `make check`. The window is built to
# talk to the service on this port.
cmake --preset default -DROTALY_API_BASE_ADDRESS="http://127.0.0.1:$port" -DROTALY_BUILD_TESTS=OFF >/dev/null
targets=(rotaly-service)
if [ "$have_display" = 1 ]; then targets+=(rotaly-scheduling); else targets+=(rotaly_ui); fi
cmake --build --preset default --target "${targets[@]}"
awk -v from="$started" -v to="$(date +%s.%N)" 'BEGIN { printf "Set-up took %.1f s (packages and build).\n", to - from }'

data="${XDG_DATA_HOME:-$HOME/.local/share}/rotaly"
mkdir -p "$data"
chmod 700 "$data"
# The desktop program's release channel (rotaly-release publish --out writes into it).
releases="$data/releases"
mkdir -p "$releases"

service="$root/build/default/service/rotaly-service"
host="$root/build/default/host/rotaly-scheduling"

# The stand-in receiver of the demo's webhooks and chat posts (page: http://127.0.0.1:8790/).
"$root/scripts/rotaly-hook-sink" --log "$data/hook-sink.log" &
sink_pid=$!
"$service" --db "$data/rotaly.db" --port "$port" --demo --ui "$root/ui/dist" --mail-log "$data/mail.log" \
  --allow-private-targets --releases "$releases" &
service_pid=$!
trap 'kill "$service_pid" "$sink_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT INT TERM

# Wait until the service answers (or has died, e.g. because the port is taken).
for _ in $(seq 1 100); do
  kill -0 "$service_pid" 2>/dev/null || { echo "The service did not start (see the message above)." >&2; exit 1; }
  curl -fsS "http://127.0.0.1:$port/api/app-version" >/dev/null 2>&1 && break
  sleep 0.1
done

cat <<MSG

Rotaly Scheduling is running. Data: $data (mail with sign-in codes: $data/mail.log)
Demo sign-ins (password for all: demo-password):
  owner      owner@demo.rotaly.test
  manager    manager@demo.rotaly.test
  scheduler  scheduler@demo.rotaly.test
  office     office@demo.rotaly.test
MSG

if [ "$have_display" = 1 ] && [ -x "$host" ]; then
  echo "Opening the desktop window…"
  "$host" || true
else
  echo
  echo "No display found: open http://127.0.0.1:$port/ in a browser. Press Ctrl-C to stop."
  wait "$service_pid"
fi
