#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for a bounded time, starting from its corpus in fuzz/corpus/. New inputs go to
# a temporary folder, so the corpus in the tree is only read; a crashing input is kept in
# build-fuzz/crashes/ for making into a regular test.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 20; six targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build-fuzz
targets=(services_fuzzer options_fuzzer key_spec_fuzzer terminfo_fuzzer answers_fuzzer
    key_decoder_fuzzer)

if ! command -v clang++-14 > /dev/null; then
    echo "fuzz: clang++-14 is missing (scripts/setup.sh --tests installs it)"
    exit 77
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTITLE1_FUZZ=ON -DTITLE1_BENCHMARKS=OFF -DTITLE1_WERROR=ON > /dev/null
cmake --build "$build" -j "${TITLE1_JOBS:-$(nproc)}" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/crashes"
passed=0 failed=0
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    if "$build/fuzz/$target" "$work/$target" "fuzz/corpus/$target" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -artifact_prefix="$build/crashes/$target-" > "$work/$target.log" 2>&1; then
        echo "ok   $target: $(grep -o 'Done [0-9]* runs' "$work/$target.log")"
        passed=$((passed + 1))
    else
        echo "FAIL $target (input kept in $build/crashes/):"
        grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$work/$target.log" | head -10
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
