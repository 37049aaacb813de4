#!/usr/bin/env bash
# Runs a benchmark program (its path and arguments) with a temporary folder of its own and
# fails when the program leaves anything there.
set -euo pipefail
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
TMPDIR="$dir" "$@" > /dev/null
left="$(ls -A "$dir")"
if [ -n "$left" ]; then
    echo "left behind in the temporary folder:"
    du -sh "$dir"/*
    exit 1
fi
