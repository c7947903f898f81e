#!/usr/bin/env bash
# Measures title1's whole-run figures on this machine, in one go, and writes them to
# docs/performance.md: the headless show at three speeds, the GIF and frame recordings, the
# window under a private Xvfb and the terminal under a private tmux (their --stats figures),
# the web build's sizes when it has been built, and the micro-benchmarks. Wall times are of
# the whole process, start-up included; each headless figure is the median of five runs, and
# a ratio is taken from the same run as its parts.
#
#   scripts/bench.sh [BUILD_DIR]   (default build-bench, configured as RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-bench}
page=docs/performance.md

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTITLE1_BENCHMARKS=ON -DTITLE1_WERROR=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target title1-capture platform_benchmark > /dev/null
cmake --build "$build" -j "$(nproc)" --target recording_benchmark > /dev/null 2>&1 || true
capture="$root/$build/bin/title1-capture"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    [ -S "$work/tmux.sock" ] && tmux -S "$work/tmux.sock" kill-server 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

machine_short="$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores"
goals=()
# A goal, the Python condition that says it is met, and the figure it was judged by.
goal() {
    local verdict="not met"
    python3 -c "import sys; sys.exit(0 if $2 else 1)" && verdict=met
    goals+=("| $1 | $3 | $verdict |")
}
rows=()
row() { rows+=("| $1 | $2 | \`$3\` | $machine_short |"); }
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))" "$1"; }
now_ns() { date +%s%N; }
seconds_since() { python3 -c "print(f'{($(now_ns) - $1) / 1e9:.3f}')"; }
command_line() { echo "title1-capture${*:+ $*}"; }

# Five runs of a headless command with --summary; prints "wall emulated" of the median run.
headless_median() {
    local runs=()
    for _ in 1 2 3 4 5; do
        local start
        start=$(now_ns)
        "$capture" "$@" --summary > summary.json
        runs+=("$(seconds_since "$start") $(json 'd["duration"]' < summary.json)")
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}

for speed in default 0 1000000; do
    args=()
    [ "$speed" != default ] && args=(--loops-per-second "$speed")
    read -r wall emulated <<< "$(headless_median "${args[@]}")"
    label="headless whole show, ${speed/default/default speed}${args:+ loops per second}"
    row "$label: wall time" "$wall s (show $emulated s emulated)" "$(command_line "${args[@]}")"
    row "$label: emulated s per wall s" \
        "$(python3 -c "print(f'{$emulated / $wall:,.0f}')")" "$(command_line "${args[@]}")"
    [ "$speed" = default ] && goal "headless whole show at least 200 times real time" \
        "$emulated / $wall >= 200" "$(python3 -c "print(f'{$emulated / $wall:.0f}x')")"
done

# Recordings: the median of three runs each.
record_median() {
    local walls=()
    for _ in 1 2 3; do
        rm -rf out && mkdir out
        local start
        start=$(now_ns)
        (cd out && "$capture" "$@")
        walls+=("$(seconds_since "$start")")
    done
    printf '%s\n' "${walls[@]}" | sort -n | sed -n 2p
}
wall=$(record_median --gif show.gif)
ours=$(stat -c %s out/show.gif)
goal "GIF of the whole show in at most 0.2 s" "$wall <= 0.2" "$wall s"
row "GIF of the whole show (scale 2): wall time" "$wall s, $ours bytes" \
    "$(command_line --gif show.gif)"
# The same GIF through an optimiser of GIF files, for its size: the median of three runs.
if command -v gifsicle > /dev/null; then
    optimiser_walls=()
    for _ in 1 2 3; do
        start=$(now_ns)
        gifsicle -O3 out/show.gif -o out/optimised.gif
        optimiser_walls+=("$(seconds_since "$start")")
    done
    theirs=$(stat -c %s out/optimised.gif)
    row "the same GIF after gifsicle -O3 ($(gifsicle --version | head -1 | sed 's/.* //'))" \
        "$(printf '%s\n' "${optimiser_walls[@]}" | sort -n | sed -n 2p) s, $theirs bytes" \
        "gifsicle -O3 show.gif -o optimised.gif"
    goal "GIF at most 5 % larger than gifsicle -O3 makes it" "$ours <= 1.05 * $theirs" \
        "$(python3 -c "print(f'{$ours / $theirs:.3f}')") of its size"
fi
wall=$(record_median --frames frames)
row "every frame as PNG: wall time" \
    "$wall s, $(find out/frames -type f | wc -l) files, $(du -sb out/frames | cut -f1) bytes" \
    "$(command_line --frames frames)"

# Live hosts: one unskipped run for pacing and CPU, one with a live Space at about 3 s for the
# key latency.
stats_row() {
    local host=$1 file=$2 command=$3
    row "$host: CPU over wall" "$(json 'd["cpuOverWall"]' < "$file")" "$command"
    row "$host: pacing error" "$(json 'd["pacingError"]' < "$file")" "$command"
    row "$host: frames skipped" "$(json 'd["framesSkipped"]' < "$file")" "$command"
    row "$host: release jitter p99" "$(json 'd["releaseJitterMs"]["p99"]' < "$file") ms" "$command"
}
latency_row() {
    row "$1: key latency" "$(json '", ".join(f"{v:.2f}" for v in d["keyLatencyMs"]) or "none seen"' < "$2") ms" "$3"
}

if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5> display 2> xvfb.err &
    pids+=($!)
    for _ in $(seq 100); do [ -s display ] && break; sleep 0.05; done
    export DISPLAY=":$(cat display)" SDL_VIDEODRIVER=x11
    "$capture" --window --stats > window.json
    stats_row "window under Xvfb" window.json "$(command_line --window --stats)"
    cpu=$(json 'd["cpuOverWall"]' < window.json)
    pacing=$(json 'd["pacingError"]' < window.json)
    goal "window CPU over wall at most 0.02" "$cpu <= 0.02" "$cpu"
    goal "window pacing error under 0.01" "$pacing < 0.01" "$pacing"
    "$capture" --window --stats > window-key.json &
    app=$!
    sleep 3
    window=$(xdotool search --onlyvisible --pid "$app" 2> /dev/null | head -1 || true)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" key space
    wait "$app"
    latency_row "window under Xvfb" window-key.json \
        "$(command_line --window --stats), xdotool key space at about 3 s"
fi

if command -v tmux > /dev/null; then
    tmux -S tmux.sock -f /dev/null new-session -d -s bench -x 160 -y 50 -c "$work"
    tmux -S tmux.sock set-option -g status off > /dev/null
    # Runs the terminal host in the pane; its --stats line is read back from the pane.
    in_terminal() {
        rm -f done
        tmux -S tmux.sock send-keys -t bench "clear; $capture --terminal --stats 2> err; touch done" Enter
        if [ -n "${1:-}" ]; then
            sleep "$1"
            tmux -S tmux.sock send-keys -t bench Space
        fi
        for _ in $(seq 600); do [ -e done ] && break; sleep 0.05; done
        tmux -S tmux.sock capture-pane -p -J -t bench | grep -o '{"pacingError".*}' | tail -1
    }
    in_terminal > terminal.json
    stats_row "terminal under tmux (160x50)" terminal.json "$(command_line --terminal --stats)"
    row "terminal under tmux (160x50): bytes per frame, median" \
        "$(json 'd["bytesPerFrame"]["median"]' < terminal.json)" "$(command_line --terminal --stats)"
    in_terminal 3 > terminal-key.json
    latency_row "terminal under tmux (160x50)" terminal-key.json \
        "$(command_line --terminal --stats), tmux send-keys Space at about 3 s"
fi

site="$root/build-web/site"
if [ -d "$site" ]; then
    total=0
    for file in "$site"/*; do
        size=$(stat -c %s "$file")
        total=$((total + size))
        row "web site: $(basename "$file")" "$size bytes ($(gzip -9c "$file" | wc -c) gzipped)" \
            "scripts/build-web.sh"
    done
    row "web site: all files" "$total bytes" "scripts/build-web.sh"
fi

# Micro-benchmarks: the time of one call, or of one pass or pixel where the name says so.
"$root/$build/benchmarks/platform_benchmark" --benchmark_min_time=0.2 --benchmark_format=json \
    > platform.json 2> /dev/null
poll=$(json '[b["real_time"] for b in d["benchmarks"] if b["name"] == "pollNothingPending"][0]' < platform.json)
goal "pollEvents with nothing pending at most 2 ns" "$poll <= 2" "$(python3 -c "print(f'{$poll:.2f} ns')")"
python3 - platform.json "$machine_short" >> micro.md << 'EOF'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    unit = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
    extra = "".join(f", {k} {v * 1e9:.3g} ns" for k, v in b.items() if k in ("pass", "pixel", "character"))
    print(f"| {b['name']} | {b['real_time'] * unit:,.1f} ns{extra} | `platform_benchmark` | {sys.argv[2]} |")
EOF
if [ -x "$root/$build/benchmarks/recording_benchmark" ]; then
    "$root/$build/benchmarks/recording_benchmark" --benchmark_min_time=0.2 --benchmark_format=json \
        > recording.json 2> /dev/null
    python3 - recording.json "$machine_short" >> micro.md << 'EOF'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1}[b["time_unit"]]
    print(f"| {b['name']} | {b['real_time'] * unit:,.1f} ms | `recording_benchmark` | {sys.argv[2]} |")
EOF
fi

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
{
    echo "# Performance"
    echo
    echo "Measured by \`scripts/bench.sh\` in one run on $(date -u '+%Y-%m-%d %H:%M UTC'), on one machine:"
    echo "$machine; build \`$build\` (RelWithDebInfo). Wall times are of the whole process, start-up"
    echo "included (a --loops-per-second run also makes the probe run that finds its pass cost);"
    echo "headless figures are the median of five runs, recordings of three. The live hosts' figures"
    echo "are their own --stats; the machine was shared with other work while it ran."
    echo
    echo "| figure | value | command | machine |"
    echo "|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    echo
    echo "## Goals"
    echo
    echo "| goal | figure | verdict |"
    echo "|---|---|---|"
    printf '%s\n' "${goals[@]}"
    echo
    echo "## Micro-benchmarks"
    echo
    echo "| benchmark | time | program in \`$build/benchmarks\` | machine |"
    echo "|---|---|---|---|"
    cat micro.md
} > "$root/$page"
echo "wrote $page"
