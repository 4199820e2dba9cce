#!/usr/bin/env bash
# Every test of the project: UI lint and unit tests, the C++ build with sanitizers and
# its CTest suites (the host smoke test under Xvfb among them), then the end-to-end
# journeys in Chromium and in the host against a real service.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

step() { printf '\n==> %s\n' "$*"; }
export CI="${CI:-1}"
# The toolkit libraries keep some memory until exit; see the file for what is left out.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

"$root/scripts/bootstrap.sh"

step "UI: lint and type check"
(cd ui && npm run --silent lint && npx tsc -b)

step "UI: unit tests"
(cd ui && npx vitest run --reporter=dot)

step "C++: configure and build (ASan + UBSan)"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize

step "C++: tests"
ctest --preset sanitize -j2 --timeout 600

step "End to end"
(cd e2e && npx tsc --noEmit && ROTALY_BUILD_DIR="$root/build/sanitize" npx vitest run)

echo
echo "All checks passed."
