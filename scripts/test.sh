#!/usr/bin/env bash
# Builds title1 twice, plainly and with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test in both builds; then the fuzzers for a bounded time and clang-tidy. Exits
# non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTITLE1_SANITIZE=ON -DTITLE1_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The plain and the sanitizer build make the same files, byte for byte.
tests/determinism/determinism.sh build/hosts/title1-capture build-sanitize/hosts/title1-capture 1

# Each fuzz target for 20 s from its corpus, then clang-tidy over the tree (.clang-tidy).
scripts/fuzz.sh 20
scripts/tidy.sh build
