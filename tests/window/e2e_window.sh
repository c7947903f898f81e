#!/usr/bin/env bash
# End-to-end checks of the window host on a private X server (Xvfb). One case per run, so that
# ctest can run them side by side; each starts its own server, picked by -displayfd, and stops
# it and the program on the way out.
#
#   e2e_window.sh CASE TITLE1 TITLE1_CAPTURE
#
# CASE: screenshot, gpu, resized, fullscreen, depth8, depth16, depth30, remote, keys, scripted,
# close, destroyed, sigterm, nodisplay, duration, shotkey, openbox, wm-starting, wayland,
# wayland-keys, sway, sway-hidpi, sway-fullscreen, lost, cut, wayland-lost, module. Exit 77 when
# a tool is missing, or 1 under CI (CI set), whose setup installs every one.
set -u

case_name=$1
title1=$2
capture=$3
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
    exit $?
}

need() {
    for tool in "$@"; do
        if [ ! -x "$tool" ] && ! command -v "$tool" >/dev/null 2>&1; then
            if [ -n "${CI:-}" ]; then
                echo "FAILED: $tool is not installed (scripts/setup.sh installs it)"
                exit 1
            fi
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
}

out=$(mktemp -d "${TMPDIR:-/tmp}/title1-window.XXXXXX")
xvfb_pid=""
app_pid=""
helper_pid=""  # a window manager or compositor on the Xvfb
# Ends the program: SIGTERM, and SIGKILL if that has not ended it within 5 s.
end_program() {
    kill -CONT "$app_pid" 2>/dev/null
    kill -TERM "$app_pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
}
proxy_pid=""  # the slow link to the X server
cleanup() {
    [ -n "$app_pid" ] && end_program
    [ -n "$proxy_pid" ] && kill -TERM "$proxy_pid" 2>/dev/null && wait "$proxy_pid" 2>/dev/null
    [ -n "$helper_pid" ] && kill -TERM "$helper_pid" 2>/dev/null && wait "$helper_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$out"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }

start_x() {
    need Xvfb xdotool
    Xvfb -displayfd 5 -screen 0 "1280x1024x${screen_depth:-24}" ${xvfb_listen:--nolisten tcp} \
        -noreset 5>"$out/display" 2>"$out/xvfb.err" &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$out/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$out/display" ]; then
        echo "Xvfb did not start: $(cat "$out/xvfb.err")"
        exit 1
    fi
    export DISPLAY=":$(cat "$out/display")" SDL_VIDEODRIVER=x11
    unset WAYLAND_DISPLAY
    # Answering, not only listening: on a machine where servers come and go by the dozen a
    # number can be handed out before its server takes clients.
    for _ in $(seq 200); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.05
    done
}

# Starts weston drawing into the Xvfb, its socket title1-wayland in $runtime; its pid in
# $helper_pid.
start_weston() {
    XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --socket=title1-wayland \
        --width=1024 --height=768 --no-config --idle-time=0 --log="$out/weston.log" \
        >"$out/weston.out" 2>&1 &
    helper_pid=$!
    for _ in $(seq 400); do
        [ -S "$runtime/title1-wayland" ] && break
        sleep 0.05
    done
    [ -S "$runtime/title1-wayland" ] || fail "weston did not start: $(tail -3 "$out/weston.log")"
}

# A server for a case that kills it: on a number of its own, far above those -displayfd hands out
# from 0, since servers that other tests start while a killed one's lock is still there race to
# take its number over, and two of them can end up believing it is theirs.
start_x_to_kill() {
    need Xvfb xdotool
    local number
    for _ in $(seq 20); do
        number=$((2000 + RANDOM % 20000))
        [ -e "/tmp/.X$number-lock" ] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset 2>"$out/xvfb.err" &
        xvfb_pid=$!
        export DISPLAY=":$number" SDL_VIDEODRIVER=x11
        unset WAYLAND_DISPLAY
        for _ in $(seq 200); do
            xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    done
    echo "Xvfb did not start: $(cat "$out/xvfb.err")"
    exit 1
}

# A display reached over TCP at $1 bytes a second, without shared memory: Xvfb listens on TCP
# behind a rate-limiting proxy, and the program runs in an IPC namespace of its own (as a remote
# client's segments are out of the server's reach). Sets $remote_display for the program; tools
# keep the direct one.
start_remote_x() {
    need unshare /usr/bin/python3
    xvfb_listen="-listen tcp -ac"
    start_x
    start_link "$1"
}
# (Re)starts the link at $1 bytes a second.
start_link() {
    if [ -n "$proxy_pid" ]; then
        kill "$proxy_pid" && wait "$proxy_pid" 2>/dev/null
        rm -f "$out/proxy-port"
    fi
    /usr/bin/python3 "$(dirname "$0")/rate_limit_proxy.py" $((6000 + $(cat "$out/display"))) \
        "$1" "$out/proxy-port" 2>"$out/proxy.err" &
    proxy_pid=$!
    for _ in $(seq 200); do
        [ -s "$out/proxy-port" ] && break
        sleep 0.05
    done
    [ -s "$out/proxy-port" ] || { echo "the proxy did not start: $(cat "$out/proxy.err")"; exit 1; }
    remote_display="127.0.0.1:$(($(cat "$out/proxy-port") - 6000))"
}

# A field of the --stats line in $out/app.out.
stat_field() {
    sed -n "s/.*\"$1\":\([-0-9.e]*\).*/\1/p" "$out/app.out"
}

# Starts a program in the background; its stdout and stderr go to $out/app.out and app.err.
launch() {
    "$@" >"$out/app.out" 2>"$out/app.err" &
    app_pid=$!
    started_ms=$(now_ms)
}

# Waits (20 s at most) for the program's window; sets $window and $shown_ms.
await_window() {
    window=""
    for _ in $(seq 400); do
        window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.05
    done
    shown_ms=$(now_ms)
    [ -n "$window" ]
}

# Launches "$@" and waits for its window, as launch and await_window, launching once more when
# the program found no display though its server answers: X servers started side by side by
# the dozen (-displayfd) can, while one of them tries a number another holds, take that one's
# socket for a moment.
launch_and_await_window() {
    local attempt
    for attempt in 1 2 3 4; do
        launch "$@"
        await_window && return 0
        if [ "$attempt" -lt 4 ] && ! kill -0 "$app_pid" 2>/dev/null &&
            grep -q "no display could be opened" "$out/app.err" &&
            xdotool getdisplaygeometry >/dev/null 2>&1; then
            echo "note: no display for a moment; launched again"
            wait "$app_pid" 2>/dev/null
            sleep 0.5
        else
            return 1
        fi
    done
    return 1
}

# Why await_window found no window: the program's end, or how long it ran without one.
no_window_because() {
    if kill -0 "$app_pid" 2>/dev/null; then
        echo "still running after $(($(now_ms) - started_ms)) ms"
    else
        echo "it had ended within $(($(now_ms) - started_ms)) ms"
    fi
}

# Sleeps until $1 ms after the window was seen.
sleep_until_after_shown() {
    local left=$(($1 - ($(now_ms) - shown_ms)))
    [ "$left" -gt 0 ] && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
    return 0
}

# Waits (4 s at most) for the window to be $1 (WxH); sets $geometry.
await_geometry() {
    for _ in $(seq 80); do
        geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
        [ "$geometry" = "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

# Waits (up to $1 s) for the program to end; sets $status and $ended_ms.
await_exit() {
    status=""
    for _ in $(seq $(($1 * 20))); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid"
            status=$?
            ended_ms=$(now_ms)
            app_pid=""
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Ends the shown window's show by $1: close (the window manager's close), windowkill (the server
# drops the client, as xkill does), server (the X server killed), compositor (the Wayland
# compositor killed) or sigterm.
end_show_by() {
    case $1 in
    close) /usr/bin/python3 "$(dirname "$0")/close_window.py" "$window" ;;
    windowkill) xdotool windowkill "$window" ;;
    server)
        kill -KILL "$xvfb_pid"
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
        # A killed server leaves its lock and socket behind; servers that other tests start at
        # the same moment race to take such a stale number over, and two of them can end up
        # believing it is theirs. Cleared at once, as the server itself would have.
        local number=${DISPLAY#:}
        number=${number%%.*}
        rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
        ;;
    compositor)
        kill -KILL "$helper_pid"
        wait "$helper_pid" 2>/dev/null
        helper_pid=""
        ;;
    sigterm) kill -TERM "$app_pid" ;;
    esac
}

# Checks how the run named $1 ended: status $2, and stderr exactly the lines matching the
# extended patterns after it, in order (lines from libraries under Wayland's SDL left out).
check_end() {
    local name=$1 expected=$2
    shift 2
    # A bound for a program that never ends, not a measure: a loaded machine is slow.
    if ! await_exit 60; then
        fail "$name: went on"
        return
    fi
    [ "$status" -eq "$expected" ] && pass "$name: status $status" ||
        fail "$name: status $status, not $expected: $(cat "$out/app.err")"
    grep -v -e '^Couldn.t open plugin directory' -e '^No plugins found' -e '^\[ *[0-9.]*\] ' \
        "$out/app.err" >"$out/said.txt"
    local lines=$#
    local matched=true index=1
    for pattern in "$@"; do
        sed -n "${index}p" "$out/said.txt" | grep -Eqx -- "$pattern" || matched=false
        index=$((index + 1))
    done
    [ "$(wc -l <"$out/said.txt")" -eq "$lines" ] || matched=false
    $matched && pass "$name: said $(tr '\n' '|' <"$out/said.txt")" ||
        fail "$name: stderr was: $(tr '\n' '|' <"$out/said.txt")"
}

# The key records of a trace, one "scan shift caught" line each.
trace_keys() {
    sed -n 's/.*"op":"key".*"scan":\([0-9]*\),"shift":\([0-9]*\),"caught":\([a-z]*\).*/\1 \2 \3/p' "$1"
}

# Sends the keys under test to the focused window from 1.9 s after it was shown, and checks what
# reached the PC (the keys case under X11, wayland-keys under a Wayland compositor).
send_and_check_keys() {
    # After the calibration (about 1.05 s into the show): keys the show must not take.
    sleep_until_after_shown 1900
    xdotool key --delay 80 Num_Lock Escape Num_Lock shift+space ctrl+Return KP_Enter
    # The window's own keys, F11 and Alt+Enter, toggle fullscreen and never reach the PC.
    # (Without a window manager the X server keeps the window's size, so only the keys
    # are checked here.)
    xdotool key --delay 150 F11 alt+Return
    # A held key repeats (Xvfb: after 660 ms, 25 a second); every repeat is a press.
    xdotool keydown x sleep 0.9 keyup x
    sleep 0.3
    esc_ms=$(now_ms)
    xdotool key Escape
    if await_exit 10; then
        [ "$status" -eq 0 ] && pass "Escape ended the show, status 0" || fail "status $status"
        # The curtain takes 0.58 s of the show; allow for a loaded machine.
        [ $((ended_ms - esc_ms)) -lt 4000 ] && pass "ended $((ended_ms - esc_ms)) ms after Esc" ||
            fail "ended $((ended_ms - esc_ms)) ms after Esc"
    else
        fail "Escape did not end the show"
    fi
    trace_keys "$out/trace.jsonl" >"$out/keys.txt"
    # The presses of the keys under test, leaving out the modifier and lock keys themselves.
    grep -Ev '^(69|42|29|56|45) ' "$out/keys.txt" >"$out/tested.txt"
    repeats=$(grep -c '^45 0 false$' "$out/keys.txt")
    [ "$repeats" -ge 3 ] && pass "holding X gave $repeats presses" ||
        fail "holding X gave $repeats presses"
    printf '%s\n' "1 32 false" "57 2 false" "28 4 false" "28 128 false" "1 0 true" \
        >"$out/expected.txt"
    if diff "$out/expected.txt" "$out/tested.txt" >"$out/keys.diff"; then
        pass "Esc with Num Lock, Shift+Space, Ctrl+Enter, keypad Enter passed on, F11 and Alt+Enter kept from the PC; Esc caught"
    else
        fail "key records (scan shift caught): $(tr '\n' ';' <"$out/keys.diff")"
    fi
    # The caught Esc transfers to the curtain at once: within two frames of its arrival.
    key_t=$(grep '"op":"key".*"caught":true' "$out/trace.jsonl" | tail -1 |
        sed 's/.*"t":\([0-9]*\).*/\1/')
    transfer_t=$(grep '"op":"transfer"' "$out/trace.jsonl" | tail -1 |
        sed 's/.*"t":\([0-9]*\).*/\1/')
    if [ -n "$key_t" ] && [ -n "$transfer_t" ] &&
        [ $((transfer_t - key_t)) -le 28536000 ]; then
        pass "skip taken $(((transfer_t - key_t) / 1000)) us of show time after the press"
    else
        fail "no transfer within two frames of the caught Esc ($key_t, $transfer_t)"
    fi
}

case "$case_name" in
screenshot | gpu | resized | fullscreen | depth8 | depth16 | depth30 | remote)
    need /usr/bin/import /usr/bin/convert /usr/bin/python3
    # depthN: a screen of N bits: 8 (PseudoColor, the frame's colours in cells of the window's
    # own colormap), 16 (5-6-5: each level keeps its top 5 or 6 bits, so up to 7 off once read
    # back) or 30 (10 bits a level, exact).
    tolerance=3
    case "$case_name" in
    depth*) screen_depth=${case_name#depth} ;;
    esac
    [ "$case_name" = depth16 ] && tolerance=7
    # remote: over TCP at 100 Mbit/s without shared memory, where a picture of the whole window
    # takes a fifth of a second: the frames that come due meanwhile are dropped.
    if [ "$case_name" = remote ]; then start_remote_x 12500000; else start_x; fi
    # gpu: the graphics-processor path (OpenGL, here on Mesa's CPU rasteriser); the others draw
    # into the window's pixels. resized: a 1000x500 window, the picture pillarboxed. fullscreen:
    # F11 with no window manager, twice there and once back, the picture shot fullscreen.
    # (One rasteriser thread, so that it does not crowd out tests running beside it.)
    [ "$case_name" = gpu ] && export SDL_RENDER_DRIVER=opengl LP_NUM_THREADS=1
    # The picture is held still from 4.33 s to 5.30 s of the show; the reference is its frame.
    "$capture" --png "4.8:$out/reference.png" || fail "title1-capture --png"
    if [ "$case_name" = remote ]; then
        launch env DISPLAY="$remote_display" unshare --ipc "$capture" --window --stats
    else
        launch "$title1"
    fi
    if await_window; then
        pass "title1 opened a window"
        name=$(xdotool getwindowname "$window")
        [ "$case_name" = remote ] && name=${name%-capture}
        [ "$name" = "title1" ] && pass "window title '$name'" || fail "window title '$name'"
        geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
        [ "$geometry" = "960x720" ] && pass "start size $geometry" || fail "start size $geometry"
        if [ "$case_name" = resized ]; then
            sleep_until_after_shown 1000
            xdotool windowsize "$window" 1000 500
        fi
        if [ "$case_name" = fullscreen ]; then
            xdotool windowfocus --sync "$window"
            sleep_until_after_shown 1000
            for want in 1280x1024 960x720 1280x1024; do
                xdotool key F11
                await_geometry "$want" && pass "F11: the window became $want" ||
                    fail "F11: the window is $geometry, not $want"
            done
        fi
        # Shots through the held picture, each taken with the program stopped: stopped, it
        # shows one frame for as long as the shot and its check take, and continued, its pacer
        # moves its anchor and goes on from where it was instead of racing. So the show moves
        # on about a tenth of a second between shots however slowly a starved machine takes
        # them, and one falls in the hold. (The show cannot be there before 4.33 s.)
        matched=false
        sleep_until_after_shown 4000
        while kill -0 "$app_pid" 2>/dev/null; do
            kill -STOP "$app_pid"
            shot="$out/shot-$(($(now_ms) - shown_ms)).png"
            shot_taken=true
            timeout 5 /usr/bin/import -window "$window" "png:$shot" 2>>"$out/import.err" ||
                shot_taken=false
            if $shot_taken && /usr/bin/python3 "$(dirname "$0")/compare_picture.py" \
                --tolerance "$tolerance" "$out/reference.png" "$shot" >>"$out/compare.log"; then
                matched=true
            fi
            kill -CONT "$app_pid"
            if $matched || ! $shot_taken; then break; fi
            sleep 0.1
        done
        if $matched; then
            pass "the held picture, title word included, in its colours at its place"
        else
            fail "screenshot differs from the frame at 4.8 s: $(tail -3 "$out/compare.log")"
        fi
    else
        fail "no window appeared ($(no_window_because)): $(cat "$out/app.err")"
    fi
    if await_exit 20; then
        [ "$status" -eq 0 ] && pass "the show ended by itself, status 0" || fail "status $status"
    else
        fail "title1 did not end by itself"
    fi
    if [ "$case_name" = remote ]; then
        # Dropped, not queued, and counted. (The shots above stopped the program: the time it
        # gave up is theirs.)
        skipped=$(stat_field framesSkipped)
        [ "${skipped:-0}" -gt 0 ] && pass "$skipped pictures dropped" ||
            fail "no picture dropped: $(cat "$out/app.out")"
        # The slowest link, 20 Mbit/s, and Esc: pictures dropped through the curtain too. (How
        # far the show keeps its pace is for the benchmark: a starved machine gives up time of
        # its own.)
        start_link 2500000
        launch env DISPLAY="$remote_display" unshare --ipc "$capture" --window --stats \
            --key esc@2.5
        if await_exit 60; then
            [ "$status" -eq 0 ] && pass "20 Mbit/s, Esc at 2.5 s: status 0" || fail "status $status"
            skipped=$(stat_field framesSkipped)
            presented=$(stat_field framesPresented)
            [ "${skipped:-0}" -gt 0 ] && [ $((skipped + presented)) -eq 216 ] &&
                pass "20 Mbit/s: $skipped of 216 pictures dropped, $(stat_field anchorShiftMs) ms given up" ||
                fail "20 Mbit/s: $(cat "$out/app.out")"
        else
            fail "20 Mbit/s: the run did not end"
        fi
    fi
    ;;
keys)
    start_x
    launch "$capture" --window --trace "$out/trace.jsonl"
    if await_window; then
        xdotool windowfocus --sync "$window"
        send_and_check_keys
    else
        fail "no window appeared ($(no_window_because)): $(cat "$out/app.err")"
    fi
    ;;
wayland-keys)
    # The same keys through weston (drawing into the Xvfb, whose keys it passes on): the
    # keymap's modifier and lock state, the repeats the window makes itself, its own keys.
    need weston
    start_x
    runtime="$out/runtime"
    mkdir -m 700 "$runtime"
    start_weston
    mkdir "$out/shots"
    launch env -u DISPLAY -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY=title1-wayland XDG_PICTURES_DIR="$out/shots" \
        "$capture" --window --trace "$out/trace.jsonl"
    # F12 (which the PC never sees) until a shot shows that the window is up with the keyboard.
    xdotool mousemove 512 384
    for _ in $(seq 80); do
        sleep 0.25
        kill -0 "$app_pid" 2>/dev/null || break
        xdotool key F12
        [ -n "$(ls -A "$out/shots")" ] && break
    done
    shown_ms=$(now_ms)
    if [ -n "$(ls -A "$out/shots")" ]; then
        send_and_check_keys
    else
        fail "no shot came of F12 ($(no_window_because)): $(cat "$out/app.err")"
    fi
    ;;
scripted)
    start_x
    # The same scripted keys give the same run in a window as headless, byte for byte.
    "$capture" --key esc@2.5 --trace "$out/headless.jsonl" --png "2.4:$out/headless.png"
    launch "$capture" --window --key esc@2.5 --trace "$out/window.jsonl" --png "2.4:$out/window.png"
    if await_exit 30; then
        [ "$status" -eq 0 ] && pass "scripted Esc at 2.5 s, status 0" || fail "status $status"
        cmp -s "$out/headless.jsonl" "$out/window.jsonl" && pass "trace identical to headless" ||
            fail "trace differs from headless"
        cmp -s "$out/headless.png" "$out/window.png" && pass "still identical to headless" ||
            fail "still differs from headless"
    else
        fail "the run did not end"
    fi
    ;;
close | destroyed)
    need /usr/bin/python3
    start_x
    launch "$title1"
    if await_window; then
        sleep_until_after_shown 1000
        # close: WM_DELETE_WINDOW, as a window manager's close button sends it, once. destroyed:
        # another client destroys the window (a tool, a window manager gone wrong).
        script=close_window.py
        [ "$case_name" = destroyed ] && script=destroy_window.py
        /usr/bin/python3 "$(dirname "$0")/$script" "$window" || fail "could not run $script"
        if await_exit 5; then
            [ "$status" -eq 0 ] && pass "$case_name: title1 ended, status 0" ||
                fail "status $status after $case_name: $(cat "$out/app.err")"
            [ -s "$out/app.err" ] && fail "stderr: $(cat "$out/app.err")" || pass "nothing on stderr"
            [ $((ended_ms - started_ms)) -lt 5000 ] && pass "ended before the show's end" ||
                fail "ran on for $((ended_ms - started_ms)) ms"
        else
            fail "title1 went on after its window was $case_name"
        fi
    else
        fail "no window appeared ($(no_window_because)): $(cat "$out/app.err")"
    fi
    ;;
shotkey)
    need /usr/bin/python3 /usr/bin/convert file
    start_x
    # The picture folder of the XDG user dirs, "$HOME" in it replaced, a space in its name.
    export HOME="$out/home" XDG_CONFIG_HOME="$out/config"
    unset XDG_PICTURES_DIR
    pictures="$HOME/My Pictures"
    mkdir -p "$pictures" "$XDG_CONFIG_HOME" "$out/frames" "$out/cwd"
    printf '%s\n' '# from xdg-user-dirs-update' 'XDG_PICTURES_DIR="$HOME/My Pictures"' \
        >"$XDG_CONFIG_HOME/user-dirs.dirs"
    umask 027
    "$capture" --trace "$out/headless.jsonl" || fail "headless run"
    launch "$capture" --window --trace "$out/window.jsonl" --frames "$out/frames"
    if await_window; then
        xdotool windowfocus --sync "$window"
        sleep_until_after_shown 1500
        # Three shots within a second get three names; a held F12 repeats and saves once.
        xdotool key --delay 100 F12 F12 F12
        xdotool keydown F12 sleep 0.9 keyup F12
        if await_exit 20; then
            [ "$status" -eq 0 ] && pass "status 0" || fail "status $status: $(cat "$out/app.err")"
            shots=("$pictures"/title1-capture-*.png)
            [ "${#shots[@]}" -eq 4 ] && pass "4 shots in the user dirs' picture folder" ||
                fail "${#shots[@]} shots: $(ls -A "$pictures" | tr '\n' ' ')"
            if /usr/bin/python3 "$(dirname "$0")/shot_in_frames.py" "$out/frames" "${shots[@]}" \
                >"$out/shots.txt"; then
                pass "each shot shows a frame of the run, pixel for pixel"
            else
                fail "shots and frames: $(tr '\n' ';' <"$out/shots.txt")"
            fi
            # 320x200, indexed or RGB as a --png still (the bytes: the window's unit tests).
            for shot in "${shots[@]}"; do
                file -b "$shot" | grep -Eq '^PNG image data, 320 x 200, 8-bit(/color RGB| colormap)' ||
                    fail "$(basename "$shot"): $(file -b "$shot")"
            done
            modes=$(stat -c %a "${shots[@]}" | sort -u | tr '\n' ' ')
            [ "$modes" = "640 " ] && pass "mode 0666 less the umask 027" || fail "modes $modes"
            [ -z "$(ls -A "$pictures" | grep '^\.')" ] && pass "no temporary left" ||
                fail "left: $(ls -A "$pictures" | tr '\n' ' ')"
            notices=$(grep -c "^title1-capture: saved the screen as $pictures/title1-capture-[0-9-]*\.png$" "$out/app.err")
            [ "$notices" -eq 4 ] && [ "$(wc -l <"$out/app.err")" -eq 4 ] &&
                pass "one line on stderr per shot" || fail "stderr: $(cat "$out/app.err")"
            cmp -s "$out/headless.jsonl" "$out/window.jsonl" &&
                pass "F12 never reached the virtual PC: trace identical to headless" ||
                fail "trace differs from headless"
        else
            fail "the run did not end"
        fi
    else
        fail "no window appeared ($(no_window_because)): $(cat "$out/app.err")"
    fi
    # No picture folder to be found: the current one. The user dirs' file a FIFO, which is
    # never waited on.
    mkdir "$out/fifo-config" && mkfifo "$out/fifo-config/user-dirs.dirs"
    cd "$out/cwd" || exit 1
    XDG_PICTURES_DIR="$out/missing" XDG_CONFIG_HOME="$out/fifo-config" launch "$title1"
    cd - >/dev/null || exit 1
    if await_window; then
        xdotool windowfocus --sync "$window"
        sleep_until_after_shown 500
        xdotool key F12
        for _ in $(seq 100); do
            grep -q "saved the screen" "$out/app.err" && break
            sleep 0.05
        done
        kill -TERM "$app_pid"
        await_exit 5 || fail "title1 went on after SIGTERM with a shot taken"
        shots=("$out/cwd"/title1-*.png)
        [ "${#shots[@]}" -eq 1 ] && [ -s "${shots[0]}" ] &&
            grep -qx "title1: saved the screen as \./${shots[0]##*/}" "$out/app.err" &&
            pass "without a picture folder, into the current one" ||
            fail "current folder: $(ls -A "$out/cwd" | tr '\n' ' '); stderr: $(cat "$out/app.err")"
    else
        fail "no window appeared ($(no_window_because)): $(cat "$out/app.err")"
    fi
    ;;
openbox)
    need openbox xprop
    start_x
    HOME="$out" openbox --sm-disable >"$out/openbox.log" 2>&1 &
    helper_pid=$!
    wm_up=false
    for _ in $(seq 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && wm_up=true && break
        sleep 0.05
    done
    $wm_up || fail "openbox did not start: $(tail -3 "$out/openbox.log")"
    # Both renderers: the window's own pixels, and OpenGL, which makes SDL create the window
    # anew; the minimum size must survive that.
    for renderer in pixels opengl; do
        if [ "$renderer" = opengl ]; then
            launch env SDL_RENDER_DRIVER=opengl LP_NUM_THREADS=1 "$title1"
        else
            launch "$title1"
        fi
        if ! await_window; then
            fail "$renderer: no window appeared ($(no_window_because)): $(cat "$out/app.err")"
            continue
        fi
        hints=$(xprop -id "$window" WM_NORMAL_HINTS)
        echo "$hints" | grep -q "minimum size: 320 by 240" &&
            pass "$renderer: WM_NORMAL_HINTS carry the minimum 320x240" ||
            fail "$renderer: WM_NORMAL_HINTS: $(echo "$hints" | tr '\n' ' ')"
        if [ "$renderer" = pixels ]; then
            xdotool windowsize --sync "$window" 100 80 2>/dev/null || xdotool windowsize "$window" 100 80
            sleep 0.3
            geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
            [ "${geometry%x*}" -ge 320 ] && [ "${geometry#*x}" -ge 240 ] &&
                pass "openbox kept it at least 320x240 ($geometry) when asked for 100x80" ||
                fail "shrank to $geometry"
            # Fullscreen on F11 and back, the window manager doing it.
            xdotool windowfocus --sync "$window"
            xdotool key F11
            for _ in $(seq 40); do
                geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
                [ "$geometry" = 1280x1024 ] && break
                sleep 0.05
            done
            [ "$geometry" = 1280x1024 ] && pass "F11: fullscreen $geometry" ||
                fail "F11: $geometry"
            xdotool key F11
            for _ in $(seq 40); do
                geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
                [ "$geometry" != 1280x1024 ] && break
                sleep 0.05
            done
            [ "$geometry" != 1280x1024 ] && pass "F11 again: back to $geometry" ||
                fail "F11 again: still $geometry"
        fi
        /usr/bin/python3 "$(dirname "$0")/close_window.py" "$window"
        if await_exit 5; then
            [ "$status" -eq 0 ] && [ ! -s "$out/app.err" ] && pass "$renderer: closed, status 0" ||
                fail "$renderer: status $status: $(cat "$out/app.err")"
        else
            fail "$renderer: went on after its window was closed"
        fi
    done
    ;;
wayland)
    need weston /usr/bin/python3 /usr/bin/convert
    start_x
    # A Wayland compositor of its own, drawing into the Xvfb (its headless backend has no seat,
    # which SDL 2 cannot start without).
    runtime="$out/runtime"
    mkdir -m 700 "$runtime"
    start_weston
    mkdir "$out/shots" "$out/frames"
    # Wayland only: no X display, no SDL variables, Mesa's CPU rasteriser.
    launch env -u DISPLAY -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY=title1-wayland XDG_PICTURES_DIR="$out/shots" \
        "$capture" --window --frames "$out/frames"
    # Keys reach the window through weston's own X window: F12 until a shot shows that the
    # window is up and its frames on screen.
    xdotool mousemove 512 384
    for _ in $(seq 40); do
        sleep 0.25
        kill -0 "$app_pid" 2>/dev/null || break
        xdotool key F12
        [ -n "$(ls -A "$out/shots")" ] && break
    done
    if await_exit 30; then
        [ "$status" -eq 0 ] && pass "played on Wayland, status 0" ||
            fail "status $status: $(cat "$out/app.err")"
        frames=$(find "$out/frames" -name 'frame-*.png' | wc -l)
        [ "$frames" -eq 412 ] && pass "the whole show, 412 frames" || fail "$frames frames"
        shot=$(find "$out/shots" -name '*.png' | head -1)
        if [ -n "$shot" ] && /usr/bin/python3 "$(dirname "$0")/shot_in_frames.py" \
            "$out/frames" "$shot" >"$out/shots.txt"; then
            pass "F12 over Wayland saved a frame of the show"
        else
            fail "no shot showing a frame ($(ls -A "$out/shots" | tr '\n' ' '); $(cat "$out/shots.txt" 2>/dev/null))"
        fi
    else
        fail "the run did not end"
    fi
    ;;
sway | sway-hidpi | sway-fullscreen)
    need sway swaymsg grim setpriv /usr/bin/python3 /usr/bin/convert
    # A headless sway drawing on the CPU (pixman), as on a machine without a graphics
    # processor: the picture in the surface's shared-memory buffers, exact; at output scale 2
    # (sway-hidpi) at the full device resolution, not a half-size picture the compositor
    # enlarges; resized below its minimum size and made fullscreen by the compositor
    # (sway-fullscreen), the picture drawn for the new size; and closed through the compositor,
    # a clean end.
    scale=1
    [ "$case_name" = sway-hidpi ] && scale=2
    runtime="$out/runtime"
    mkdir -m 700 "$runtime"
    printf 'output * resolution 1280x1024 scale %s\n' "$scale" >"$runtime/config"
    # sway refuses to run as root.
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        chmod o+x "$out"
        chown nobody "$runtime" "$runtime/config"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    "${as_user[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$runtime/config" >"$out/sway.log" 2>&1 &
    helper_pid=$!
    socket="" sway_socket=""
    for _ in $(seq 200); do
        socket=$(cd "$runtime" && ls wayland-? 2>/dev/null | head -1)
        sway_socket=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -1)
        [ -n "$socket" ] && [ -n "$sway_socket" ] && break
        sleep 0.05
    done
    [ -n "$socket" ] || { fail "sway did not start: $(tail -3 "$out/sway.log")"; finish; }
    "$capture" --png "4.8:$out/reference.png" || fail "title1-capture --png"
    launch env -u DISPLAY -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY="$socket" "$capture" --window --stats
    geometry=""
    for _ in $(seq 400); do
        geometry=$(/usr/bin/python3 "$(dirname "$0")/sway_window.py" "$sway_socket" "$app_pid") &&
            break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.05
    done
    shown_ms=$(now_ms)
    if [ -n "$geometry" ]; then
        pass "sway shows the window at $geometry"
        if [ "$case_name" = sway ]; then
            # No OpenGL is loaded for a window drawn on the CPU: Mesa's libraries alone would
            # be several times the rest of the program's memory.
            gl=$(grep -oE '/[^ ]*(libEGL|libGL|libLLVM|_dri)[^ /]*\.so[^ ]*' "/proc/$app_pid/maps" |
                sort -u | tr '\n' ' ')
            [ -z "$gl" ] && pass "no OpenGL library loaded" || fail "OpenGL loaded: $gl"
        fi
        if [ "$case_name" = sway-fullscreen ]; then
            # Floating and resized below its minimum size, it keeps 320x240.
            sleep_until_after_shown 1000
            swaymsg -s "$sway_socket" "[pid=$app_pid] floating enable, resize set 100 px 100 px" \
                >/dev/null
            for _ in $(seq 80); do
                geometry=$(/usr/bin/python3 "$(dirname "$0")/sway_window.py" "$sway_socket" "$app_pid")
                [ "${geometry#* }" = 320x240 ] && break
                sleep 0.05
            done
            [ "${geometry#* }" = 320x240 ] && pass "held at its minimum, $geometry" ||
                fail "not at its minimum: $geometry"
            swaymsg -s "$sway_socket" "[pid=$app_pid] fullscreen enable" >/dev/null
            for _ in $(seq 80); do
                geometry=$(/usr/bin/python3 "$(dirname "$0")/sway_window.py" "$sway_socket" "$app_pid")
                [ "${geometry#* }" = 1280x1024 ] && break
                sleep 0.05
            done
            [ "${geometry#* }" = 1280x1024 ] && pass "fullscreen at $geometry" ||
                fail "not fullscreen: $geometry"
        fi
        # Shots through the held picture with the program stopped, as in the screenshot case.
        matched=false
        sleep_until_after_shown 4000
        while kill -0 "$app_pid" 2>/dev/null; do
            kill -STOP "$app_pid"
            shot="$out/shot-$(($(now_ms) - shown_ms)).png"
            # Asked again each time: sway may still be placing it, its title bar among it.
            geometry=$(/usr/bin/python3 "$(dirname "$0")/sway_window.py" "$sway_socket" "$app_pid")
            if XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" timeout 5 grim -s "$scale" \
                -g "$geometry" "$shot" 2>>"$out/grim.err" &&
                /usr/bin/python3 "$(dirname "$0")/compare_picture.py" --finer-than "$scale" \
                    "$out/reference.png" "$shot" >>"$out/compare.log"; then
                matched=true
            fi
            kill -CONT "$app_pid"
            $matched && break
            sleep 0.1
        done
        $matched && pass "the held picture exact at $scale device pixels a point" ||
            fail "shots differ: $(tail -3 "$out/compare.log") $(tail -1 "$out/grim.err" 2>/dev/null)"
        if [ "$case_name" = sway ] && [ -z "${TITLE1_SANITIZED:-}" ]; then
            # A bound far above what the window takes (about 20 MiB, half of it the two
            # buffers at this size), far below what OpenGL on the CPU costs (some 75 MiB).
            peak_kib=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$app_pid/status")
            [ "${peak_kib:-999999}" -le 45000 ] && pass "peak memory so far ${peak_kib} KiB" ||
                fail "peak memory ${peak_kib} KiB"
        fi
        swaymsg -s "$sway_socket" "[pid=$app_pid] kill" >/dev/null
        if await_exit 10; then
            [ "$status" -eq 0 ] && pass "closed by sway, status 0" ||
                fail "status $status: $(cat "$out/app.err")"
            grep -q '"framesPresented"' "$out/app.out" && pass "--stats printed" ||
                fail "no --stats: $(cat "$out/app.out")"
        else
            fail "went on after sway closed its window"
        fi
    else
        fail "sway shows no window ($(no_window_because)): $(cat "$out/app.err")"
    fi
    ;;
lost)
    # The display, not the viewer, ends the show: a plain line, status 1, --stats still printed.
    # (The server is killed last: each run gets a server of its own.)
    for end in windowkill server; do
        for program in title1 title1-capture; do
            start_x_to_kill
            command=("$title1")
            [ "$program" = title1-capture ] && command=("$capture" --window --stats)
            if ! launch_and_await_window "${command[@]}"; then
                fail "$program: no window appeared ($(no_window_because)): $(cat "$out/app.err")"
                end_program
                kill -TERM "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null
                xvfb_pid=""
                continue
            fi
            sleep_until_after_shown 1000
            display=$DISPLAY
            end_show_by "$end"
            line="$program: the display closed the window"
            [ "$end" = server ] && line="$program: lost the connection to the display $display"
            check_end "$program, $end" 1 "$line"
            if [ "$program" = title1-capture ]; then
                grep -q '"framesPresented":' "$out/app.out" && pass "$end: --stats printed" ||
                    fail "$end: no --stats: $(cat "$out/app.out")"
            fi
            [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null
            xvfb_pid=""
        done
    done
    ;;
cut)
    # A recording cut short by any end is not made: nothing under its name, no temporary, no
    # encoder left, one line saying when, a status that is never 0 (SIGTERM: by the signal).
    need ffmpeg
    for run in "close gif 1" "close video 1" "windowkill gif 1" "server video 1" \
        "sigterm video 143"; do
        read -r end output expected <<<"$run"
        rm -rf "$out/rec" && mkdir "$out/rec"
        [ -z "$xvfb_pid" ] && start_x_to_kill
        if ! launch_and_await_window "$capture" --window --stats --trace "$out/rec/t.jsonl" \
            --"$output" "$out/rec/show.$output"; then
            fail "$end: no window appeared ($(no_window_because)): $(cat "$out/app.err")"
            end_program
            continue
        fi
        sleep_until_after_shown 1000
        display=$DISPLAY
        end_show_by "$end"
        cut='title1-capture: the show was cut at [0-9]+\.[0-9]{3} s of its time; nothing was recorded'
        case $end in
        windowkill) check_end "$end during --$output" "$expected" \
            'title1-capture: the display closed the window' "$cut" ;;
        server) check_end "$end during --$output" "$expected" \
            "title1-capture: lost the connection to the display $display" "$cut" ;;
        *) check_end "$end during --$output" "$expected" "$cut" ;;
        esac
        left=$(ls -A "$out/rec" | tr '\n' ' ')
        [ -z "$left" ] && pass "$end during --$output: nothing left" || fail "$end during --$output: left $left"
        pgrep -f "$out/rec" >/dev/null && fail "$end during --$output: the encoder goes on" ||
            pass "$end during --$output: no encoder left"
        grep -q '"framesPresented":' "$out/app.out" && pass "$end: --stats printed" ||
            fail "$end: no --stats: $(cat "$out/app.out")"
    done
    ;;
wayland-lost)
    need weston
    start_x
    runtime="$out/runtime"
    mkdir -m 700 "$runtime"
    for output in none gif; do
        start_weston
        rm -rf "$out/rec" && mkdir "$out/rec"
        recording=()
        [ "$output" = gif ] && recording=(--gif "$out/rec/show.gif")
        # The client's side of the protocol on stderr shows when frames reach the compositor
        # (Wayland has no tool to look for a window).
        launch env -u DISPLAY -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER XDG_RUNTIME_DIR="$runtime" \
            WAYLAND_DEBUG=client WAYLAND_DISPLAY=title1-wayland \
            "$capture" --window --stats "${recording[@]}"
        for _ in $(seq 1200); do
            [ "$(grep -c 'wl_surface@[0-9]*\.commit()' "$out/app.err")" -ge 20 ] && break
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.05
        done
        end_show_by compositor
        lost='title1-capture: lost the connection to the display title1-wayland'
        if [ "$output" = gif ]; then
            check_end "compositor gone during --gif" 1 "$lost" \
                'title1-capture: the show was cut at [0-9]+\.[0-9]{3} s of its time; nothing was recorded'
            left=$(ls -A "$out/rec" | tr '\n' ' ')
            [ -z "$left" ] && pass "nothing left" || fail "left $left"
        else
            check_end "compositor gone" 1 "$lost"
        fi
        rm -f "$runtime/title1-wayland" "$runtime/title1-wayland.lock"
    done
    ;;
module)
    # A program copied beside a module that is missing, cut short, not a module at all or of
    # another build: never loaded, and title1 plays in the terminal or says why it cannot, as
    # it does with no display. Without a display named the module is not even looked at.
    need tmux /usr/bin/python3
    start_x
    real_module="$(dirname "$title1")/title1-window.so"
    socket="$out/tmux.sock"
    tmux_down() { tmux -S "$socket" kill-server 2>/dev/null; }
    for run in "missing nodisplay plain" "missing nodisplay terminal" "cut nodisplay plain" \
        "text display plain" "cut display terminal" "other display plain" \
        "other display capture" "nosdl nodisplay plain" "nosdl display terminal"; do
        read -r module display where <<<"$run"
        name="$module module, $display, $where"
        rm -rf "$out/bin" "$out/rec" "$out/err" "$out/status" && mkdir "$out/bin" "$out/rec"
        cp "$title1" "$capture" "$out/bin/"
        placed="$out/bin/title1-window.so"
        case $module in
        cut) head -c 20000 "$real_module" >"$placed" ;;
        text) printf '#!/bin/sh\necho a script\n' >"$placed" ;;
        nosdl)
            # The same module on a machine without SDL: the library it needs is not there.
            sed 's/libSDL2-2\.0\.so\.0/libSDL9-2.0.so.0/g' "$real_module" >"$placed"
            ;;
        other)
            # The same module, naming another interface, as one of an older build does.
            /usr/bin/python3 -c 'import re, sys
data = open(sys.argv[1], "rb").read()
data = re.sub(rb"title1-window-interface [0-9a-f]{16}", b"title1-window-interface 0123456789abcdef", data)
open(sys.argv[2], "wb").write(data)' "$real_module" "$placed"
            ;;
        esac
        environment=(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR)
        if [ "$display" = nodisplay ]; then
            environment+=(-u DISPLAY)
        else
            environment+=(DISPLAY="$DISPLAY")
        fi
        because="no display could be opened"
        case $module in
        cut) [ "$display" = display ] && because="the window module $placed is cut short \(its loadable segments end past the file's end\); reinstall title1" ;;
        text) because="the window module $placed is not a shared library \(not an ELF file\); reinstall title1" ;;
        other) because="the window module $placed belongs to another build of title1; reinstall title1" ;;
        nosdl) [ "$display" = display ] && because="the window module cannot be loaded: libSDL9-2\.0\.so\.0: cannot open shared object file: No such file or directory" ;;
        esac
        case $where in
        plain)
            "${environment[@]}" "$out/bin/title1" </dev/null >/dev/null 2>"$out/err"
            status=$?
            [ "$because" = "no display could be opened" ] && because="$because; to record the show instead, run title1-capture.*"
            [ "$status" -eq 2 ] && grep -Eqx "title1: $because" "$out/err" &&
                [ "$(wc -l <"$out/err")" -eq 1 ] && pass "$name: status 2, one line" ||
                fail "$name: status $status: $(cat "$out/err")"
            ;;
        capture)
            "${environment[@]}" "$out/bin/title1-capture" --window --png "1:$out/rec/still.png" \
                </dev/null >/dev/null 2>"$out/err"
            status=$?
            [ "$status" -eq 2 ] && grep -Eqx "title1-capture: $because" "$out/err" &&
                [ -z "$(ls -A "$out/rec")" ] && pass "$name: status 2, one line, nothing written" ||
                fail "$name: status $status: $(cat "$out/err"); wrote $(ls -A "$out/rec")"
            ;;
        terminal)
            tmux -S "$socket" -f /dev/null new-session -d -x 160 -y 60 \
                "${environment[*]} TERM=xterm-256color $out/bin/title1 2>$out/err; echo \$? >$out/status"
            for _ in $(seq 200); do
                grep -q "playing in this terminal" "$out/err" 2>/dev/null && break
                sleep 0.05
            done
            pkill -TERM -f "^$out/bin/title1\$"
            for _ in $(seq 200); do
                [ -s "$out/status" ] && break
                sleep 0.05
            done
            tmux_down
            grep -Eqx "title1: $because; playing in this terminal" "$out/err" &&
                [ "$(cat "$out/status")" = 0 ] && pass "$name: played in the terminal" ||
                fail "$name: status $(cat "$out/status" 2>/dev/null): $(cat "$out/err")"
            ;;
        esac
    done
    ;;
sigterm)
    start_x
    launch "$title1"
    if await_window; then
        sleep_until_after_shown 1000
        kill -TERM "$app_pid"
        if await_exit 5; then
            [ "$status" -eq 0 ] && pass "SIGTERM ended title1, status 0" || fail "status $status"
            [ -s "$out/app.err" ] && fail "stderr: $(cat "$out/app.err")" || pass "nothing on stderr"
        else
            fail "title1 went on after SIGTERM"
        fi
    else
        fail "no window appeared ($(no_window_because)): $(cat "$out/app.err")"
    fi
    ;;
wm-starting)
    need openbox
    start_x
    # A window manager that starts as the window is mapped can lose the map request: the window
    # must show all the same, and SIGTERM must end the program whether it has or not.
    HOME="$out" openbox --sm-disable >"$out/openbox.log" 2>&1 &
    helper_pid=$!
    sleep 0.01
    launch "$title1"
    if await_window; then
        pass "the window showed while the window manager started"
    else
        fail "no window appeared ($(no_window_because)): $(cat "$out/app.err")"
    fi
    kill -TERM "$app_pid" 2>/dev/null
    if await_exit 5; then
        [ "$status" -eq 0 ] && pass "SIGTERM ended title1, status 0" || fail "status $status"
    else
        fail "title1 went on after SIGTERM"
    fi
    ;;
nodisplay)
    for program in title1 title1-capture; do
        if [ "$program" = title1 ]; then
            command=("$title1")
        else
            command=("$capture" --window --trace "$out/trace.jsonl" --png "1:$out/still.png")
        fi
        env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \
            "${command[@]}" </dev/null >"$out/app.out" 2>"$out/app.err"
        status=$?
        [ "$status" -eq 2 ] && pass "$program: status 2" || fail "$program: status $status"
        lines=$(wc -l <"$out/app.err")
        if [ "$lines" -eq 1 ] && grep -q "^$program: no display could be opened.*title1-capture" \
            "$out/app.err"; then
            pass "$program: one line on stderr"
        else
            fail "$program: stderr was: $(cat "$out/app.err")"
        fi
    done
    [ ! -e "$out/trace.jsonl" ] && [ ! -e "$out/still.png" ] && pass "nothing written" ||
        fail "title1-capture wrote a file without a display"
    ;;
duration)
    start_x
    launch "$capture" --window --summary --stats
    if await_exit 30; then
        [ "$status" -eq 0 ] && pass "unskipped run, status 0" || fail "status $status"
        emulated=$(sed -n 's/.*"duration": *\([0-9.]*\).*/\1/p' "$out/app.out")
        pacing=$(sed -n 's/.*"pacingError":\([-0-9.e]*\).*/\1/p' "$out/app.out")
        shift_ms=$(sed -n 's/.*"anchorShiftMs":\([-0-9.e]*\).*/\1/p' "$out/app.out")
        wall_ms=$((ended_ms - started_ms))
        # The pacer's own error, leaving out the time it gave up where the machine held the
        # process more than a frame (a loaded machine does): within 2 %; a sanitizer build,
        # many times slower at a frame's work, within 15 %.
        bound=0.02
        [ -n "${TITLE1_SANITIZED:-}" ] && bound=0.15
        if [ -n "$pacing" ] && [ -n "$shift_ms" ] && awk -v p="$pacing" -v s="$shift_ms" \
            -v e="$emulated" -v b="$bound" 'BEGIN { q = p - s / (e * 1000); exit !(q > -b && q < b) }'; then
            pass "played in its emulated time ($emulated s) within $bound: pacingError $pacing, $shift_ms ms given up"
        else
            fail "pacingError '$pacing' less '$shift_ms' ms beyond $bound: $(grep pacingError "$out/app.out")"
        fi
        # The whole process, start-up and window included: a sanity bound only.
        if [ -n "$emulated" ] && awk -v w="$wall_ms" -v e="$emulated" \
            'BEGIN { exit !(w >= e * 980 && w <= e * 1000 + 10000) }'; then
            pass "process ran $wall_ms ms"
        else
            fail "process ran $wall_ms ms for $emulated s of show"
        fi
    else
        fail "the run did not end"
    fi
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
finish
