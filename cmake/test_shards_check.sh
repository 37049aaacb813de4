#!/usr/bin/env bash
# A program run as shards (project_test_shards, cmake/test_main.cpp) runs each of its cases in
# exactly one shard: the shards' lists, joined, are the program's whole list, none twice; a
# setting that cannot be followed stops the program before any case, never runs all or none
# of them in silence. Usage: test_shards_check.sh <test program>
set -euo pipefail
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# "Suite." lines and indented case lines, joined into Suite.Case names (comments cut).
names() {
  awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }'
}
env -u PELISK_TEST_SHARD "$program" --gtest_list_tests | names | sort > "$work/all"
total=$(wc -l < "$work/all")
if [ "$total" -lt 10 ]; then echo "too few cases to deal: $total"; exit 1; fi
for shards in 1 3 7; do
  : > "$work/dealt"
  for ((i = 1; i <= shards; i++)); do
    PELISK_TEST_SHARD="$i/$shards" "$program" --gtest_list_tests | names > "$work/one"
    count=$(wc -l < "$work/one")
    # In turn: no shard holds more than one case beyond another.
    if [ "$count" -lt $((total / shards)) ] || [ "$count" -gt $((total / shards + 1)) ]; then
      echo "shard $i/$shards has $count of $total cases"; exit 1
    fi
    cat "$work/one" >> "$work/dealt"
  done
  sort "$work/dealt" > "$work/dealt.sorted"
  if ! cmp -s "$work/all" "$work/dealt.sorted"; then
    echo "the $shards shards do not hold every case exactly once:"
    diff "$work/all" "$work/dealt.sorted" | head -20
    exit 1
  fi
done
for bad in "0/3" "4/3" "1/0" "x" "1/3x" "1/3/5" ""; do
  status=0
  PELISK_TEST_SHARD="$bad" "$program" --gtest_list_tests > "$work/out" 2>&1 || status=$?
  if [ "$status" != 2 ]; then echo "PELISK_TEST_SHARD='$bad' ended with $status, not 2"; exit 1; fi
done
status=0
PELISK_TEST_SHARD=1/2 "$program" --gtest_list_tests --gtest_filter='*' > /dev/null 2>&1 || status=$?
if [ "$status" != 0 ]; then echo "a filter of every case beside a shard was refused"; exit 1; fi
status=0
PELISK_TEST_SHARD=1/2 "$program" --gtest_list_tests '--gtest_filter=Some*' > /dev/null 2>&1 || status=$?
if [ "$status" != 2 ]; then echo "a shard with a filter of its own ended with $status, not 2"; exit 1; fi
echo "$total cases, each in exactly one shard of 1, 3 and 7"
