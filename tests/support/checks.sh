# Counted checks for the end-to-end shell tests, sourced: pass, fail, check NAME COMMAND..., and
# finish [STATUS], which prints "N passed, N failed" and exits 1 on any failure, else with STATUS
# (default 0; 77 for a test that could check only part of what it is for); and need TOOL...,
# for the tools the test cannot run without.
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }
check() { # NAME COMMAND...
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
# Runs COMMAND every 0.1 s until it succeeds, for at most SECONDS; fails when they are up.
wait_for() { # SECONDS COMMAND...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ] || exit 1
    exit "${1:-0}"
}

# A tool scripts/setup.sh --tests installs that is missing fails the test in CI (CI set), and skips it
# (77) elsewhere.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null && continue
        [ -n "${CI:-}" ] && { echo "FAILED: $tool is missing (scripts/setup.sh --tests installs it)"; exit 1; }
        echo "skipped: $tool is missing (scripts/setup.sh --tests installs it)"
        exit 77
    done
}
