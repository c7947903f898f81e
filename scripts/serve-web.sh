#!/usr/bin/env bash
# Serves the web site that scripts/build-web.sh made, on this machine only, and prints its
# address. Any static file server does as well: the site needs no special headers (a public
# site should send some: docs/web.md says which, with an nginx configuration).
#
# Usage: scripts/serve-web.sh [PORT] [SITE_DIR]      (defaults 8000 and build-web/site)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
site=${2:-build-web/site}

if [[ ! "$port" =~ ^[0-9]+$ ]] || [ "$port" -gt 65535 ]; then
    echo "serve-web.sh: the port must be a number 0-65535, not '$port'" >&2
    exit 2
fi
if [ ! -f "$site/index.html" ]; then
    echo "serve-web.sh: no site in $site; make it first with: bash scripts/build-web.sh" >&2
    exit 1
fi
echo "title1 at http://127.0.0.1:$port/  (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
