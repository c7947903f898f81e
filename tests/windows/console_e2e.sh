#!/usr/bin/env bash
# title1-capture.exe --terminal under wine, in wine's console on a tmux pane (a private tmux
# server): the picture in 24-bit colours and half blocks, the show's own end, Esc, Ctrl+C of a
# show that only plays (status 0) and of one that records (the Ctrl+C status, nothing left), a
# console too small, and the pane's terminal modes (stty -a) and cursor as before, every time. Skips (77) without wine
# or tmux, fails in CI. Prints "N passed, N failed".
#
#   tests/windows/console_e2e.sh [WINDOWS_BUILD]   (default: build-windows/out)
set -u
cd "$(dirname "$0")/../.." || exit 1
# shellcheck source=tests/support/checks.sh
source tests/support/checks.sh
need wine tmux
exe=$(realpath "${1:-build-windows/out}")/bin/title1-capture.exe
run_wine=$PWD/scripts/windows/wine-run.sh
work=$(mktemp -d)
socket=$work/tmux.sock
cleanup() {
    tmux -S "$socket" kill-server 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Frames of the whole show, as --stats counts them.
show_frames=412

start_pane() {
    tmux -S "$socket" -f /dev/null new-session -d -s e2e -x 100 -y 30 -c "$work" \
        "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color PS1='$ ' bash --norc --noprofile" ||
        return 1
    tmux -S "$socket" set-option -g escape-time 0 > /dev/null
    tmux -S "$socket" set-option -g status off > /dev/null
    wait_for 10 pane_has '$'
}
pane_has() { tmux -S "$socket" capture-pane -p -t e2e | grep -qF -- "$1"; }
pane_format() { tmux -S "$socket" display-message -p -t e2e "$1"; }
# The show in the pane between two `stty -a`; `done` appears when all of it has finished.
play() { # ARGUMENT...
    rm -f "$work/done" "$work/status" "$work/before" "$work/after" "$work/err"
    tmux -S "$socket" send-keys -t e2e -l "clear; stty -a > before; $run_wine $exe --terminal $* \
2> err; echo \$? > status; stty -a > after; touch done" &&
        tmux -S "$socket" send-keys -t e2e Enter
}
# Lit half blocks in 24-bit colours, once the show has said it plays: the picture, as the
# pane's own cells hold it.
picture_shown() {
    local cells
    grep -q "playing in this console" "$work/err" 2> /dev/null || return 1
    cells=$(tmux -S "$socket" capture-pane -e -p -t e2e)
    [[ $cells == *$'\e[38;2;'* ]] && [[ $cells == *▀* ]]
}
ended() { wait_for 30 test -e "$work/done"; }
status_is() { [ "$(cat "$work/status" 2> /dev/null)" = "$1" ]; }
modes_unchanged() { [ -s "$work/before" ] && cmp -s "$work/before" "$work/after"; }
cursor_shown() { [ "$(pane_format '#{cursor_flag}')" = 1 ]; }
frames_shown() { # → the framesPresented of --stats, printed into the pane
    tmux -S "$socket" capture-pane -p -J -S - -t e2e |
        sed -n 's/.*"framesPresented":\([0-9]*\).*/\1/p' | tail -1
}
cut_short() { local frames; frames=$(frames_shown) && [ -n "$frames" ] && [ "$frames" -lt "$show_frames" ]; }
nothing_left() { [ -z "$(find "$work" -maxdepth 1 -name '*.gif' -o -maxdepth 1 -name '.*.tmp')" ]; }
given_back() {
    check "$1: ended" ended
    check "$1: exit status $2" status_is "$2"
    check "$1: terminal modes as before (stty -a)" modes_unchanged
    check "$1: cursor shown" cursor_shown
}

start_pane || { fail "tmux pane"; finish; }

play --stats
check "the picture in 24-bit colours and half blocks" wait_for 30 picture_shown
given_back "the show's own end" 0
check "every frame shown" test "$(frames_shown)" = "$show_frames"

# Esc skips to the curtain once the title's word is drawn (from 2.5 s of the show's time).
play --stats
check "Esc: the picture" wait_for 30 picture_shown
sleep 3
tmux -S "$socket" send-keys -t e2e -l "touch leaked" # typed during the show: never the shell's
tmux -S "$socket" send-keys -t e2e Escape
given_back "Esc" 0
check "Esc: cut short" cut_short
sleep 0.5
check "Esc: typed keys dropped" test ! -e "$work/leaked"

play --stats
check "Ctrl+C: the picture" wait_for 30 picture_shown
tmux -S "$socket" send-keys -t e2e C-c
given_back "Ctrl+C" 0
check "Ctrl+C: cut short" cut_short

# A recording cut short is not made: the status of a program ended by Ctrl+C, of which the
# shell sees the low byte (0xC000013A: 58).
play --gif big.gif
check "Ctrl+C of a recording: the picture" wait_for 30 picture_shown
tmux -S "$socket" send-keys -t e2e C-c
given_back "Ctrl+C of a recording" 58
check "Ctrl+C of a recording: no file, no temporary" nothing_left
check "Ctrl+C of a recording: said so" grep -q "nothing was recorded" "$work/err"

# Too small: one line and status 2, the console untouched.
tmux -S "$socket" resize-window -t e2e -x 10 -y 5
play
check "10x5: ended" ended
check "10x5: exit status 2" status_is 2
check "10x5: said so" grep -qx \
    "title1-capture: the console is too small: 10x5 found, at least 16x6 needed" "$work/err"
check "10x5: terminal modes as before (stty -a)" modes_unchanged

finish
