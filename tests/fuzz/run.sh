#!/usr/bin/env bash
# Runs the field readers' libFuzzer target for a bounded time on a small seed
# corpus, then for a shorter time on endless files (each file's last byte
# repeated, as /dev/zero gives its zeros, for three longest texts, and then the
# read stopped as a request to end stops it). The target is built by CMake
# with -DVORPEX_FUZZ=ON and clang (test.sh builds it in build-clang); the corpora
# and the inputs that broke a reader stay in that build tree. No network.
#   tests/fuzz/run.sh [BUILD_TREE]    (build-clang when none is given)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-30}
endless_seconds=${FUZZ_ENDLESS_SECONDS:-10}
out=${1:-build-clang}/tests/fuzz
if [ ! -x "$out/fuzz_fields" ]; then
  echo "$out/fuzz_fields is missing: configure the tree with -DCMAKE_CXX_COMPILER=clang++ -DVORPEX_FUZZ=ON and build it" >&2
  exit 1
fi
mkdir -p "$out/corpus" "$out/corpus-endless"

# Seeds: a top-ten file and the odd corners of the field syntax.
printf 'JARP\r\n 57 \r\n\r\n 0 \r\n' > "$out/corpus/scores"
printf '"a,b\r\nc"  x,&H1F,&o17, 1.5D+3 ,-2e-3\n\r\x1a' > "$out/corpus/corners"
printf '0.%0300d1E99999999999,12 34abc 5\t6' 0 > "$out/corpus/long"
# Endless seeds: zero bytes, a quote and then letters, a score and then blanks,
# digits, an exponent's digits.
printf '\0' > "$out/corpus-endless/zeros"
printf 'N"A' > "$out/corpus-endless/quote"
printf '\0 57 ' > "$out/corpus-endless/blanks"
printf '\0001' > "$out/corpus-endless/digits"
printf '\0001E5' > "$out/corpus-endless/exponent"

# run LOG SECONDS CORPUS: the whole log on a failure (the input that broke a
# reader is saved beside it); the closing figures otherwise.
run() {
  if ! "$out/fuzz_fields" -max_total_time="$2" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/" "$3" >"$out/$1" 2>&1; then
    cat "$out/$1"
    echo "the field readers' fuzzer failed; its input is in $out/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::)' "$out/$1"
}
run fuzz.log "$seconds" "$out/corpus"
echo "endless files:"
VORPEX_FUZZ_ENDLESS=1 run fuzz-endless.log "$endless_seconds" "$out/corpus-endless"
