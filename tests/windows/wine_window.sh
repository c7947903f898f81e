#!/usr/bin/env bash
# The window of the Windows build under wine, on a private Xvfb: the held picture of the show
# in title1.exe's window against title1-capture --png of the same frame, the window's close
# (WM_DELETE_WINDOW, which wine turns into WM_CLOSE) ending it with status 0, F11 to fullscreen
# and back, Esc typed into title1-capture.exe --window skipping the show, and --window with
# scripted keys writing the trace the Linux build writes headless, byte for byte, with --stats
# after it. Sourced by tests/windows/wine_test.sh, whose checks it adds to: it needs $linux,
# $windows_build and $work.
# shellcheck disable=SC2154 # those three are the sourcing script's
window_tests() {
    if ! command -v Xvfb > /dev/null || ! command -v xdotool > /dev/null ||
        ! command -v /usr/bin/import > /dev/null || ! /usr/bin/python3 -c 'import Xlib' 2> /dev/null; then
        [ -n "${CI:-}" ] && { fail "the window: Xvfb, xdotool, import or python3-xlib is missing"; return; }
        echo "skipped: the window (Xvfb, xdotool, import or python3-xlib is missing)"
        return
    fi
    local out=$work/window here
    here=$(dirname "${BASH_SOURCE[0]}")
    mkdir -p "$out"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5> "$out/display" \
        2> "$out/xvfb.err" &
    local xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$out/display" ] && xdotool getdisplaygeometry > /dev/null 2>&1 && break
        sleep 0.05
    done
    # wine-run.sh keeps its programs off any display: wine is run here as it runs there, in the
    # prefix it has made by now.
    local -x DISPLAY WINEPREFIX=${TITLE1_WINEPREFIX:-$PWD/build-windows/wineprefix} WINEDEBUG=-all
    DISPLAY=":$(cat "$out/display")"
    # The prefix's desktop takes its size from the display of the first program that needed one,
    # for as long as its server lives: a server kept alive from the programs run without a
    # display gives every window here a 1024x768 screen. A server of this display's own, kept
    # alive as the one before it.
    wineserver -k 2> /dev/null
    wineserver -w 2> /dev/null
    wineserver -p60 2> /dev/null || true
    local bin=$windows_build/bin

    # Scripted keys, beside the rest (the window waits for nobody): the same trace as the Linux
    # build's headless run, and the figures after it.
    "$linux" --key esc@2.5 --trace "$out/linux.jsonl"
    (cd "$out" && exec wine "$bin/title1-capture.exe" --window --key esc@2.5 \
        --trace windows.jsonl --stats > "$out/stats.out" 2> "$out/stats.err") &
    local scripted=$!

    # The picture held still from 4.33 s to 5.30 s, shot until one shot shows it, then closed.
    "$linux" --png "4.8:$out/reference.png" > /dev/null
    (cd "$out" && exec wine "$bin/title1.exe" > "$out/title1.out" 2> "$out/title1.err") &
    local app=$! window="" matched=false
    for _ in $(seq 400); do
        window=$(xdotool search --onlyvisible --name '^title1$' 2> /dev/null | head -1)
        [ -n "$window" ] || ! kill -0 "$app" 2> /dev/null && break
        sleep 0.05
    done
    if [ -n "$window" ]; then
        pass "title1.exe opened its window"
        local geometry
        geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
        [ "$geometry" = 960x720 ] && pass "title1.exe: start size $geometry" ||
            fail "title1.exe: start size $geometry"
        # Each shot with the program stopped, so that it shows one frame however long the shot
        # takes; continued, its pacer moves its anchor and goes on from where it was, so that a
        # shot falls in the hold however slow the machine.
        sleep 4.2
        while kill -0 "$app" 2> /dev/null; do
            kill -STOP "$app"
            /usr/bin/import -window "$window" "png:$out/shot.png" 2> /dev/null &&
                /usr/bin/python3 "$here/../window/compare_picture.py" "$out/reference.png" \
                    "$out/shot.png" >> "$out/compare.log" && matched=true
            kill -CONT "$app"
            $matched && break
            sleep 0.1
        done
        $matched && pass "title1.exe: the held picture as title1-capture --png makes it" ||
            fail "title1.exe: no shot showed the held picture: $(tail -2 "$out/compare.log")"
        /usr/bin/python3 "$here/../window/close_window.py" "$window"
    else
        fail "title1.exe opened no window: $(cat "$out/title1.err")"
    fi
    local status
    wait "$app"
    status=$?
    [ "$status" = 0 ] && [ ! -s "$out/title1.err" ] && pass "title1.exe: closed, status 0" ||
        fail "title1.exe: status $status, stderr: $(cat "$out/title1.err")"

    wait "$scripted"
    status=$?
    [ "$status" = 0 ] && cmp -s "$out/linux.jsonl" "$out/windows.jsonl" &&
        pass "title1-capture.exe --window --key: the Linux trace, byte for byte" ||
        fail "title1-capture.exe --window --key: status $status, traces differ: $(cat "$out/stats.err")"
    grep -q '^{"pacingError":.*"cpuOverWall":.*}\r\?$' "$out/stats.out" &&
        pass "--stats: $(tr -d '\r' < "$out/stats.out")" || fail "--stats: $(cat "$out/stats.out")"

    # Esc typed into the window once the machine is measured: the show ends early.
    (cd "$out" && exec wine "$bin/title1-capture.exe" --window --trace live.jsonl --stats \
        > "$out/live.out" 2> "$out/live.err") &
    app=$!
    window=""
    for _ in $(seq 400); do
        window=$(xdotool search --onlyvisible --name '^title1-capture$' 2> /dev/null | head -1)
        [ -n "$window" ] || ! kill -0 "$app" 2> /dev/null && break
        sleep 0.05
    done
    # F11 there and back (the window's own key, which the show never sees), then Esc.
    sleep 1
    [ -n "$window" ] && xdotool windowfocus "$window" 2> /dev/null
    local sizes=""
    for _ in 1 2; do
        xdotool key F11
        sleep 0.5
        sizes+="$(xdotool getwindowgeometry "$window" 2> /dev/null | sed -n 's/.*Geometry: //p') "
    done
    [ "$sizes" = "1280x1024 960x720 " ] && pass "title1-capture.exe --window: F11 to fullscreen and back" ||
        fail "title1-capture.exe --window: F11 gave the sizes $sizes"
    # Esc until the show ends: a press before the machine is measured does not count.
    for _ in $(seq 40); do
        sleep 0.5
        kill -0 "$app" 2> /dev/null || break
        xdotool key Escape
    done
    wait "$app"
    status=$?
    local caught
    caught=$(grep -c '"op":"key".*"scan":1,"shift":0,"caught":true' "$out/live.jsonl" 2> /dev/null)
    [ "$status" = 0 ] && [ "${caught:-0}" -ge 1 ] &&
        pass "title1-capture.exe --window: Esc skips; $(tr -d '\r' < "$out/live.out")" ||
        fail "title1-capture.exe --window, Esc: status $status, caught ${caught:-none}: $(cat "$out/live.err")"

    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
}
window_tests
