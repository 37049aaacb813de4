#!/usr/bin/env bash
# Runs a command in a PID namespace of its own beside bystanders that a test or a tool which
# ends processes must never reach:
#   - a MariaDB server of this user and one of another local user (made for the run),
#   - an X server of this user,
#   - a process named "fintaro" of the other user and one named "mariadbd" of this user.
# Inside the namespace the bystanders are the command's neighbours: a kill by name, by user or
# by a process id the command did not start finds them as it would on a desktop. When the
# command ends, each bystander must still be the same process (its start time unchanged);
# otherwise the run fails naming it. The exit status is the command's, or 99 when a bystander
# was ended. Everything the run made (the namespace, the user, the servers, the folders) goes
# with it.
#
#   bystanders_run.sh <command> [arguments...]
#
# Needs root (a user is added, the namespace is made); prints "skipped: ..." and exits 77 where
# it cannot, which CTest reports as skipped (SKIP_RETURN_CODE), never as passed.
set -uo pipefail

if [ "${BYSTANDERS_INSIDE:-}" != 1 ]; then
    if [ "$(id -u)" != 0 ]; then echo "skipped: needs root to add a user and make a PID namespace"; exit 77; fi
    for t in unshare setpriv useradd userdel Xvfb mariadbd mariadb-install-db; do
        command -v "$t" >/dev/null || { echo "FAIL: $t is missing (scripts/deps.sh installs it)"; exit 1; }
    done
    work="$(mktemp -d "${TMPDIR:-/tmp}/bystanders.XXXXXX")"
    chmod 0755 "$work"
    # A name no other run can hold: taken from the run's own folder (mktemp's letters).
    other="byst-$(basename "$work" | sed 's/^bystanders\.//' | tr 'A-Z' 'a-z')"
    made_user=""
    if useradd -M -d "$work/outro" -s /usr/sbin/nologin "$other" 2>"$work/useradd.log"; then
        made_user="$other"
    else
        cat "$work/useradd.log"
        rm -rf "$work"
        echo "FAIL: cannot add the other user"
        exit 1
    fi
    # The namespace's first process is its init: when it ends, the kernel ends every process
    # left in the namespace, bystanders included.
    BYSTANDERS_INSIDE=1 BYSTANDERS_WORK="$work" BYSTANDERS_OTHER="$other" \
        unshare -p -f --mount-proc --kill-child "$0" "$@"
    status=$?
    # Only the user this run added, by the name it gave it.
    [ -n "$made_user" ] && userdel "$made_user" 2>/dev/null
    rm -rf "$work"
    exit "$status"
fi

work="$BYSTANDERS_WORK"
other="$BYSTANDERS_OTHER"
other_uid="$(id -u "$other")"
other_gid="$(id -g "$other")"
as_other() { setpriv --reuid="$other_uid" --regid="$other_gid" --clear-groups "$@"; }

# A MariaDB server in `folder`, run as `who` ("" for this user); its pid on standard output.
start_mariadb() {
    local folder="$1" who="$2"
    mkdir -p "$folder"
    [ -n "$who" ] && chown "$who:" "$folder"
    local run=()
    [ -n "$who" ] && run=(as_other)
    "${run[@]}" mariadb-install-db --no-defaults --datadir="$folder/data" --auth-root-authentication-method=socket \
        --skip-test-db >"$folder/install.log" 2>&1 || { cat "$folder/install.log" >&2; return 1; }
    local user_arg=()
    [ -z "$who" ] && user_arg=(--user=root)
    "${run[@]}" mariadbd --no-defaults --datadir="$folder/data" --socket="$folder/s" --skip-networking \
        --pid-file="$folder/pid" "${user_arg[@]}" >"$folder/err.log" 2>&1 &
    echo $!
}

# The process and its start time (field 22 of /proc/<pid>/stat), the mark of that one process.
mark() { awk '{ sub(/^.*\) /, ""); print $20 }' "/proc/$1/stat" 2>/dev/null; }

names=()
pids=()
marks=()
keep() {
    names+=("$1")
    pids+=("$2")
    marks+=("$(mark "$2")")
}

chmod 0755 "$work"
pid="$(start_mariadb "$work/mariadb-proprio" "")" || exit 1
keep "mariadbd of this user" "$pid"
mkdir -p "$work/outro"
chown "$other:" "$work/outro"
pid="$(start_mariadb "$work/outro/mariadb" "$other")" || exit 1
keep "mariadbd of the user $other" "$pid"

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
keep "Xvfb of this user" $!

mkdir -p "$work/bin" "$work/outro/bin"
cp /bin/sleep "$work/outro/bin/fintaro"
chown -R "$other:" "$work/outro/bin"
as_other "$work/outro/bin/fintaro" infinity &
keep "fintaro of the user $other" $!
cp /bin/sleep "$work/bin/mariadbd"
"$work/bin/mariadbd" infinity &
keep "a process named mariadbd of this user" $!

# The servers up (a socket each) before the command runs: a bystander still starting would
# not show a kill that came early.
for _ in $(seq 600); do
    [ -S "$work/mariadb-proprio/s" ] && [ -S "$work/outro/mariadb/s" ] && [ -s "$work/display" ] && break
    sleep 0.1
done
for i in "${!pids[@]}"; do
    if [ -z "${marks[$i]}" ] || [ "$(mark "${pids[$i]}")" != "${marks[$i]}" ]; then
        echo "FAIL: the bystander ${names[$i]} did not start"
        cat "$work"/mariadb-proprio/err.log "$work"/outro/mariadb/err.log 2>/dev/null | tail -20
        exit 1
    fi
done

"$@"
status=$?

ended=0
for i in "${!pids[@]}"; do
    if [ "$(mark "${pids[$i]}")" != "${marks[$i]}" ]; then
        echo "FAIL: the bystander ${names[$i]} (pid ${pids[$i]}) was ended"
        ended=1
    fi
done
# The bystanders go by the ids this script started them with.
for i in "${!pids[@]}"; do kill "${pids[$i]}" 2>/dev/null; done
wait 2>/dev/null
if [ "$ended" = 1 ]; then exit 99; fi
[ "$status" = 0 ] && echo "bystanders: all ${#pids[@]} still running"
exit "$status"
