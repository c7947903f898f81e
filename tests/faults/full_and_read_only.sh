#!/usr/bin/env bash
# title1-capture writing into a real read-only file system and into a real one that fills up on
# the way (a tmpfs of one 4 KiB page, and one of 64 KiB for the real ffmpeg, which can fill it
# during its faststart rewrite and still exit 0): one line on stderr naming the file, a failing status, and nothing
# left behind, neither under the name asked for nor as a temporary. The file systems are
# mounted in a private user and mount namespace, so no privileges are needed; where the
# machine allows no such namespace the test is skipped.
#
#   full_and_read_only.sh CAPTURE
set -uo pipefail
capture=$(realpath "$1")
if ! unshare -rm true 2> /dev/null; then
    echo "skipped: no user namespaces here (unshare -rm)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ro" "$work/full" "$work/small"

# Runs one case inside the namespace: mounts, runs the tool in the folder, and reports the
# exit status, the stderr lines and what the folder holds afterwards.
run_case() {
    local folder=$1
    shift
    unshare -rm bash -c '
        work=$1 folder=$2 capture=$3
        shift 3
        mount -t tmpfs -o size=64k tmpfs "$work/ro" && mount -o remount,ro "$work/ro" &&
            mount -t tmpfs -o size=4k tmpfs "$work/full" &&
            mount -t tmpfs -o size=64k tmpfs "$work/small" || exit 99
        cd "$work/$folder"
        "$capture" "$@" > /dev/null 2> "$work/stderr"
        echo "status $?"
        echo "lines $(wc -l < "$work/stderr")"
        echo "left $(find . -mindepth 1 | sort | tr "\n" " ")"
    ' bash "$work" "$folder" "$capture" "$@"
}

passed=0 failed=0
expect_clean_failure() {
    local name=$1 folder=$2 named=$3
    shift 3
    local report
    report=$(run_case "$folder" "$@")
    local status lines left
    status=$(sed -n 's/^status //p' <<< "$report")
    lines=$(sed -n 's/^lines //p' <<< "$report")
    left=$(sed -n 's/^left //p' <<< "$report" | sed 's/ *$//')
    if [ "$status" != 0 ] && [ "$status" != 99 ] && [ "$lines" = 1 ] && [ -z "$left" ] &&
        grep -qF "$named" "$work/stderr"; then
        passed=$((passed + 1))
    else
        echo "FAIL $name: status $status, $lines line(s), left [$left]:"
        cat "$work/stderr"
        failed=$((failed + 1))
    fi
}

expect_clean_failure "GIF on a read-only file system" ro a.gif --gif a.gif
expect_clean_failure "trace on a read-only file system" ro t.jsonl --trace t.jsonl
expect_clean_failure "still on a read-only file system" ro s.png --png 2.5:s.png
expect_clean_failure "frames on a read-only file system" ro frames --frames frames
expect_clean_failure "GIF filling the file system" full a.gif --gif a.gif
expect_clean_failure "trace filling the file system" full t.jsonl --trace t.jsonl
expect_clean_failure "still filling the file system" full s.png --png 2.5:s.png --scale 8
expect_clean_failure "frames filling the file system" full frames --frames frames
expect_clean_failure "still fits, GIF does not" full a.gif --png 2.5:s.png --gif a.gif
if command -v ffmpeg > /dev/null; then
    expect_clean_failure "video filling the file system" small v.mp4 --video v.mp4
    expect_clean_failure "video filling the file system at once" full v.mp4 --video v.mp4
elif [ -n "${CI:-}" ]; then
    echo "FAIL: ffmpeg is missing (scripts/setup.sh installs it)"
    failed=$((failed + 1))
else
    echo "skipped the video cases: ffmpeg is missing"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
