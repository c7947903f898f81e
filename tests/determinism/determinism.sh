#!/usr/bin/env bash
# The same command gives the same files, byte for byte: the trace, the GIF, a PNG still and
# every PNG frame, over RUNS runs of one title1-capture, and (given a second one, such as the
# sanitizer build's) from that program too. Prints "N passed, N failed".
#
#   determinism.sh CAPTURE [OTHER_CAPTURE] [RUNS]   (RUNS defaults to 10)
set -uo pipefail
capture=$(realpath "$1")
other=${2:+$(realpath "$2")}
runs=${3:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each scenario is one command line; every output lands in the run's own folder.
scenarios=(
    "--png 2.5:still.png --gif show.gif --frames frames --trace trace.jsonl"
    "--loops-per-second 1000000 --key space@3.1 --key Esc+Shift@3.2 --key enter@4.25 --gif show.gif --trace trace.jsonl --png 3.3:still.png"
    "--loops-per-second 0 --key esc@40 --trace trace.jsonl --png 41:still.png"
)

source "$(dirname "$0")/../support/checks.sh"
# Runs scenario $2 with program $1 in folder $3 and prints a checksum line per output file.
manifest() {
    mkdir -p "$3"
    (cd "$3" && "$1" $2 > summary.txt 2> errors.txt) || { echo "exit status $? from $1 $2"; return; }
    (cd "$3" && find . -type f ! -name errors.txt -print0 | sort -z | xargs -0 md5sum)
}

# Passes when the two manifests are the same, else shows where they part.
same() { # NAME MANIFEST OTHER_MANIFEST
    if [ "$2" = "$3" ]; then
        pass "$1"
    else
        fail "$1"
        diff <(echo "$2") <(echo "$3") | head -5
    fi
}

for i in "${!scenarios[@]}"; do
    scenario=${scenarios[$i]}
    reference=$(manifest "$capture" "$scenario" "$work/$i-ref")
    if [ "$(echo "$reference" | wc -l)" -lt 3 ]; then
        fail "scenario $i made too little: $reference"
        continue
    fi
    for run in $(seq 2 "$runs"); do
        same "scenario $i, run $run of $runs is the same" "$reference" \
            "$(manifest "$capture" "$scenario" "$work/$i-$run")"
        rm -rf "$work/$i-$run"
    done
    if [ -n "$other" ]; then
        same "scenario $i is the same from $capture and $other" "$reference" \
            "$(manifest "$other" "$scenario" "$work/$i-other")"
    fi
    rm -rf "$work/$i-ref" "$work/$i-other"
done
finish
