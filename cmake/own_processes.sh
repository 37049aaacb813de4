# Sourced by test scripts that start processes as users of their own: the processes such a run
# started, told apart from any other process of the same user id. A user id is a number, and
# the same number may be another user's in a container or a chroot beside the run (or the same
# user's own session): a kill by user id (pkill -u) would end those too.
#
#   run_root                          the process whose descendants are this run's
#   own_processes <root> <pgrep arguments...>
#                                     the processes pgrep finds below <root> (not itself)
#   end_own_processes <root> <signal> <pgrep arguments...>

# Under the test launcher (cmake/test_run.cpp) the script's parent is its keeper, which adopts
# every orphan of the run (a server started as a service, a program left by its starter), so
# they stay below it; run by hand, the script itself (its orphans then leave its tree).
run_root() {
  if [ "$(cat "/proc/$PPID/comm" 2>/dev/null)" = pelisk_test_run ]; then echo "$PPID"; else echo "$$"; fi
}

own_processes() {
  local root="$1" p q stat
  shift
  for p in $(pgrep "$@" || true); do
    [ "$p" = "$root" ] && continue
    q="$p"
    while [ -n "$q" ] && [ "$q" -gt 1 ]; do
      if [ "$q" = "$root" ]; then
        echo "$p"
        break
      fi
      stat="$(cat "/proc/$q/stat" 2>/dev/null)" || break
      # The name in parentheses may hold blanks: the parent's id is the second field after it.
      stat="${stat##*) }"
      q="${stat#* }"
      q="${q%% *}"
    done
  done
}

end_own_processes() {
  local root="$1" signal="$2" p
  shift 2
  for p in $(own_processes "$root" "$@"); do kill "-$signal" "$p" 2>/dev/null || true; done
}
