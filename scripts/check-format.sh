#!/usr/bin/env bash
# Checks that the tracked C++ sources are laid out as .clang-format says.
#   check-format.sh          report every place that differs, and fail
#   check-format.sh --fix    rewrite the sources to the layout
# The layout is that of clang-format 19, named here by its release: releases
# lay out some code differently (14 writes `struct stat status {};`, 19
# `struct stat status{};`), and the check must not depend on the release that a
# machine calls clang-format. Debian 12 and 13 both carry it;
# scripts/install-deps.sh tests installs it.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-19

case "${1:-}" in
  "" | --fix) ;;
  *)
    echo "usage: $0 [--fix]" >&2
    exit 2
    ;;
esac

if ! command -v "$formatter" >/dev/null; then
  echo "$formatter is missing: scripts/install-deps.sh tests installs it" >&2
  exit 1
fi
# The sources are the files that git tracks; with none the formatter would read
# its standard input, so a check that finds nothing fails instead of passing.
if ! listed=$(git ls-files -- '*.cpp' '*.h'); then
  echo "$PWD is no git checkout: the check lays out the C++ files that git tracks" >&2
  exit 1
fi
if [ -z "$listed" ]; then
  echo "git tracks no C++ sources (*.cpp, *.h) in $PWD: nothing to check" >&2
  exit 1
fi
mapfile -t sources <<<"$listed"

if [ "${1:-}" = --fix ]; then
  "$formatter" -i "${sources[@]}"
elif ! "$formatter" --dry-run -Werror "${sources[@]}"; then
  echo "the sources differ from .clang-format's layout: scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
