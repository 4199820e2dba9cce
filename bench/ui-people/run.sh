#!/usr/bin/env bash
# Staff directory benchmark: 2,000 staff searched key by key in headless Chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -x "${CHROMIUM_PATH:-/usr/bin/chromium}" ]; then
  node "$here/render.mjs"
else
  echo "staff directory: skipped (no Chromium at ${CHROMIUM_PATH:-/usr/bin/chromium})"
fi
