#!/usr/bin/env bash
# The layout check (scripts/check-format.sh) held against small copies of the
# tree: the check and .clang-format beside a source or two, in a git checkout
# of their own. A case that goes wrong says what it expected and shows what the
# check said.
#   check_format_test.sh SOURCE_TREE
set -euo pipefail
source_tree=$1
work=$(mktemp -d /tmp/vorpex-format-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Git looks for no checkout above the copies.
export GIT_CEILING_DIRECTORIES=$work
failures=0

# Laid out as release 19 lays it out; release 14 would write `status {}`.
laid_out='// The size of a file, or -1.
#include <sys/stat.h>

long size_of(const char* path)
{
    struct stat status{};
    return stat(path, &status) == 0 ? static_cast<long>(status.st_size) : -1;
}
'
misformatted='int  badly_laid_out ( ) ;'

# copy NAME: a checkout of the check and the layout, with no source yet.
copy() {
  local folder=$work/$1
  mkdir -p "$folder/scripts"
  cp "$source_tree/scripts/check-format.sh" "$folder/scripts/"
  cp "$source_tree/.clang-format" "$folder/"
  git -C "$folder" init -q
  echo "$folder"
}

# track FOLDER PATH TEXT: writes the file and has git track it.
track() {
  mkdir -p "$(dirname "$1/$2")"
  printf '%s' "$3" >"$1/$2"
  git -C "$1" add "$2"
}

# expect WHAT STATUS TEXT FOLDER [ARGUMENT]: runs the copy's check, which must end
# with STATUS and say TEXT (a fixed string; empty for anything).
expect() {
  local what=$1 status=$2 text=$3 folder=$4
  shift 4
  local said got=0
  said=$("$folder/scripts/check-format.sh" "$@" 2>&1) || got=$?
  if [ "$got" != "$status" ] || ! grep -qF -- "$text" <<<"$said"; then
    echo "FAILED: $what: expected exit $status saying \"$text\", got exit $got saying:"
    echo "$said" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

folder=$(copy laid-out)
track "$folder" gameplay/size.cpp "$laid_out"
track "$folder" gameplay/size.h '#pragma once
'
expect "a copy laid out as .clang-format says passes" 0 "" "$folder"

folder=$(copy source)
track "$folder" gameplay/size.cpp "$laid_out$misformatted
"
expect "one misformatted line in a source fails, naming it" 1 "gameplay/size.cpp:9:" "$folder"

folder=$(copy header)
track "$folder" gameplay/size.cpp "$laid_out"
track "$folder" platform/size.h "#pragma once
$misformatted
"
expect "one misformatted line in a header fails, naming it" 1 "platform/size.h:2:" "$folder"

folder=$(copy release-14)
track "$folder" gameplay/size.cpp "${laid_out/status\{\}/status \{\}}"
expect "release 14's layout of a braced initialiser fails" 1 "gameplay/size.cpp:6:" "$folder"

folder=$(copy fix)
track "$folder" gameplay/size.cpp "$laid_out$misformatted
"
expect "--fix rewrites the misformatted line" 0 "" "$folder" --fix
expect "after --fix the copy passes" 0 "" "$folder"

folder=$(copy untracked)
track "$folder" gameplay/size.cpp "$laid_out"
printf '%s\n' "$misformatted" >"$folder/gameplay/scratch.cpp"
expect "a file that git does not track is no part of the check" 0 "" "$folder"

folder=$(copy no-sources)
track "$folder" README.md "# no C++ here
"
expect "a checkout that tracks no source fails" 1 "git tracks no C++ sources" "$folder" </dev/null

folder=$work/no-checkout
mkdir -p "$folder/scripts"
cp "$source_tree/scripts/check-format.sh" "$folder/scripts/"
cp "$source_tree/.clang-format" "$folder/"
printf '%s' "$laid_out" >"$folder/size.cpp"
expect "a folder that is no git checkout fails" 1 "is no git checkout" "$folder" </dev/null

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) of the layout check failed" >&2
  exit 1
fi
