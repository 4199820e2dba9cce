#!/usr/bin/env bash
# Script the sign-in screen needs for its first paint: the built UI (ui/dist) served on
# loopback, /login opened in headless Chromium, every script it loaded summed as gzip.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -f "$here/../../ui/dist/index.html" ]; then
  echo "first paint: skipped (build the UI first: make build)"
elif [ -x "${CHROMIUM_PATH:-/usr/bin/chromium}" ]; then
  node "$here/measure.mjs"
else
  echo "first paint: skipped (no Chromium at ${CHROMIUM_PATH:-/usr/bin/chromium})"
fi
