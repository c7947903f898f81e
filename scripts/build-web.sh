#!/usr/bin/env bash
# Builds the web version of title1 with Debian's emscripten: a static site (index.html, its
# script, style and icon, the program's .js and .wasm, under names that carry a hash of their
# contents, and the single-file title1.html) in BUILD_DIR/site, and the headless trace program
# for node, BUILD_DIR/title1-web-trace.js. Prints the Content-Security-Policy title1.html needs
# (index.html needs only default-src 'self'; script-src 'self' 'wasm-unsafe-eval'). Nothing is
# downloaded.
#
# Usage: scripts/build-web.sh [BUILD_DIR]      (default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}

if ! command -v emcmake >/dev/null || ! command -v node >/dev/null; then
    echo "build-web.sh: emscripten and node are needed (bash scripts/setup.sh --tests installs them)" >&2
    exit 1
fi
# Debian's emscripten runs its JavaScript tools with the system's node, which does not look in
# Debian's own module folder unless told to.
acorn=$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn$' || true)
if [ -z "$acorn" ]; then
    echo "build-web.sh: Debian's node-acorn package is missing (emscripten needs it)" >&2
    exit 1
fi
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}$(dirname "$acorn")

# emcmake would run build-time tools under node with a flag that this node rejects.
emcmake cmake -S hosts/web -B "$build" -G Ninja \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" -DCMAKE_BUILD_TYPE=Release -DTITLE1_WERROR=ON >/dev/null
cmake --build "$build" -j "${TITLE1_WEB_JOBS:-4}"

echo "site: $build/site"
(cd "$build/site" && wc -c -- *)
echo "title1.html needs: Content-Security-Policy: $(cat "$build/title1-html-policy.txt")"
