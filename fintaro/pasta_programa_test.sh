#!/usr/bin/env bash
# The program started directly, without FINTARO_HOME, takes the program folder that
# scripts/run.sh and the README name: "fintaro" in $XDG_DATA_HOME, else in ~/.local/share
# (it keeps its lock there). Usage: pasta_programa_test.sh <the program fintaro>
set -euo pipefail
program="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/pasta_programa.XXXXXX")"
trap 'rm -rf "$work"' EXIT
casa="$work/casa de Ana"
mkdir -p "$casa"
started() {
  env -u FINTARO_HOME PELISK_DISPLAY=headless HOME="$casa" "$@" "$program" /config
}
expect_lock() {
  if [ ! -f "$2/.fintaro.lock" ]; then
    echo "FAIL: $1: no lock in $2"
    find "$work" -name '.fintaro.lock'
    exit 1
  fi
}
started env -u XDG_DATA_HOME
expect_lock "without XDG_DATA_HOME" "$casa/.local/share/fintaro"
started env XDG_DATA_HOME="$work/dados 'de' Ana"
expect_lock "with XDG_DATA_HOME" "$work/dados 'de' Ana/fintaro"
echo "ok"
