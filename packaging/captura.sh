#!/usr/bin/env bash
# Takes the picture software centres show of the program: its main window on an X server of
# 1024x600 (a small laptop's screen, the size every form is made for). The program is the one
# about to be packed, started as a person starts it the first time (it prepares a program folder
# and a database server of its own, here in a folder thrown away afterwards).
# Usage: captura.sh <staged /usr/bin/fintaro> <picture.png>
set -euo pipefail
programa="$1"
saida="$2"
for t in Xvfb xdotool import; do
  command -v "$t" >/dev/null || { echo "captura.sh: $t is needed to take the package's screenshot" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fintaro_captura.XXXXXX")"
xpid=""
ppid=""
parar() {
  set +e
  if [ -n "$ppid" ]; then
    kill -TERM "$ppid" 2>/dev/null
    for _ in $(seq 40); do kill -0 "$ppid" 2>/dev/null || break; sleep 0.25; done
    kill -KILL "$ppid" 2>/dev/null
    wait "$ppid" 2>/dev/null
  fi
  [ -x "$(dirname "$programa")/fintaro-setup" ] && [ -d "$work/casa" ] &&
    env -i HOME="$work/casa" PATH="/usr/sbin:/usr/bin:/sbin:/bin" \
      "$(dirname "$programa")/fintaro-setup" --parar-servidor "$work/casa/.local/share/fintaro" >/dev/null 2>&1
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap parar EXIT

Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

mkdir -m 0700 "$work/casa"
(cd "$work/casa" && exec env -i HOME="$work/casa" DISPLAY="$display" PELISK_DISPLAY=sdl LANG=pt_BR.UTF-8 \
  PATH="$(dirname "$programa"):/usr/sbin:/usr/bin:/sbin:/bin" "$programa") > "$work/programa.log" 2>&1 &
ppid=$!
limite=$(( $(date +%s) + 240 ))
until DISPLAY="$display" xdotool search --onlyvisible --name '^Fintaro - Gerenciador financeiro' >/dev/null 2>&1; do
  if [ "$(date +%s)" -ge "$limite" ] || ! kill -0 "$ppid" 2>/dev/null; then
    cat "$work/programa.log" >&2
    echo "captura.sh: the main window did not come up" >&2
    exit 1
  fi
  sleep 0.5
done
sleep 2  # its first paint and the lists filled
mkdir -p "$(dirname "$saida")"
DISPLAY="$display" import -window root -strip "$saida"
echo "$saida"
