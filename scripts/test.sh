#!/usr/bin/env bash
# Builds title1 plainly and with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test in both; builds the Release configuration and checks that it makes the same files as the
# others; then runs the fuzzers for a bounded time and clang-tidy. Warnings are errors in every
# build. Exits non-zero on any failure.
#
#   scripts/test.sh [JOBS]   (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "test.sh: JOBS must be a whole number of at least 1, not '$jobs'" >&2
    exit 2
fi
export TITLE1_JOBS=$jobs

# The web site first, in the folder the web tests build it in, so that the install and package
# tests install it (and its single-file page) as a user's build would.
bash scripts/build-web.sh build/web
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTITLE1_WERROR=ON \
    -DTITLE1_TESTS=ON -DTITLE1_BENCHMARKS=ON -DTITLE1_WEB_SITE_DIR="$PWD/build/web/site"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The live hosts' end-to-end tests again, twice each, with every core kept busy (about 3 min).
tests/load/e2e_under_load.sh build 2

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTITLE1_SANITIZE=ON \
    -DTITLE1_TESTS=ON -DTITLE1_BENCHMARKS=OFF -DTITLE1_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The configuration packagers and most users build.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTITLE1_TESTS=ON \
    -DTITLE1_BENCHMARKS=OFF -DTITLE1_WERROR=ON
cmake --build build-release -j "$jobs"

# The plain, the sanitizer and the Release build make the same files, byte for byte.
tests/determinism/determinism.sh build/bin/title1-capture build-sanitize/bin/title1-capture 1
tests/determinism/determinism.sh build/bin/title1-capture build-release/bin/title1-capture 1

# Each fuzz target for 20 s from its corpus, then clang-tidy over the tree (.clang-tidy).
scripts/fuzz.sh 20
scripts/tidy.sh build

# The Windows build, cross-compiled, and its tests under wine against the Linux build's files
# (skipped without mingw-w64 or wine, except in CI).
if command -v x86_64-w64-mingw32-g++-posix > /dev/null || [ -n "${CI:-}" ]; then
    bash scripts/build-windows.sh "$jobs"
    wine_status=0
    tests/windows/wine_test.sh build/bin/title1-capture build-windows/out || wine_status=$?
    [ "$wine_status" = 0 ] || [ "$wine_status" = 77 ]
else
    echo "test.sh: no mingw-w64, the Windows build is skipped (scripts/setup.sh installs it)"
fi
