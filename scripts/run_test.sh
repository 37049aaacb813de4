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
cp "$here/run.sh" "$work/root/scripts/run.sh"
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
echo "ok"
