#!/usr/bin/env bash
# Runs a program on an X server of its own: Xvfb picks a free display number itself
# (-displayfd), so tests started side by side never race for the same one (xvfb-run -a looks
# for a free number and then starts the server: two runs at once may both take the first free
# one, and one fails). It never resets when its last client goes (a test that ends its display
# and opens another would find it away for that moment). The server ends with the program;
# the test launcher ends it too when the test is killed.
#
#   [XVFB_WM=openbox [XVFB_WM_WAIT=<cmake/x_wait_wm.cpp's program>]] xvfb_run.sh <screen, e.g. 1280x1024x24> <program> [arguments...]
set -uo pipefail
screen="$1"
shift
dir="$(mktemp -d)"
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/Xvfb.log" &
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
# XVFB_WM: a window manager runs on the server too, with its own settings and files in the
# run's folder, so the user's own never change what the tests see.
manager=""
if [ -n "${XVFB_WM:-}" ]; then
    mkdir -p "$dir/home"
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/config" XDG_CACHE_HOME="$dir/home/cache" \
        XDG_DATA_HOME="$dir/home/data" "$XVFB_WM" --sm-disable >"$dir/wm.log" 2>&1 &
    manager=$!
    # A manager that has only just started may lose the first window a test shows, and the
    # test would then wait for it for good: the run starts once the manager shows windows.
    if [ -n "${XVFB_WM_WAIT:-}" ]; then
        "$XVFB_WM_WAIT"
    fi
fi
"$@"
status=$?
if [ -n "$manager" ]; then
    kill "$manager" 2>/dev/null
    wait "$manager" 2>/dev/null
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
