#!/usr/bin/env bash
# Runs a program on an X server of its own: Xvfb picks a free display number itself
# (-displayfd), so tests started side by side never race for the same one (xvfb-run -a looks
# for a free number and then starts the server: two runs at once may both take the first free
# one, and one fails). The server ends with the program; the test launcher ends it too when
# the test is killed.
#
#   xvfb_run.sh <screen, e.g. 1280x1024x24> <program> [arguments...]
set -uo pipefail
screen="$1"
shift
dir="$(mktemp -d)"
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/Xvfb.log" &
server=$!
number=""
if ! read -r -t 120 number < "$dir/display" || [ -z "$number" ]; then
    echo "Xvfb did not start:"
    cat "$dir/Xvfb.log"
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
fi
export DISPLAY=":$number"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
