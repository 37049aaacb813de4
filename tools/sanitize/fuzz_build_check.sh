#!/usr/bin/env bash
# The fuzz tree as docs/layout.md gives it (clang, PELISK_FUZZ=ON), configured in a fresh folder
# and built whole (its default target: every fuzzer and what it links), so that a change only
# clang refuses, or one that breaks a fuzzer's link, shows in the ordinary test run. Then every
# fuzzer runs once over its seeds (its module's testdata/<fuzzer>/) and over the files of the
# program's own that it reads (the structure script, the forms, the report templates, the
# statement readers' samples): a fuzzer's check that no longer agrees with what the program
# writes today stops here instead of at its first input in a fuzzing run. A fuzzer without
# seeds runs over a few hundred inputs of its own.
#
#   fuzz_build_check.sh <source folder> <build folder>
#       FUZZ_JOBS (else JOBS): the build's jobs; by default the cores this process may use
#       (scripts/test.sh gives the number of tests it runs at once)
set -euo pipefail
src="$1" build="$2"
for t in clang clang++; do
  command -v "$t" >/dev/null || { echo "FAIL: $t is missing: the fuzz tree needs it (scripts/deps.sh installs clang)"; exit 1; }
done
# A folder of the same name in every build, so the paths ccache sees relative to it are the same
# in every clone and an earlier run's objects are reused; it goes when the check ends.
rm -rf "$build"
mkdir -p "$build"
trap 'rm -rf "$build"' EXIT
# The compilations of this build alone are counted in a log of its own, so the output says how
# many the compiler cache had (ccache's own counts are the machine's, every build's together).
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$src}" CCACHE_STATSLOG="$build/ccache-stats.log"
fi
jobs="${FUZZ_JOBS:-${JOBS:-$(nproc)}}"
started=$SECONDS
# Built to be checked and run over its seeds once, not to fuzz for hours: -O1 and line tables
# (what a sanitizer's report names) compile a fifth faster than -O2 -g under the sanitizers.
light="-O1 -gline-tables-only -DNDEBUG"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$light" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$light" \
      -DPELISK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; echo "FAIL: the fuzz tree does not configure"; exit 1; }
echo "configured in $((SECONDS - started)) s"
started=$SECONDS
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 ||
  { grep -B2 -A20 -m3 "FAILED\|error:" "$build/build.log" || tail -40 "$build/build.log"; echo "FAIL: the fuzz tree does not build whole"; exit 1; }
echo "built in $((SECONDS - started)) s ($(grep -c '^\[' "$build/build.log") steps, $jobs jobs)"
if [ -f "$build/ccache-stats.log" ]; then
  ccache --show-log-stats 2>/dev/null | grep -E '^ *(Hits|Misses):' || true
fi

# The program's own files each fuzzer reads as its input.
own_files() {
  case "$1" in
    script_fuzz) printf '%s\n' "$src/fintaro/Sql/Structure.sql" ;;
    form_file_fuzz) find "$src/fintaro/forms" -name '*.form' ;;
    template_fuzz) find "$src/fintaro/Relatórios" -name '*.fr3' ;;
    ofx_fuzz) find "$src/fintaro/extrato/testdata" -maxdepth 2 -iname '*.ofx' ;;
    csv_fuzz) find "$src/fintaro/extrato/testdata" -maxdepth 2 -iname '*.csv' ;;
  esac
}

mapfile -t fuzzers < <(cd "$build" && find . -name '*_fuzz' -type f -perm -u+x | sed 's|^\./||' | sort)
[ "${#fuzzers[@]}" -gt 0 ] || { echo "FAIL: the fuzz tree built no fuzzer"; exit 1; }
expected="$(cd "$src" && git ls-files '*_fuzz.cpp' 2>/dev/null | wc -l || true)"
if [ -n "$expected" ] && [ "$expected" -gt 0 ] && [ "$expected" != "${#fuzzers[@]}" ]; then
  echo "FAIL: ${#fuzzers[@]} fuzzers built of $expected"
  exit 1
fi
failed=()
for f in "${fuzzers[@]}"; do
  name="$(basename "$f")"
  inputs=()
  if [ -d "$src/$(dirname "$f")/testdata/$name" ]; then
    mapfile -t inputs < <(find "$src/$(dirname "$f")/testdata/$name" -type f | sort)
  fi
  mapfile -t -O "${#inputs[@]}" inputs < <(own_files "$name" | sort)
  started=$SECONDS
  if [ "${#inputs[@]}" -gt 0 ]; then
    # Files named one by one: each is run once and nothing is written beside them.
    "$build/$f" -rss_limit_mb=2048 "${inputs[@]}" >"$build/$name.log" 2>&1 || failed+=("$name")
  else
    "$build/$f" -runs=300 -seed=1 -rss_limit_mb=2048 >"$build/$name.log" 2>&1 || failed+=("$name")
  fi
  echo "$name: ${#inputs[@]} inputs, $((SECONDS - started)) s"
done
for name in "${failed[@]}"; do
  echo "---- $name"
  tail -30 "$build/$name.log"
done
[ "${#failed[@]}" = 0 ] || { echo "FAIL: ${failed[*]} stopped on an input"; exit 1; }
echo ok
