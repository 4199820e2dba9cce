#!/usr/bin/env bash
# Runs the host smoke test under its own Xvfb with a throwaway home, no session bus (so
# GLib starts no helper daemons that outlive the test) and no keyring.
set -euo pipefail
python="$1"; script="$2"; binary="$3"
home="$(mktemp -d "${TMPDIR:-/tmp}/rotaly-smoke-XXXXXX")"
# WebKit's helper processes may still be writing their caches for a moment after the host
# went away; retry instead of failing the test over its scratch folder.
cleanup() {
  for _ in 1 2 3 4 5; do
    rm -rf "$home" 2>/dev/null && return 0
    sleep 1
  done
  return 0
}
trap cleanup EXIT
mkdir -m 700 "$home/runtime"
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    DBUS_SESSION_BUS_ADDRESS=disabled: \
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$python" "$script" "$binary"
