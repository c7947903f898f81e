#!/usr/bin/env bash
# Installs what title1 needs to build and test on Debian 12: the compilers and libraries, the
# window and picture libraries, the tools the end-to-end tests drive (Xvfb, xdotool, tmux, GNU
# screen, xterm, ffmpeg, gifsicle, Chromium, Firefox ESR), emscripten for the web build, and the
# web tests' npm packages from their lock file. Runs apt-get as root (through sudo when started
# by another user).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
    # build
    cmake ninja-build g++ pkg-config clang-14 libclang-rt-14-dev clang-tidy clang-format
    libpng-dev libgif-dev libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev
    # recordings, and the optimiser the GIF's size is measured against
    ffmpeg gifsicle
    # window tests
    xvfb xauth xdotool x11-apps x11-utils imagemagick python3-xlib openbox weston
    # terminal tests: tmux and GNU screen panes, xterm (its own font, sixel) under Xvfb; tic and
    # infocmp come with Debian's ncurses-bin
    tmux screen xterm
    # web build and its tests
    emscripten nodejs chromium firefox-esr
    # install and package
    help2man desktop-file-utils lintian dpkg-dev file
    # the Windows build: cross-compilers, zlib for them and dpkg-source for Debian's source
    # packages of the other libraries; its tests under wine; its zip
    mingw-w64 libz-mingw-w64-dev dpkg-dev wine zip
)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update
as_root apt-get install -y --no-install-recommends "${packages[@]}"
# Debian's nodejs comes without npm (a Node.js from elsewhere brings its own).
if ! command -v npm >/dev/null; then
    as_root apt-get install -y --no-install-recommends npm
fi
if [ -f tests/web/package-lock.json ]; then
    (cd tests/web && npm ci --no-audit --no-fund)
fi
