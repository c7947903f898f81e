#!/usr/bin/env bash
# Builds title1 and plays the show.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTITLE1_WERROR=ON
cmake --build build -j "$(nproc)" --target title1 title1-capture
exec ./build/bin/title1
