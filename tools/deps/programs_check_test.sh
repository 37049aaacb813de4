#!/usr/bin/env bash
# The check of scripts/deps.sh names what it should: on a small clone of its own, a program
# that no package installs and one whose package the list leaves out are each named with the
# line that calls them; shell builtins, the script's own functions, variables, arrays and
# here-documents of data are not taken for programs.
#
#   programs_check_test.sh <tools/deps/programs_check.py>
set -euo pipefail
check="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/programs_check.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cat > "$work/scripts/deps.sh" <<'END'
#!/usr/bin/env bash
PACKAGES=(coreutils)
[ "${1:-}" = --list ] && printf '%s\n' "${PACKAGES[@]}"
END
# (No first line naming a shell: written from here it is data, not a script of this clone.)
cat > "$work/scripts/uso.sh" <<'END'
lista=(lintian xdotool)
ajuda() { echo "$1"; }
ajuda "$(date +%s)"
SUDO="" ; $SUDO mkdir -p "$HOME/x" && cat <<'PY' | head -1
import lintian
PY
if [ -n "${x:-}" ]; then
  sem-pacote-algum --versao 2>/dev/null | lintian --help
fi
END
cat > "$work/CMakeLists.txt" <<'END'
add_test(NAME t COMMAND bash -c "xdotool key Return")
END
st=0
out="$(python3 "$check" "$work" 2>&1)" || st=$?
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
[ "$st" = 1 ] || fail "exit status $st, not 1"
grep -q "sem-pacote-algum (scripts/uso.sh:8): no program of that name is installed" <<<"$out" || fail "the missing program is not named"
grep -q "lintian (scripts/uso.sh:8): its package (lintian) is neither" <<<"$out" || fail "lintian is not named"
grep -q "xdotool (CMakeLists.txt:1): its package (xdotool) is neither" <<<"$out" || fail "the CMake command is not named"
for palavra in ajuda date mkdir head cat echo lista import; do
  ! grep -q "^  $palavra " <<<"$out" || fail "$palavra taken for a missing program"
done
echo ok
