#!/usr/bin/env bash
# The Windows build under wine: its portable unit tests, the same files byte for byte as the
# Linux build (tests/determinism/determinism.sh with the Windows program as the second one), the
# same refusals with the same statuses, outputs that replace and devices (NUL), a non-ASCII
# name, a console Ctrl+C that leaves no temporary and no output, and the show played in wine's
# console (tests/windows/console_e2e.sh). Skips (77) without wine or
# mingw-w64, fails in CI. Prints "N passed, N failed".
#
#   tests/windows/wine_test.sh [LINUX_CAPTURE] [WINDOWS_BUILD]
#   (defaults: build/bin/title1-capture, build-windows/out)
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
# shellcheck source=tests/support/checks.sh
source tests/support/checks.sh
need wine x86_64-w64-mingw32-g++-posix
linux=$(realpath "${1:-build/bin/title1-capture}")
windows_build=$(realpath "${2:-build-windows/out}")
run_wine=$PWD/scripts/windows/wine-run.sh
exe=$windows_build/bin/title1-capture.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows program as a command of its own, for the scripts that take a program.
wrapper=$work/title1-capture-wine
printf '#!/usr/bin/env bash\nexec %q %q "$@"\n' "$run_wine" "$exe" > "$wrapper"
chmod +x "$wrapper"

# The unit tests that build for Windows.
for test in "$windows_build"/tests/*_tests.exe; do
    check "$(basename "$test")" bash -c '"$1" "$2" --gtest_brief=1 > "$3/unit.log" 2>&1 ||
        { tail -20 "$3/unit.log"; false; }' _ "$run_wine" "$test" "$work"
done

# The same files, byte for byte, as the Linux build.
check "determinism against the Linux build" tests/determinism/determinism.sh "$linux" "$wrapper" 1

# The same message on stderr, the same status and the same standard output.
same_as_linux() { # ARGUMENT...
    local status_linux status_windows
    (cd "$work/l" && "$linux" "$@" > out 2> err)
    status_linux=$?
    (cd "$work/w" && "$wrapper" "$@" > out 2> err)
    status_windows=$?
    if [ "$status_linux" != "$status_windows" ] || ! cmp -s "$work/l/err" "$work/w/err" ||
        ! cmp -s "$work/l/out" "$work/w/out"; then
        echo "status $status_linux / $status_windows"
        diff "$work/l/err" "$work/w/err"
        return 1
    fi
}
mkdir -p "$work/l" "$work/w"
refusals=(
    "--bogus"
    "--png 2.5"
    "--png x:a.png"
    "--scale 9 --gif a.gif"
    "--loops-per-second -1"
    "--key nokey@1"
    "--stats"
    "--window --terminal"
    "--terminal"
    "--png 1:a.png --gif a.png"
    "--gif missing/a.gif"
    "--frames a.png --png 1:a.png"
    "--help"
    "--version"
)
for args in "${refusals[@]}"; do
    # shellcheck disable=SC2086 # each row is a command line
    check "as on Linux: $args" same_as_linux $args
done
touch "$work/l/a.png" "$work/w/a.png"
check "as on Linux: --frames over a file" same_as_linux --frames a.png

# What this build leaves out says so in one line, with status 2.
refused_here() { # MESSAGE ARGUMENT...
    local message=$1
    shift
    "$wrapper" "$@" > /dev/null 2> "$work/err"
    [ $? = 2 ] && [ "$(cat "$work/err")" = "title1-capture: $message" ]
}
check "--window refused" refused_here "this build has no live host" --window
check "--video refused" refused_here "this build cannot record video" --video a.mp4
# Windows' names are the same in any case.
check "one file in two cases refused" refused_here \
    "--gif 'a.png': the same file as --png 'A.png'" --png 1:A.png --gif a.png

# A second recording replaces the first; NUL takes any number of outputs and makes no file; a
# name outside ASCII comes through the UTF-16 command line.
files_here() ( # FOLDER
    mkdir -p "$work/$1" && cd "$work/$1" || return 1
    "$linux" --png 4.9:linux.png --png 2:ТУРУМУТ-linux.png > /dev/null &&
        "$wrapper" --png 2:show.png > /dev/null &&
        "$wrapper" --png 4.9:show.png --png 2:ТУРУМУТ.png --gif NUL --trace nul > /dev/null &&
        cmp show.png linux.png && cmp ТУРУМУТ.png ТУРУМУТ-linux.png &&
        [ "$(find . -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')" = \
            "linux.png show.png ТУРУМУТ-linux.png ТУРУМУТ.png " ]
)
check "replaced, NUL, a Cyrillic name" files_here names

# Ctrl+C on the console while the outputs are half-written: the status of a program ended by
# Ctrl+C, and nothing left behind, neither the temporaries nor the outputs.
stopped() ( # FOLDER ARGUMENT...
    local folder=$work/$1 status
    shift
    mkdir -p "$folder" && cd "$folder" || return 1
    status=$("$run_wine" "$windows_build/tests/console_stop.exe" . "$exe" "$@" 2> err) ||
        { cat err; return 1; }
    status=${status%$'\r'}
    if [ "$status" != c000013a ] || [ -n "$(find . -mindepth 1 ! -name err)" ]; then
        echo "status $status"
        find . -mindepth 1
        return 1
    fi
)
check "Ctrl+C during --gif" stopped stop-gif --gif big.gif --scale 6 --trace trace.jsonl
check "Ctrl+C during --frames" stopped stop-frames --frames frames --scale 4

# The console host in wine's console on a tmux pane: its own counted checks, one row here.
check "the console host (tests/windows/console_e2e.sh)" bash -c \
    'bash tests/windows/console_e2e.sh "$1" > "$2/console.log" 2>&1; status=$?
     [ "$status" = 0 ] || [ "$status" = 77 ] || { grep -v "^ok" "$2/console.log"; false; }
     grep "^skipped" "$2/console.log"; true' _ "$windows_build" "$work"

finish
