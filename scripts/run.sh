#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it. The program's folder (its
# Config.ini, the database server's Servidor/ and the backups) is $FINTARO_HOME, by default
# ~/.local/share/fintaro; the first run prepares it with fintaro-setup (the database server
# as the per-user service "Fintaro", the database and its account), and so does any later run
# until a set-up has finished (Config.ini is its last step). Another user of the clone builds
# in a folder of their own (scripts/build_dir.sh). Arguments go to the program.
# Usage: scripts/run.sh [arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/build_dir.sh"
build="$(fintaro_build_dir "$root")"
# The packages are looked up again only when the package database or their list changed since
# the last look (it took a fair part of every start).
checked="$build/.packages-checked"
if [ ! -f "$checked" ] || [ "$root/scripts/deps.sh" -nt "$checked" ] || [ /var/lib/dpkg/status -nt "$checked" ]; then
  "$root/scripts/deps.sh"
  mkdir -p "$build"
  touch "$checked"
fi

jobs="${JOBS:-$(nproc)}"
# Configured once: afterwards the build itself configures again when a CMake list changed
# (Ninja's rule for build.ninja), so an unchanged tree starts without the configure step.
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs" --target fintaro fintaro-setup

# The program and its set-up take the same folder by themselves when FINTARO_HOME is not set.
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in /*) ;; *) data_home="$HOME/.local/share" ;; esac
export FINTARO_HOME="${FINTARO_HOME:-$data_home/fintaro}"
# The user's alone: the program keeps its lock there. Where it cannot be made (a read-only
# home), the set-up below says why, also in a message box for a person who started this from
# a desktop launcher and has no terminal.
mkdir -p "$(dirname "$FINTARO_HOME")" 2>/dev/null || true
[ -d "$FINTARO_HOME" ] || mkdir -m 0700 "$FINTARO_HOME" 2>/dev/null || true
if [ ! -s "$FINTARO_HOME/Config.ini" ] || [ ! -d "$FINTARO_HOME/Relatórios" ]; then
  "$build/fintaro/fintaro-setup" "$FINTARO_HOME"
fi
exec "$build/fintaro/fintaro" "$@"
