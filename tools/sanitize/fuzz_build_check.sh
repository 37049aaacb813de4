#!/usr/bin/env bash
# Builds one fuzzer as the README's fuzz build does (clang, PELISK_FUZZ=ON) and runs it over a
# few hundred inputs, so a change that only clang refuses, or that breaks the fuzzers' link,
# shows in the ordinary test run. Without clang there is nothing to check: exit 77 (skipped).
#
#   fuzz_build_check.sh <source folder> <build folder> <fuzz target> <its folder in the build>
set -euo pipefail
src="$1" build="$2" target="$3" folder="$4"
if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "clang is not installed: the fuzz build is not checked"
  exit 77
fi
# A folder of the same name in every build, so the paths ccache sees relative to it are the same
# in every clone and an earlier run's objects are reused; it goes when the check ends.
rm -rf "$build"
mkdir -p "$build"
trap 'rm -rf "$build"' EXIT
if command -v ccache >/dev/null; then export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$src}"; fi
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELISK_BENCH=OFF \
      -DPELISK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j 2 --target "$target"
"$build/$folder/$target" -runs=300 -seed=1
