#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Arguments go to the
# game: ./run.sh VIRBLE starts it in the mode without police creatures.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh game
# The game's own tree, build, beside the player's top-ten table: ./test.sh builds
# in trees of its own, so neither command rebuilds the other's. Warnings stay
# warnings here: a newer compiler's new warning must not keep the player from the
# game.
cmake -S . -B build -DVORPEX_WERROR=OFF -DVORPEX_TESTS=OFF -DVORPEX_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build
# The build writes the executable's name beside it.
exec "./$(cat game_executable.txt)" "$@"
