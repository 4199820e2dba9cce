#!/usr/bin/env bash
# Staff board benchmark: 200 staff and 2,000 shifts drawn, dragged and walked with the arrow keys in headless Chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -x "${CHROMIUM_PATH:-/usr/bin/chromium}" ]; then
  node "$here/render.mjs"
else
  echo "staff board: skipped (no Chromium at ${CHROMIUM_PATH:-/usr/bin/chromium})"
fi
