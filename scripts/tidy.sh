#!/usr/bin/env bash
# clang-tidy over the project's own sources with the checks in .clang-tidy, using the compile
# commands of a configured build (default: build). Prints each finding once and exits non-zero
# if there is any.
#
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ]; then
    echo "tidy: run-clang-tidy is missing (scripts/setup.sh --tests installs clang-tidy)"
    exit 77
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: $build/compile_commands.json is missing: configure $build first"
    exit 1
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Only the tree's own files, sources and every header they include; the generated ones and the
# build folders are not ours to lint (.clang-tidy's own filter, for editors, cannot tell a build
# folder's generated header from the tree's).
own="^$PWD/(platform|sequence|process|record|hosts|tests|benchmarks|tools|fuzz)/"
"$tidy" -p "$build" -quiet -j "${TITLE1_JOBS:-$(nproc)}" -header-filter "$own.*\.h\$" "$own" \
    > "$out" 2>&1 || true
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E '(warning|error): ' | sed "s|^$PWD/||" | sort -u || true)
if [ -n "$findings" ]; then
    echo "$findings"
    echo "tidy: $(echo "$findings" | wc -l) finding(s)"
    exit 1
fi
echo "tidy: no findings"
