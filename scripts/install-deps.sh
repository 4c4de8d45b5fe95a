#!/usr/bin/env bash
# Installs the Debian packages that are missing, as root with no prompt.
#   install-deps.sh game    what the build and the game need (./run.sh)
#   install-deps.sh tests   that, and what the tests need: GoogleTest, Google
#                           Benchmark, the X server and tools of the window tests,
#                           clang for the second build and the fuzzer,
#                           clang-format 19 (./test.sh)
set -euo pipefail

# The build generates the fonts and the palette out of seabios's VGA BIOS image;
# Mesa's drivers draw the window when there is no other OpenGL; the ACL library
# hands a rewritten file's ACL on.
game=(
  cmake g++ make pkg-config
  freeglut3-dev libglew-dev libopenal-dev libx11-dev libgl1-mesa-dri
  libacl1-dev
  seabios
)
# util-linux brings prlimit and setpriv, which the tests run programs under, and
# e2fsprogs the small ext2 and ext4 disks that the tests of a full disk make.
# clang and libclang-rt-dev (its sanitizer and fuzzer libraries) are the
# release's own clang, whichever version that is. The layout is checked with
# clang-format 19 by name (scripts/check-format.sh), which Debian 12 carries as a
# package of its own and Debian 13 as its default.
tests=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils
  clang libclang-rt-dev clang-format-19
  util-linux e2fsprogs
)

case "${1:-}" in
  game) packages=("${game[@]}") ;;
  tests) packages=("${game[@]}" "${tests[@]}") ;;
  *)
    echo "usage: $0 game|tests" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
