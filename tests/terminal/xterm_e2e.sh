#!/usr/bin/env bash
# End-to-end tests of title1-capture --terminal in real terminals under a private Xvfb, from
# screenshots of the held picture (the frame round its edge, about 4.3 s to 5.3 s into the show):
#
#   xterm_e2e.sh TITLE1_CAPTURE CASE
#
#   aspect: in xterm's default font (cells of 6x13, which xterm gives in the window size) the
#           picture drawn in half blocks is 4:3 within 4 %.
#   sixel:  in xterm -ti vt340 the picture is drawn in sixel graphics, the capture's frame
#           pixel for pixel at 4:3 (95 % of its lit pixels exact at least), margins black, and
#           --stats says so.
#   mlterm, konsole-sixel: the same in mlterm and konsole, which replace the cells an image
#           touches rather than draw over them (konsole with TITLE1_GRAPHICS=sixel: it also
#           answers the kitty graphics protocol's query).
#   konsole, kitty: the same drawn with the kitty graphics protocol, which both answer.
#   vte:    in xfce4-terminal (VTE, which gives its cells' size only as its window's, CSI 14 t)
#           the half-block picture is 4:3 within 2 %.
#
# Each prints the bytes and the CPU of the whole show and the picture's aspect. Ends with
# "N passed, N failed"; when Xvfb, the terminal, xwd, ImageMagick or python3 is missing, or kitty
# cannot start (it needs OpenGL, here a software one), fails in CI (CI set) and skips (77)
# elsewhere.
set -u
capture=$(realpath "$1")
case=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/checks.sh"
need Xvfb xwd convert python3 script
case "$case" in
    aspect | sixel) need xterm ;;
    mlterm) need mlterm ;;
    konsole | konsole-sixel) need konsole ;;
    kitty) need kitty ;;
    vte) need xfce4-terminal ;;
esac

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT


Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.err" &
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
# Plays the show in another terminal, given as a command that runs what follows it; the
# program's output is logged to term.log by script(1), on a pty of the terminal's size.
play_in() { # ENVIRONMENT TERMINAL-COMMAND...
    local environment=$1
    shift
    "$@" sh -c "$environment script -qfec '$capture --terminal --stats' '$work/term.log' 2> '$work/err'
echo \$? > '$work/status'; sleep 0.5" > "$work/terminal.out" 2>&1 &
    pids+=($!)
    # Shots start from the program's first byte: a terminal may take a while to start.
    for _ in $(seq 400); do [ -s "$work/term.log" ] && break; sleep 0.05; done
    [ -s "$work/term.log" ]
}
crop=520x340+0+0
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
        convert "xwd:$work/shot-$i.xwd" -crop "$crop" +repage "$work/shot.png" 2> /dev/null || continue
        "$@" "$work/shot.png" && return 0
    done
    return 1
}
within=0.04
aspect_right() {
    local aspect
    aspect=$(python3 "$here/screenshot_picture.py" aspect "$1" "$work/frame.png")
    python3 -c "import sys; b=float(open('$work/best').read()); a=float('$aspect')
sys.exit(0 if abs(a - 4 / 3) < abs(b - 4 / 3) or b == 0 else 1)" && echo "$aspect" > "$work/best"
    python3 -c "import sys; sys.exit(0 if abs($aspect / (4 / 3) - 1) <= $within else 1)"
}
pixels_exact() {
    local share
    share=$(python3 "$here/screenshot_picture.py" exact "$1" "$work/frame.png" 1 | cut -d' ' -f1)
    python3 -c "import sys; sys.exit(0 if float('$share') > float(open('$work/best').read()) else 1)" &&
        { echo "$share" > "$work/best"; cp "$1" "$work/best.png"; }
    python3 -c "import sys; sys.exit(0 if float('$share') >= 0.95 else 1)"
}
margins_black() {
    local share
    share=$(python3 "$here/screenshot_picture.py" margins "$work/best.png" "$work/frame.png" 1)
    echo "margins black: $share"
    python3 -c "import sys; sys.exit(0 if float('$share') >= 0.99 else 1)"
}
log=xterm.log
stats_field() { grep -ao '{"pacingError".*}' "$work/$log" | tail -1 | python3 -c "import json, sys
print(json.load(sys.stdin).get('$1', 0))"; }
# The held picture exact and 4:3, margins black, drawn as GRAPHICS, and what it cost.
picture_checks() { # GRAPHICS
    check "the capture's frame at 4:3, pixel for pixel (95 % of its lit pixels)" \
        shoot_until pixels_exact
    echo "lit pixels exact: $(cat "$work/best")"
    check "margins black round the picture" margins_black
    echo "aspect: $(python3 "$here/screenshot_picture.py" aspect "$work/best.png" "$work/frame.png")"
    check "title1-capture ended with status 0" ended
    check "--stats: $1" test "$(stats_field graphics)" = "$1"
    echo "bytesWritten: $(stats_field bytesWritten), cpuOverWall: $(stats_field cpuOverWall)"
}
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
    vte)
        log=term.log crop=820x480+0+0 within=0.02
        mkdir -m 700 "$work/runtime"
        export XDG_RUNTIME_DIR="$work/runtime"
        play_in "" xfce4-terminal --disable-server --geometry=80x24+0+0 --hide-menubar \
            --hide-toolbar --hide-scrollbar -x || { fail "xfce4-terminal started"; finish; }
        check "the picture is 4:3 within 2 %" shoot_until aspect_right
        echo "aspect: $(cat "$work/best")"
        check "title1-capture ended with status 0" ended
        check "drawn in half blocks" test "$(stats_field graphics)" = blocks
        echo "bytesWritten: $(stats_field bytesWritten), cpuOverWall: $(stats_field cpuOverWall)"
        ;;
    mlterm)
        log=term.log crop=800x460+0+0
        play_in "" mlterm --sb=false -g 80x24+0+0 -e || { fail "mlterm started"; finish; }
        picture_checks sixel
        ;;
    konsole | konsole-sixel)
        log=term.log crop=760x560+0+0
        mkdir -m 700 "$work/runtime"
        export XDG_RUNTIME_DIR="$work/runtime"
        graphics=""
        [ "$case" = konsole-sixel ] && graphics="TITLE1_GRAPHICS=sixel"
        play_in "$graphics" konsole --nofork --hide-menubar \
            --hide-tabbar -p TerminalColumns=80 -p TerminalRows=24 -e ||
            { fail "konsole started"; finish; }
        picture_checks "$([ "$case" = konsole ] && echo kitty || echo sixel)"
        ;;
    kitty)
        log=term.log crop=760x480+0+0
        # No GPU here: Mesa's software rasteriser.
        export LIBGL_ALWAYS_SOFTWARE=1
        if ! play_in "" kitty --config NONE -o initial_window_width=80c \
            -o initial_window_height=24c -o remember_window_size=no; then
            [ -n "${CI:-}" ] && { fail "kitty started: $(tail -1 "$work/terminal.out")"; finish; }
            echo "skipped: kitty cannot start here: $(tail -1 "$work/terminal.out")"
            exit 77
        fi
        picture_checks kitty
        ;;
    sixel)
        play_in_xterm -ti vt340
        picture_checks sixel
        check "--stats: bytes per second" python3 -c "import sys; sys.exit(0 if float('$(stats_field bytesPerSecond)') > 0 else 1)"
        cpu=$(stats_field cpuOverWall)
        echo "cpuOverWall: $cpu, bytesPerSecond: $(stats_field bytesPerSecond)"
        # A sanity bound, which a loop that never waits exceeds; the sanitizer build draws
        # several times slower and is held only to less than a whole core.
        cpu_bound=0.25
        [ -n "${TITLE1_INSTRUMENTED_BUILD:-}" ] && cpu_bound=0.95
        check "CPU well under a core (sanity bound)" python3 -c "import sys; sys.exit(0 if float('$cpu') < $cpu_bound else 1)"
        ;;
    *)
        echo "unknown case $case"
        exit 2
        ;;
esac
finish
