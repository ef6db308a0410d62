# Sourced by tools/quickstart.sh and .ci/run, in the checkout's top directory.
#
# Only installing packages needs root; everything in the checkout is built by
# the user it belongs to. Started as root in a checkout of another user (with
# sudo, or su), a script installs what is missing as root and then runs again
# as that user, so that no root-owned build directory stops that user's next
# run. A build directory left by root from an earlier run is given back to
# the owner then; an ordinary user who finds one is told how to remove it.

# Re-runs the calling script (its path and arguments given) as the owner of
# the checkout when root started it there; returns when the caller is that owner.
run_as_checkout_owner() {
  local owner dir
  owner=$(stat -c %U .)
  if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
    for dir in build build-*; do
      [ -e "$dir" ] && chown -R "$owner": "$dir"
    done
    echo "building as $owner, the owner of $(pwd)" >&2
    exec runuser -u "$owner" -- env KORVEN_DEPS_INSTALLED=1 bash "$@"
  fi
  local foreign
  for dir in build build-*; do
    [ -e "$dir" ] || continue
    # The list that "sudo cmake --install build" leaves is never written by a build.
    foreign=$(find "$dir" ! -user "$(id -u)" ! -name install_manifest.txt -print -quit 2>/dev/null)
    if [ -n "$foreign" ]; then
      echo "$foreign belongs to $(stat -c %U "$foreign"): remove $dir (sudo rm -rf $dir), or run this as root once to give it back" >&2
      exit 1
    fi
  done
}

# Installs the packages of one selection (--build or --ci) unless the run as
# the checkout's owner follows an installation that root made.
install_packages() {
  [ "${KORVEN_DEPS_INSTALLED:-}" = 1 ] || bash tools/install-deps.sh "$1"
}
