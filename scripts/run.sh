#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it. The program's folder (its
# Config.ini, the database server's Servidor/ and the backups) is $FINTARO_HOME, by default
# ~/.local/share/fintaro; the first run prepares it with fintaro-setup (the database server
# as the per-user service "Fintaro", the database and its account). Arguments go to the
# program.
# Usage: scripts/run.sh [arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# The packages are looked up again only when the package database or their list changed since
# the last look (it took a fair part of every start).
checked="$build/.packages-checked"
if [ ! -f "$checked" ] || [ "$root/scripts/deps.sh" -nt "$checked" ] || [ /var/lib/dpkg/status -nt "$checked" ]; then
  "$root/scripts/deps.sh"
  mkdir -p "$build"
  touch "$checked"
fi

jobs="$(nproc)"
# Configured once: afterwards the build itself configures again when a CMake list changed
# (Ninja's rule for build.ninja), so an unchanged tree starts without the configure step.
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs" --target fintaro fintaro-setup

export FINTARO_HOME="${FINTARO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/fintaro}"
mkdir -p "$FINTARO_HOME"
if [ ! -s "$FINTARO_HOME/Config.ini" ] || [ ! -d "$FINTARO_HOME/Relatórios" ]; then
  "$build/fintaro/fintaro-setup" "$FINTARO_HOME"
fi
exec "$build/fintaro/fintaro" "$@"
