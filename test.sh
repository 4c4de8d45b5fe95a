#!/usr/bin/env bash
# Installs what is missing for the game and its tests, checks the layout of the
# sources, builds them, and runs every test: the plain build (with the window
# tests under Xvfb), a build with the address and undefined-behaviour
# sanitizers, a build with the thread sanitizer, the whole tree built by clang,
# and a short bounded run of the file readers' fuzzer. Every tree is built with
# warnings as errors. The trees are the tests' own: ./run.sh builds the game in
# build, so that neither command rebuilds the other's tree.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh tests
jobs=$(nproc)

echo "== layout of the sources"
scripts/check-format.sh

echo "== plain build"
cmake -S . -B build-test -DVORPEX_WERROR=ON -DVORPEX_WINDOW=ON -DVORPEX_TESTS=ON -DVORPEX_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure --no-tests=error -j"$jobs"

echo "== address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -DVORPEX_WERROR=ON -DVORPEX_SANITIZE=address -DVORPEX_WINDOW=OFF -DVORPEX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs"

echo "== thread sanitizer"
cmake -S . -B build-tsan -DVORPEX_WERROR=ON -DVORPEX_SANITIZE=thread -DVORPEX_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1" \
  ctest --test-dir build-tsan --output-on-failure --no-tests=error -j"$jobs"

echo "== clang"
# A second compiler over the whole tree: the game, the window, the tests and the
# benchmarks as in the plain build, and the file readers' fuzzer besides.
cmake -S . -B build-clang -DVORPEX_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DVORPEX_WINDOW=ON -DVORPEX_TESTS=ON -DVORPEX_BENCH=ON -DVORPEX_FUZZ=ON >/dev/null
cmake --build build-clang -j"$jobs"
ctest --test-dir build-clang --output-on-failure --no-tests=error -j"$jobs"

echo "== fuzzing the file readers"
tests/fuzz/run.sh build-clang
