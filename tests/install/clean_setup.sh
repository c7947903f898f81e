#!/usr/bin/env bash
# The set-ups on a clean Debian 12: in an mmdebstrap minbase chroot of bookworm, the working
# tree's scripts/setup.sh installs what building and playing need and nothing of the tests'
# (no browser, emscripten, compositor, test tool or npm), within a quarter of the disk the whole
# set-up used to take (3,127 MB); scripts/play.sh then builds and, with no display and no
# terminal, says so; and setup.sh --tests installs the rest. Prints the packages and the disk of
# each set-up, as apt-get counts them and as du finds them.
#
# Needs root, mmdebstrap and Debian's mirror, and some minutes: it is run by hand, not by
# CTest. Without root or mmdebstrap, or where no chroot can be made, it skips (77), under CI too.
#
#   tests/install/clean_setup.sh [--play-only]
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/tests/support/checks.sh"
play_only=false
[ "${1:-}" = --play-only ] && play_only=true
play_limit_mb=781  # a quarter of 3,127 MB

[ "$(id -u)" -eq 0 ] || { echo "skipped: making a chroot needs root"; exit 77; }
command -v mmdebstrap >/dev/null || { echo "skipped: mmdebstrap is missing"; exit 77; }

# The host's own CA certificates (/usr/local/share/ca-certificates: a TLS-inspecting proxy's,
# say) go into the chroot, where ca-certificates takes them in, so that npm ci there reaches the
# registry as it does here.
#
# On a disk, not a tmpfs: the test set-up takes gigabytes.
work=$(mktemp -d /var/tmp/title1-clean-setup.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$work/src"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - --no-recursion 2>/dev/null) | tar -xf - -C "$work/src"

# Runs in the chroot: counts and measures around each set-up, into /out.
cat >"$work/src/.stage.sh" <<'STAGE'
set -u
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY TITLE1_HOST
mkdir -p /out
packages() { dpkg-query -W -f '${db:Status-Status}\n' | grep -cx installed; }
disk_mb() { du -sxm --exclude=/src --exclude=/out / | cut -f1; }
measure() { echo "$1 packages=$(packages) disk_mb=$(disk_mb)" >> /out/figures; }
measure base
cd /src
bash scripts/setup.sh > /out/play-setup.log 2>&1; echo $? > /out/play-setup.status
apt-get clean
measure play
dpkg-query -W -f '${Package}\n' > /out/play-packages
# play.sh builds with a job per core it may use.
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
taskset -c 0-$((jobs - 1)) bash scripts/play.sh < /dev/null > /out/play.out 2> /out/play.err
echo $? > /out/play.status
rm -rf build
if [ "${PLAY_ONLY:-false}" = false ]; then
    bash scripts/setup.sh --tests > /out/test-setup.log 2>&1; echo $? > /out/test-setup.status
    apt-get clean
    rm -rf /root/.npm
    measure tests
fi
STAGE

echo "making the chroot (minbase bookworm) and setting up in it: some minutes"
if ! mmdebstrap --variant=minbase --mode=root bookworm "$root" http://deb.debian.org/debian \
    --customize-hook='mkdir -p "$1/src"' --customize-hook="sync-in '$work/src' /src" \
    --customize-hook='[ ! -d /usr/local/share/ca-certificates ] || { mkdir -p "$1/usr/local/share/ca-certificates" && cp -r /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"; }' \
    --customize-hook="PLAY_ONLY=$play_only chroot \"\$1\" bash /src/.stage.sh" \
    >"$work/mmdebstrap.log" 2>&1; then
    if [ ! -f "$root/out/figures" ]; then
        tail -20 "$work/mmdebstrap.log"
        echo "skipped: no chroot could be made"
        exit 77
    fi
    fail "mmdebstrap ran to its end"
fi
out=$root/out
cat "$out/figures"
figure() { sed -n "s/^$1 .*$2=\([0-9]*\).*/\1/p" "$out/figures"; }
apt_line() { grep -E '^(Need to get|After this operation)' "$1" | tr '\n' ' '; echo; }

# Checks that a step exited 0, and shows the end of its log when it did not.
step_ran() { # NAME STATUS_FILE LOG
    check "$1" test "$(cat "$2")" = 0
    [ "$(cat "$2")" = 0 ] || tail -25 "$3"
}
step_ran "the play set-up ran" "$out/play-setup.status" "$out/play-setup.log"
echo "play set-up, apt-get: $(apt_line "$out/play-setup.log")"
play_packages=$(($(figure play packages) - $(figure base packages)))
play_mb=$(($(figure play disk_mb) - $(figure base disk_mb)))
echo "play set-up: $play_packages packages, $play_mb MB on disk"
check "the play set-up takes at most $play_limit_mb MB (took $play_mb)" \
    test "$play_mb" -le "$play_limit_mb"
check "the play set-up installs no browser, emscripten, compositor, test tool or npm" \
    bash -c "! grep -xE 'chromium|firefox-esr|emscripten|nodejs|npm|weston|xvfb|tmux|libgtest-dev|ffmpeg' '$out/play-packages'"
check "play.sh builds and, with no display and no terminal, exits 2" \
    test "$(cat "$out/play.status")" = 2
check "play.sh's title1 says there is no display" grep -q 'no display' "$out/play.err"
grep -q 'no display' "$out/play.err" || tail -25 "$out/play.err"
if ! $play_only; then
    step_ran "the test set-up ran (npm ci included)" "$out/test-setup.status" "$out/test-setup.log"
    echo "test set-up, apt-get: $(apt_line "$out/test-setup.log")"
    echo "test set-up in all: $(($(figure tests packages) - $(figure base packages))) packages," \
        "$(($(figure tests disk_mb) - $(figure base disk_mb))) MB on disk"
fi
finish
