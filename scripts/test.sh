#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test. Exits non-zero on any
# failure. Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="${BUILD_DIR:-$root/build}"
jobs="$(nproc)"
# ccache keys objects by paths relative to the clone, so a clone in another folder (CI's)
# reuses what an earlier build of the same sources made.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
cd "$build"
# One test per core: the tests that run servers (MariaDB, X) say how many cores they take
# (PROCESSORS) and which of them must not run side by side (RESOURCE_LOCK), so CTest never
# starts more than the machine carries (docs/testing.md).
ctest --output-on-failure -j "$jobs" "$@"
