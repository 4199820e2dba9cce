#!/usr/bin/env bash
# The drafting reader's speed: time per request over a phrasing table and at the
# 2,000-character limit (a long real request and a long run of one pattern), through the
# command's own path with 200 staff in the context; beside the same path with a model that
# hands back the finished answer at once (the baseline, from the same run).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
src="$root/host/src"
c++ -std=c++20 -O2 -I"$src" -o "$work/draft_bench" "$root/bench/host-draft/draft_bench.cpp" \
  "$src/commands/ai/rule_model.cpp" "$src/commands/ai/drafting.cpp" "$src/bridge/args.cpp"
"$work/draft_bench"
