#!/usr/bin/env bash
# The long forms of the service's reliability suites against the sanitizer build: the route
# sweep, 20,000 fuzzed requests (a fresh seed each run, printed), kill -9 rounds under
# concurrent writers, the storage faults and 50 clients for 60 s. Loopback only.
# ROTALY_SEED=<n> repeats a fuzz run; ROTALY_FUZZ_REQUESTS=<n> changes its length.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
"$root/scripts/bootstrap.sh"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --target rotaly_service_tests
# The binary directly: CTest's per-test limit is sized for the short forms.
ROTALY_SOAK=1 build/sanitize/service/rotaly_service_tests \
    --gtest_filter='RouteSweep.*:Fuzz.*:StorageFaults.*:KillNine.*:Load.*'
