#!/usr/bin/env bash
# Lane layout benchmark of the time grid: bundles laneLayout.ts with the UI's rolldown and runs it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ui="$here/../../ui"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$ui/node_modules/.bin/rolldown" "$here/laneLayout.ts" --format esm --platform node --file "$out/laneLayout.mjs" >/dev/null
node "$out/laneLayout.mjs"
