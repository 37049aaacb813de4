#!/usr/bin/env bash
# A new user's first start, as the desktop makes it (the real fintaro-setup):
#
#   gerenciador  the window manager and the set-up started at the same moment (a program
#                started with the desktop at login): on a new X server each time, openbox and
#                fintaro-setup at once, 20 times; every time the window "Fintaro - Preparando o
#                primeiro uso" must show within a bounded wait (a manager that has only just
#                started took the window's map request and dropped it, and the set-up waited
#                for good with nothing on the screen).
#   duas         two starts half a second apart on a new folder (no display): the later one to
#                reach the lock waits for the other's set-up and says so, both end well, and one data folder is made
#                (the second used to run a second set-up into the first one's half-made data).
#
# Usage: primeiro_uso_test.sh gerenciador|duas <the program fintaro-setup> <the forms' folder>
set -uo pipefail
modo="$1"
instalador="$2"
export FINTARO_FORMS="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/primeiro_uso.XXXXXX")"
# Homes of the run's own: the user's service table lives there.
mkdir -m 0700 "$work/casa"
export HOME="$work/casa"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME XDG_CACHE_HOME
pids=()
cleanup() {
    # Only what this script started, by the ids it started them with.
    for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null; kill -KILL "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    [ -f "$work/pasta/Servidor/my.ini" ] && FINTARO_HOME="$work/pasta" "$instalador" --parar-servidor "$work/pasta" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $(basename "$f"):"; tail -20 "$f"; }; done
    exit 1
}

case "$modo" in
gerenciador)
    for t in Xvfb openbox xdotool setsid; do
        command -v "$t" >/dev/null || { echo "FAIL: $t is missing (scripts/deps.sh installs it)"; exit 1; }
    done
    for tentativa in $(seq 20); do
        pids=()
        rm -f "$work/display"
        mkfifo "$work/display"
        Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/Xvfb.log" &
        pids+=($!)
        numero=""
        read -r -t 120 numero < "$work/display" || fail "Xvfb did not start"
        export DISPLAY=":$numero"
        # Each try a home and folder of its own: the set-up is stopped once its window shows.
        casa="$work/casa$tentativa"
        mkdir -m 0700 "$casa" "$casa/wm"
        HOME="$casa/wm" XDG_CONFIG_HOME="$casa/wm" XDG_CACHE_HOME="$casa/wm" XDG_DATA_HOME="$casa/wm" \
            openbox --sm-disable >"$work/openbox.log" 2>&1 &
        pids+=($!)
        HOME="$casa" PELISK_DISPLAY=sdl setsid "$instalador" "$casa/pasta" >"$work/setup.log" 2>&1 &
        pids+=($!)
        limite=$((SECONDS + 30))
        until xdotool search --onlyvisible --name '^Fintaro - Preparando o primeiro uso$' >/dev/null 2>&1; do
            if [ "$SECONDS" -ge "$limite" ]; then
                xdotool search --name 'Preparando' >/dev/null 2>&1 && echo "(the window exists, never shown)"
                fail "try $tentativa: the first start's window did not show in 30 s with the window manager started at once"
            fi
            kill -0 "${pids[2]}" 2>/dev/null || fail "try $tentativa: the set-up ended before its window showed"
            sleep 0.1
        done
        # The set-up, its window shown, and what it started (its process group), then the server.
        for p in "${pids[2]}" "${pids[1]}" "${pids[0]}"; do kill -KILL -- "-$p" 2>/dev/null; kill -KILL "$p" 2>/dev/null; done
        for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
        rm -rf "$casa"
    done
    pids=()
    echo "ok: 20 of 20 first starts showed their window with the window manager started at once"
    ;;
duas)
    unset DISPLAY WAYLAND_DISPLAY
    export PELISK_DISPLAY=headless
    "$instalador" "$work/pasta" >"$work/primeira.log" 2>&1 &
    pids+=($!)
    sleep 0.5
    "$instalador" "$work/pasta" >"$work/segunda.log" 2>&1 &
    pids+=($!)
    for i in 0 1; do
        limite=$((SECONDS + 240))
        while kill -0 "${pids[$i]}" 2>/dev/null; do
            [ "$SECONDS" -lt "$limite" ] || fail "set-up $((i + 1)) did not end in 240 s"
            sleep 0.2
        done
        wait "${pids[$i]}" || fail "set-up $((i + 1)) failed"
    done
    pids=()
    # Half a second is the usual head start, but a loaded machine (or a sanitizer build) can let
    # the later process reach the lock first: whichever start waited must say so, and ready.
    espera=""
    for f in primeira segunda; do
        grep -qF "Aguardando outra preparação desta pasta terminar" "$work/$f.log" && espera="$espera $f"
    done
    [ -n "$espera" ] || fail "neither start says that it waits for the other"
    [ "$espera" != " primeira segunda" ] || fail "both starts say they wait for the other"
    grep -qF "está pronta" "$work/${espera# }.log" || fail "the start that waited does not say that the folder is ready"
    [ -d "$work/pasta/Servidor/data/mysql" ] || fail "no data folder"
    [ ! -e "$work/pasta/Servidor/data.nova" ] || fail "a second data folder was left beside the first"
    [ -s "$work/pasta/Config.ini" ] || fail "no Config.ini"
    # The folder is whole: a third start changes nothing.
    "$instalador" "$work/pasta" >"$work/terceira.log" 2>&1 || fail "a third start failed"
    grep -qF "(nada mudou)" "$work/terceira.log" || fail "a third start changed the folder"
    echo "ok"
    ;;
*)
    echo "usage: $0 gerenciador|duas <fintaro-setup> <forms>"
    exit 2
    ;;
esac
