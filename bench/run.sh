#!/usr/bin/env bash
# Runs every benchmark folder's run.sh in turn; results go to bench/results/.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$root/bench/results"
status=0
for script in "$root"/bench/*/run.sh; do
  [ -x "$script" ] || continue
  name="$(basename "$(dirname "$script")")"
  printf '\n==> bench: %s\n' "$name"
  "$script" | tee "$root/bench/results/$name.txt" || status=1
done
exit $status
