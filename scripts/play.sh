#!/usr/bin/env bash
# Builds title1 (the programs, and what cmake --install copies beside them) and plays the show.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTITLE1_WERROR=ON
cmake --build build -j "$(nproc)" --target install-parts
exec ./build/bin/title1
