# Sourced by the service benchmarks after they set `root` (the repository): the service binary
# of ROTALY_BUILD_DIR (default build/default), a scratch folder removed on exit, a free loopback
# port, start_service/stop_service around one database, and wrk_ms ("p50 p99" in ms).
build="${ROTALY_BUILD_DIR:-$root/build/default}"
service="$build/service/rotaly-service"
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
