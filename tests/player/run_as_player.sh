#!/usr/bin/env bash
# Runs a test program once more, whole, as a player who is not root: the user
# nobody (group nogroup, and the games group besides), for whom the permission
# bits, the sticky bit and the limits of an ordinary user hold. The program runs
# from a folder of its own, with the files of the source tree that the tests
# read copied beside it, since the player may not reach the tree itself.
# Only root may start a program as another user; anyone else skips (77).
#   run_as_player.sh PROGRAM SOURCE_TREE
set -euo pipefail
program=$1
source_tree=$2
if [ "$(id -u)" != 0 ] || [ ! -x /usr/bin/setpriv ]; then
  echo "skipped: only root can start the tests as another user (with setpriv of util-linux)"
  exit 77
fi

work=$(mktemp -d /tmp/vorpex-as-player-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/"
mkdir -p "$work/source/tests"
cp -r "$source_tree/data" "$source_tree/gameplay" "$work/source/"
cp -r "$source_tree/tests/gameplay" "$work/source/tests/"
cp "$source_tree/tests/tsan.supp" "$work/"
chmod -R a+rX "$work"

# A thread sanitizer's suppressions, from the copy the player may read.
if [ -n "${TSAN_OPTIONS:-}" ]; then
  export TSAN_OPTIONS="${TSAN_OPTIONS//suppressions=$source_tree\/tests\/tsan.supp/suppressions=$work/tsan.supp}"
fi
cd "$work"
status=0
/usr/bin/setpriv --reuid=nobody --regid=nogroup --groups="$(getent group games | cut -d: -f3)" -- \
  env VORPEX_SOURCE_DIR="$work/source" "./$(basename "$program")" || status=$?
exit "$status"
