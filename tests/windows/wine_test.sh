#!/usr/bin/env bash
# The Windows build under wine: its portable unit tests, the same files byte for byte as the
# Linux build (tests/determinism/determinism.sh with the Windows program as the second one), the
# same refusals with the same statuses, outputs that replace and devices (NUL), a non-ASCII
# name, a console Ctrl+C that leaves no temporary and no output, --video against a stand-in
# ffmpeg.exe, the window under Xvfb (wine_window.sh) and the show played in wine's console
# (console_e2e.sh). Skips (77) without wine or mingw-w64, fails in CI. Prints "N passed, N failed".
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

# One wine server for the whole run, kept 60 s past its last program: one that ends between two
# programs (3 s after the last, by default) as the next one starts resets that one's connection
# ("wine client error:0: recvmsg: Connection reset by peer"). Refused, harmlessly, when a server
# of the prefix runs already.
prefix=${TITLE1_WINEPREFIX:-$PWD/build-windows/wineprefix}
mkdir -p "$prefix"
WINEPREFIX=$prefix wineserver -p60 2> /dev/null || true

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
# With stopped_after, the Ctrl+C waits for FILE as well (a child's sign that it runs).
stopped_after() ( # FILE FOLDER ARGUMENT...
    local wait_for=() folder=$work/$2 status
    [ -n "$1" ] && wait_for=(--wait-for "$1")
    shift 2
    mkdir -p "$folder" && cd "$folder" || return 1
    status=$("$run_wine" "$windows_build/tests/console_stop.exe" "${wait_for[@]}" . "$exe" "$@" \
        2> err) ||
        { cat err; return 1; }
    status=${status%$'\r'}
    if [ "$status" != c000013a ] || [ -n "$(find . -mindepth 1 ! -name err)" ]; then
        echo "status $status"
        find . -mindepth 1
        return 1
    fi
)
stopped() { stopped_after "" "$@"; }
check "Ctrl+C during --gif" stopped stop-gif --gif big.gif --scale 6 --trace trace.jsonl
check "Ctrl+C during --frames" stopped stop-frames --frames frames --scale 4

# --video. The Windows program finds the stand-in as ffmpeg.exe on its PATH (wine adds WINEPATH
# to it); the Linux program a shell stand-in that does the same for TITLE1_FAKE_FFMPEG. Each
# keeps its files in TITLE1_FAKE_FFMPEG_DIR.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
fake_bin=$work/fake-bin
linux_bin=$work/linux-bin
mkdir -p "$fake_bin" "$linux_bin" "$work/no-bin"
cp "$windows_build/tests/fake_ffmpeg.exe" "$fake_bin/ffmpeg.exe"
cat > "$linux_bin/ffmpeg" << 'END'
#!/bin/sh
for last; do :; done
case $TITLE1_FAKE_FFMPEG in
record)
    printf '%s\n' "$@" > "$TITLE1_FAKE_FFMPEG_DIR/args.txt"
    cat > "$TITLE1_FAKE_FFMPEG_DIR/frames.raw"
    printf '\000\000\000\020ftypisom\000\000\002\000\000\000\000\010moov\000\000\000\010mdat' \
        > "$last" ;;
fail) echo "$last: Invalid argument" >&2; exit 1 ;;
stall) exec sleep 1000 ;;
hang) cat > /dev/null; exec sleep 1000 ;;
esac
END
chmod +x "$linux_bin/ffmpeg"

# Runs both programs with the stand-in in MODE (none: no ffmpeg on PATH at all) in fresh
# folders video-l and video-w of $work, with short encoder limits; leaves err-l, err-w and the
# statuses in status_l and status_w.
video_both() { # MODE ARGUMENT...
    local mode=$1 linux_path=$linux_bin:$PATH wine_path
    wine_path=$(windows_path "$fake_bin")
    shift
    if [ "$mode" = none ]; then
        linux_path=$work/no-bin
        wine_path=
    fi
    rm -rf "$work/video-l" "$work/video-w" "$work/rec-l" "$work/rec-w"
    mkdir -p "$work/video-l" "$work/video-w" "$work/rec-l" "$work/rec-w"
    (cd "$work/video-l" && PATH=$linux_path TITLE1_FAKE_FFMPEG=$mode \
        TITLE1_FAKE_FFMPEG_DIR=$work/rec-l TITLE1_TEST_ENCODER_LIMIT_MS=1000 \
        "$linux" "$@" > ../out-l 2> ../err-l)
    status_l=$?
    (cd "$work/video-w" && WINEPATH=$wine_path TITLE1_FAKE_FFMPEG=$mode \
        TITLE1_FAKE_FFMPEG_DIR=$(windows_path "$work/rec-w") TITLE1_TEST_ENCODER_LIMIT_MS=1000 \
        "$wrapper" "$@" > ../out-w 2> ../err-w)
    status_w=$?
}

# A failing encoder: the same one line and status as on Linux, and neither the video nor the GIF
# beside it left.
video_fails_as_on_linux() { # MODE
    video_both "$1" --video v.mp4 --gif a.gif --key esc@1.1
    if [ "$status_l" != 1 ] || [ "$status_w" != 1 ] || ! cmp -s "$work/err-l" "$work/err-w" ||
        [ -n "$(find "$work/video-l" "$work/video-w" -mindepth 1)" ]; then
        echo "status $status_l / $status_w"
        diff "$work/err-l" "$work/err-w"
        ls -A "$work/video-l" "$work/video-w"
        return 1
    fi
}
check "--video: ffmpeg fails at once, as on Linux" video_fails_as_on_linux fail
check "--video: ffmpeg takes no frame (idle limit), as on Linux" video_fails_as_on_linux stall
check "--video: ffmpeg never ends (exit limit), as on Linux" video_fails_as_on_linux hang

# No ffmpeg.exe on PATH: Linux's status, and its message with the hint for Windows.
video_missing() {
    video_both none --video v.mp4 --key esc@1.1
    local expected="title1-capture: cannot write v.mp4: the ffmpeg program is not installed"
    if [ "$status_l" != 1 ] || [ "$status_w" != 1 ] || [ -n "$(ls -A "$work/video-w")" ] ||
        [ "$(cat "$work/err-w")" != "$expected (ffmpeg.exe in a folder named on PATH)" ]; then
        echo "status $status_l / $status_w"
        cat "$work/err-w"
        return 1
    fi
}
check "--video: no ffmpeg.exe on PATH" video_missing

# A good run: ffmpeg's arguments as on Linux but for the output, a temporary beside the file
# (given as it is when it is a full path: "Z:" is no protocol to ffmpeg on Windows), every frame
# byte for byte as the Linux program hands it over, and the file put under its name (the Linux
# program's is v.mp4).
video_good_run() { # NAME-FOR-WINDOWS TEMPORARY-PATTERN
    local last name=${1##*\\}
    video_both record --video v.mp4 --key esc@1.1 --scale 3
    rm -rf "$work/video-w" && mkdir "$work/video-w" || return 1
    (cd "$work/video-w" && WINEPATH=$(windows_path "$fake_bin") TITLE1_FAKE_FFMPEG=record \
        TITLE1_FAKE_FFMPEG_DIR=$(windows_path "$work/rec-w") "$wrapper" --video "$1" \
        --key esc@1.1 --scale 3 > ../out-w 2> ../err-w)
    status_w=$?
    last=$(tail -1 "$work/rec-w/args.txt")
    if [ "$status_l" != 0 ] || [ "$status_w" != 0 ] || [ -s "$work/err-w" ] ||
        ! cmp -s <(head -n -1 "$work/rec-l/args.txt") <(head -n -1 "$work/rec-w/args.txt") ||
        ! [[ $last =~ $2 ]] || ! cmp "$work/rec-l/frames.raw" "$work/rec-w/frames.raw" ||
        ! cmp -s "$work/video-l/v.mp4" "$work/video-w/$name" ||
        [ "$(ls -A "$work/video-w")" != "$name" ]; then
        echo "status $status_l / $status_w, last argument $last"
        cat "$work/err-w"
        diff "$work/rec-l/args.txt" "$work/rec-w/args.txt"
        ls -A "$work/video-w"
        return 1
    fi
}
check "--video: the arguments and every frame as on Linux" \
    video_good_run v.mp4 '^\.\\\.v\.mp4\.[0-9]+\.tmp$'
check "--video: a Cyrillic name through the command line" \
    video_good_run ТУРУМУТ.mp4 '^\.\\\.ТУРУМУТ\.mp4\.[0-9]+\.tmp$'
check "--video: a full path given to ffmpeg as it is" \
    video_good_run "$(windows_path "$work/video-w")\\v.mp4" '^Z:\\.*\\video-w\\\.v\.mp4\.[0-9]+\.tmp$'

# The real encoder: the Linux ffmpeg behind the stand-in makes the same MP4, byte for byte, from
# the frames the Windows program hands over as from the Linux program's. The times are for the
# note (wine's includes spooling the frames to a file for the host's ffmpeg).
video_real() {
    rm -rf "$work/real-l" "$work/real-w" "$work/rec-real"
    mkdir -p "$work/real-l" "$work/real-w" "$work/rec-real"
    local start middle end
    start=$(date +%s%N)
    (cd "$work/real-l" && "$linux" --video v.mp4 --key esc@1.1) || return 1
    middle=$(date +%s%N)
    (cd "$work/real-w" && WINEPATH=$(windows_path "$fake_bin") TITLE1_FAKE_FFMPEG=encode \
        TITLE1_FAKE_FFMPEG_UNIX=$(command -v ffmpeg) \
        TITLE1_FAKE_FFMPEG_DIR=$(windows_path "$work/rec-real") "$wrapper" --video v.mp4 \
        --key esc@1.1) || return 1
    end=$(date +%s%N)
    echo "--video v.mp4 --key esc@1.1: Linux $(((middle - start) / 1000000)) ms," \
        "wine $(((end - middle) / 1000000)) ms"
    cmp "$work/real-l/v.mp4" "$work/real-w/v.mp4" && [ "$(ls -A "$work/real-w")" = v.mp4 ]
}
check "--video: a real encode, the same MP4 as Linux's" video_real

# Whether the stand-in (Windows process CHILD) has ended; if not, it is ended here, as it would
# hold this script's output open.
ffmpeg_gone() { # CHILD
    "$run_wine" "$windows_build/tests/fake_ffmpeg.exe" --gone "$1" && return
    echo "ffmpeg (process $1) still runs"
    "$run_wine" "$windows_build/tests/fake_ffmpeg.exe" --terminate "$1"
    return 1
}

# Ctrl+C while ffmpeg runs and holds its output open, as ffmpeg does: it is ended before the
# temporaries are removed (Windows refuses to remove a file held open), nothing is left, and the
# status is Ctrl+C's.
video_stopped() {
    rm -rf "$work/rec-stop" && mkdir -p "$work/rec-stop" || return 1
    local child parent
    WINEPATH=$(windows_path "$fake_bin") TITLE1_FAKE_FFMPEG=stall \
        TITLE1_FAKE_FFMPEG_DIR=$(windows_path "$work/rec-stop") \
        stopped_after "$(windows_path "$work/rec-stop")\\pid.txt" stop-video --video v.mp4 \
        --gif a.gif || return 1
    read -r child parent < "$work/rec-stop/pid.txt"
    ffmpeg_gone "$child"
}
check "--video: Ctrl+C ends ffmpeg, leaves nothing" video_stopped

# The tool killed outright, with no chance to clean up: its job object still ends ffmpeg.
video_killed() {
    rm -rf "$work/rec-kill" "$work/kill" && mkdir -p "$work/rec-kill" "$work/kill" || return 1
    (cd "$work/kill" && WINEPATH=$(windows_path "$fake_bin") TITLE1_FAKE_FFMPEG=stall \
        TITLE1_FAKE_FFMPEG_DIR=$(windows_path "$work/rec-kill") "$wrapper" --video v.mp4 \
        > /dev/null 2>&1) &
    local tool=$! child parent
    for _ in $(seq 600); do
        [ -f "$work/rec-kill/pid.txt" ] && break
        sleep 0.1
    done
    read -r child parent < "$work/rec-kill/pid.txt" || { kill "$tool"; return 1; }
    "$run_wine" "$windows_build/tests/fake_ffmpeg.exe" --terminate "$parent" || return 1
    wait "$tool"
    ffmpeg_gone "$child"
}
check "--video: the tool killed, its job ends ffmpeg" video_killed

# A window module that is not this build's is never loaded: cut short, or not a DLL at all.
module_refused() { # NAME MAKE-MODULE MESSAGE
    local folder=$work/module-$1
    mkdir -p "$folder"
    cp "$exe" "$folder/"
    eval "$2" > "$folder/title1-window.dll"
    "$run_wine" "$folder/title1-capture.exe" --window > /dev/null 2> "$folder/err"
    local status=$?
    [ "$status" = 2 ] && grep -q "^title1-capture: the window module .*title1-window.dll $3; reinstall title1$" "$folder/err" ||
        { echo "status $status: $(cat "$folder/err")"; false; }
}
dll=$windows_build/bin/title1-window.dll
check "a window module cut short refused" module_refused cut "head -c 300000 '$dll'" \
    "is cut short (its sections end past the file's end)"
check "a text file as the window module refused" module_refused text "echo MZ text" \
    "is not a shared library (not a Windows DLL)"

# The window, on an X server of its own.
# shellcheck source=tests/windows/wine_window.sh
source tests/windows/wine_window.sh

# The console host in wine's console on a tmux pane: its own counted checks, one row here.
check "the console host (tests/windows/console_e2e.sh)" bash -c \
    'bash tests/windows/console_e2e.sh "$1" > "$2/console.log" 2>&1; status=$?
     [ "$status" = 0 ] || [ "$status" = 77 ] || { grep -v "^ok" "$2/console.log"; false; }
     grep "^skipped" "$2/console.log"; true' _ "$windows_build" "$work"

finish
