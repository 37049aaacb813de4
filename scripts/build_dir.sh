# Sourced by run.sh and test.sh: the build folder. $BUILD_DIR when set; else the clone's
# build/ when it is this user's (or the clone is, so it can be made); else a build of the
# user's own, so that every user of the machine can use the same clone (a build/ of another
# user's is not this user's to write, and writing into it would break it for that user).
fintaro_build_dir() {
  local root="$1"
  if [ -n "${BUILD_DIR:-}" ]; then
    printf '%s\n' "$BUILD_DIR"
    return
  fi
  local shared="$root/build"
  if [ -e "$shared" ]; then
    if [ -O "$shared" ] && [ -w "$shared" ]; then
      printf '%s\n' "$shared"
      return
    fi
  elif [ -O "$root" ] && [ -w "$root" ]; then
    printf '%s\n' "$shared"
    return
  fi
  local id
  id="$(printf '%s' "$root" | sha1sum | cut -c1-12)"
  printf '%s\n' "${XDG_CACHE_HOME:-$HOME/.cache}/fintaro/build-$id"
}
