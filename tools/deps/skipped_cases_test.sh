#!/usr/bin/env bash
# The list of skipped cases names each skip that is not the suite's design, with its entry and
# reason, and counts the design's own: on a small CTest run of its own whose tests print as
# gtest prints (each case, and --gtest_brief=1's summary alone), a skip after much output, a
# table row's own note, and a whole entry that cannot run here (exit status 77), which CTest
# reports as skipped, not passed. Then the project's own: the entries that need root say so and
# exit 77 when run by another user, and every entry takes 77 as skipped.
#
#   skipped_cases_test.sh <tools/deps/skipped_cases.py> [<source folder> <build folder>]
set -euo pipefail
check="$1"
src="${2:-}"
build="${3:-}"
work="$(mktemp -d "${TMPDIR:-/tmp}/skipped_cases.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cat > "$work/src/ordinary.sh" <<'END'
# A module's ordinary entry: an X case skips (the design), a mount case skips (not).
for i in $(seq 200); do echo "[ RUN      ] Filler.Case$i"; echo "[       OK ] Filler.Case$i (0 ms)"; done
printf '[ RUN      ] Janela.Abre\n/src/a_test.cpp:10: Skipped\nno X server reachable\n\n[  SKIPPED ] Janela.Abre (0 ms)\n'
printf '[ RUN      ] Disco.Cheio\n/src/b_test.cpp:20: Skipped\nthis machine lets no process mount a file system of its own\n\n[  SKIPPED ] Disco.Cheio (1 ms)\n'
echo "skipped (this machine lets no process mount a file system of its own): the backups' disk full"
printf '[==========] 202 tests ran.\n[  SKIPPED ] 2 tests, listed below:\n[  SKIPPED ] Janela.Abre\n[  SKIPPED ] Disco.Cheio\n'
END
cat > "$work/src/brief.sh" <<'END'
# An X server entry in brief mode (--gtest_brief=1): the reasons one after another, a helper
# program's own line between them, and a summary that names no case.
printf '/src/c_test.cpp:30: Skipped\nAlt+Tab belongs to a window manager\n'
printf 'dbus-daemon[1836]: [session uid=0 pid=1836] Failed to set fd limit\n'
printf '/src/d_test.cpp:40: Skipped\nno X server reachable\n'
printf '[==========] 9 tests ran.\n[  PASSED  ] 7 tests.\n[  SKIPPED ] 2 tests.\n'
END
cat > "$work/src/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
add_test(NAME mod_ordinary COMMAND bash ${CMAKE_SOURCE_DIR}/ordinary.sh)
add_test(NAME mod_xvfb COMMAND bash ${CMAKE_SOURCE_DIR}/brief.sh)
add_test(NAME pacote COMMAND bash -c "echo 'skipped: needs root to add a user'; exit 77")
set_tests_properties(pacote PROPERTIES SKIP_RETURN_CODE 77)
END
cmake -S "$work/src" -B "$work/build" > /dev/null
(cd "$work/build" && ctest > "$work/ctest.out")
log="$work/build/Testing/Temporary/LastTest.log"

fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out"; exit 1; }
status=0
python3 "$check" "$log" --strict > "$work/out" || status=$?
[ "$status" = 1 ] || fail "--strict exited $status with skips not of the design"
grep -qxF 'Skipped cases: 5 (2 by the suite'"'"'s design, 3 not)' "$work/out" || fail "the count"
grep -qxF '  by design, 1x: no X server reachable' "$work/out" || fail "the ordinary entry's X case is the design"
grep -qxF '  by design, 1x: Alt+Tab belongs to a window manager' "$work/out" || fail "the window manager's case is the design"
grep -qxF '  SKIPPED mod_ordinary: Disco.Cheio: this machine lets no process mount a file system of its own (/src/b_test.cpp:20)' "$work/out" ||
  fail "the mount case, named with its reason"
grep -qxF "  SKIPPED mod_ordinary: the backups' disk full: this machine lets no process mount a file system of its own" "$work/out" ||
  fail "the table row's own note"
# In an X server entry an X case that skips is not the design: its X server failed it.
grep -qxF '  SKIPPED mod_xvfb: no X server reachable (/src/d_test.cpp:40)' "$work/out" ||
  fail "an X case skipped in an X server entry, named by its place in brief mode"
grep -qxF 'Skipped tests: 1' "$work/out" || fail "the whole entry that did not run, counted"
grep -qxF '  SKIPPED TEST pacote: needs root to add a user' "$work/out" || fail "the whole entry, named with its reason"
grep -qE 'Test +#3: pacote \.+\*\*\*Skipped' "$work/ctest.out" &&
  ! grep -qE 'pacote \.+ +Passed' "$work/ctest.out" || { cp "$work/ctest.out" "$work/out"; fail "CTest reports the entry as skipped"; }
# Without --strict it lists and passes.
python3 "$check" "$log" > /dev/null || fail "without --strict the list is not a failure"

# The project's entries that need root, run by another user: each says why and exits 77, and
# CTest takes 77 as skipped for every entry.
if [ -n "$src" ]; then
  como=()
  if [ "$(id -u)" = 0 ]; then como=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
  # The script is handed over on standard input, opened by this user: a clone under a folder the
  # other user may not enter (root's own home in a fresh system) must not turn the skip into
  # "cannot open". Each script says it skips before it looks at its own path.
  for t in "$src/packaging/instalado_test.sh $src $build" "$src/cmake/bystanders_run.sh true"; do
    status=0
    read -r script args <<< "$t"
    # shellcheck disable=SC2086
    (cd / && "${como[@]}" bash -s -- $args < "$script") > "$work/out" 2>&1 || status=$?
    [ "$status" = 77 ] || fail "$t by another user exited $status, not 77 (skipped)"
    grep -q '^skipped: needs root' "$work/out" || fail "$t by another user does not say why it skipped"
  done
  # CTest writes Testing/Temporary/LastTest.log of the folder it runs in, even to list: run in the
  # build's own folder it would replace the log of the run this entry is part of, from which the
  # test command then counts the skips. The entries are listed from a copy of the build's test files.
  (cd "$build" && find . -name CTestTestfile.cmake) | while IFS= read -r f; do
    mkdir -p "$work/entries/$(dirname "$f")" && cp "$build/$f" "$work/entries/$f" || exit 1
  done || fail "the build's test files could not be copied"
  (cd "$work/entries" && ctest --show-only=json-v1) > "$work/tests.json"
  python3 - "$work/tests.json" > "$work/out" <<'END' || fail "the entries that take 77 as skipped"
import json, sys
tests = {t["name"]: t for t in json.load(open(sys.argv[1]))["tests"]}
def skip_code(t):
    return next((p["value"] for p in t.get("properties", []) if p["name"] == "SKIP_RETURN_CODE"), None)
missing = [n for n in ("packaging_installed", "fintaro_sinais_ao_lado_de_testemunhas", "skipped_cases_named")
           if n in tests and skip_code(tests[n]) != 77]
without = [n for n, t in tests.items() if skip_code(t) != 77]
print("without SKIP_RETURN_CODE 77:", " ".join(missing or without))
sys.exit(1 if missing or without else 0)
END
fi
echo ok
