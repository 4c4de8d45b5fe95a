#!/usr/bin/env bash
# Checks that the tracked C++ sources are laid out as .clang-format says.
#   check-format.sh          report every place that differs, and fail
#   check-format.sh --fix    rewrite the sources to the layout
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')

case "${1:-}" in
  "")
    if ! clang-format --dry-run -Werror "${sources[@]}"; then
      echo "the sources differ from .clang-format's layout: scripts/check-format.sh --fix rewrites them" >&2
      exit 1
    fi
    ;;
  --fix) clang-format -i "${sources[@]}" ;;
  *)
    echo "usage: $0 [--fix]" >&2
    exit 2
    ;;
esac
