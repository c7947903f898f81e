#!/usr/bin/env bash
# Runs a Windows program under wine in the build's own wine prefix (made on first use, a few
# seconds), quiet and without a display: the emulator of the cross-build (build-time tools) and
# of the Windows tests.
#
#   scripts/windows/wine-run.sh PROGRAM.exe [ARGUMENT]...
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${TITLE1_WINEPREFIX:-$here/build-windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # Once per prefix; a lock keeps two first runs (a parallel build) from both making it.
    flock "$WINEPREFIX/.made" wineboot -i > /dev/null 2>&1 || true
fi
exec wine "$@"
