#!/usr/bin/env bash
# The end-to-end tests of the live hosts (window, terminal, web page) on a machine whose every
# core is kept busy: each test runs ROUNDS times, all of them side by side, beside one busy loop
# per core. Fails on the first failure of any. A test that holds only on an idle machine
# (a sleep that is long enough there, a bound that starvation breaks) fails here.
#
#   tests/load/e2e_under_load.sh BUILD_DIR [ROUNDS]   (default 3)
set -euo pipefail
build=$1
rounds=${2:-3}
cores=$(nproc)

burners=()
stop_burners() {
    for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_burners EXIT
for _ in $(seq "$cores"); do
    bash -c 'while :; do :; done' &
    burners+=($!)
done

echo "e2e under load: $cores busy loops, each live host's end-to-end test $rounds times"
ctest --test-dir "$build" -R '^(window\.e2e\.|terminal\.|web\.)' -j "$cores" \
    --repeat "until-fail:$rounds" --output-on-failure
