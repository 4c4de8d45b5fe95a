#!/usr/bin/env bash
# Runs a test program once more, whole, as a player who is not root: the user
# nobody (group nogroup, and the games group besides), for whom the permission
# bits, the sticky bit and the limits of an ordinary user hold. The program runs
# from a folder of its own, with the files of the source tree that the tests
# read copied beside it, since the player may not reach the tree itself.
# Only root may start a program as another user; anyone else skips (77).
#   run_as_player.sh PROGRAM SOURCE_TREE [SHARD SHARDS RAN]
# With SHARD and SHARDS the program runs only its share of the tests, shard
# SHARD (from 0) of SHARDS as GoogleTest deals them, so that the shards can run
# side by side; RAN then receives the names of the tests the shard ran, and a
# shard that ran none fails (tests/player/every_test_once.sh checks the shards
# against the program's tests).
set -euo pipefail
program=$1
source_tree=$2
shard=${3:-}
shards=${4:-}
ran=${5:-}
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
sharding=()
if [ -n "$shard" ]; then
  rm -f "$ran"
  sharding=(GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard")
fi
cd "$work"
status=0
/usr/bin/setpriv --reuid=nobody --regid=nogroup --groups="$(getent group games | cut -d: -f3)" -- \
  env VORPEX_SOURCE_DIR="$work/source" "${sharding[@]}" "./$(basename "$program")" 2>&1 | tee "$work/output" ||
  status=$?
if [ -n "$shard" ]; then
  sed -n 's/^\[ RUN      \] //p' "$work/output" >"$ran"
  if [ ! -s "$ran" ]; then
    echo "shard $shard of $shards ran no test" >&2
    status=1
  fi
fi
exit "$status"
