#!/usr/bin/env bash
# Installs what title1 needs on Debian 12, as root (through sudo when started by another user).
#
#   scripts/setup.sh           what building and playing need: the compiler, CMake, Ninja, the
#                              SDL2 and libpng headers, help2man for the man pages
#   scripts/setup.sh --tests   that, and every tool the tests drive, emscripten for the web build
#                              and the web tests' npm packages from their lock file
#
# Waits for another apt-get or dpkg to finish instead of failing on its lock.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=false
case "${1:-}" in
    "") ;;
    --tests) tests=true ;;
    *)
        echo "setup.sh: unknown argument '$1' (scripts/setup.sh [--tests])" >&2
        exit 2
        ;;
esac

# Building and playing. The window module links SDL2 (whose headers bring X11's and Wayland's);
# under Wayland without a GPU it is a window of its own, made from the xdg-shell and
# xdg-decoration protocols (wayland-protocols, by wayland-scanner) with xkbcommon for the keymap;
# the encoders link libpng; the terminal's kitty graphics images are compressed with zlib; the
# build writes the man pages with help2man.
play_packages=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libpng-dev zlib1g-dev
    libwayland-dev wayland-protocols libxkbcommon-dev
    help2man
)

# The tests, one group a line. Add a package on a line of its own, with what needs it.
test_packages=(
    # unit tests, benchmarks, the GIF read back by a decoder apart from the encoder
    libgtest-dev libgmock-dev libbenchmark-dev libgif-dev
    # the fuzzers, the sanitizer build's clang, tidy and the formatter
    clang-14 libclang-rt-14-dev clang-tidy clang-format
    # recordings, and the optimiser the GIF's size is measured against
    ffmpeg gifsicle
    # window tests
    xvfb xauth xdotool x11-apps x11-utils imagemagick python3-xlib openbox weston
    # window tests under a wlroots compositor on the CPU (sway headless, pixman), shot with grim
    sway grim
    # the benchmark's window under GNOME's compositor on llvmpipe (mutter headless, on a D-Bus
    # session of its own)
    mutter dbus-daemon
    # terminal tests: tmux and GNU screen panes, xterm (its own font, sixel) under Xvfb; tic and
    # infocmp come with Debian's ncurses-bin
    tmux screen xterm
    # the job-control test's wrapper, /usr/bin/time
    time
    # terminal tests: mlterm and konsole (sixel terminals that replace the cells an image
    # touches), kitty (its graphics protocol; it runs on Mesa's software OpenGL under Xvfb)
    mlterm konsole kitty libgl1-mesa-dri
    # terminal tests: xfce4-terminal (VTE, which tells its cells' size only by its window's)
    xfce4-terminal
    # the pty table's terminfo entries for mlterm (kitty brings its own)
    ncurses-term
    # web build and its tests; npm ci fetches the lock file's packages over TLS, which needs the
    # CA certificates (a minimal Debian has none)
    emscripten nodejs chromium firefox-esr ca-certificates
    # the web site served by nginx with the site owners' configuration (its test)
    nginx-light
    # install and package tests: the desktop entry's validator, lintian, dpkg-shlibdeps, man
    desktop-file-utils lintian dpkg-dev file man-db
    # the clean set-up test makes its Debian in a chroot
    mmdebstrap
    # the Windows build: cross-compilers, zlib for them and dpkg-source for Debian's source
    # packages of the other libraries; its tests under wine; its zip
    mingw-w64 libz-mingw-w64-dev wine zip
)

packages=("${play_packages[@]}")
if $tests; then
    packages+=("${test_packages[@]}")
fi

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
apt_get() { as_root apt-get -o DPkg::Lock::Timeout=900 "$@"; }
apt_get update
apt_get install -y --no-install-recommends "${packages[@]}"

if $tests; then
    # Debian's nodejs comes without npm (a Node.js from elsewhere brings its own).
    if ! command -v npm >/dev/null; then
        apt_get install -y --no-install-recommends npm
    fi
    (cd tests/web && npm ci --no-audit --no-fund)
fi
