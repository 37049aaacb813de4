#!/usr/bin/env python3
"""The cases that skipped in a CTest run, with their reasons, read from its LastTest.log.

A test program's case that skips leaves its CTest entry passed: without this list a case that
skipped for want of a program, a mount or a user of its own would go unseen. Some skips are the
suite's design (the X server cases in their module's ordinary entry, which hides any X server;
the window manager's cases in an entry without one; the cases a helper process runs); every
other skip is listed by entry, case and reason. A whole entry that cannot run here (a script
that needs root, run by a user) prints "skipped: <reason>" and exits 77, which CTest reports as
skipped (SKIP_RETURN_CODE) but its log as passed: those are counted and listed apart, with their
reasons, and are never the design.

    skipped_cases.py <LastTest.log> [--strict]

Prints a summary; with --strict, exits 1 when a case skipped for a reason not of the design.
"""
import re
import sys
from collections import Counter, defaultdict

# Reasons that are the suite's design wherever they show.
DESIGN_ANYWHERE = [
    r"belongs? to a window manager",
    r"the window manager's there",
    r"are a window manager's roads",
    r"^run by \w+ only$",
    r"^not a plain blend$",
    r"^a sanitizer's runtime reserves its shadow memory",
]
# Reasons that are the design in an entry that runs no X server (the module's ordinary one).
DESIGN_WITHOUT_X = [
    r"^no X server( reachable)?$",
    r"^SDL cannot open the display$",
    r"^no session bus for the balloon$",
]

TEST_START = re.compile(r"^\d+/\d+ Test: (\S+)$")
SKIP_MARK = re.compile(r"^(\S+:\d+): Skipped$")
# The per-case line of gtest's full output ("(N ms)"), not the summary's list.
CASE_DONE = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")
SUMMARY_HEAD = re.compile(r"^\[  SKIPPED \] \d+ tests?, listed below:$")
SUMMARY_CASE = re.compile(r"^\[  SKIPPED \] (\S+)$")
# A test's own note of a table row it could not run.
OWN_NOTE = re.compile(r"^skipped \((.+)\): (.+)$")
# A whole entry's note that it did not run (its exit status 77).
ENTRY_SKIPPED = re.compile(r"^skipped: (.+)$")
# The case itself is no place: the entry's note stands for the whole entry.
WHOLE_ENTRY = "(the whole entry)"


def x_entry(name):
    return "xvfb" in name or "openbox" in name


def by_design(entry, reason):
    if any(re.search(p, reason) for p in DESIGN_ANYWHERE):
        return True
    return not x_entry(entry) and any(re.search(p, reason) for p in DESIGN_WITHOUT_X)


def read(path):
    """{entry: [(case, reason, where)]}"""
    found = defaultdict(list)
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    entry = None
    reasons = []   # (where, reason) in the order gtest printed them
    cases = []     # skipped cases, from the per-case lines or else the summary's list
    summary = []
    in_summary = False

    def close():
        if entry is None:
            return
        named = cases or summary
        for i, (where, reason) in enumerate(reasons):
            # gtest's brief mode names no skipped case: the reason's place names it then.
            case = named[i] if len(named) == len(reasons) else ""
            found[entry].append((case, reason, where))
        for case in named[len(reasons):] if len(named) > len(reasons) else []:
            found[entry].append((case, "(no reason given)", ""))

    i = 0
    while i < len(lines):
        line = lines[i]
        m = TEST_START.match(line)
        if m:
            close()
            entry, reasons, cases, summary, in_summary = m.group(1), [], [], [], False
            i += 1
            continue
        if entry is not None:
            m = SKIP_MARK.match(line)
            if m:
                # The message's first line (in brief mode the next case's output follows at
                # once, and the programs a case runs write between them).
                msg = lines[i + 1].strip() if i + 1 < len(lines) else ""
                if not msg or msg.startswith("[") or SKIP_MARK.match(msg):
                    msg = "(no reason given)"
                else:
                    i += 1
                reasons.append((m.group(1), msg))
                i += 1
                continue
            m = CASE_DONE.match(line)
            if m:
                cases.append(m.group(1))
            elif SUMMARY_HEAD.match(line):
                in_summary = True
            elif in_summary and SUMMARY_CASE.match(line):
                summary.append(SUMMARY_CASE.match(line).group(1))
            else:
                in_summary = False
                m = OWN_NOTE.match(line)
                if m:
                    found[entry].append((m.group(2), m.group(1), ""))
                m = ENTRY_SKIPPED.match(line)
                if m:
                    found[entry].append((WHOLE_ENTRY, m.group(1), ""))
        i += 1
    close()
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    strict = "--strict" in argv[2:]
    found = read(argv[1])
    design = Counter()
    other = []
    entries = []
    for entry in sorted(found):
        for case, reason, where in found[entry]:
            if case == WHOLE_ENTRY:
                entries.append((entry, reason))
            elif by_design(entry, reason):
                design[reason] += 1
            else:
                other.append((entry, case, reason, where))
    total = sum(design.values()) + len(other)
    print(f"Skipped cases: {total} ({sum(design.values())} by the suite's design, {len(other)} not)")
    for reason, n in sorted(design.items(), key=lambda r: (-r[1], r[0])):
        print(f"  by design, {n}x: {reason}")
    for entry, case, reason, where in other:
        print(f"  SKIPPED {entry}: " + (f"{case}: " if case else "") + reason + (f" ({where})" if where else ""))
    print(f"Skipped tests: {len(entries)}")
    for entry, reason in entries:
        print(f"  SKIPPED TEST {entry}: {reason}")
    return 1 if strict and (other or entries) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
