#!/usr/bin/env bash
# The Debian package as people get it. Builds it once (scripts/package.sh, which also takes the
# screenshot and runs lintian, appstreamcli and desktop-file-validate on it), repacks the same
# files as an earlier version of the package, installs that with dpkg into a scratch root of its
# own (an empty dpkg database under a temporary folder: the machine's own system is not
# touched), and then:
#   - two new users of the machine (one whose home has a blank in its name) start the program
#     at once, each on an X server of 1024x600, the way the desktop does, by the Exec line of
#     its menu entry: each gets a program folder and a database server of its own, both reach
#     the main window, neither reaches the other's books, and ending one leaves the other
#     running;
#   - the first user's program started on a backup file (a double click on an .ict) shows the
#     restore screen;
#   - the first user's books are made those of an earlier version (the tables added since
#     dropped, the version recorded older) and the package upgraded: started without HOME in
#     its environment (the home comes from the system's user database), the program opens the
#     same books, keeps every entry and brings their structure up to that of new books;
#   - the package removed while that program runs, an income typed into its form: the program
#     and its server go on, the income is saved after the removal, a form asked for then brings a
#     box saying why it cannot open, the server ends with the program, and every user's data
#     stay; installed again, the program opens the same books;
#   - a user whose home does not exist, started without HOME: a box says why the first start
#     cannot make the program folder, and the program ends;
#   - the first start shows itself at once: a window with the step under way and a progress bar
#     while the set-up works, of the window class the menu entry names, and the desktop's
#     start-up feedback told it is up;
#   - an OFX statement is typed as application/x-ofx by gio through the package's file types,
#     and a double click on one (gio open) opens the import, with the program closed and open;
#   - the package removed: every idle user's database server stops at once, and that of a
#     program still open when the program ends, cleanly (its data whole, as the books after the
#     reinstall show), and the install enabled no system service (the package and the packages
#     it depends on ship none).
# The test keeps to its own folders: lintian and the package's build get the test's temporary
# folder, and each user a temporary and a runtime folder of their own.
# The catalog's screenshot is checked where AppStream reads it, in a mount namespace of its own.
# Needs root (to add the users); elsewhere it says why and exits 77, which CTest reports as
# skipped (SKIP_RETURN_CODE), never as passed.
# Usage: instalado_test.sh <source folder> <build folder>
set -euo pipefail
src="$1"
build="$2"
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root to add a user"; exit 77; fi
for t in Xvfb xdotool xprop xev dpkg useradd setpriv mariadb identify gio update-mime-database update-desktop-database; do
  command -v "$t" >/dev/null || { echo "FAIL: $t is missing (scripts/deps.sh installs it)"; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fintaro_pacote.XXXXXX")"
chmod 0755 "$work"
# The users' names come from the run's own folder: the shell's pid alone repeats in every PID
# namespace, and a run beside another must not take (nor, cleaning up, end and remove) its users.
# The clean-up touches only the users this run added.
sufixo="$(basename "$work" | sed 's/^fintaro_pacote\.//' | tr 'A-Z' 'a-z')"
nomes=("fintaro-pkg-a$sufixo" "fintaro-pkg-b$sufixo")
usuarios=()
xpids=()
# What this run ends is what it started: a user's id may be another's in a container or chroot
# beside it (cmake/own_processes.sh).
. "$src/cmake/own_processes.sh"
raiz="$(run_root)"
cleanup() {
  set +e
  for u in "${usuarios[@]}"; do end_own_processes "$raiz" KILL -u "$u"; done
  for p in "${xpids[@]}"; do kill "$p" 2>/dev/null; done
  sleep 0.5
  for u in "${usuarios[@]}"; do userdel "$u" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# What package.sh and lintian leave in the temporary folder stays in the test's own.
mkdir -m 0700 "$work/tmp"
export TMPDIR="$work/tmp"
BUILD_DIR="$build" JOBS=2 "$src/scripts/package.sh" > "$work/package.log" 2>&1 || { cat "$work/package.log"; fail "package.sh"; }
deb="$(tail -1 "$work/package.log")"
[ -f "$deb" ] || fail "no package: $deb"
versao="$(dpkg-deb -f "$deb" Version)"

# The earlier version: the same files under a version dpkg orders before this one, so
# installing this package over it is an upgrade in dpkg's own terms.
anterior="$work/anterior"
dpkg-deb -R "$deb" "$anterior"
sed -i "s/^Version: .*/Version: ${versao}~anterior1/" "$anterior/DEBIAN/control"
deb_anterior="$work/fintaro_${versao}~anterior1.deb"
dpkg-deb --root-owner-group -Zgzip -z1 --build "$anterior" "$deb_anterior" >/dev/null
rm -rf "$anterior"
dpkg --compare-versions "${versao}~anterior1" lt "$versao" || fail "the earlier version does not sort before $versao"

# The scratch root: dpkg's own database, empty, under it.
root="$work/raiz"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_raiz() { dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root "$@" >/dev/null 2>&1; }
instalada() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' fintaro 2>/dev/null || true; }
dpkg_raiz -i "$deb_anterior"
[ "$(instalada)" = "install ok installed ${versao}~anterior1" ] || fail "earlier version not installed: $(instalada)"
[ -x "$root/usr/bin/fintaro" ] || fail "no /usr/bin/fintaro"
"$root/usr/bin/fintaro" --version | grep -q "^Fintaro " || fail "--version"
"$root/usr/bin/fintaro" --help | grep -q "Uso:" || fail "--help"
"$root/usr/bin/fintaro" --help | grep -q "EXTRATO" || fail "--help does not name the statement files"
"$root/usr/bin/fintaro-setup" --help | grep -q "^Uso: fintaro-setup" || fail "fintaro-setup --help is not in Portuguese"

# Nothing of the package runs at boot: it ships no system service, init script, timer, cron job
# or autostart entry, its scripts enable none, and neither does any package it depends on
# (installed here: scripts/deps.sh installs them for the tests). Not the system's database
# server either: each user's server is started by that user's program.
servicos='^/(etc/systemd/|(usr/)?lib/systemd/system/|etc/init\.d/|etc/rc[0-6S]\.d/|etc/cron|etc/xdg/autostart/)'
! dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | grep -E "$servicos" || fail "the package ships a service"
dpkg-deb -e "$deb" "$work/controle"
! grep -lE 'systemctl|deb-systemd|update-rc\.d|invoke-rc\.d' "$work/controle"/* 2>/dev/null || fail "a script of the package enables a service"
declare -A depende provido
# (Fields apart by a character that is no blank: an empty field stays a field.)
while IFS=$'\x1f' read -r pacote estado dep pre prov; do
  [ "$estado" = installed ] || continue
  depende[$pacote]="$pre, $dep"
  for v in ${prov//,/ }; do [[ "$v" =~ ^[a-z0-9] ]] && provido[$v]="${provido[$v]:-$pacote}"; done
done < <(dpkg-query -W -f='${Package}'$'\x1f''${db:Status-Status}'$'\x1f''${Depends}'$'\x1f''${Pre-Depends}'$'\x1f''${Provides}\n')
declare -A trazido
fila=()
entra() {  # of "a (>= 1) | b", the first one installed (as apt takes it), or its provider
  local grupo alt n
  IFS='|' read -ra grupo <<< "$1"
  for alt in "${grupo[@]}"; do
    n="$(sed 's/(.*//; s/\[.*//; s/:any//; s/[[:space:]]//g' <<< "$alt")"
    [ -n "$n" ] || continue
    if [ -n "${depende[$n]+x}" ]; then fila+=("$n"); return; fi
    if [ -n "${provido[$n]:-}" ]; then fila+=("${provido[$n]}"); return; fi
  done
  fail "a dependency of the package is not installed here: $1"
}
IFS=',' read -ra grupos <<< "$(dpkg-deb -f "$deb" Depends)"
for g in "${grupos[@]}"; do entra "$g"; done
while [ "${#fila[@]}" -gt 0 ]; do
  p="${fila[0]}"
  fila=("${fila[@]:1}")
  [ -z "${trazido[$p]:-}" ] || continue
  trazido[$p]=1
  IFS=',' read -ra grupos <<< "${depende[$p]}"
  for g in "${grupos[@]}"; do [[ "$g" =~ [a-z] ]] && entra "$g"; done
done
[ -z "${trazido[mariadb-server]:-}" ] || fail "the package brings the system's database server (mariadb-server)"
[ -n "${trazido[mariadb-server-core]:-}" ] || fail "the package does not bring the database server's core"
# x11-common's boot script only makes the X servers' socket folder, which every graphical
# system has already: no daemon, nothing of ours.
unset 'trazido[x11-common]'
sistema='^/((usr/)?lib/systemd/system/[^/]+\.(service|socket|timer|path)|etc/init\.d/[^/]+)$'
for p in "${!trazido[@]}"; do
  if dpkg -L "$p" 2>/dev/null | grep -Eq "$sistema"; then fail "the package brings $p, which runs at boot: $(dpkg -L "$p" | grep -E "$sistema" | tr '\n' ' ')"; fi
done

# The screenshot the build took, where AppStream finds it: the catalog read by appstreamcli
# itself (the scratch root's catalog mounted where the system's catalog goes, for that one
# command) names the picture installed in the package.
captura="$root/usr/share/fintaro/capturas/janela-principal.png"
[ "$(identify -format '%m %wx%h' "$captura")" = "PNG 1024x600" ] || fail "screenshot: $(identify "$captura" 2>&1)"
[ "$(identify -format '%k' "$captura")" -gt 64 ] || fail "the screenshot is nearly blank"
if command -v unshare >/dev/null && command -v appstreamcli >/dev/null; then
  mkdir "$work/cache-appstream"
  unshare -m sh -c 'mount -t tmpfs none /var/lib && mkdir /var/lib/swcatalog &&
    mount --bind "$1/usr/share/swcatalog" /var/lib/swcatalog &&
    appstreamcli dump --no-cache --cachepath "$2" br.com.fintaro.Fintaro' sh "$root" "$work/cache-appstream" \
    > "$work/appstream.xml" 2>&1 || { cat "$work/appstream.xml"; fail "appstreamcli does not read the package's catalog"; }
  grep -q '>file:///usr/share/fintaro/capturas/janela-principal.png</image>' "$work/appstream.xml" ||
    { cat "$work/appstream.xml"; fail "the catalog's screenshot is not the installed picture"; }
fi

# The menu entry's command, its field codes dropped, with the scratch root's programs first
# on the PATH (as /usr/bin is on a desktop's).
exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/fintaro.desktop" | head -1)"
comando="$(printf '%s' "$exec_line" | sed 's/ *%[fFuU]//g')"

# A user's runtime and temporary folders, in the test's own (what the user's programs leave
# there, an audio client's folder among it, goes with the test).
folders_de() {
  mkdir -m 0700 -p "$work/run-$1/tmp"
  chown -R "$1:" "$work/run-$1"
}

# Each user: a home of its own (the second's name has a blank) and an X server of its own.
declare -A casa display pasta
casa[${nomes[0]}]="$work/casa-a"
casa[${nomes[1]}]="$work/casa de b"
for u in "${nomes[@]}"; do
  useradd -M -d "${casa[$u]}" -s /bin/sh "$u" || fail "cannot add the user $u"
  usuarios+=("$u")
  mkdir -m 0700 "${casa[$u]}"
  chown "$u:" "${casa[$u]}"
  folders_de "$u"
  pasta[$u]="${casa[$u]}/.local/share/fintaro"
  Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display-$u" 2>/dev/null &
  xpids+=($!)
  for _ in $(seq 50); do [ -s "$work/display-$u" ] && break; sleep 0.1; done
  display[$u]=":$(cat "$work/display-$u")"
done
a="${usuarios[0]}"
b="${usuarios[1]}"

# A command as that user, in the environment a desktop session gives (HOME left out with
# SEM_HOME=1, as some session starters do).
como() {
  local u="$1"
  shift
  como_em "${casa[$u]}" "$u" "$@"
}
como_em() {  # as como, in folder $1
  local pasta_atual="$1" u="$2"
  shift 2
  local casa_var=(HOME="${casa[$u]}")
  [ "${SEM_HOME:-}" = 1 ] && casa_var=()
  (cd "$pasta_atual" && setpriv --reuid="$(id -u "$u")" --regid="$(id -g "$u")" --clear-groups \
    env -i "${casa_var[@]}" USER="$u" LOGNAME="$u" DISPLAY="${display[$u]}" PELISK_DISPLAY=sdl \
    PATH="$root/usr/bin:/usr/sbin:/usr/bin:/sbin:/bin" LANG=pt_BR.UTF-8 \
    XDG_RUNTIME_DIR="$work/run-$u" TMPDIR="$work/run-$u/tmp" \
    XDG_DATA_DIRS="$root/usr/share:/usr/share" ${ARRANQUE:+DESKTOP_STARTUP_ID="$ARRANQUE"} "$@")
}
# SQL on that user's books, as that user, through its own server's socket.
sql() {
  local u="$1"
  local base
  base="$(sed -n 's/^Base de dados=//p' "${pasta[$u]}/Config.ini" | tr -d '\r')"
  como "$u" mariadb --defaults-file="${pasta[$u]}/Servidor/my.ini" -N -B -D "$base" -e "$2"
}
iniciar() {  # starts the menu entry's command as user $1 (more arguments go to the program)
  local u="$1"
  shift
  como "$u" $comando "$@" > "$work/programa-$u.log" 2>&1 &
}
janela() {  # waits up to $3 seconds for a visible window named $2 on user $1's X server
  local limite=$(( $(date +%s) + $3 ))
  while [ "$(date +%s)" -lt "$limite" ]; do
    if DISPLAY="${display[$1]}" xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; then return 0; fi
    sleep 0.5
  done
  cat "$work/programa-$1.log"
  DISPLAY="${display[$1]}" xdotool search --onlyvisible --name . getwindowname %@ 2>&1
  return 1
}
terminar() {  # ends user $1's program as a session end does, and waits for it
  end_own_processes "$raiz" TERM -u "$1" -x fintaro
  for _ in $(seq 60); do [ -n "$(own_processes "$raiz" -u "$1" -x fintaro)" ] || return 0; sleep 0.5; done
  end_own_processes "$raiz" KILL -u "$1" -x fintaro
  fail "$1's program did not end on SIGTERM"
}
parar_servidor() {
  local dito
  dito="$(como "$1" fintaro-setup --parar-servidor 2>&1)" || fail "$1's server did not stop: $dito"
  [ -z "$(servidor "$1")" ] || { echo "$dito"; ps -o pid,ppid,lstart,args -u "$1"; fail "$1's server still runs after its stop"; }
}
servidor() {  # user $1's database server processes (not one that has ended and waits to be reaped)
  local p
  for p in $(own_processes "$raiz" -u "$1" -x mariadbd); do
    [ "$(cut -d' ' -f3 "/proc/$p/stat" 2>/dev/null)" = Z ] || echo "$p"
  done
}
# The program folder's files but the server's data and what a running server alone has (its
# process id file and socket).
conteudo() { (cd "${pasta[$1]}" && find . -path ./Servidor/data -prune -o ! -name 'mariadbd.pid' ! -name 'mariadbd.sock' -print | sort | tr '\n' ' '); }

# A user whose home does not exist, started without HOME (a system account): the first start
# says in a box why it cannot make the program folder, and ends without leaving anything.
sem_casa="fintaro-pkg-c$sufixo"
useradd -M -d "$work/não existe" -s /bin/sh "$sem_casa" || fail "cannot add the user $sem_casa"
usuarios+=("$sem_casa")
folders_de "$sem_casa"
casa[$sem_casa]="$work/não existe"
display[$sem_casa]="${display[$a]}"
(st=0; SEM_HOME=1 como_em "$work" "$sem_casa" $comando > "$work/programa-$sem_casa.log" 2>&1 || st=$?
 echo "fim $st" >> "$work/programa-$sem_casa.log") &
janela "$sem_casa" '^Fintaro$' 60 || fail "no box for a user without a home"
for _ in $(seq 20); do  # Enter answers the box once it takes keys
  sleep 1
  grep -q '^fim' "$work/programa-$sem_casa.log" && break
  DISPLAY="${display[$a]}" xdotool key Return
done
grep -q '^fim [1-9]' "$work/programa-$sem_casa.log" || { cat "$work/programa-$sem_casa.log"; fail "the start without a home did not end with a failure"; }
grep -q "não existe/.local/share/fintaro" "$work/programa-$sem_casa.log" || { cat "$work/programa-$sem_casa.log"; fail "the start without a home did not say which folder"; }
[ ! -e "$work/não existe" ] || fail "the start without a home made one"

# --- Two users at once, from the menu entry ---------------------------------------------------
# The first start shows itself at once: the set-up's window, with the step under way and a
# progress bar, is there while the set-up still works (before Config.ini, its last step), of the
# window class the menu entry names, and the start-up feedback the desktop began for the click
# (DESKTOP_STARTUP_ID) is told the program is up.
classe="$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/fintaro.desktop")"
grep -qx 'StartupNotify=true' "$root/usr/share/applications/fintaro.desktop" || fail "the menu entry does not say StartupNotify=true"
DISPLAY="${display[$a]}" xev -root -event property > "$work/xev-$a.log" 2>&1 &
xpids+=($!)
sleep 0.5
clique=$(date +%s%N)
ARRANQUE="fintaro-teste-${sufixo}_TIME$(date +%s)" iniciar "$a"
iniciar "$b"
preparo=""
for _ in $(seq 600); do
  preparo="$(DISPLAY="${display[$a]}" xdotool search --onlyvisible --name '^Fintaro - Preparando o primeiro uso$' 2>/dev/null | head -1 || true)"
  [ -n "$preparo" ] && break
  sleep 0.05
done
visto=$(date +%s%N)
[ -n "$preparo" ] || fail "no window while the first start's set-up works"
[ ! -s "${pasta[$a]}/Config.ini" ] || fail "the set-up's window came only after the set-up had ended"
echo "the first start's window showed $(( (visto - clique) / 1000000 )) ms after the start"
DISPLAY="${display[$a]}" import -window "$preparo" "$work/preparo.png" 2>/dev/null || true
[ -z "${PACOTE_CAPTURAS:-}" ] || cp "$work/preparo.png" "$PACOTE_CAPTURAS/" 2>/dev/null || true
[ "$(DISPLAY="${display[$a]}" xprop -id "$preparo" WM_CLASS | sed 's/.*= //')" = "\"$classe\", \"$classe\"" ] ||
  fail "the set-up's window is of the class $(DISPLAY="${display[$a]}" xprop -id "$preparo" WM_CLASS), not $classe"
janela "$a" '^Fintaro - Gerenciador financeiro' 300 || fail "no main window for $a at the first start"
principal_a="$(DISPLAY="${display[$a]}" xdotool search --onlyvisible --name '^Fintaro - Gerenciador financeiro' | head -1)"
[ "$(DISPLAY="${display[$a]}" xprop -id "$principal_a" WM_CLASS | sed 's/.*= //')" = "\"$classe\", \"$classe\"" ] ||
  fail "the main window is not of the class $classe"
grep -q '_NET_STARTUP_INFO_BEGIN' "$work/xev-$a.log" || { cat "$work/xev-$a.log"; fail "the desktop's start-up feedback was never told the program is up"; }
janela "$b" '^Fintaro - Gerenciador financeiro' 300 || fail "no main window for $b at the first start"
for u in "$a" "$b"; do
  [ -s "${pasta[$u]}/Config.ini" ] || fail "the first start made no program folder for $u"
  [ "$(stat -c '%U %a' "${pasta[$u]}")" = "$u 700" ] || fail "$u's folder: $(stat -c '%U %a' "${pasta[$u]}")"
  [ -n "$(servidor "$u")" ] || fail "no database server of $u's"
done
[ "$(readlink "/proc/$(servidor "$a")/cwd")" != "$(readlink "/proc/$(servidor "$b")/cwd")" ] ||
  fail "the two users' servers share a folder"
sql "$a" "INSERT INTO tbl_contas (C_NOME) VALUES ('Conta da Ana');
  INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA) SELECT 0, C_CODCTA FROM tbl_contas WHERE C_NOME = 'Conta da Ana';
  INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO)
    VALUES (LAST_INSERT_ID(), '2026-03-05', 'Salário', 1234.56, 1), (LAST_INSERT_ID(), '2026-04-05', 'Salário', 1234.56, 0)" ||
  fail "no entries in $a's books"
sql "$b" "INSERT INTO tbl_contas (C_NOME) VALUES ('Conta do Bruno')" || fail "no account in $b's books"
[ "$(sql "$a" "SELECT GROUP_CONCAT(C_NOME) FROM tbl_contas WHERE C_NOME LIKE 'Conta d%'")" = "Conta da Ana" ] ||
  fail "$a's books hold another's account"
[ "$(sql "$b" "SELECT GROUP_CONCAT(C_NOME) FROM tbl_contas WHERE C_NOME LIKE 'Conta d%'")" = "Conta do Bruno" ] ||
  fail "$b's books hold another's account"
# Neither reaches the other's folder nor its server's socket.
! como "$b" ls "${pasta[$a]}" >/dev/null 2>&1 || fail "$b reads $a's folder"
! como "$b" mariadb --defaults-file="${pasta[$a]}/Servidor/my.ini" -N -B -e "SELECT 1" >/dev/null 2>&1 ||
  fail "$b reaches $a's server"
socket_b="$(sed -n 's/^socket *= *//p' "${pasta[$b]}/Servidor/my.ini" | head -1 | tr -d '"')"
[ -n "$socket_b" ] || fail "no socket in $b's my.ini"
! como "$a" mariadb --socket="$socket_b" -N -B -e "SELECT 1" >/dev/null 2>&1 || fail "$a reaches $b's server"

# A double click on a backup: the program on that file shows the restore screen.
copia="${casa[$a]}/Cópia de segurança.ict"
mkdir "$work/copia"
printf -- '-- vazio\n' > "$work/copia/copia.sql"
(cd "$work/copia" && cmake -E tar cf "$copia" --format=zip copia.sql) || fail "no backup archive"
chown "$a:" "$copia"
terminar "$a"
iniciar "$a" "$copia"
janela "$a" '^Fintaro - Restaurar c' 120 || fail "no restore screen for $copia"
terminar "$a"

# A bank statement: gio types it as application/x-ofx through the package's file types (made as
# the MIME database's trigger makes them on an installed system) and offers the program for it,
# and a double click on one (gio open) starts the program, which opens its import once the
# person is in.
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
update-desktop-database "$root/usr/share/applications" || fail "update-desktop-database"
extrato="${casa[$a]}/Extrato de março.ofx"
cp "$src/fintaro/extrato/testdata/bb.ofx" "$extrato"
chown "$a:" "$extrato"
tipo="$(como "$a" gio info -a standard::content-type "$extrato" 2>&1 | sed -n 's/.*standard::content-type: //p')"
[ "$tipo" = application/x-ofx ] || fail "gio types a statement as '$tipo'"
programas="$(como "$a" gio mime application/x-ofx 2>&1 || true)"
grep -q 'fintaro\.desktop' <<<"$programas" || { echo "$programas"; fail "gio offers no program for application/x-ofx"; }
como "$a" gio open "$extrato" > "$work/programa-$a.log" 2>&1
janela "$a" '^Fintaro - Gerenciador financeiro' 120 || fail "a double click on a statement did not start the program"
janela "$a" '^Importar extrato' 60 || fail "a double click on a statement did not open the import"
terminar "$a"

# The first user's books as an earlier version left them: without the tables added since (only
# those of the first version, the kept balances aside) and with that version recorded.
tabelas_novas="$(sql "$b" "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES
  WHERE TABLE_SCHEMA = DATABASE()")"
versao_nova="$(sql "$b" "SELECT C_VERSAO FROM tbl_versao")"
sql "$a" "SET FOREIGN_KEY_CHECKS = 0;
  SELECT CONCAT('DROP TABLE ', GROUP_CONCAT(TABLE_NAME)) INTO @d FROM information_schema.TABLES
   WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE' AND TABLE_NAME NOT IN ('tbl_bancos',
   'tbl_categorias', 'tbl_tipos_contas', 'tbl_contas', 'tbl_contatos', 'tbl_usuarios', 'tbl_financeiro',
   'tbl_financeiro_comp', 'tbl_configuracoes_relatorios', 'tbl_versao', 'tbl_saldos_contas');
  PREPARE d FROM @d; EXECUTE d;
  UPDATE tbl_versao SET C_VERSAO = '100'" || fail "could not age $a's books"
[ "$(sql "$a" "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_NAME = 'tbl_recorrencias' AND TABLE_SCHEMA = DATABASE()")" = 0 ] ||
  fail "$a's books were not aged"
parar_servidor "$a"

# One user ended: the other goes on.
sleep 3
[ -n "$(own_processes "$raiz" -u "$b" -x fintaro)" ] || { cat "$work/programa-$b.log"; fail "$b's program ended with $a's"; }
janela "$b" '^Fintaro - Gerenciador financeiro' 5 || fail "$b's main window went with $a's"
[ "$(sql "$b" "SELECT C_NOME FROM tbl_contas WHERE C_NOME = 'Conta do Bruno'")" = "Conta do Bruno" ] ||
  fail "$b's server stopped with $a's"
terminar "$b"

# --- The upgrade --------------------------------------------------------------------------------
antes_b="$(conteudo "$b")"
dpkg_raiz -i "$deb"
[ "$(instalada)" = "install ok installed $versao" ] || fail "the upgrade did not install $versao: $(instalada)"
SEM_HOME=1 iniciar "$a"
janela "$a" '^Fintaro - Gerenciador financeiro' 180 || fail "no main window after the upgrade"
sleep 2
# Nothing but the main window: a failed step of the start shows its box.
outras="$(DISPLAY="${display[$a]}" xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null |
  grep -v '^Fintaro - Gerenciador financeiro' || true)"
[ -z "$outras" ] || { DISPLAY="${display[$a]}" import -window root "$work/caixa.png" 2>/dev/null; fail "after the upgrade the start shows: $outras"; }
[ "$(sql "$a" "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES
  WHERE TABLE_SCHEMA = DATABASE()")" = "$tabelas_novas" ] || fail "the upgraded start did not bring $a's structure up to date"
[ "$(sql "$a" "SELECT C_VERSAO FROM tbl_versao")" = "$versao_nova" ] || fail "the upgraded start did not record its version"
lancamentos="SELECT GROUP_CONCAT(c.C_NOME, ' ', d.C_DATA, ' ', d.C_HISTORICO, ' ', d.C_VALOR, ' ', d.C_CONCLUIDO
  ORDER BY d.C_DATA SEPARATOR '; ') FROM tbl_contas c JOIN tbl_financeiro f ON f.C_CODCTA = c.C_CODCTA
  JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN"
esperado="Conta da Ana 2026-03-05 Salário 1234.56 1; Conta da Ana 2026-04-05 Salário 1234.56 0"
[ "$(sql "$a" "$lancamentos")" = "$esperado" ] || fail "the upgrade lost entries: $(sql "$a" "$lancamentos")"
[ "$(sql "$a" "SELECT C_SALDO FROM SALDOCONTAS WHERE C_NOME_CONTA = 'Conta da Ana'")" = "1234.56" ] ||
  fail "the balance after the upgrade: $(sql "$a" "SELECT C_SALDO FROM SALDOCONTAS WHERE C_NOME_CONTA = 'Conta da Ana'")"

# --- The package removed while the program runs -----------------------------------------------
# A server no program uses stops with the package (the program it runs for is gone, and the
# server's own package would be left in use), cleanly: its log ends with the server's own
# shutdown, and the same books open after the reinstall below. The server of a program still open
# stays until that program ends: an income typed into a form before the removal is saved after it.
antes_a="$(conteudo "$a")"
[ -n "$(servidor "$a")" ] && [ -n "$(servidor "$b")" ] || fail "the users' servers do not run before the removal"
servidor_a="$(servidor "$a")"
sql "$a" "INSERT INTO tbl_contatos (C_NOME) VALUES ('Construtora Alfa');
  INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguéis')" || fail "no contact or category in $a's books"
# Lançar Receitas, its first item (Lançamento simples): the form, centred on the 1024x600 screen.
DISPLAY="${display[$a]}" xdotool mousemove 291 90 click 1
sleep 1
DISPLAY="${display[$a]}" xdotool key Down Return
janela "$a" '^Receitas - Lan.*amento simples' 30 || fail "no income form"
sleep 1
DISPLAY="${display[$a]}" xdotool mousemove 585 260 click 1
sleep 0.5
DISPLAY="${display[$a]}" xdotool type --delay 60 "Aluguel de abril"
DISPLAY="${display[$a]}" xdotool mousemove 450 292 click 1
sleep 0.5
DISPLAY="${display[$a]}" xdotool type --delay 60 "321,45"
sleep 0.5
dpkg_raiz -r fintaro
[ ! -e "$root/usr/bin/fintaro" ] || fail "removal left the program"
[ -z "$(instalada | grep ' installed')" ] || fail "removal left the package installed: $(instalada)"
[ -z "$(servidor "$b")" ] || fail "$b's database server, which no program used, still runs after the removal"
tail -n 5 "${pasta[$b]}/Servidor/mariadbd.err" | grep -q 'Shutdown complete' ||
  { tail -n 20 "${pasta[$b]}/Servidor/mariadbd.err"; fail "$b's database server did not stop cleanly"; }
[ "$(servidor "$a")" = "$servidor_a" ] || fail "the removal stopped the server of $a's running program"
sleep 2
[ -n "$(own_processes "$raiz" -u "$a" -x fintaro)" ] || { cat "$work/programa-$a.log"; fail "the running program ended when the package went"; }
# Salvar (Alt+S): "mark it done?" Sim, "confirm?" Sim, "another?" Não; then Sair.
DISPLAY="${display[$a]}" xdotool key alt+s
for tecla in Return Return "Tab Return"; do
  janela "$a" '^Fintaro$' 30 || fail "no question while saving the income after the removal"
  sleep 1
  DISPLAY="${display[$a]}" xdotool key $tecla
  sleep 1.5
done
[ "$(sql "$a" "SELECT CONCAT(d.C_HISTORICO, ' ', d.C_VALOR, ' ', d.C_CONCLUIDO) FROM tbl_financeiro f
  JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO = 0 AND d.C_HISTORICO = 'Aluguel de abril'")" = \
  "Aluguel de abril 321.45 1" ] || { DISPLAY="${display[$a]}" import -window root "$work/salvar.png" 2>/dev/null; cat "$work/programa-$a.log"
  fail "the income typed before the removal was not saved after it"; }
esperado="$(sql "$a" "$lancamentos")"
DISPLAY="${display[$a]}" xdotool mousemove 655 505 click 1
sleep 1.5
janela "$a" '^Fintaro - Gerenciador financeiro' 5 || fail "the main window went with the income form"
! DISPLAY="${display[$a]}" xdotool search --onlyvisible --name '^Receitas - ' >/dev/null 2>&1 || fail "the income form did not close"
# A form asked for then (Cadastros, Contas, Contas: its file went with the package): the person
# is told why in a box, and the program goes on.
DISPLAY="${display[$a]}" xdotool mousemove 108 90 click 1
sleep 1
DISPLAY="${display[$a]}" xdotool mousemove 128 160 click 1
janela "$a" '^Fintaro$' 30 || fail "no box when a form's file went with the package"
for _ in $(seq 20); do
  sleep 1
  DISPLAY="${display[$a]}" xdotool search --onlyvisible --name '^Fintaro$' >/dev/null 2>&1 || break
  DISPLAY="${display[$a]}" xdotool key Return
done
[ -n "$(own_processes "$raiz" -u "$a" -x fintaro)" ] || { cat "$work/programa-$a.log"; fail "the program ended on a form whose file went with the package"; }
janela "$a" '^Fintaro - Gerenciador financeiro' 5 || fail "the main window went with the package"
terminar "$a"
# Its server goes with it, cleanly, and the program started none again.
for _ in $(seq 120); do [ -n "$(servidor "$a")" ] || break; sleep 0.5; done
[ -z "$(servidor "$a")" ] || fail "$a's server still runs after its program, whose package went, ended"
tail -n 5 "${pasta[$a]}/Servidor/mariadbd.err" | grep -q 'Shutdown complete' ||
  { tail -n 20 "${pasta[$a]}/Servidor/mariadbd.err"; fail "$a's database server did not stop cleanly"; }
[ "$(conteudo "$a")" = "$antes_a" ] || fail "removal changed $a's folder: $antes_a / $(conteudo "$a")"
[ "$(conteudo "$b")" = "$antes_b" ] || fail "removal changed $b's folder: $antes_b / $(conteudo "$b")"
for u in "$a" "$b"; do
  [ -s "${pasta[$u]}/Config.ini" ] || fail "removal took $u's Config.ini"
done

# Installed again: the same books open.
dpkg_raiz -i "$deb"
iniciar "$a"
janela "$a" '^Fintaro - Gerenciador financeiro' 120 || fail "no main window after the package came back"
[ "$(sql "$a" "$lancamentos")" = "$esperado" ] || fail "the books after reinstalling: $(sql "$a" "$lancamentos")"
terminar "$a"
echo "ok"
