#!/usr/bin/env bash
# Checks that the shards of a test program's run as the player
# (tests/player/run_as_player.sh) together ran every test of the program once:
# the names that the shards wrote to RAN.0 to RAN.<SHARDS - 1> against the
# program's list of its tests, the disabled ones left out as GoogleTest leaves
# them out. Skips (77) where the shards skip.
#   every_test_once.sh PROGRAM SHARDS RAN
set -euo pipefail
program=$1
shards=$2
ran=$3
if [ "$(id -u)" != 0 ] || [ ! -x /usr/bin/setpriv ]; then
  echo "skipped: the shards run only as root"
  exit 77
fi

# The list names a suite on a line of its own ("Suite."), then its tests indented
# beneath it, each with a comment behind it for a parameter.
listed=$("$program" --gtest_list_tests |
  awk '/^[^ ]/ { suite = $1; next }
       suite !~ /(^|\/)DISABLED_/ && $1 !~ /^DISABLED_/ { print suite $1 }' | sort)
shard_files=()
# Read once: a list left from an earlier run must not stand for a shard that did
# not run in this one.
trap 'rm -f "${shard_files[@]}"' EXIT
for ((shard = 0; shard < shards; ++shard)); do
  if [ ! -f "$ran.$shard" ]; then
    echo "shard $shard of $shards left no list of the tests it ran ($ran.$shard)" >&2
    exit 1
  fi
  shard_files+=("$ran.$shard")
done
if ! difference=$(diff <(echo "$listed") <(sort "${shard_files[@]}")); then
  echo "the shards did not run every test of $(basename "$program") once" \
    "(< a test that no shard ran, > one that ran more than once or is not the program's):" >&2
  echo "$difference" | grep '^[<>]' >&2
  exit 1
fi
echo "the $shards shards ran each of the $(echo "$listed" | wc -l) tests once"
