#!/usr/bin/env bash
# Makes the pictures in docs/ with title1-capture, at the default speed: the stills, each the
# frame completed at or after the emulated time below, and the whole show as the GIF.
# tests/docs/pictures_test.sh checks that docs/ holds exactly what this makes.
#
#   scripts/docs-pictures.sh [CAPTURE [FOLDER]]   (default: build/bin/title1-capture, docs)
set -euo pipefail
cd "$(dirname "$0")/.."
capture=${1:-build/bin/title1-capture}
folder=${2:-docs}
stills=(
    0.5:caption.png          # the place caption, while the speed is measured
    1.475:word-half-drawn.png # the title word half printed
    4.185:credits.png        # the word after its slide, the credits rising
    4.23:glow.png            # the background's glow at its peak, palette steps within the frame
    4.9:finished.png         # the finished picture with its frame
)
args=()
for still in "${stills[@]}"; do
    args+=(--png "${still%%:*}:$folder/${still#*:}")
done
"$capture" "${args[@]}" --gif "$folder/title1.gif"
