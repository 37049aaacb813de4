#!/usr/bin/env bash
# Takes the pictures software centres show of the program, on an X server of 1024x600 (a small
# laptop's screen, the size every form is made for): its main window, the review of an imported
# bank statement, and the financial statement. The program is the one about to be packed,
# started as a person starts it (the first time it prepares a program folder and a database
# server of its own, here in a folder thrown away afterwards), on made-up books
# (packaging/amostra/livros.sql) and a statement of the same account dated around today
# (packaging/amostra/extrato.ofx.in).
# Usage: captura.sh <staged /usr/bin/fintaro> <folder for the pictures>
#   writes janela-principal.png, importacao.png and demonstrativo.png there
set -euo pipefail
programa="$1"
saida="$2"
amostra="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/amostra"
for t in Xvfb xdotool import mariadb; do
  command -v "$t" >/dev/null || { echo "captura.sh: $t is needed to take the package's screenshots" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fintaro_captura.XXXXXX")"
xpid=""
pids=()
parar() {
  set +e
  for p in "${pids[@]}"; do
    kill -TERM "$p" 2>/dev/null
    for _ in $(seq 40); do kill -0 "$p" 2>/dev/null || break; sleep 0.25; done
    kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  [ -x "$(dirname "$programa")/fintaro-setup" ] && [ -d "$work/casa" ] &&
    env -i HOME="$work/casa" PATH="/usr/sbin:/usr/bin:/sbin:/bin" \
      "$(dirname "$programa")/fintaro-setup" --parar-servidor "$work/casa/.local/share/fintaro" >/dev/null 2>&1
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap parar EXIT
falha() {
  echo "captura.sh: $*" >&2
  cat "$work"/programa*.log >&2 2>/dev/null
  exit 1
}

Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
mkdir -m 0700 "$work/casa" "$work/run"
pasta="$work/casa/.local/share/fintaro"

# The program as the menu entry starts it, with the person's environment; more arguments go to it.
iniciar() {
  (cd "$work/casa" && exec env -i HOME="$work/casa" DISPLAY="$DISPLAY" PELISK_DISPLAY=sdl LANG=pt_BR.UTF-8 \
    XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/run" PATH="$(dirname "$programa"):/usr/sbin:/usr/bin:/sbin:/bin" \
    "$programa" "$@") >> "$work/programa.log" 2>&1 &
  pids+=($!)
}
janela() {  # the visible window named $1, waited for up to $2 seconds
  local limite=$(( $(date +%s) + $2 )) w
  while [ "$(date +%s)" -lt "$limite" ]; do
    w="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)"
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.5
  done
  return 1
}
terminar() {  # ends the programs started so far, as a session's end does
  for p in "${pids[@]}"; do
    kill -TERM "$p" 2>/dev/null || continue
    for _ in $(seq 120); do kill -0 "$p" 2>/dev/null || break; sleep 0.25; done
    wait "$p" 2>/dev/null || true
  done
  pids=()
}
foto() {  # the whole screen, once what it shows has settled
  sleep 2
  mkdir -p "$saida"
  import -window root -strip "$saida/$1.png"
}

# The first start prepares the folder and the server; the made-up books go in once it is up.
iniciar
janela '^Fintaro - Gerenciador financeiro' 240 >/dev/null || falha "the main window did not come up at the first start"
terminar
base="$(sed -n 's/^Base de dados=//p' "$pasta/Config.ini" | tr -d '\r')"
mariadb --defaults-file="$pasta/Servidor/my.ini" -D "$base" < "$amostra/livros.sql" || falha "the sample books were not written"

# The main window on those books.
iniciar
janela '^Fintaro - Gerenciador financeiro' 120 >/dev/null || falha "the main window did not come up"
foto janela-principal

# A statement of the current account handed to the running program, as a double click on it
# does: the import opens on it and proposes what each line is.
hoje=$(date +%Y%m%d)
sed -e "s/@HOJE@/$hoje/g" $(for d in 1 2 3 4 5 6 7; do printf -- "-e s/@D-%d@/%s/g " "$d" "$(date -d "-$d day" +%Y%m%d)"; done) \
  "$amostra/extrato.ofx.in" > "$work/casa/Extrato da conta corrente.ofx"
iniciar "$work/casa/Extrato da conta corrente.ofx"
janela '^Importar extrato' 60 >/dev/null || falha "the import did not open on the statement"
foto importacao

# The financial statement, from the main window's ribbon, every entry listed. The windows stand
# where they always do on this screen: the import's "Sair", the ribbon's "Demonstrativo
# Financeiro", the statement's "Todas" and "Pesquisar".
clicar() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
clicar 876 558 2
xdotool search --onlyvisible --name '^Importar extrato' >/dev/null 2>&1 && falha "the import did not close"
clicar 517 100
janela '^Demonstrativo financeiro' 60 >/dev/null || falha "the financial statement did not open"
clicar 290 249 0.5
clicar 551 565 2
xdotool mousemove 1010 590
foto demonstrativo
terminar
echo "$saida"
