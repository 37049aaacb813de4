#!/usr/bin/env bash
# A benchmark measures the allocator the program's users get: the C library's. The test
# programs' counting allocator (cmake/allocation_probe.cpp) takes its place in any program that
# links it, and once made every benchmark's allocations dearer unnoticed.
#
#   allocator_test.sh <benchmark program>...
set -uo pipefail
command -v nm >/dev/null || { echo "FAIL: nm is missing (binutils)"; exit 1; }
status=0
for program in "$@"; do
  # The C library's and the C++ runtime's allocation entry points, defined in the program itself.
  own="$(nm --defined-only "$program" | grep -E ' [TW] (malloc|free|calloc|realloc|_Znwm|_ZdlPv)$')"
  if [ -n "$own" ]; then
    echo "FAIL: $program brings an allocator of its own:"
    echo "$own"
    status=1
  fi
done
[ "$status" = 0 ] && echo ok
exit "$status"
