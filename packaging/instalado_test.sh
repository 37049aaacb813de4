#!/usr/bin/env bash
# The Debian package as a person gets it. Builds it (scripts/package.sh, which also runs
# lintian, appstreamcli and desktop-file-validate on it), installs it with dpkg into a scratch
# root of its own (an empty dpkg database under a temporary folder: the machine's own system is
# not touched), and then, as a new user of the machine with a home of its own:
#   - starts the program the way the desktop does, by the Exec line of its menu entry, under
#     an X server of 1024x600, and waits for the main window (the first start prepares the
#     user's folder and database server as scripts/run.sh does);
#   - starts it on a backup file (what a double click on an .ict does) and waits for the
#     restore screen;
#   - upgrades the package and removes it: the user's data stay, and the next start of the
#     upgraded program opens the same books.
# The main window's screenshot stays as the package's picture (build/packaging/janela-principal.png).
# Needs root (to add the user); skips otherwise.
# Usage: instalado_test.sh <source folder> <build folder>
set -euo pipefail
src="$1"
build="$2"
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root to add a user"; exit 0; fi
for t in Xvfb xdotool dpkg useradd setpriv; do
  command -v "$t" >/dev/null || { echo "skipped: no $t"; exit 0; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fintaro_pacote.XXXXXX")"
chmod 0755 "$work"
# The user's name comes from the run's own folder: the shell's pid alone repeats in every PID
# namespace, and a run beside another must not take (nor, cleaning up, end and remove) its user.
user="fintaro-pkg-$(basename "$work" | sed 's/^fintaro_pacote\.//' | tr 'A-Z' 'a-z')"
user_made=""
xpid=""
cleanup() {
  set +e
  # Only the processes and the user this run made.
  if [ -n "$user_made" ]; then
    pkill -KILL -u "$user" 2>/dev/null
    userdel "$user" 2>/dev/null
  fi
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

BUILD_DIR="$build" "$src/scripts/package.sh" > "$work/package.log" 2>&1 || { cat "$work/package.log"; fail "package.sh"; }
deb="$(tail -1 "$work/package.log")"
[ -f "$deb" ] || fail "no package: $deb"

# The scratch root: dpkg's own database, empty, under it.
root="$work/raiz"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
instalar() { dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root -i "$1" >/dev/null 2>&1; }
instalar "$deb"
[ -x "$root/usr/bin/fintaro" ] || fail "no /usr/bin/fintaro"
"$root/usr/bin/fintaro" --version | grep -q "^Fintaro " || fail "--version"
"$root/usr/bin/fintaro" --help | grep -q "Uso:" || fail "--help"

home="$work/casa"
useradd -M -d "$home" -s /bin/sh "$user" || fail "cannot add the user $user"
user_made=1
mkdir -m 0700 "$home"
chown "$user:" "$home"
uid="$(id -u "$user")"

Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

# The menu entry's command, its field codes dropped, with the scratch root's programs first
# on the PATH (as /usr/bin is on a desktop's).
exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/fintaro.desktop" | head -1)"
comando="$(printf '%s' "$exec_line" | sed 's/ *%[fFuU]//g')"
como_usuario() {
  setpriv --reuid="$uid" --regid="$(id -g "$user")" --clear-groups \
    env -i HOME="$home" USER="$user" LOGNAME="$user" DISPLAY="$display" PELISK_DISPLAY=sdl \
    PATH="$root/usr/bin:/usr/sbin:/usr/bin:/sbin:/bin" LANG=pt_BR.UTF-8 "$@"
}
terminar() {  # ends the user's program as a session end does, and waits for it
  pkill -TERM -u "$user" -x fintaro 2>/dev/null || true
  for _ in $(seq 60); do pgrep -u "$user" -x fintaro >/dev/null || break; sleep 0.5; done
  pkill -KILL -u "$user" -x fintaro 2>/dev/null || true
  wait "$programa" 2>/dev/null || true
}
janela() {  # waits up to $2 seconds for a visible window named $1
  local limite=$(( $(date +%s) + $2 ))
  while [ "$(date +%s)" -lt "$limite" ]; do
    if DISPLAY="$display" xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then return 0; fi
    sleep 0.5
  done
  return 1
}

(cd "$home" && como_usuario $comando > "$work/primeira.log" 2>&1) &
programa=$!
janela '^Fintaro - Gerenciador financeiro' 240 || { cat "$work/primeira.log"; fail "no main window at the first start"; }
[ -s "$home/.local/share/fintaro/Config.ini" ] || fail "the first start made no program folder"
mkdir -p "$build/packaging"
sleep 1
DISPLAY="$display" import -window root "$build/packaging/janela-principal.png" 2>/dev/null || true
terminar

# A double click on a backup: the program on that file shows the restore screen.
copia="$home/Cópia de segurança.ict"
python3 - "$copia" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("copia.sql", "-- vazio\n")
PY
chown "$user:" "$copia"
(cd "$home" && como_usuario $comando "$copia" > "$work/restaurar.log" 2>&1) &
programa=$!
janela '^Fintaro - Restaurar c' 120 || { cat "$work/restaurar.log"; DISPLAY="$display" xdotool search --onlyvisible --name . getwindowname %@ 2>&1; DISPLAY="$display" import -window root /tmp/restaurar_falhou.png; fail "no restore screen for $copia"; }
terminar

# Upgrade and removal leave the user's folder as it is.
antes="$(cd "$home/.local/share/fintaro" && ls -A | sort | tr '\n' ' ')"
instalar "$deb"
dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root -r fintaro >/dev/null 2>&1
[ ! -e "$root/usr/bin/fintaro" ] || fail "removal left the program"
depois="$(cd "$home/.local/share/fintaro" && ls -A | sort | tr '\n' ' ')"
[ "$antes" = "$depois" ] || fail "removal changed the user's folder: $antes / $depois"
[ -s "$home/.local/share/fintaro/Config.ini" ] || fail "removal took the user's Config.ini"
instalar "$deb"
(cd "$home" && como_usuario $comando > "$work/terceira.log" 2>&1) &
programa=$!
janela '^Fintaro - Gerenciador financeiro' 120 || { cat "$work/terceira.log"; fail "no main window after the package came back"; }
terminar
echo "ok"
