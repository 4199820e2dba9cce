#!/usr/bin/env bash
# Week board benchmark: while a card is dragged over 500 staff rows, the time from entering a
# row to its reasons being on screen, in headless Chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -x "${CHROMIUM_PATH:-/usr/bin/chromium}" ]; then
  node "$here/render.mjs"
else
  echo "drag reasons: skipped (no Chromium at ${CHROMIUM_PATH:-/usr/bin/chromium})"
fi
