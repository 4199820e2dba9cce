#!/usr/bin/env bash
# Time grid benchmarks: the lane layout of 2,000 shifts over 7 days (node), then the grid drawn
# and dragged in headless Chromium (production build of page.ts).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ui="$here/../../ui"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$ui/node_modules/.bin/rolldown" "$here/laneLayout.ts" --format esm --platform node --file "$out/laneLayout.mjs" >/dev/null
node "$out/laneLayout.mjs"
if [ -x "${CHROMIUM_PATH:-/usr/bin/chromium}" ]; then
  node "$here/render.mjs"
else
  echo "render: skipped (no Chromium at ${CHROMIUM_PATH:-/usr/bin/chromium})"
fi
