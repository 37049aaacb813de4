#!/usr/bin/env bash
# The list of skipped cases names each skip that is not the suite's design, with its entry and
# reason, and counts the design's own: on a small CTest run of its own whose tests print as
# gtest prints (each case, and --gtest_brief=1's summary alone), a skip after much output, and a
# table row's own note.
#
#   skipped_cases_test.sh <tools/deps/skipped_cases.py>
set -euo pipefail
check="$1"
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
END
cmake -S "$work/src" -B "$work/build" > /dev/null
(cd "$work/build" && ctest > /dev/null)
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
# Without --strict it lists and passes.
python3 "$check" "$log" > /dev/null || fail "without --strict the list is not a failure"
echo ok
