#!/usr/bin/env bash
# Runs one of the web tests: builds the web version into BUILD_DIR first (or brings it up to
# date; one build at a time per folder), then runs the test against it; the GIF's test needs no
# web build. Skips (77) when emscripten, node or the test's browser (Chromium, Firefox ESR) are
# not installed, except in CI (CI set), where scripts/setup.sh has installed them all and a
# missing one fails the test. Without the test's node module (npm ci not run) it fails with
# the command that installs it.
#
# Usage: run.sh page|firefox|embed-chromium|embed-firefox|nginx|trace|gif BUILD_DIR TITLE1_CAPTURE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
test=$1
build=$2
capture=$3

needed=(em++ emcmake node)
module=
case "$test" in
    gif) needed=(node chromium ffmpeg); module=playwright-core ;;
    page) needed+=(chromium); module=playwright-core ;;
    firefox | embed-firefox) needed+=(firefox-esr); module=puppeteer-core ;;
    embed-chromium) needed+=(chromium); module=puppeteer-core ;;
    nginx) needed+=(chromium nginx); module=playwright-core ;;
esac
# nginx lives in sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin
source "$here/../support/checks.sh"
need "${needed[@]}"
if [ -n "$module" ] && [ ! -d "$here/node_modules/$module" ]; then
    echo "$module is missing: run (cd tests/web && npm ci), as scripts/setup.sh --tests does" >&2
    exit 1
fi

if [ "$test" = gif ]; then
    exec node "$here/gif_test.js" "$capture"
fi

mkdir -p "$(dirname "$build")"
if ! flock "$build.lock" bash "$root/scripts/build-web.sh" "$build" >"$build.log" 2>&1; then
    cat "$build.log"
    echo "the web build failed"
    exit 1
fi

case "$test" in
    page) exec node "$here/page_test.js" "$build/site" "$capture" ;;
    firefox) exec node "$here/firefox_test.js" "$build/site" "$capture" ;;
    embed-chromium) exec node "$here/embed_test.js" chromium "$build/site" ;;
    embed-firefox) exec node "$here/embed_test.js" firefox "$build/site" ;;
    nginx) exec node "$here/nginx_test.js" "$build/site" ;;
    trace) exec node "$here/trace_test.js" "$build/title1-web-trace.js" "$capture" ;;
    *) echo "run.sh: unknown test $test" >&2; exit 2 ;;
esac
