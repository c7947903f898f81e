#!/usr/bin/env bash
# Measures title1's whole-run figures on this machine, in one go, and writes them to
# docs/performance.md: the headless show at three speeds, the GIF and frame recordings, the
# window under a private Xvfb and the terminal under a private tmux (their --stats figures), the
# terminal at each colour level, on a 20 KB/s link and in xterm (its aspect, sixel), the grey
# share of palette colours, the web build's sizes and its page in Chromium (tests/web/bench.js)
# when it has been built, and the micro-benchmarks. Wall times are of the whole process, start-up
# included; each headless figure is the median of five runs, and a ratio is taken from the same
# run as its parts.
#
#   scripts/bench.sh [BUILD_DIR]   (default build-bench, configured as RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-bench}
page=docs/performance.md

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTITLE1_BENCHMARKS=ON -DTITLE1_WERROR=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target title1-capture window_floor platform_benchmark > /dev/null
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
# An expression of d, the JSON object in FILE, and v, the numbers after it.
from_file() { # FILE EXPRESSION NUMBER...
    python3 -c "import json,sys; d=json.load(open(sys.argv[1])); v=[float(a) for a in sys.argv[3:]]
print(eval(sys.argv[2]))" "$@"
}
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

# A private Xvfb of the given screen size; sets DISPLAY. Stopped by cleanup, or stop_x.
start_x() {
    rm -f display
    Xvfb -displayfd 5 -screen 0 "$1x24" -nolisten tcp -noreset 5> display 2> xvfb.err &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 100); do [ -s display ] && break; sleep 0.05; done
    export DISPLAY=":$(cat display)" SDL_VIDEODRIVER=x11
}
stop_x() { kill "$xvfb" 2> /dev/null || true; wait "$xvfb" 2> /dev/null || true; }
# Runs a command to its end, its --stats line into FILE; prints "cpu wall peakMiB" of the whole
# process from the kernel's own accounting. With SIZE, the window is resized to it once shown.
whole_process() {
    local file=$1 size=$2
    shift 2
    python3 - "$file" "$size" "$@" << 'EOF2'
import os, subprocess, sys, time
out, size, command = sys.argv[1], sys.argv[2], sys.argv[3:]
start = time.monotonic()
child = subprocess.Popen(command, stdout=open(out, "w"))
if size != "-":
    for _ in range(400):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(child.pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowsize", found[0], *size.split("x")])
            break
        time.sleep(0.01)
_, status, usage = os.wait4(child.pid, 0)
wall = time.monotonic() - start
print(f"{usage.ru_utime + usage.ru_stime:.4f} {wall:.4f} {usage.ru_maxrss / 1024:.1f}")
EOF2
}
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

# The window at a size, against window_floor, the plainest SDL presenter of the same frames at
# the same size: pairs run in turn, so that a drift in the machine's speed touches both alike.
window_row() {
    local screen=$1 size=$2 pairs=5
    start_x "$screen"
    local loops=() floors=() ratios=() cpus=() walls=() peaks=() fcpus=() fwalls=() fpeaks=()
    for _ in $(seq "$pairs"); do
        read -r cpu wall peak <<< "$(whole_process window.json "$size" "$capture" --window --stats)"
        read -r fcpu fwall fpeak <<< "$(whole_process floor.json - "$root/$build/benchmarks/window_floor" "$size")"
        local loop floor
        loop=$(json 'd["cpuOverWall"]' < window.json)
        floor=$(json 'd["cpuOverWall"]' < floor.json)
        loops+=("$loop") floors+=("$floor") cpus+=("$cpu") walls+=("$wall") peaks+=("$peak")
        fcpus+=("$fcpu") fwalls+=("$fwall") fpeaks+=("$fpeak")
        ratios+=("$(python3 -c "print(f'{$loop / $floor:.3f}')")")
    done
    stop_x
    local label="window $size on Xvfb $screen, CPU drawing"
    local cmd="title1-capture --window --stats"
    local cpu wall
    cpu=$(median "${cpus[@]}")
    wall=$(median "${walls[@]}")
    row "$label: --stats cpuOverWall (median of $pairs)" "$(median "${loops[@]}")" "$cmd"
    row "$label: whole process CPU / wall" "$cpu s / $wall s = $(python3 -c "print(f'{$cpu / $wall:.4f}')")" "$cmd"
    row "$label: peak memory" "$(median "${peaks[@]}") MiB" "$cmd"
    row "$label: floor cpuOverWall, whole CPU / wall, peak" \
        "$(median "${floors[@]}"); $(median "${fcpus[@]}") s / $(median "${fwalls[@]}") s; $(median "${fpeaks[@]}") MiB" \
        "window_floor $size"
    row "$label: in the loop over the floor (median of pairs)" "$(median "${ratios[@]}")x" \
        "$cmd vs window_floor"
    if [ "$size" = "-" ] || [ "$size" = 960x720 ]; then
        local share
        share=$(python3 -c "print(f'{$cpu / $wall:.4f}')")
        goal "window whole process at most 0.02 of a core (960x720)" "$share <= 0.02" "$share"
        goal "window peak memory at most 40 MiB (960x720)" "$(median "${peaks[@]}") <= 40" "$(median "${peaks[@]}") MiB"
        goal "window loop at most 1.3x the floor (960x720)" "$(median "${ratios[@]}") <= 1.3" "$(median "${ratios[@]}")x"
    fi
}

if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
    # 1280x1024: the window starts at 960x720, 80 % of the screen in whole steps of 320x240.
    window_row 1280x1024 960x720
    window_row 3200x2000 2560x1600
    start_x 1280x1024
    "$capture" --window --stats > window.json
    stats_row "window under Xvfb (960x720)" window.json "$(command_line --window --stats)"
    pacing=$(json 'd["pacingError"]' < window.json)
    goal "window pacing error under 0.01" "$pacing < 0.01" "$pacing"
    "$capture" --window --stats > window-key.json &
    app=$!
    sleep 3
    window=$(xdotool search --onlyvisible --pid "$app" 2> /dev/null | head -1 || true)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" key space
    wait "$app"
    latency_row "window under Xvfb (960x720)" window-key.json \
        "$(command_line --window --stats), xdotool key space at about 3 s"
    stop_x
fi

if command -v tmux > /dev/null; then
    tmux -S tmux.sock -f /dev/null new-session -d -s bench -x 160 -y 50 -c "$work" \
        "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color PS1='$ ' bash --norc --noprofile"
    tmux -S tmux.sock set-option -g status off > /dev/null
    # Runs the terminal host in the pane with the environment given; its --stats line is read
    # back from the pane. KEY_AT: a Space sent that many seconds in.
    in_terminal() { # KEY_AT ENV...
        local key_at=$1
        shift
        rm -f done
        tmux -S tmux.sock send-keys -t bench \
            "clear; env $* $capture --terminal --stats 2> err; touch done" Enter
        if [ -n "$key_at" ]; then
            sleep "$key_at"
            tmux -S tmux.sock send-keys -t bench Space
        fi
        for _ in $(seq 600); do [ -e done ] && break; sleep 0.05; done
        tmux -S tmux.sock capture-pane -p -J -t bench | grep -o '{"pacingError".*}' | tail -1
    }
    in_terminal "" COLORTERM=truecolor > terminal.json
    stats_row "terminal under tmux (160x50)" terminal.json "$(command_line --terminal --stats)"
    row "terminal under tmux (160x50): bytes per frame, median" \
        "$(json 'd["bytesPerFrame"]["median"]' < terminal.json)" "$(command_line --terminal --stats)"
    for level in 24bit 256 16; do
        in_terminal "" TITLE1_COLOURS=$level > "terminal-$level.json"
        row "terminal under tmux (160x50), $level colours: bytes, CPU over wall" \
            "$(from_file "terminal-$level.json" '"{:,} bytes, {:.4f}".format(d["bytesWritten"], d["cpuOverWall"])')" \
            "TITLE1_COLOURS=$level $(command_line --terminal --stats)"
    done
    in_terminal 3 COLORTERM=truecolor > terminal-key.json
    latency_row "terminal under tmux (160x50)" terminal-key.json \
        "$(command_line --terminal --stats), tmux send-keys Space at about 3 s"
fi

# A terminal at the end of a slow link: a pty read at 20 KB/s that answers as tmux does.
slow_link() { # SIZE ACTIONS...
    local size=$1
    shift
    env -u COLORTERM TERM=xterm-256color PYTHONCOERCECLOCALE=0 python3 \
        "$root/tests/terminal/fake_terminal.py" --size "$size" --rate 20000 --da1 '?1;2' \
        --da2 '>84;0;0' --output slow.bin "$@" -- "$capture" --terminal --stats
}
if command -v python3 > /dev/null; then
    show=$("$capture" --summary | json 'd["duration"]')
    slow_link 160x50 > slow.json
    late=$(from_file slow.json '"%.2f" % (d["leftAt"] - v[0])' "$show")
    dropped=$(grep -ao '"picturesDropped":[0-9]*' slow.bin | tail -1 | cut -d: -f2)
    row "terminal on a 20 KB/s link (160x50, 256 colours): the show's end after its time" \
        "$late s, $dropped pictures dropped" "tests/terminal/fake_terminal.py --rate 20000"
    goal "terminal on a 20 KB/s link: the show ends within 0.8 s of its time" "$late <= 0.8" "$late s"
    worst=0
    for at in 4.3 5.0; do
        slow_link 160x50 --at "$at:key:\\x20" > slow-key.json
        took=$(from_file slow-key.json '"%.2f" % (d["leftAt"] - d["actions"][0])')
        worst=$(python3 -c "print(max($worst, $took))")
    done
    row "terminal on a 20 KB/s link (160x50): Space to the end, the worst of two (at 4.3 s, 5.0 s)" \
        "$worst s" "tests/terminal/fake_terminal.py --rate 20000 --at 4.3:key:\\x20"
    goal "terminal on a 20 KB/s link: Space skips within 1.2 s" "$worst <= 1.2" "$worst s"
fi

# xterm under its own private Xvfb: the picture's 4:3 in its default font, and sixel graphics.
if command -v xterm > /dev/null && command -v Xvfb > /dev/null; then
    aspect=$(bash "$root/tests/terminal/xterm_e2e.sh" "$capture" aspect | sed -n 's/^aspect: //p')
    row "terminal in xterm (80x24 of 6x13 cells): the picture's width over its height" \
        "$aspect (4:3 = 1.3333)" "tests/terminal/xterm_e2e.sh, from a screenshot"
    goal "terminal in xterm's default font: 4:3 within 4 %" \
        "abs(${aspect:-0} / (4 / 3) - 1) <= 0.04" "$aspect"
    sixel=$(bash "$root/tests/terminal/xterm_e2e.sh" "$capture" sixel)
    exact=$(sed -n 's/^lit pixels exact: //p' <<< "$sixel")
    cpu=$(sed -n 's/^cpuOverWall: \([^,]*\),.*/\1/p' <<< "$sixel")
    rate=$(sed -n 's/.*bytesPerSecond: //p' <<< "$sixel")
    row "terminal in xterm -ti vt340 (80x24): sixel, CPU over wall and bytes per second" \
        "$cpu, $rate B/s, $exact of the lit pixels exact" "tests/terminal/xterm_e2e.sh sixel"
    goal "sixel in xterm: CPU at most 0.05 of a core" "${cpu:-1} <= 0.05" "$cpu"
    goal "sixel in xterm: 95 % of the picture's points exact" "${exact:-0} >= 0.95" "$exact"
fi

# The share of the picture's coloured pixels that a palette terminal shows grey, over the show.
if cmake --build "$root/$build" -j "$(nproc)" --target terminal_tests > /dev/null 2>&1; then
    "$root/$build/tests/terminal_tests" --gtest_filter='GreyShare.*' > grey.txt 2>&1 || true
    for size in 40x12 160x50; do
        share=$(sed -n "s/^grey share at $size, 256 colours: \([0-9.]*\) %/\1/p" grey.txt)
        row "terminal at 256 colours ($size): coloured pixels shown grey, whole show" "$share %" \
            "terminal_tests --gtest_filter=GreyShare.*"
        limit=$([ "$size" = 40x12 ] && echo 30 || echo 10)
        goal "terminal at 256 colours ($size): at most $limit % of coloured pixels grey" \
            "${share:-100} <= $limit" "$share %"
    done
fi

site="$root/build-web/site"
if [ -d "$site" ]; then
    for file in "$site"/*; do
        row "web site: $(basename "$file")" \
            "$(node -e '
                const zlib = require("node:zlib"), bytes = require("node:fs").readFileSync(process.argv[1]);
                const brotli = zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } });
                console.log(`${bytes.length} bytes (${zlib.gzipSync(bytes, { level: 9 }).length} gzipped, ${brotli.length} brotli)`);' "$file")" \
            "scripts/build-web.sh"
    done
    row "web site: every file but title1.html together" \
        "$(find "$site" -type f ! -name title1.html -exec cat {} + | wc -c) bytes" "scripts/build-web.sh"
    single_raw=$(stat -c %s "$site/title1.html")
    single_gzip=$(gzip -9c "$site/title1.html" | wc -c)
    goal "title1.html at most 200 KB raw and 80 KB gzipped" \
        "$single_raw <= 204800 and $single_gzip <= 81920" "$single_raw bytes, $single_gzip gzipped"

    # The page in Chromium: main-thread cost, pacing with the CPU slowed down, a slow link.
    if command -v chromium > /dev/null && [ -d "$root/tests/web/node_modules/playwright-core" ]; then
        node "$root/tests/web/bench.js" "$site" 3 > web.json
        # Rows as "row|FIGURE|VALUE" and goals as "goal|GOAL|MET|FIGURE", one a line.
        python3 - web.json > web-rows.txt << 'EOF'
import json, sys
d = json.load(open(sys.argv[1]))
showS = 5.884  # the show's emulated length, unskipped
def out(*fields): print("|".join(str(f) for f in fields))
for size, r in d["taskOverWall"].items():
    out("row", f"web page at {size}: main-thread task time over wall, median of 3 (range)",
        f"{r['median']:.3f} ({r['min']:.3f}-{r['max']:.3f})")
for size, r in d["floorTaskOverWall"].items():
    out("row", f"floor page at {size} (repaints a 320x200 canvas every rendering step), same run: task time over wall, median of 3 (range)",
        f"{r['median']:.3f} ({r['min']:.3f}-{r['max']:.3f})")
task = d["taskOverWall"]["1280x800"]["median"]
out("goal", "web page at 1280x800: main-thread task time over wall at most 0.06", task <= 0.06, f"{task:.3f}")
floor = d["floorTaskOverWall"]["1280x800"]["median"]
out("goal", "web page at 1280x800: main-thread task time over wall at most the floor page's", task <= floor,
    f"{task:.3f} against {floor:.3f}")
for rate, runs in d["throttled"].items():
    out("row", f"web page, CPU {rate} slower: longest gap between painted frames, 3 runs",
        ", ".join(f"{r['paintGapMaxMs']:.0f}" for r in runs) + " ms")
    out("row", f"web page, CPU {rate} slower: the show's wall length, 3 runs",
        ", ".join(f"{r['showMs'] / 1000:.2f}" for r in runs) + " s")
    out("row", f"web page, CPU {rate} slower: Escape's latency, 3 runs",
        ", ".join(f"{v:.1f}" for r in runs for v in r["keyLatencyMs"]) + " ms")
gap = max(r["paintGapMaxMs"] for r in d["throttled"]["4x"])
off = max(abs(r["showMs"] / 1000 / showS - 1) for r in d["throttled"]["4x"])
out("goal", "web page, CPU 4x slower: no gap between painted frames over 100 ms", gap <= 100, f"{gap:.0f} ms")
out("goal", "web page, CPU 4x slower: the show within 10 % of its length", off <= 0.1, f"{100 * off:.1f} % off")
out("row", "web page: first picture after navigation, local server, median of 3",
    f"{d['firstPictureMs']['median']:.0f} ms")
for key, name in [("slowLink", "the site"), ("slowLinkGzip", "the site, gzip-encoded"),
                  ("singleFileSlowLink", "title1.html"), ("singleFileSlowLinkGzip", "title1.html, gzip-encoded")]:
    if key in d:
        out("row", f"web page at 400 kbit/s, 400 ms latency, {name}: first paint / first picture, 3 runs",
            "; ".join(f"{r['firstPaintMs']:.0f} / {r['firstPictureMs']:.0f} ms" for r in d[key]))
EOF
        while IFS='|' read -r kind first second third; do
            if [ "$kind" = row ]; then
                row "$first" "$second" "node tests/web/bench.js build-web/site 3"
            else
                goals+=("| $first | $third | $([ "$second" = True ] && echo met || echo "not met") |")
            fi
        done < web-rows.txt
    fi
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
