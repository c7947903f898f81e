#!/usr/bin/env bash
# Measures title1's whole-run figures on this machine and writes docs/performance.md; the work is
# done by scripts/bench.py (see there, or --help, for what is measured and how).
#
#   scripts/bench.sh [BUILD_DIR] [--jobs N] [--repeat N] [--pairs N] [--only PART,...]
#                    [--output FILE]
#                    (default build-bench, configured as RelWithDebInfo)
set -euo pipefail
exec python3 "$(dirname "$0")/bench.py" "$@"
