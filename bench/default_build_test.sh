#!/usr/bin/env bash
# The default build makes the benchmarks whose short runs are tests, and no other: a fresh
# clone's test command compiled and linked every benchmark, the whole code base each.
#
#   default_build_test.sh <build folder> <benchmark run by a test>...
set -uo pipefail
build="$1"
shift
command -v ninja >/dev/null || { echo "FAIL: ninja is missing (scripts/deps.sh installs it)"; exit 1; }
# The programs the default target links (each link's output).
ligados() { ninja -C "$build" -t commands "$1" 2>/dev/null | grep -o ' -o bench/bench_[a-z0-9_]* ' | sed 's/^ -o //; s/ $//' | sort -u; }
todos="$(ligados all)"
esperados="$(printf 'bench/%s\n' "$@" | sort -u)"
[ "$todos" = "$esperados" ] || { echo "FAIL: the default build's benchmarks:"; echo "$todos"; echo "not those tests run:"; echo "$esperados"; exit 1; }
# Every benchmark is still a target of its own and of `benchmarks`.
n="$(ligados benchmarks | grep -c .)"
[ "$n" = "$(ls "$(dirname "$0")"/bench_*.cpp | wc -l)" ] || { echo "FAIL: 'benchmarks' builds $n benchmarks"; exit 1; }
echo ok
