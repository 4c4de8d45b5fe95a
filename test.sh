#!/usr/bin/env bash
# Installs what is missing for the game and its tests, checks the layout of the
# sources, builds them, and runs every test: the plain build (with the window
# tests under Xvfb), a build with the address and undefined-behaviour
# sanitizers, a build with the thread sanitizer, and a short bounded run of the
# file readers' fuzzer. Every tree is built with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh tests
jobs=$(nproc)

echo "== layout of the sources"
scripts/check-format.sh

echo "== plain build"
# The tests and benchmarks are asked for by name: ./run.sh leaves them out of
# the same tree.
cmake -S . -B build -DVORPEX_WERROR=ON -DVORPEX_TESTS=ON -DVORPEX_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

echo "== address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -DVORPEX_WERROR=ON -DVORPEX_SANITIZE=address -DVORPEX_WINDOW=OFF -DVORPEX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs"

echo "== thread sanitizer"
cmake -S . -B build-tsan -DVORPEX_WERROR=ON -DVORPEX_SANITIZE=thread -DVORPEX_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1" \
  ctest --test-dir build-tsan --output-on-failure --no-tests=error -j"$jobs"

echo "== fuzzing the file readers"
# clang builds the whole tree here, so its warnings are checked as well as gcc's.
cmake -S . -B build-fuzz -DVORPEX_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DVORPEX_FUZZ=ON -DVORPEX_WINDOW=OFF -DVORPEX_TESTS=OFF -DVORPEX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
tests/fuzz/run.sh build-fuzz
