#!/usr/bin/env bash
# The real program on an X server of 1024x600 (no window manager) ends the session's way when a
# signal comes while it shows a box that waits for the person: SIGTERM (the desktop's end),
# SIGINT (Ctrl+C) and SIGHUP (the terminal gone), each in "Deseja salvar as alterações?" asked by
# an entry form closed with typing not saved. The program must end by itself (exit status 0, not
# killed, no sanitizer report), write nothing of the unsaved entry, and leave its server and
# folder such that the next start opens the books at once (the main window, no box).
#
# Usage: sinal_na_caixa_xvfb_test.sh <the program fintaro> <the program fintaro-setup>
set -uo pipefail
programa="$1"
instalador="$2"
for t in Xvfb xdotool python3 mariadb; do
    command -v "$t" >/dev/null || { echo "FAIL: $t is missing (scripts/deps.sh installs it)"; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/sinal_na_caixa.XXXXXX")"
# A home of the run's own: the service table and its states live there, and another run of this
# script at the same time (the plain entry and the one beside bystanders) registers a service
# of the same name for its own folder. In one shared home each took the other's service.
mkdir -m 0700 "$work/casa"
export HOME="$work/casa"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME XDG_CACHE_HOME
xpid=""
fpid=""
cleanup() {
    # Only what this script started, by the ids it started them with.
    [ -n "$fpid" ] && kill -KILL "$fpid" 2>/dev/null
    [ -n "$fpid" ] && wait "$fpid" 2>/dev/null
    FINTARO_HOME="$work/pasta" "$instalador" --parar-servidor "$work/pasta" >/dev/null 2>&1
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/fintaro.log" ] && { echo "--- the program's output:"; cat "$work/fintaro.log"; }
    [ -n "${DISPLAY:-}" ] && import -window root "$work/tela.png" 2>/dev/null && echo "(screen: $work/tela.png kept)" && trap - EXIT && cleanup_keep
    exit 1
}
cleanup_keep() {
    [ -n "$fpid" ] && kill -KILL "$fpid" 2>/dev/null
    FINTARO_HOME="$work/pasta" "$instalador" --parar-servidor "$work/pasta" >/dev/null 2>&1
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
}

porta="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$instalador" --port "$porta" "$work/pasta" >"$work/instalacao.log" 2>&1 || { cat "$work/instalacao.log"; fail "fintaro-setup"; }
export FINTARO_HOME="$work/pasta" PELISK_DISPLAY=sdl

Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# The rows of the books, through the server's socket (root enters there by its system account).
sql() { mariadb --socket="$work/pasta/Servidor/mariadbd.sock" -uroot -N -B fintaro -e "$1"; }

# The centre of a control of the simple expense form, in pixels of the form (15 twips to a
# pixel), read from its form file: the clicks follow the form where its layout changes.
formulario_simples="$(dirname "${BASH_SOURCE[0]}")/forms/FLanDespesasS.form"
centro() {
    awk -v n="$1" '$1 == "Begin" && $3 == n { f = 1 }
        f && $1 == "Left" { l = $3 } f && $1 == "Top" { t = $3 } f && $1 == "Width" { w = $3 }
        f && $1 == "Height" { print int((l + w / 2) / 15), int((t + $3 / 2) / 15); exit }' "$formulario_simples"
}

# Waits up to $2 seconds for a visible window named (exactly) $1; its id on standard output.
janela() {
    local limite=$(( $(date +%s) + $2 )) w
    while [ "$(date +%s)" -lt "$limite" ]; do
        for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then echo "$w"; return 0; fi
        done
        sleep 0.2
    done
    return 1
}
# The names of the visible windows, one a line.
janelas() { xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do xdotool getwindowname "$w"; done; }
# Clicks at x y inside the window $1 (its client area's corner as the origin).
clicar() {
    local X Y
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y)=')"
    xdotool mousemove $(( X + $2 )) $(( Y + $3 )) click 1
    sleep 0.3
}

iniciar() {
    "$programa" >"$work/fintaro.log" 2>&1 &
    fpid=$!
    principal="$(janela 'Fintaro - Gerenciador financeiro' 120)" || fail "no main window ($(janelas | tr '\n' '|'))"
    sleep 0.5
}

# Ends when the program ended; its status in $estado (128 + n when killed by signal n).
esperar_fim() {
    local limite=$(( $(date +%s) + 60 ))
    while kill -0 "$fpid" 2>/dev/null; do
        [ "$(date +%s)" -lt "$limite" ] || return 1
        sleep 0.2
    done
    wait "$fpid"
    estado=$?
    fpid=""
    return 0
}

sanitizador() { grep -E 'AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:' "$work/fintaro.log"; }

for sinal in TERM INT HUP; do
    iniciar
    # Lançar Despesas, its first item: "Lançamento simples".
    clicar "$principal" 350 100
    sleep 1
    xdotool key Down Return
    formulario="$(janela 'Despesas - Lançamento simples' 30)" || fail "SIG$sinal: no entry form"
    sleep 0.5
    # Histórico, then Sair: the question.
    eval "$(xdotool getwindowgeometry --shell "$formulario" | grep -E '^(X|Y)=')"
    fx=$X fy=$Y
    read -r hx hy < <(centro txtHistorico)
    xdotool mousemove $(( fx + hx )) $(( fy + hy )) click 1
    sleep 0.3
    xdotool type --delay 50 'Aluguel de sinal'
    sleep 0.3
    read -r sx sy < <(centro 'USBtn(4)')
    xdotool mousemove $(( fx + sx )) $(( fy + sy )) click 1
    janela 'Fintaro' 30 >/dev/null || fail "SIG$sinal: the question did not show ($(janelas | tr '\n' '|'))"
    sleep 0.5
    kill -"$sinal" "$fpid"
    esperar_fim || fail "SIG$sinal in the question: the program went on ($(janelas | tr '\n' '|'))"
    [ "$estado" = 0 ] || fail "SIG$sinal in the question: the program ended with status $estado"
    if sanitizador; then fail "SIG$sinal in the question: a sanitizer report"; fi
    [ "$(sql "SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO LIKE '%sinal%'" 2>/dev/null || echo '?')" = 0 ] ||
        fail "SIG$sinal in the question: the unsaved entry was written"
done

# The next start opens the books at once: the main window, and no box over it.
iniciar
sleep 2
[ "$(janelas | sort -u | tr '\n' '|')" = "Fintaro - Gerenciador financeiro|" ] ||
    fail "the next start showed more than the main window: $(janelas | tr '\n' '|')"
kill -TERM "$fpid"
esperar_fim || fail "the last start did not end on SIGTERM"
[ "$estado" = 0 ] || fail "the last start ended with status $estado"
echo "ok"
