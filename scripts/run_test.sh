#!/usr/bin/env bash
# scripts/run.sh configures the build folder only when it has not been configured: a second
# start of an unchanged tree goes straight to the build (which configures again by itself when
# a CMake list changed) and the program, and the packages are looked up only when their list
# changed. Runs run.sh in a copy of its folder with stand-ins
# for deps.sh, cmake and the programs that write down how they were called.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/run_test.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/root/scripts" "$work/bin" "$work/stubs" "$work/home"
cp "$here/run.sh" "$here/build_dir.sh" "$work/root/scripts/"
export RUN_TEST_LOG="$work/calls" RUN_TEST_STUBS="$work/stubs"
cat >"$work/root/scripts/deps.sh" <<'END'
#!/bin/sh
echo deps >>"$RUN_TEST_LOG"
END
cat >"$work/stubs/fintaro" <<'END'
#!/bin/sh
echo program "$@" >>"$RUN_TEST_LOG"
END
cat >"$work/stubs/fintaro-setup" <<'END'
#!/bin/sh
echo setup >>"$RUN_TEST_LOG"
echo "[Configurações do servidor]" >"$1/Config.ini"
mkdir -p "$1/Relatórios"
END
# cmake: a configure leaves what a real one leaves; a build makes the two programs.
cat >"$work/bin/cmake" <<'END'
#!/bin/sh
if [ "$1" = "--build" ]; then
  echo build >>"$RUN_TEST_LOG"
  mkdir -p "$2/fintaro"
  cp "$RUN_TEST_STUBS/fintaro" "$RUN_TEST_STUBS/fintaro-setup" "$2/fintaro/"
else
  echo configure >>"$RUN_TEST_LOG"
  while [ $# -gt 0 ]; do
    if [ "$1" = "-B" ]; then b="$2"; fi
    shift
  done
  mkdir -p "$b" && touch "$b/CMakeCache.txt" "$b/build.ninja"
fi
END
chmod +x "$work/root/scripts/deps.sh" "$work/bin/cmake" "$work/stubs/fintaro" "$work/stubs/fintaro-setup"

start() {
  : >"$RUN_TEST_LOG"
  PATH="$work/bin:$PATH" BUILD_DIR="$work/build" FINTARO_HOME="$work/home" bash "$work/root/scripts/run.sh" /m
  tr '\n' ' ' <"$RUN_TEST_LOG" | sed 's/ $//'
}
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got '$2', expected '$3'"
    exit 1
  fi
}

expect "first start" "$(start)" "deps configure build setup program /m"
expect "second start" "$(start)" "build program /m"
# A configure that stopped before writing the build files is done again.
rm "$work/build/build.ninja"
expect "after a cut configure" "$(start)" "configure build program /m"
# A changed list of packages is looked up again.
touch "$work/root/scripts/deps.sh"
expect "after the list changed" "$(start)" "deps build program /m"

# Another user of the same clone: the clone and its build/ are not theirs. run.sh builds in a
# folder of their own, and the set-up and the program get their own program folder (no
# FINTARO_HOME set, as the README's command is run). Only root can be another user here.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  other=65534
  shared="$(mktemp -d /tmp/run_test_other.XXXXXX)"
  trap 'rm -rf "$work" "$shared"' EXIT
  chmod 0755 "$shared"
  cp -r "$work/root" "$work/bin" "$work/stubs" "$shared/"
  mkdir -p "$shared/root/build" "$shared/home of other"
  chmod -R a+rX "$shared"
  chown "$other:$other" "$shared/home of other"
  : >"$shared/calls"
  chown "$other:$other" "$shared/calls"
  setpriv --reuid="$other" --regid="$other" --clear-groups \
    env -u BUILD_DIR -u FINTARO_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$shared/home of other" \
    PATH="$shared/bin:$PATH" RUN_TEST_LOG="$shared/calls" RUN_TEST_STUBS="$shared/stubs" \
    bash "$shared/root/scripts/run.sh" /m
  expect "another user" "$(tr '\n' ' ' <"$shared/calls" | sed 's/ $//')" "deps configure build setup program /m"
  own="$(ls -d "$shared/home of other/.cache/fintaro/build-"* 2>/dev/null || true)"
  expect "another user's build" "$([ -x "$own/fintaro/fintaro" ] && echo built)" "built"
  expect "the shared build/ untouched" "$(ls -A "$shared/root/build")" ""
  expect "another user's program folder" \
    "$(stat -c '%u %a' "$shared/home of other/.local/share/fintaro")" "$other 700"
  expect "its set-up" "$([ -s "$shared/home of other/.local/share/fintaro/Config.ini" ] && echo made)" "made"
fi
echo "ok"
