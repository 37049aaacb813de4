#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it. Until the program itself
# exists, it starts the gallery of the controls built so far. Arguments go to the program.
# Usage: scripts/run.sh [arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="${BUILD_DIR:-$root/build}"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -f "$root/fintaro/CMakeLists.txt" ]; then
  cmake --build "$build" -j "$jobs" --target fintaro
  exec "$build/fintaro/fintaro" "$@"
fi
cmake --build "$build" -j "$jobs" --target gallery
exec "$build/tools/gallery/gallery" "$@"
