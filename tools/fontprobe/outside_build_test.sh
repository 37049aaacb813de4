#!/usr/bin/env bash
# Another user of the clone builds in a folder of their own outside the source tree
# (scripts/build_dir.sh). A second build of the same sources there draws the forms' texts with
# the program's own fonts, pixel for pixel as this build does.
#
#   outside_build_test.sh <source folder> <this build's font_probe>
set -euo pipefail
src="$1" probe="$2"
id="$(printf '%s' "$src" | sha1sum | cut -c1-12)"
build="${XDG_CACHE_HOME:-$HOME/.cache}/fintaro/build-$id"
case "$build" in "$src"/*) echo "the build folder $build is inside the source tree"; exit 1 ;; esac
work="$(mktemp -d)"
trap 'rm -rf "$work" "$build"' EXIT
if command -v ccache >/dev/null; then export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$src}"; fi
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELISK_BENCH=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$build" -j 2 --target font_probe >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

# Started as a person starts them: from another folder, without the tests' pointer to the
# source tree.
run() { (cd / && env -u PELISK_SOURCE_DIR "$1" "$2"); }
run "$probe" "$work/here.ppm" >"$work/here.txt"
run "$build/tools/fontprobe/font_probe" "$work/outside.ppm" >"$work/outside.txt"
cat "$work/outside.txt"
status=0
for line in "Tahoma 400: tahoma.ttf" "Tahoma 700: tahomabd.ttf" "Segoe UI 700: LiberationSans-Bold.ttf" \
            "MS Sans Serif 400: ms_sans_serif.ttf"; do
  grep -qxF "$line" "$work/outside.txt" || { echo "outside the source tree, not \"$line\""; status=1; }
done
grep -q "^configuration: $build/" "$work/outside.txt" ||
  { echo "the build outside the source tree does not read its own copy of the font configuration"; status=1; }
cmp "$work/here.ppm" "$work/outside.ppm" || { echo "the texts differ between the two builds"; status=1; }
exit $status
