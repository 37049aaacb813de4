#!/usr/bin/env bash
# The README's test command on a fresh Debian 12 system, as a newcomer runs it: a system
# debootstrapped into a folder (the minimal one: Debian's essential packages and apt), a clone of
# this one's last commit in it, and `scripts/test.sh` run there as root in a chroot (with the
# kernel's file systems a booted system has). Everything the build, the tests and the package
# need must come from scripts/deps.sh: a program or library missing from its list fails here, and
# so does a test case that skips for a reason not of the suite's design (scripts/test.sh lists the
# skipped cases; SKIPS_FAIL=1 makes those a failure), a mount or a user the system cannot give it
# included.
# Then the package the tests built is installed there with apt as the README says: the install
# must enable no system service (nothing of it runs as root at boot), and its removal must leave
# no database server of a user running once the user's program has ended (the server of a program
# still open stays until that program ends).
#
# Run by hand, as root, before a change to scripts/deps.sh, the packaging or the test set-up is
# called done (it is slow: a debootstrap, the packages from Debian's registry, a whole build and
# the whole suite). Not part of CI.
#
# Usage: scripts/fresh_debian_test.sh <folder outside any clone> [ctest arguments...]
#   JOBS          build jobs at once inside (default 3); the run is niced
#   TEST_JOBS     tests at once inside (default 2, JOBS when that is less)
#   CCACHE_SHARED a compiler cache folder of this machine to use inside (ccache's own folder of
#                 root, say), so that a build of sources built here before takes minutes, not an
#                 hour. ccache knows a compiler by its size and time, which dpkg sets from the
#                 package: the same compiler package inside and here shares the objects, another
#                 version shares none
#   KEEP=1        keeps the system afterwards (it is removed by default)
#   DEBIAN_MIRROR Debian's registry (default http://deb.debian.org/debian)
# The output goes to <folder>.log as well; the exit status is the tests' (or 1 for a failed step).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ "$(id -u)" = 0 ] || { echo "run as root (debootstrap, chroot, mounts)" >&2; exit 1; }
[ $# -ge 1 ] || { echo "usage: $0 <folder> [ctest arguments...]" >&2; exit 2; }
dir="$(realpath -m "$1")"
shift
case "$dir/" in "$src"/*) echo "the folder must be outside the clone" >&2; exit 2 ;; esac
[ ! -e "$dir" ] || [ -z "$(ls -A "$dir" 2>/dev/null)" ] || { echo "$dir is not empty" >&2; exit 2; }
for t in debootstrap chroot git mount; do command -v "$t" >/dev/null || { echo "needs $t (scripts/deps.sh installs it)" >&2; exit 1; }; done
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
jobs="${JOBS:-3}"
test_jobs="${TEST_JOBS:-$(( jobs < 2 ? jobs : 2 ))}"
raiz="$dir/raiz"
log="$dir.log"
mkdir -p "$dir"
: > "$log"
exec > >(tee -a "$log") 2>&1

passo() { printf '\n=== %s (%s)\n' "$*" "$(date '+%H:%M:%S')"; }
falha() { echo "FALHOU: $*"; exit 1; }

montadas=()
limpar() {
  local status=$?
  set +e
  # Every process whose root is the fresh system, by its own pid.
  for p in $(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$raiz" 2>/dev/null | cut -d/ -f3); do
    kill -KILL "$p" 2>/dev/null
  done
  sleep 1
  for ((i = ${#montadas[@]} - 1; i >= 0; i--)); do
    umount -R "${montadas[$i]}" 2>/dev/null || umount -lR "${montadas[$i]}"
  done
  if [ -z "${KEEP:-}" ]; then
    # Only once nothing is mounted under it: a bind mount left would take the machine's files.
    if ! grep -q " $raiz/" /proc/self/mounts; then rm -rf "${dir:?}"; fi
  fi
  echo "fresh_debian_test: exit $status; the output is in $log"
}
trap limpar EXIT
# Stopped by a signal, it cleans up too (the mounts above all).
trap 'exit 130' INT
trap 'exit 143' TERM

passo "debootstrap bookworm (minbase) into $raiz"
debootstrap --variant=minbase bookworm "$raiz" "$mirror" > "$dir/debootstrap.log" 2>&1 ||
  { tail -20 "$dir/debootstrap.log"; falha debootstrap; }
cp /etc/resolv.conf "$raiz/etc/resolv.conf"
echo fresca > "$raiz/etc/hostname"
# No init runs in a chroot: services are never started by the packages' scripts.
printf '#!/bin/sh\nexit 101\n' > "$raiz/usr/sbin/policy-rc.d"
chmod 0755 "$raiz/usr/sbin/policy-rc.d"

# The system's root a mount of its own, as a booted system's is: the tests that mount a disk of
# their own first make "/" private in their own namespace, which the kernel refuses on a folder
# that is no mount's root (they would leave the run as skipped). Private, so that nothing mounted
# inside shows on this machine.
mount --bind "$raiz" "$raiz"; mount --make-rprivate "$raiz"; montadas+=("$raiz")
# The kernel's file systems, as a booted system has them (the tests make users, mounts, network
# namespaces and X servers of their own).
mount -t proc proc "$raiz/proc"; montadas+=("$raiz/proc")
mount -t sysfs sys "$raiz/sys"; montadas+=("$raiz/sys")
mount --rbind /dev "$raiz/dev"; mount --make-rslave "$raiz/dev"; montadas+=("$raiz/dev")
mount -t tmpfs -o mode=1777 tmpfs "$raiz/tmp"; montadas+=("$raiz/tmp")
mount -t tmpfs -o mode=0755 tmpfs "$raiz/run"; montadas+=("$raiz/run")
mkdir -p "$raiz/run/lock" "$raiz/run/user"
chmod 1777 "$raiz/run/lock"
ambiente=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb
          JOBS="$jobs" TEST_JOBS="$test_jobs" SKIPS_FAIL=1)
if [ -n "${CCACHE_SHARED:-}" ]; then
  mkdir -p "$raiz/ccache"
  mount --bind "$CCACHE_SHARED" "$raiz/ccache"; montadas+=("$raiz/ccache")
  ambiente+=(CCACHE_DIR=/ccache)
fi
dentro() { chroot "$raiz" /usr/bin/env -i "${ambiente[@]}" "$@"; }

passo "a clone of $(git -C "$src" rev-parse --short HEAD) in /root/fintaro"
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  echo "(the clone has changes not committed: they are not part of this run)"
fi
git clone -q --no-local "$src" "$raiz/root/fintaro"
git -C "$raiz/root/fintaro" log -1 --format='%h %s' | cut -c1-100

passo "scripts/test.sh ${*:-} (JOBS=$jobs TEST_JOBS=$test_jobs)"
inicio=$(date +%s)
status=0
dentro nice -n 10 bash /root/fintaro/scripts/test.sh "$@" || status=$?
echo "scripts/test.sh: exit $status after $(( ($(date +%s) - inicio) / 60 )) min"
# 3: every test passed but a case skipped for a reason not of the suite's design (listed above);
# the package's checks still run, and the run fails at their end.
[ "$status" = 0 ] || [ "$status" = 3 ] || exit "$status"
status_testes=$status

# ---- the package, as the README installs it ------------------------------------------------------
# (No package yet is an empty answer, not a failed pipe that ends the script.)
deb="$(ls "$raiz"/root/fintaro/dist/fintaro_*.deb 2>/dev/null | head -1 || true)"
if [ -z "$deb" ]; then
  passo "scripts/package.sh (the tests did not build the package)"
  dentro nice -n 10 bash /root/fintaro/scripts/package.sh > "$dir/package.log" 2>&1 || { tail -30 "$dir/package.log"; falha package.sh; }
  deb="$(ls "$raiz"/root/fintaro/dist/fintaro_*.deb | head -1)"
fi
servicos() {  # the system's services enabled at boot: systemd's wanted units and SysV links
  (cd "$raiz" && find etc/systemd/system etc/rc?.d -mindepth 1 2>/dev/null | sort)
}
antes="$(servicos)"
passo "apt install ./dist/$(basename "$deb")"
dentro bash -c "cd /root/fintaro && DEBIAN_FRONTEND=noninteractive apt-get install -y ./dist/$(basename "$deb")" \
  > "$dir/apt-fintaro.log" 2>&1 || { tail -30 "$dir/apt-fintaro.log"; falha "apt install of the package"; }
grep -E '^(Setting up|Configurando) ' "$dir/apt-fintaro.log" | sed 's/^/  /'
novos="$(comm -13 <(echo "$antes") <(servicos))"
[ -z "$novos" ] || falha "the install enabled system services: $novos"
echo "no system service enabled"

passo "a user's first start, then apt remove fintaro"
# A user id no account of this machine has: the chroot shares the machine's processes, and the
# person's are found by their user.
dentro useradd -m -u 48213 -s /bin/bash pessoa
cp "$raiz/root/fintaro/fintaro/extrato/testdata/bb.ofx" "$raiz/home/pessoa/Extrato de março.ofx"
dentro chown pessoa: "/home/pessoa/Extrato de março.ofx"
cat > "$raiz/usr/local/bin/primeira-vez" <<'PRIMEIRA'
#!/bin/bash
# As the person, on an X server of 1024x600: the menu entry started as a desktop starts it (gio
# launch), the set-up's window, the main window; the program ended; then a double click on a bank
# statement (xdg-open, as a desktop's file manager opens it), which starts the program on its
# import.
rm -f /tmp/primeira-vez.display
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>/tmp/primeira-vez.display >/dev/null 2>&1 &
x=$!
for _ in $(seq 50); do [ -s /tmp/primeira-vez.display ] && break; sleep 0.1; done
export DISPLAY=":$(cat /tmp/primeira-vez.display)" PELISK_DISPLAY=sdl
falha() { echo "$1"; cat /tmp/primeira-vez.log; kill $x; exit 1; }
espera() {  # a visible window named $1 within $2 half seconds
  for _ in $(seq "$2"); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}
termina() {  # the program ended as a session end ends it
  local p
  p="$(pgrep -u "$(id -u)" -x fintaro | head -1)"
  [ -n "$p" ] || return 0
  kill -TERM "$p"
  for _ in $(seq 60); do kill -0 "$p" 2>/dev/null || return 0; sleep 0.5; done
  return 1
}
cd ~
clique=$(date +%s%N)
gio launch /usr/share/applications/fintaro.desktop > /tmp/primeira-vez.log 2>&1
for _ in $(seq 600); do
  xdotool search --onlyvisible --name '^Fintaro - Preparando o primeiro uso$' >/dev/null 2>&1 && break
  sleep 0.05
done
visto=$(date +%s%N)
xdotool search --onlyvisible --name '^Fintaro - Preparando o primeiro uso$' >/dev/null 2>&1 ||
  [ -s ~/.local/share/fintaro/Config.ini ] || falha "no window while the first start's set-up works"
echo "the first start's window showed $(( (visto - clique) / 1000000 )) ms after the launch"
espera '^Fintaro - Gerenciador financeiro' 240 || falha "the first start did not reach the main window"
echo "the main window of the first start showed $(( ($(date +%s%N) - clique) / 1000000 )) ms after the launch"
termina || falha "the program did not end on SIGTERM"
tipo="$(gio info -a standard::content-type ~/"Extrato de março.ofx" | sed -n 's/.*standard::content-type: //p')"
echo "a bank statement is typed $tipo"
[ "$tipo" = application/x-ofx ] || falha "the statement is typed $tipo"
XDG_CURRENT_DESKTOP=GNOME xdg-open ~/"Extrato de março.ofx" >> /tmp/primeira-vez.log 2>&1 || falha "xdg-open failed"
espera '^Importar extrato' 120 || falha "a double click on a statement did not open the import"
echo "a double click on a statement opened the import"
# The X server stays: a program whose display goes away ends, and the removal below must find
# the person's program still open.
PRIMEIRA
chmod 0755 "$raiz/usr/local/bin/primeira-vez"
dentro setpriv --reuid=pessoa --regid=pessoa --init-groups env HOME=/home/pessoa USER=pessoa LOGNAME=pessoa \
  LANG=pt_BR.UTF-8 bash -c 'cd ~ && primeira-vez' || falha "the person's first start or double click failed"
servidor_da_pessoa() { dentro pgrep -u pessoa -x mariadbd || true; }
[ -n "$(servidor_da_pessoa)" ] || falha "no database server of the person's after the first start"
[ -n "$(dentro pgrep -u pessoa -x fintaro || true)" ] || falha "the program opened by the double click is not running"
servidor_antes="$(servidor_da_pessoa)"
dentro bash -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y fintaro' > "$dir/apt-remove.log" 2>&1 ||
  { tail -20 "$dir/apt-remove.log"; falha "apt remove fintaro"; }
[ "$(servidor_da_pessoa)" = "$servidor_antes" ] || falha "the removal stopped the server of the person's open program"
echo "the person's server stays while the program is open"
dentro pkill -TERM -u pessoa -x fintaro || true
for _ in $(seq 120); do [ -z "$(servidor_da_pessoa)" ] && break; sleep 0.5; done
[ -z "$(servidor_da_pessoa)" ] || falha "the person's database server still runs after the program ended"
echo "the person's server stopped when the program ended"
dentro pkill -TERM -u pessoa -x Xvfb || true
sleep 2
# (A session bus that GLib started for the person's X server, as a desktop session has its own, aside.)
restos="$(dentro ps -o pid=,comm= -u pessoa | grep -vE ' dbus-(daemon|launch)$' || true)"
[ -z "$restos" ] || { echo "$restos"; falha "something of the person's still runs after the program ended"; }
echo "nothing of the person's runs after the program ended"
dentro apt-get -s autoremove | sed -n 's/^Remv /  apt autoremove would remove: /p'
[ -s "$raiz/home/pessoa/.local/share/fintaro/Config.ini" ] || falha "the removal took the person's Config.ini"
[ "$status_testes" = 0 ] || falha "cases skipped for reasons not of the suite's design (listed after the tests)"
echo "ok: scripts/test.sh and the package on a fresh Debian 12 system"
