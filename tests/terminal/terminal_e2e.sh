#!/usr/bin/env bash
# End-to-end tests of title1 in a terminal. Each case starts its own tmux server on a private
# socket, with a pane whose shell has no DISPLAY or WAYLAND_DISPLAY, so that title1 finds no
# display and plays in the pane; the pane's screen is read back with capture-pane.
#
#   terminal_e2e.sh TITLE1 TITLE1_CAPTURE CASE
#
# CASE: picture | resize | escape | suspend | interrupt | terminate | too-small | pipe | capture |
# host-choice | screen | job-control | job-control-time | no-alternate-screen. Ends with "N passed, N failed"; when
# tmux, GNU screen, python3, ImageMagick or /usr/bin/time is missing, fails in CI (CI set) and
# skips (77) elsewhere. TITLE1_E2E_PAIRS sets how many Ctrl+Z/fg pairs job-control tries (20).
set -u
title1=$(realpath "$1")
capture=$(realpath "$2")
case=$3
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/checks.sh"
need tmux screen python3 convert
[ "$case" = job-control-time ] && need /usr/bin/time

work=$(mktemp -d)
socket="$work/tmux.sock"
cleanup() {
    tmux -S "$socket" kill-server 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT


# A pane of COLUMNS x ROWS running a bare shell with no display, in the work directory.
start_pane() {
    columns=$1
    rows=$2
    tmux -S "$socket" -f /dev/null new-session -d -s e2e -x "$columns" -y "$rows" -c "$work" \
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TITLE1_HOST TERM=xterm-256color \
         COLORTERM=truecolor PS1='$ ' bash --norc --noprofile" || return 1
    tmux -S "$socket" set-option -g escape-time 0 > /dev/null
    tmux -S "$socket" set-option -g status off > /dev/null
    tmux -S "$socket" resize-window -t e2e -x "$columns" -y "$rows" 2> /dev/null
    wait_for 10 pane_has '$'
}
pane_has() { tmux -S "$socket" capture-pane -p -t e2e | grep -qF -- "$1"; }
type_line() { tmux -S "$socket" send-keys -t e2e -l "$1" && tmux -S "$socket" send-keys -t e2e Enter; }
keys() { tmux -S "$socket" send-keys -t e2e "$@"; }
pane_format() { tmux -S "$socket" display-message -p -t e2e "$1"; }
# Waits up to SECONDS for some pixel of the picture in source rows Y0..Y1 to be lit.
picture_lit() { # SECONDS Y0 Y1
    python3 "$here/pane_picture.py" lit "$socket" "$columns" "$rows" "$2" "$3" "$1"
}
# Waits up to SECONDS for the picture in source rows Y0..Y1 to be near the expected one, as a
# terminal with a palette shows it.
picture_close() { # SECONDS Y0 Y1
    python3 "$here/pane_picture.py" close "$socket" "$work/expected.txt" "$columns" "$rows" \
        "$2" "$3" "$1"
}
margins_black() { python3 "$here/pane_picture.py" margins "$socket" "$columns" "$rows" "$1"; }
pane_garbled() { python3 "$here/pane_picture.py" garbled "$socket"; }
# Waits up to SECONDS for the picture in source rows Y0..Y1 to equal the expected one.
picture_matches() { # SECONDS Y0 Y1
    python3 "$here/pane_picture.py" match "$socket" "$work/expected.txt" "$columns" "$rows" \
        "$2" "$3" "$1"
}
taken() { [ "$(pane_format '#{alternate_on}')" = 1 ]; }
# Runs title1 in the pane between two `stty -a`; `done` appears when all of it has finished.
play() {
    type_line "stty -a > before; $title1 2> err; echo \$? > status; stty -a > after; touch done"
}
title1_pid() { pgrep -P "$(pane_format '#{pane_pid}')" -x "$(basename "$title1")"; }
status_is() { [ "$(cat "$work/status" 2> /dev/null)" = "$1" ]; }
modes_unchanged() { [ -s "$work/before" ] && cmp -s "$work/before" "$work/after"; }
# The same apart from the size, which stty -a reports too.
modes_unchanged_but_size() {
    [ -s "$work/before" ] && cmp -s <(sed 's/rows [0-9]*; columns [0-9]*;//' "$work/before") \
        <(sed 's/rows [0-9]*; columns [0-9]*;//' "$work/after")
}
screen_given_back() {
    [ "$(pane_format '#{alternate_on}')" = 0 ] && [ "$(pane_format '#{cursor_flag}')" = 1 ]
}
announced() { grep -q "playing in this terminal" "$work/err"; }
err_has() { grep -qF -- "$1" "$work/err"; }
# The title word while the credits rise: source rows 60-92, still from 3 s to the curtain.
word_rows=(60 92)
# The word, drawn from the end of the calibration, then slid down, until the curtain; the place
# caption, shown during the calibration, lies below (rows 88-95).
drawing_rows=(28 84)

# The frame at emulated SECONDS from title1-capture, area-averaged by ImageMagick to the size of
# the picture in the pane, as the picture the pane should show.
expect_picture_at() {
    local size
    size=$(python3 -c "import sys; sys.path.insert(0, '$here'); import pane_picture as p
l = p.layout($columns, $rows); print(f'{l[2]}x{2 * l[3]}!')") &&
        "$capture" --png "$1:$work/frame.png" &&
        convert "$work/frame.png" -scale "$size" -depth 8 txt:- > "$work/expected.txt"
}

# After one of the ways out mid-show: ended with status 0, terminal given back.
expect_given_back() {
    check "title1 ended" wait_for 20 test -e "$work/done"
    check "exit status 0" status_is 0
    check "terminal modes as before (stty -a)" modes_unchanged
    check "main screen and cursor back" screen_given_back
}

case "$case" in
    picture)
        start_pane 160 50 || { fail "tmux pane"; finish; }
        expect_picture_at 3.5 || { fail "expected picture"; finish; }
        play
        check "the title word's colours in its cells" picture_matches 30 "${word_rows[@]}"
        check "said it plays in the terminal" announced
        check "title1 ended by itself" wait_for 30 test -e "$work/done"
        check "exit status 0" status_is 0
        check "terminal modes as before (stty -a)" modes_unchanged
        check "main screen and cursor back" screen_given_back
        ;;
    resize)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        columns=160 rows=50 expect_picture_at 3.5 || { fail "expected picture"; finish; }
        play
        check "the show plays" picture_lit 30 0 199
        tmux -S "$socket" resize-window -t e2e -x 160 -y 50
        columns=160
        rows=50
        check "drawn whole again at the new size" picture_matches 30 "${word_rows[@]}"
        check "title1 ended by itself" wait_for 30 test -e "$work/done"
        check "exit status 0" status_is 0
        check "terminal modes as before but the size (stty -a)" modes_unchanged_but_size
        ;;
    escape)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        play
        check "the word is being drawn" picture_lit 30 "${drawing_rows[@]}"
        keys -l "touch leaked"  # typed during the show: must never reach the shell
        keys Escape
        sent=$SECONDS
        expect_given_back
        # The show has at least 3.5 s to go when the word is drawn; the skip's curtain 0.6 s.
        check "Esc skipped to the curtain" test $((SECONDS - sent)) -le 3
        sleep 0.5
        check "typed bytes dropped" test ! -e "$work/leaked"
        check "nothing typed left on the command line" eval '! pane_has "touch leaked"'
        ;;
    suspend)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        play
        check "the show took the terminal" wait_for 30 taken
        keys C-z
        check "stopped by Ctrl+Z: main screen and cursor back" wait_for 10 screen_given_back
        rm -f "$work/done"
        type_line "fg; echo \$? > status; stty -a > after; touch done"
        check "fg: the terminal taken again" wait_for 10 taken
        check "fg: the picture drawn again" picture_lit 10 0 199
        expect_given_back
        ;;
    interrupt)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        play
        check "the show took the terminal" wait_for 30 taken
        keys C-c
        expect_given_back
        ;;
    terminate)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        play
        check "the show took the terminal" wait_for 30 taken
        pid=$(title1_pid)
        check "title1 found" test -n "$pid"
        [ -n "$pid" ] && kill -TERM "$pid"
        expect_given_back
        ;;
    too-small)
        start_pane 10 5 || { fail "tmux pane"; finish; }
        play
        check "title1 ended" wait_for 20 test -e "$work/done"
        check "exit status 2" status_is 2
        check "says it is too small, found and needed" eval 'err_has "too small" &&
            err_has "10x5" && err_has "16x6"'
        check "did not take the terminal" eval '! announced'
        check "terminal modes as before (stty -a)" modes_unchanged
        ;;
    pipe)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        type_line "$title1 2> err | cat > out; echo \${PIPESTATUS[0]} > status; touch done"
        check "title1 ended" wait_for 20 test -e "$work/done"
        check "exit status 2" status_is 2
        check "says there is no display" err_has "no display"
        check "nothing written into the pipe" test ! -s "$work/out"
        "$capture" --terminal > "$work/out" 2> "$work/err"
        check "title1-capture --terminal into a file: exit status 2" test $? -eq 2
        check "says why" err_has "not a terminal"
        check "nothing written into the file" test ! -s "$work/out"
        ;;
    host-choice)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        type_line "TITLE1_HOST=window $title1 2> err; echo \$? > status; touch done"
        check "TITLE1_HOST=window without a display: ended" wait_for 20 test -e "$work/done"
        check "exit status 2" status_is 2
        check "says there is no display" err_has "no display"
        check "did not take the terminal" eval '! announced'
        rm -f "$work/done"
        type_line "TITLE1_HOST=tty $title1 2> err; echo \$? > status; touch done"
        check "TITLE1_HOST=tty: ended" wait_for 20 test -e "$work/done"
        check "exit status 2" status_is 2
        check "says it is not a host" err_has "TITLE1_HOST='tty' is not a host"
        rm -f "$work/done"
        type_line "TITLE1_HOST=terminal $title1 2> err < /dev/null; echo \$? > status; touch done"
        check "TITLE1_HOST=terminal with no terminal: ended" wait_for 20 test -e "$work/done"
        check "exit status 2" status_is 2
        check "says why" err_has "not a terminal"
        ;;
    screen)
        # GNU screen inside tmux: screen passes tmux's COLORTERM=truecolor on, but has no 24-bit
        # colours and no background-colour erase; the pane's default background is white.
        start_pane 80 24 || { fail "tmux pane"; finish; }
        tmux -S "$socket" set-option -g window-style bg=white > /dev/null
        expect_picture_at 4.5 || { fail "expected picture"; finish; }
        type_line "stty -a > before; SCREENRC=/dev/null screen -q sh -c '$title1 2> err; \
            echo \$? > status'; stty -a > after; touch done"
        check "the show plays in screen" picture_lit 30 0 199
        check "the margins are painted black, not left white" margins_black 30
        check "the held picture's colours in its cells" picture_close 30 "${word_rows[@]}"
        check "no underline, blink, reverse or dim from colours screen does not know" \
            eval '! pane_garbled'
        check "title1 ended by itself" wait_for 30 test -e "$work/done"
        check "exit status 0" status_is 0
        check "terminal modes as before (stty -a)" modes_unchanged
        ;;
    job-control | job-control-time)
        # title1 sharing its job with a wrapper, which Ctrl+Z stops at once, so that the shell
        # takes the terminal back while title1 is still giving it back; stopped and continued
        # at random moments, the show must come back each time, drawn once, and end.
        start_pane 80 24 || { fail "tmux pane"; finish; }
        tmux -S "$socket" pipe-pane -O -t e2e "cat > '$work/shown'"
        type_line "stty -a > before"
        wait_for 10 test -s "$work/before" || { fail "stty -a"; finish; }
        wrapper=""
        [ "$case" = job-control-time ] && wrapper="/usr/bin/time -o timing"
        type_line "sh -c '$wrapper $title1 2> err; echo \$? > status'"
        # The title1 process of the pane's session, and whether it is stopped.
        in_session() { pgrep -s "$(pane_format '#{pane_pid}')" -x "$(basename "$title1")"; }
        stopped() { [ "$(ps -o stat= -p "$(in_session)" 2> /dev/null | cut -c1)" = T ]; }
        # The shell's process group is the terminal's foreground one again. (Its "Stopped" line
        # may be lost: a wrapper stops at once, and the shell can print before title1 has left
        # the alternate screen.)
        shell_has_it() {
            local shell
            shell=$(pane_format '#{pane_pid}')
            [ "$(ps -o tpgid= -p "$shell" | tr -d ' ')" = "$shell" ]
        }
        # Polled often: the show runs only between a continue and the next stop.
        soon() { # COMMAND...: up to 10 s
            local tries=500
            until "$@"; do
                tries=$((tries - 1))
                [ "$tries" -le 0 ] && return 1
                sleep 0.02
            done
        }
        pairs=0 came_back=0
        soon taken
        for _ in $(seq "${TITLE1_E2E_PAIRS:-20}"); do
            sleep "0.0$((RANDOM % 10))"  # up to 0.09 s more of show
            test -e "$work/status" && break
            keys C-z
            soon eval 'stopped && screen_given_back && shell_has_it' || break
            pairs=$((pairs + 1))
            tmux -S "$socket" send-keys -t e2e -l "fg" && keys Enter
            soon eval 'taken || test -e "$work/status"' || break
            came_back=$((came_back + 1))
        done
        echo "stopped and continued $pairs times"
        check "every stop stopped title1 and gave the terminal back (${pairs} pairs)" \
            test "$pairs" -ge 5
        check "the show came back after every fg" test "$came_back" -eq "$pairs"
        check "title1 ended by itself" wait_for 30 test -e "$work/status"
        check "exit status 0" status_is 0
        type_line "stty -a > after"
        check "terminal modes as before (stty -a)" wait_for 10 modes_unchanged
        check "nothing reached the shell" eval '! tmux -S "$socket" capture-pane -p -S - -t e2e |
            grep -q "not found"'
        # Each time the terminal is taken (the alternate screen entered), the screen is painted
        # whole once: margins and picture.
        tmux -S "$socket" pipe-pane -t e2e
        takes=$(grep -ao $'\e\[?1049h' "$work/shown" | wc -l)
        paints=$(grep -ao $'\e\[0m\e\[1;1H' "$work/shown" | wc -l)
        echo "taken $takes times, painted whole $paints times"
        check "painted whole once each time it was taken" test "$takes" -eq "$paints" -a "$takes" -gt 1
        ;;
    no-alternate-screen)
        # Entries without an alternate screen: the picture is drawn on the shell's own screen,
        # and must be gone when the shell carries on, with the prompt at the top.
        start_pane 80 24 || { fail "tmux pane"; finish; }
        for term in linux vt100; do
            rm -f "$work/done"
            type_line "TERM=$term $title1 2> err; echo \$? > status; touch done"
            if [ "$term" = vt100 ]; then
                # vt100 has no colours: a 1-bit picture of half and full blocks (or, where the
                # locale has no such characters, spaces in reverse video).
                check "TERM=$term: the show plays" wait_for 30 eval 'tmux -S "$socket" \
                    capture-pane -e -p -t e2e | grep -q -e "▀" -e "▄" -e "█" -e $'"'"'\e\[7m'"'"''
            else
                check "TERM=$term: the show plays" picture_lit 30 0 199
            fi
            check "TERM=$term: ended" wait_for 30 test -e "$work/done"
            check "TERM=$term: exit status 0" status_is 0
            check "TERM=$term: only the prompt is left, at the top" wait_for 5 eval \
                '[ "$(tmux -S "$socket" capture-pane -p -t e2e | grep -v "^ *$")" = "$" ] &&
                 [ "$(pane_format "#{cursor_y}")" = 0 ]'
            check "TERM=$term: no colours left" eval '! tmux -S "$socket" capture-pane -e -p \
                -t e2e | grep -q $'"'"'\e\\['"'"''
        done
        ;;
    capture)
        start_pane 80 24 || { fail "tmux pane"; finish; }
        type_line "stty -a > before; $capture --terminal --stats --key esc@2 --png 1.5:still.png \
            2> err; echo \$? > status; stty -a > after; touch done"
        check "title1-capture ended" wait_for 30 test -e "$work/done"
        check "exit status 0" status_is 0
        check "terminal modes as before (stty -a)" modes_unchanged
        check "the still recorded alongside" test -s "$work/still.png"
        check "--stats with bytes per frame" eval 'tmux -S "$socket" capture-pane -p -J -t e2e |
            grep -q "\"bytesPerFrame\":{\"median\":[0-9]*,\"mean\":[0-9.e+]*,\"max\":[0-9]*}"'
        ;;
    *)
        echo "unknown case $case"
        exit 2
        ;;
esac
finish
