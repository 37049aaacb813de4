#!/usr/bin/env bash
# The manual pages are dated as the package is: the month of SOURCE_DATE_EPOCH when it is
# given, else of the sources' last commit (a date written into the page went stale).
#
#   data_manual_test.sh <source folder> <the built fintaro.1>
set -uo pipefail
src="$1"
built="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/data_manual.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
data() { sed -n '1s/^\.TH [^ ]* 1 "\([^"]*\)".*/\1/p' "$1"; }
for caso in "1700000000 novembro de 2023" "1709251200 março de 2024" "1735689599 dezembro de 2024"; do
  epoch="${caso%% *}"
  esperado="${caso#* }"
  for f in fintaro.1 fintaro-setup.1 fintaro-extrato.1; do
    SOURCE_DATE_EPOCH="$epoch" cmake -DIN="$src/packaging/$f" -DOUT="$work/$f" -DSOURCE="$src" -DPROJECT_VERSION=9.9 \
      -P "$src/packaging/pagina_manual.cmake" || fail "$f not written"
    [ "$(data "$work/$f")" = "$esperado" ] || fail "$f of $epoch dated '$(data "$work/$f")', not '$esperado'"
    grep -q '"Fintaro 9.9"' "$work/$f" || fail "$f without its version"
  done
done
# The built page: the last commit's month (where the sources are a clone).
if epoch="$(git -C "$src" log -1 --format=%ct 2>/dev/null)"; then
  meses=(janeiro fevereiro março abril maio junho julho agosto setembro outubro novembro dezembro)
  mes="$(date -u -d "@$epoch" +%-m)"
  esperado="${meses[$((mes - 1))]} de $(date -u -d "@$epoch" +%Y)"
  [ "$(data "$built")" = "$esperado" ] || fail "the built page dated '$(data "$built")', not the last commit's '$esperado'"
fi
echo ok
