#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test. Exits non-zero on any
# failure. Usage: scripts/test.sh [ctest arguments...]
# JOBS sets how many build jobs run at once (the machine's cores by default), TEST_JOBS how many
# tests (JOBS by default): on a machine shared with others the tests, each with servers of its
# own, are often kept fewer than the compilers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

. "$root/scripts/build_dir.sh"
build="$(fintaro_build_dir "$root")"
jobs="${JOBS:-$(nproc)}"
test_jobs="${TEST_JOBS:-$jobs}"
# ccache keys objects by paths relative to the clone, so a clone in another folder (CI's)
# reuses what an earlier build of the same sources made.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
cd "$build"
# One test per core: a test that keeps more than one core busy says so (PROCESSORS), so CTest
# never starts more than the machine carries. Every server a test starts is its own (socket,
# port, display), so no test waits for another's (docs/testing.md).
status=0
# The fuzz tree's test builds with half as many jobs as tests run at once (its PROCESSORS), at
# least two, beside the other tests.
fuzz_jobs=$(( test_jobs / 2 ))
if [ "$fuzz_jobs" -lt 2 ]; then fuzz_jobs=2; fi
export FUZZ_JOBS="${FUZZ_JOBS:-$fuzz_jobs}"
ctest --output-on-failure -j "$test_jobs" "$@" || status=$?
# A case that skips leaves its entry passed: the skips are listed with their reasons, the
# suite's own (X server cases in their module's ordinary entry and such) apart from the others.
# SKIPS_FAIL=1 (the fresh Debian system's run) fails the command on a skip not of the design,
# with status 3 when every test passed: there every program, mount and user the tests need is
# at hand.
strict=()
if [ "${SKIPS_FAIL:-}" = 1 ]; then strict=(--strict); fi
if [ -f Testing/Temporary/LastTest.log ]; then
  # Only the strict run may fail on the list: elsewhere it is a report, never the verdict.
  if ! python3 "$root/tools/deps/skipped_cases.py" Testing/Temporary/LastTest.log "${strict[@]}"; then
    if [ ${#strict[@]} -gt 0 ] && [ "$status" = 0 ]; then status=3; fi
  fi
fi
exit "$status"
