#!/usr/bin/env bash
# The package test ends only what it started (cmake/own_processes.sh): processes of the same
# user id that it did not start (a container's or a chroot's beside it, the user's own session)
# live on. Here the run is a folder's subshell, its processes a program and a daemon of its own
# (reparented below the run's keeper when started under CTest: it takes the keeper as its root),
# and the neighbours are processes of this same user outside it, this script among them.
#
#   encerra_so_os_seus_test.sh <source folder>
set -uo pipefail
. "$1/cmake/own_processes.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/encerra.XXXXXX")"
trap 'kill $vizinho $(cat "$work"/pids 2>/dev/null) 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; ps -o pid,ppid,uid,args --ppid "$$"; exit 1; }
# A name of its own (pgrep reads 15 characters), so that the pgrep below finds these alone.
marca="enc$$"
cp /bin/sleep "$work/$marca"
"$work/$marca" 300 &
vizinho=$!
# The run: a program in the foreground of its subshell, a daemon that left it (setsid and a
# second fork) and is adopted by the subshell, which stays a subreaper's stand-in here by
# waiting.
(
  "$work/$marca" 300 &
  echo $! >> "$work/pids"
  wait
) &
raiz=$!
for _ in $(seq 50); do [ -s "$work/pids" ] && break; sleep 0.1; done
[ -s "$work/pids" ] || fail "the run's program did not start"
seus="$(own_processes "$raiz" -u "$(id -u)" -x "$marca")"
[ "$seus" = "$(cat "$work/pids")" ] || fail "the run's own: '$seus', not '$(cat "$work/pids")'"
# A name with blanks and parentheses in /proc/<pid>/stat: the parent is still read right.
cp /bin/sleep "$work/a (b) c"
( "$work/a (b) c" 300 & echo $! > "$work/espaco"; wait ) &
raiz2=$!
for _ in $(seq 50); do [ -s "$work/espaco" ] && break; sleep 0.1; done
[ "$(own_processes "$raiz2" -x "a \\(b\\) c")" = "$(cat "$work/espaco")" ] || fail "a name with blanks and parentheses"
kill "$(cat "$work/espaco")" 2>/dev/null
end_own_processes "$raiz" KILL -u "$(id -u)"
for _ in $(seq 50); do kill -0 "$(cat "$work/pids")" 2>/dev/null || break; sleep 0.1; done
kill -0 "$(cat "$work/pids")" 2>/dev/null && fail "the run's own program still runs"
kill -0 "$vizinho" 2>/dev/null || fail "a neighbour of the same user was ended"
echo ok
