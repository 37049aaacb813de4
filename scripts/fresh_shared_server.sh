#!/usr/bin/env bash
# Walks the README's road to a shared server (docs/servidor-compartilhado.md) as a new user
# would, on fresh Debian 12 systems: three machines debootstrapped into a folder, each a chroot
# in a network namespace of its own on one private link (192.0.2.0/24, a documentation range):
#   servidor  192.0.2.10  MariaDB from Debian, TLS per the page's openssl commands;
#   pc1       192.0.2.21  the first computer: the package installed as the README says, the
#                         program started once, its own account's statements (a file of mode
#                         0600) run on the server as root through the server's socket (sudo
#                         mariadb); "Servidor:" and "Porta:" refused before it has the
#                         authority, taken after;
#   pc2       192.0.2.22  a second computer: statements claiming pc1's account refused, the
#                         accounts unchanged; its own account's taken; it joins without anything
#                         of pc1's, then goes back to its own books. The server refuses a client
#                         in clear (require_secure_transport).
# The commands are the page's own blocks, read from it as a person copies them (the example's
# address replaced by this link's). Each computer's program is started under Xvfb
# (PELISK_DISPLAY=sdl, 1024x600) as its menu entry starts it and must reach its main window on
# the books named in its Config.ini (pc1 writes "Servidor:" through "Ajustes gerais do
# aplicativo", pc2 in Config.ini); the server must count the link as TLS. Screenshots are left
# in <folder>/capturas; the prepared machines are kept in <folder>/pronta for the next run.
#
# Run by hand, as root (debootstrap, chroot, ip netns): it is slow (a debootstrap and three
# systems' packages from Debian's registry) and is not part of CI.
# Usage: scripts/fresh_shared_server.sh <folder outside any clone> [package.deb]
#        (without a package, scripts/package.sh builds one). The folder keeps the debootstrapped
#        system (base) and the prepared machines (pronta) for the next run: remove it when done.
#        KEEP=1 also keeps this run's layers (camadas) to look at.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ "$(id -u)" = 0 ] || { echo "run as root (debootstrap, chroot, ip netns)" >&2; exit 1; }
[ $# -ge 1 ] || { echo "usage: $0 <folder> [package.deb]" >&2; exit 2; }
dir="$(realpath -m "$1")"
deb="${2:-}"
mkdir -p "$dir"
case "$dir/" in "$src"/*) echo "the folder must be outside the clone" >&2; exit 2 ;; esac
for t in debootstrap ip chroot; do command -v "$t" >/dev/null || { echo "needs $t" >&2; exit 1; }; done
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
tag="fr$$"  # the namespaces' names: this run's own
maquinas=(servidor pc1 pc2)
declare -A ip=([servidor]=192.0.2.10 [pc1]=192.0.2.21 [pc2]=192.0.2.22)
capturas="$dir/capturas"
mkdir -p "$capturas"

passo() { printf '\n=== %s\n' "$*"; }
falha() { echo "FALHOU: $*" >&2; exit 1; }

# ---- the machines ---------------------------------------------------------------------------
montadas=()
montar() {  # the kernel's file systems inside a machine, as a booted system has them
  local r="$dir/$1"
  mount -t proc proc "$r/proc"; montadas+=("$r/proc")
  mount --rbind /dev "$r/dev"; mount --make-rslave "$r/dev"; montadas+=("$r/dev")
  mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"; montadas+=("$r/tmp")
  mount -t tmpfs -o mode=0755 tmpfs "$r/run"; montadas+=("$r/run")
}
netns=()
limpar() {
  set +e
  for m in "${maquinas[@]}"; do
    [ -d "$dir/$m/proc/1" ] || continue
    # Every process whose root is this machine, by its own pid.
    for p in $(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$dir/$m" 2>/dev/null | cut -d/ -f3); do
      kill -KILL "$p" 2>/dev/null
    done
  done
  sleep 1
  for ((i = ${#montadas[@]} - 1; i >= 0; i--)); do umount -R "${montadas[$i]}" 2>/dev/null || umount -lR "${montadas[$i]}"; done
  for n in "${netns[@]}"; do ip netns del "$n" 2>/dev/null; done
  if [ -z "${KEEP:-}" ]; then
    for m in "${maquinas[@]}"; do rmdir "$dir/$m" 2>/dev/null; done
    rm -rf "${dir:?}/camadas"
  fi
}
trap limpar EXIT

# Commands in a machine: `em M ...` as root on its network; `como M USER 'shell line'` as a
# person logged in there (a login shell, its home, its PATH).
em() {
  local m="$1"; shift
  ip netns exec "$tag-$m" unshare --uts -- bash -c 'hostname "$1" && exec chroot "$2" "${@:3}"' - "$m" "$dir/$m" "$@"
}
como() { em "$1" su - "$2" -c "$3"; }
# Packages come from Debian over the machine's own network (the namespaces have none): the
# chroot as it is, services kept from starting (no init runs in a chroot).
instalar() { local m="$1"; shift; DEBIAN_FRONTEND=noninteractive chroot "$dir/$m" apt-get install -y -q "$@"; }

if [ ! -f "$dir/base-feita" ]; then
  passo "debootstrap bookworm"
  rm -rf "$dir/base"
  debootstrap bookworm "$dir/base" "$mirror" > "$dir/debootstrap.log" 2>&1 || { tail "$dir/debootstrap.log"; falha debootstrap; }
  touch "$dir/base-feita"
fi
if [ -z "$deb" ]; then
  passo "scripts/package.sh"
  deb="$("$src/scripts/package.sh" | tail -1)"
fi
[ -f "$deb" ] || falha "no package $deb"

# ---- the machines, prepared once ------------------------------------------------------------------
# Each machine as a person gets it: Debian, sudo and a person who may use it (without a password:
# nobody types here), the Brazilian locale. The computers also get what this script needs to see
# the program (an X server, xdotool, ImageMagick: not part of the road) and the package's
# dependencies (fetched once: the road's own `apt install` of the package then has them), the
# server MariaDB. Kept in <folder>/pronta: every run starts from a copy of it.
declare -A pessoa=([servidor]=admin [pc1]=ana [pc2]=bruno)
if [ ! -f "$dir/pronta/feita" ]; then
  passo "preparing the machines (once)"
  rm -rf "$dir/pronta"
  mkdir -p "$dir/pronta"
  dependencias="$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | grep -v '^$' | tr '\n' ' ')"
  for m in "${maquinas[@]}"; do
    r="$dir/pronta/$m"
    cp -a "$dir/base" "$r"
    cp /etc/resolv.conf "$r/etc/resolv.conf"
    echo "$m" > "$r/etc/hostname"
    printf '#!/bin/sh\nexit 101\n' > "$r/usr/sbin/policy-rc.d"; chmod 0755 "$r/usr/sbin/policy-rc.d"
    mount -t proc proc "$r/proc"; montadas+=("$r/proc")
    extra=(mariadb-server)
    [ "$m" = servidor ] || extra=(xvfb xdotool imagemagick x11-utils $dependencias)
    DEBIAN_FRONTEND=noninteractive chroot "$r" apt-get install -y -q sudo locales "${extra[@]}" \
      > "$dir/apt-$m.log" 2>&1 || { tail "$dir/apt-$m.log"; falha "apt on $m"; }
    umount "$r/proc"; unset 'montadas[-1]'
    sed -i 's/^# *pt_BR.UTF-8/pt_BR.UTF-8/' "$r/etc/locale.gen"
    chroot "$r" locale-gen >/dev/null
    echo 'LANG=pt_BR.UTF-8' > "$r/etc/default/locale"
    chroot "$r" useradd -m -s /bin/bash -G sudo "${pessoa[$m]}"
    echo "${pessoa[$m]} ALL=(ALL:ALL) NOPASSWD: ALL" > "$r/etc/sudoers.d/${pessoa[$m]}"
    rm -f "$r/usr/sbin/policy-rc.d"
  done
  touch "$dir/pronta/feita"
fi

# Each run's machines: the prepared ones under a layer of their own (overlayfs), which the
# run's end throws away.
passo "the machines: fresh layers over the prepared ones"
for m in "${maquinas[@]}"; do
  rm -rf "${dir:?}/$m" "$dir/camadas/$m"
  mkdir -p "$dir/$m" "$dir/camadas/$m/sobre" "$dir/camadas/$m/trabalho"
  mount -t overlay overlay -o "lowerdir=$dir/pronta/$m,upperdir=$dir/camadas/$m/sobre,workdir=$dir/camadas/$m/trabalho" "$dir/$m"
  montadas+=("$dir/$m")
  montar "$m"
done

passo "the network: one link, each machine in a namespace of its own"
ip netns add "$tag-lan"; netns+=("$tag-lan")
ip -n "$tag-lan" link add br0 type bridge
ip -n "$tag-lan" link set br0 up
for m in "${maquinas[@]}"; do
  n="$tag-$m"
  ip netns add "$n"; netns+=("$n")
  ip -n "$n" link set lo up
  ip link add eth0 netns "$n" type veth peer name "$m" netns "$tag-lan"
  ip -n "$n" addr add "${ip[$m]}/24" dev eth0
  ip -n "$n" link set eth0 up
  ip -n "$tag-lan" link set "$m" master br0 up
  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$m" > "$dir/$m/etc/hosts"
done
# The computers know the server by name too (as a network's DNS would tell them).
for m in pc1 pc2; do printf '%s\tservidor.exemplo\n' "${ip[servidor]}" >> "$dir/$m/etc/hosts"; done
em pc1 ping -c1 -W2 "${ip[servidor]}" >/dev/null || falha "no link between the machines"

# The program as the README installs it: the package in dist/ of the person's folder, then
# `sudo apt install ./dist/fintaro_*_amd64.deb` there (-y: no one answers apt's question here).
passo "README, The package: sudo apt install ./dist/fintaro_*_amd64.deb"
for m in pc1 pc2; do
  u="${pessoa[$m]}"
  install -d -o 1000 -g 1000 "$dir/$m/home/$u/dist"
  install -o 1000 -g 1000 -m 0644 "$deb" "$dir/$m/home/$u/dist/"
  chroot "$dir/$m" su - "$u" -c 'sudo DEBIAN_FRONTEND=noninteractive apt install -y ./dist/fintaro_*_amd64.deb' \
    > "$dir/apt-fintaro-$m.log" 2>&1 || { tail -20 "$dir/apt-fintaro-$m.log"; falha "the package on $m"; }
done
# No init runs in a chroot: `service` stands for `systemctl` on the server.
em servidor service mariadb start >/dev/null || falha "the server's MariaDB does not start"

# ---- the program, seen ----------------------------------------------------------------------------
# Starts the program as the desktop does (the menu entry's Exec line) on an X server of
# 1024x600 of the person's, waits for its main window (or any window that stays), saves a
# screenshot as <name>.png, prints the windows' titles, and ends it (SIGTERM).
cat > "$dir/ver-programa" <<'VER'
#!/bin/bash
nome="$1"
saida="/tmp/$nome"
Xvfb :7 -screen 0 1024x600x24 -nolisten tcp 2>/dev/null &
x=$!
sleep 1
exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/fintaro.desktop | head -1 | sed 's/ *%[fFuU]//g')"
cd ~ && DISPLAY=:7 PELISK_DISPLAY=sdl $exec_line > "$saida.log" 2>&1 &
p=$!
achou=""
for _ in $(seq 240); do
  if DISPLAY=:7 xdotool search --onlyvisible --name '^Fintaro - Gerenciador financeiro' >/dev/null 2>&1; then achou=1; break; fi
  kill -0 $p 2>/dev/null || break
  sleep 0.5
done
servidor="${2:-}"
if [ -n "$achou" ] && [ -n "$servidor" ]; then
  # "Servidor:" written as a person does: the ribbon's "Aplicativo" (in "Ajustes"), the field
  # that has the focus, Alt+S, and Sim to "Confirma as alterações?"; the program then starts
  # again on that server.
  achou=""
  sleep 2
  principal="$(DISPLAY=:7 xdotool search --onlyvisible --name '^Fintaro - Gerenciador financeiro' | head -1)"
  DISPLAY=:7 xdotool mousemove --window "$principal" 598 95 click 1
  # First a box advises "Desativar o serviço da base de dados" to a computer that is not the
  # server (docs/servidor-compartilhado.md says what it does): Ok, left unticked.
  for _ in $(seq 40); do
    DISPLAY=:7 xdotool search --onlyvisible --name 'Ajustes gerais do aplicativo' >/dev/null 2>&1 && break
    if DISPLAY=:7 xdotool search --onlyvisible --name '^Fintaro$' >/dev/null 2>&1; then
      DISPLAY=:7 import -window root -strip "$saida-aviso.png"
      DISPLAY=:7 xdotool key Return
    fi
    sleep 0.5
  done
  sleep 1
  DISPLAY=:7 xdotool key ctrl+a
  DISPLAY=:7 xdotool type --delay 50 "$servidor"
  # "Porta:" beside it, the next field.
  DISPLAY=:7 xdotool key Tab ctrl+a
  DISPLAY=:7 xdotool type --delay 50 3306
  DISPLAY=:7 import -window root -strip "$saida-ajustes.png"
  DISPLAY=:7 xdotool key alt+s
  sleep 2
  DISPLAY=:7 import -window root -strip "$saida-confirma.png"
  DISPLAY=:7 xdotool key s
  sleep 3
  for _ in $(seq 120); do
    if DISPLAY=:7 xdotool search --onlyvisible --name '^Fintaro - Gerenciador financeiro' >/dev/null 2>&1 &&
       ! DISPLAY=:7 xdotool search --onlyvisible --name 'Ajustes gerais do aplicativo' >/dev/null 2>&1; then achou=1; break; fi
    kill -0 $p 2>/dev/null || break
    sleep 0.5
  done
fi
sleep 3
DISPLAY=:7 import -window root -strip "$saida.png"
for w in $(DISPLAY=:7 xdotool search --onlyvisible --name . 2>/dev/null); do
  echo "janela: $(DISPLAY=:7 xdotool getwindowname "$w")"
done
kill -TERM $p 2>/dev/null
for _ in $(seq 40); do kill -0 $p 2>/dev/null || break; sleep 0.25; done
kill -KILL $p 2>/dev/null
kill $x
[ -n "$achou" ] && echo "janela principal" || { echo "sem janela principal"; cat "$saida.log"; }
VER
for m in pc1 pc2; do install -m 0755 "$dir/ver-programa" "$dir/$m/usr/local/bin/ver-programa"; done
ver() {  # ver <machine> <picture name> [server]: the program's start, as its person
  local m="$1" n="$2" out
  out="$(como "$m" "${pessoa[$m]}" "ver-programa $n ${3:-}")"
  echo "$out"
  cp "$dir/$m/tmp/$n"*.png "$capturas/" 2>/dev/null || true
  grep -q '^janela principal$' <<<"$out"
}
no_servidor() { em servidor su - admin -c "sudo mariadb -N -e \"$1\""; }

# ---- the road ---------------------------------------------------------------------------------
passo "pc1: the program's first start (its own books)"
ver pc1 pc1-proprios || falha "pc1: the first start"
cat "$dir/pc1/home/ana/.local/share/fintaro/Config.ini"

passo "servidor: sudo apt install mariadb-server openssl (docs: The server machine)"
chroot "$dir/servidor" su - admin -c 'sudo DEBIAN_FRONTEND=noninteractive apt install -y mariadb-server openssl' \
  > "$dir/apt-servidor-openssl.log" 2>&1 || { tail -20 "$dir/apt-servidor-openssl.log"; falha "openssl"; }

# The page's own blocks, as a person copies them: the fenced block of docs/servidor-compartilhado.md
# that holds <text>, its indentation dropped.
doc="$src/docs/servidor-compartilhado.md"
bloco() {
  awk -v t="$1" '
    /^ *```/ { if (dentro) { if (achou) { printf "%s", b; exit } dentro = 0; b = ""; next }
               dentro = 1; achou = 0; match($0, /^ */); recuo = RLENGTH; next }
    dentro { linha = substr($0, recuo + 1); b = b linha "\n"; if (index(linha, t)) achou = 1 }
  ' "$doc"
}
# Where the page's example differs from this network: the server's address; no init runs in
# a chroot, so `service` stands for `systemctl`; nobody types in nano here.
adaptar() { sed -e "s/192\.168\.0\.10/${ip[servidor]}/g" -e "s/192\.168\.0\.%/192.0.2.%/g" \
                -e 's/sudo systemctl restart mariadb/sudo service mariadb restart/'; }

passo "servidor: the certificate (docs: TLS on the server, 1), the address being ${ip[servidor]}"
certificado="$(bloco 'openssl req -x509' | adaptar)"
[ -n "$certificado" ] || falha "the page has no openssl block"
echo "$certificado"
como servidor admin "set -e
$certificado" 2>&1 | grep -v '^[.+*]*$' | grep -v -- '^-----$' | tee "$dir/openssl.log"
grep -q '^servidor.crt: OK$' "$dir/openssl.log" || falha "the certificate does not verify"
como servidor admin 'openssl x509 -in autoridade.crt -noout -subject -nameopt utf8'

passo "servidor: the certificate and key in the server's configuration (docs: TLS on the server, 2)"
copiar="$(bloco 'sudo install -d /etc/mysql/tls' | grep -v 'sudo nano' | adaptar)"
configuracao="$(bloco 'ssl-cert=')"
reiniciar="$(bloco 'SHOW VARIABLES LIKE' | adaptar)"
[ -n "$copiar" ] && [ -n "$configuracao" ] && [ -n "$reiniciar" ] || falha "the page lacks step 2's blocks"
arquivo="$(bloco 'sudo install -d /etc/mysql/tls' | sed -n 's/^sudo nano //p')"
[ -n "$arquivo" ] || falha "the page names no configuration file"
printf '%s\n' "$copiar"
como servidor admin "set -e
$copiar" || falha "copying the certificate"
printf '%s\n' "$configuracao" | como servidor admin "sudo tee $arquivo >/dev/null"
printf '%s\n' "$reiniciar"
saida="$(como servidor admin "set -e
$reiniciar" 2>&1)" || { echo "$saida"; tail -20 "$dir/servidor/var/log/mysql/error.log" 2>/dev/null; falha "restart"; }
echo "$saida"
grep -q 'have_ssl.*YES' <<<"$saida" || falha "the server has no TLS"
# Why the page's check has sudo: a person's own mariadb has no account on a fresh server.
if como servidor admin 'mariadb -e "SELECT 1"' >/dev/null 2>&1; then falha "the server let a person in without sudo"; fi

# Config.ini's key in the server's section, as a person edits it with the program closed.
ini() {  # ini <machine> <key> <value>
  local m="$1" f="$dir/$1/home/${pessoa[$1]}/.local/share/fintaro/Config.ini"
  grep -q "^$2=" "$f" || falha "$m: Config.ini has no $2="
  sed -i "/^\[Configurações do servidor\]/,/^\[/ s|^$2=.*|$2=$3|" "$f"
}
ini_ler() { sed -n "/^\[Configurações do servidor\]/,/^\[/ s|^$2=||p" "$dir/$1/home/${pessoa[$1]}/.local/share/fintaro/Config.ini"; }
passo "pc1: fintaro-setup --conta-remota; servidor: sudo mariadb < conta-remota.sql (docs: The database and the accounts)"
contas="$(bloco 'fintaro-setup --conta-remota' | adaptar)"
no_pc="$(grep '^fintaro-setup' <<<"$contas")"
la="$(grep '^sudo mariadb' <<<"$contas")"
[ -n "$no_pc" ] && [ -n "$la" ] || falha "the page lacks the statements' block"
echo "pc1: $no_pc"
como pc1 ana "$no_pc" || falha "fintaro-setup --conta-remota"
install -o 1000 -g 1000 -m 0600 "$dir/pc1/home/ana/conta-remota.sql" "$dir/servidor/home/admin/conta-remota.sql"
echo "servidor: $la"
saida="$(como servidor admin "$la" 2>&1)" || { echo "$saida"; falha "sudo mariadb < conta-remota.sql"; }
[ -z "$saida" ] || { echo "$saida"; falha "sudo mariadb printed something"; }
como servidor admin 'rm conta-remota.sql'
como pc1 ana 'rm conta-remota.sql'
conta_pc1="$(ini_ler pc1 Usuário)"
echo "pc1's own account: $conta_pc1"
[ "$conta_pc1" != fintaro ] || falha "pc1 has no account of its own"
# The page's list of the computers' accounts, as the administrator runs it.
lista="$(bloco 'mysql.roles_mapping')"
saida="$(como servidor admin "$lista" 2>&1)" || { echo "$saida"; falha "the accounts' list"; }
echo "$saida"
grep -q "$conta_pc1" <<<"$saida" || falha "pc1's account is not in the list"

tls() { no_servidor "SHOW GLOBAL STATUS LIKE 'Ssl_accepts'" | awk '{print $2}'; }

passo "pc1 before the authority: \"Servidor:\" refused, saying why, nothing written"
if ver pc1 pc1-sem-autoridade "${ip[servidor]}"; then falha "pc1 took a server whose authority it lacks"; fi
[ "$(ini_ler pc1 Servidor)" = 127.0.0.1 ] || falha "pc1: a refused server was written: $(ini_ler pc1 Servidor)"

passo "pc1 and pc2: the authority (docs: TLS on the server, 3)"
for m in pc1 pc2; do
  install -m 0644 "$dir/servidor/home/admin/autoridade.crt" "$dir/$m/home/${pessoa[$m]}/autoridade.crt"
  saida="$(como "$m" "${pessoa[$m]}" "set -e
$(bloco 'update-ca-certificates')" 2>&1)" || { echo "$saida"; falha "$m: update-ca-certificates"; }
  echo "$saida"
  grep -q '1 added' <<<"$saida" || falha "$m: the authority was not added"
done
# A mark in the shared books, so a screenshot shows which books a program opened.
no_servidor "INSERT INTO fintaro.tbl_contas (C_NOME) VALUES ('Conta do servidor comum')"

passo "pc1 joins: ${ip[servidor]} in \"Servidor:\" and 3306 in \"Porta:\" of \"Ajustes gerais do aplicativo\""
antes="$(tls)"
ver pc1 pc1-compartilhado "${ip[servidor]}" || falha "pc1 on the shared server"
[ "$(ini_ler pc1 Servidor)" = "${ip[servidor]}" ] || falha "pc1: Servidor= is $(ini_ler pc1 Servidor)"
[ "$(ini_ler pc1 Porta)" = 3306 ] || falha "pc1: Porta= is $(ini_ler pc1 Porta)"
[ "$(tls)" -gt "$antes" ] || falha "pc1 reached the server without TLS"

passo "pc2: its first start, then an account of its own as the page says (by name: servidor.exemplo)"
ver pc2 pc2-proprios || falha "pc2: the first start"
# Claiming pc1's account with its own password: refused first thing, the accounts unchanged.
contas_antes="$(no_servidor "SELECT User, Host, authentication_string FROM mysql.user ORDER BY 1, 2")"
como pc2 bruno "fintaro-setup --conta-remota --conta '$conta_pc1' --hosts '${ip[pc2]}' --saida conta-remota.sql" ||
  falha "pc2: --conta-remota --conta"
install -o 1000 -g 1000 -m 0600 "$dir/pc2/home/bruno/conta-remota.sql" "$dir/servidor/home/admin/conta-remota.sql"
if saida="$(como servidor admin 'sudo mariadb < conta-remota.sql' 2>&1)"; then falha "pc2 took pc1's account"; fi
echo "$saida"
# The refusal's sentence within the few lines the page says (the short check, then the error).
head -6 <<<"$saida" | grep -q 'Já existe neste servidor uma conta com este nome e outra senha' ||
  falha "the refusal's sentence is not among the first lines"
[ "$(no_servidor "SELECT User, Host, authentication_string FROM mysql.user ORDER BY 1, 2")" = "$contas_antes" ] ||
  falha "pc2's refused statements changed the accounts"
# Its own, as the refusal and the page say: the page's command with another name in --conta,
# its own hosts.
conta_pc2=fintaro_pc2
como pc2 bruno "$(sed "s/192\.0\.2\.%/${ip[pc2]}/" <<<"$no_pc") --conta $conta_pc2" || falha "pc2: --conta-remota"
[ "$(stat -c %a "$dir/pc2/home/bruno/conta-remota.sql")" = 600 ] || falha "pc2: the statements' file is not 0600"
install -o 1000 -g 1000 -m 0600 "$dir/pc2/home/bruno/conta-remota.sql" "$dir/servidor/home/admin/conta-remota.sql"
como servidor admin 'sudo mariadb < conta-remota.sql && rm conta-remota.sql' || falha "pc2's statements on the server"
como pc2 bruno 'rm conta-remota.sql'
[ "$(ini_ler pc2 Usuário)" = "$conta_pc2" ] || falha "pc2's account is $(ini_ler pc2 Usuário)"
[ "$(ini_ler pc2 Senha)" != "$(ini_ler pc1 Senha)" ] || falha "pc2 has pc1's password"
ini pc2 Porta 3306
ini pc2 Servidor servidor.exemplo
antes="$(tls)"
ver pc2 pc2-compartilhado || falha "pc2 on the shared server"
[ "$(tls)" -gt "$antes" ] || falha "pc2 reached the server without TLS"
ver pc1 pc1-compartilhado-depois || falha "pc1 after pc2 joined"
# The server itself takes no link in clear (require_secure_transport of the page's config).
[ "$(no_servidor "SELECT @@require_secure_transport")" = 1 ] || falha "the server takes links in clear"

passo "pc2 back on its own books: Servidor=localhost"
ini pc2 Servidor localhost
ver pc2 pc2-de-volta || falha "pc2 back on its own books"

passo "the road held: screenshots in $capturas"
ls "$capturas"
