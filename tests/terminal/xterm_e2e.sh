#!/usr/bin/env bash
# End-to-end tests of title1-capture --terminal in xterm under a private Xvfb, from screenshots
# of the held picture (the frame round its edge, about 4.3 s to 5.3 s into the show):
#
#   xterm_e2e.sh TITLE1_CAPTURE CASE
#
#   aspect: in xterm's default font (cells of 6x13, which xterm gives in the window size) the
#           picture drawn in half blocks is 4:3 within 4 %.
#   sixel:  in xterm -ti vt340 the picture is drawn in sixel graphics, the capture's frame
#           pixel for pixel (95 % of them exact at least), and --stats says so.
#
# Ends with "N passed, N failed"; when Xvfb, xterm, xwd, ImageMagick or python3 is missing, fails
# in CI (CI set) and skips (77) elsewhere.
set -u
capture=$(realpath "$1")
case=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/checks.sh"
need Xvfb xterm xwd convert python3

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT


Xvfb -displayfd 3 -screen 0 640x400x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.err" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { fail "Xvfb started"; finish; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY

"$capture" --png "5.0:$work/frame.png" || { fail "the capture's frame"; finish; }

# Plays the show in an xterm at the top left with OPTIONS; its output is logged to xterm.log.
play_in_xterm() {
    TERM=xterm xterm -geometry 80x24+0+0 "$@" -l -lf "$work/xterm.log" \
        -e sh -c "'$capture' --terminal --stats 2> '$work/err'; echo \$? > '$work/status'; sleep 0.5" &
    pids+=($!)
}
# Screenshots the screen as often as it can from 3.5 s into the show until it is over, then
# looks at them, from the middle of the held picture on, until COMMAND (given a shot) says yes;
# the best result in $work/best. Looking comes after shooting so that a loaded machine cannot
# make the looking miss the held picture.
shoot_until() { # COMMAND...
    echo 0 > "$work/best"
    sleep 3.5
    local n=0
    while [ ! -e "$work/status" ] && [ "$n" -lt 400 ]; do
        n=$((n + 1))
        xwd -root -silent -out "$work/shot-$n.xwd" 2> /dev/null
        sleep 0.02
    done
    # The hold is the last second before the curtain's 0.6 s: the middle of the shots first.
    local order
    order=$(python3 -c "n=$n; m=max(1, n * 2 // 3); print(' '.join(str(i) for i in sorted(range(1, n + 1), key=lambda i: abs(i - m))))")
    for i in $order; do
        convert "xwd:$work/shot-$i.xwd" -crop 520x340+0+0 "$work/shot.png" 2> /dev/null || continue
        "$@" "$work/shot.png" && return 0
    done
    return 1
}
aspect_right() {
    local aspect
    aspect=$(python3 "$here/screenshot_picture.py" aspect "$1" "$work/frame.png")
    python3 -c "import sys; b=float(open('$work/best').read()); a=float('$aspect')
sys.exit(0 if abs(a - 4 / 3) < abs(b - 4 / 3) or b == 0 else 1)" && echo "$aspect" > "$work/best"
    python3 -c "import sys; sys.exit(0 if abs($aspect / (4 / 3) - 1) <= 0.04 else 1)"
}
pixels_exact() {
    local share
    share=$(python3 "$here/screenshot_picture.py" exact "$1" "$work/frame.png" 1 | cut -d' ' -f1)
    python3 -c "import sys; sys.exit(0 if float('$share') > float(open('$work/best').read()) else 1)" &&
        echo "$share" > "$work/best"
    python3 -c "import sys; sys.exit(0 if float('$share') >= 0.95 else 1)"
}
stats_field() { grep -ao '{"pacingError".*}' "$work/xterm.log" | tail -1 | python3 -c "import json, sys
print(json.load(sys.stdin).get('$1', 0))"; }
ended() {
    for _ in $(seq 300); do [ -e "$work/status" ] && break; sleep 0.05; done
    [ "$(cat "$work/status" 2> /dev/null)" = 0 ]
}

case "$case" in
    aspect)
        play_in_xterm
        check "the picture is 4:3 within 4 %" \
            shoot_until aspect_right
        echo "aspect: $(cat "$work/best")"
        check "title1-capture ended with status 0" ended
        check "drawn in half blocks" test "$(stats_field graphics)" = blocks
        ;;
    sixel)
        play_in_xterm -ti vt340
        check "the capture's frame, pixel for pixel (95 % of its lit pixels)" \
            shoot_until pixels_exact
        echo "lit pixels exact: $(cat "$work/best")"
        check "title1-capture ended with status 0" ended
        check "--stats: sixel" test "$(stats_field graphics)" = sixel
        check "--stats: bytes per second" python3 -c "import sys; sys.exit(0 if float('$(stats_field bytesPerSecond)') > 0 else 1)"
        cpu=$(stats_field cpuOverWall)
        echo "cpuOverWall: $cpu, bytesPerSecond: $(stats_field bytesPerSecond)"
        check "CPU well under a core (sanity bound)" python3 -c "import sys; sys.exit(0 if float('$cpu') < 0.25 else 1)"
        ;;
    *)
        echo "unknown case $case"
        exit 2
        ;;
esac
finish
