#!/usr/bin/env bash
# cmake --install and cpack from a build folder where only one program was built, as a
# developer's `cmake --build build --target title1` leaves it: the install builds what it copies
# (the other program, the window module, the changelog, icons and man pages) and puts exactly
# the expected files in place; the package holds the same files.
#
# Usage: narrow_build_test.sh SOURCE_DIR CXX_COMPILER VERSION MODULE_DIR
set -uo pipefail
source_dir=$1
compiler=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/layout.sh" "$work/build" "$3" "$work/no-site" "$4"
need cmake ninja cpack dpkg-deb

jobs=${TITLE1_JOBS:-$(nproc)}
if ! cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DTITLE1_TESTS=OFF -DTITLE1_BENCHMARKS=OFF -DTITLE1_WEB_SITE_DIR="$work/no-site" \
    >"$work/log" 2>&1 ||
    ! cmake --build "$work/build" -j "$jobs" --target title1 >>"$work/log" 2>&1; then
    cat "$work/log"
    fail "configure and build title1 alone"
    finish
fi
check "the narrow build has not made the man pages" \
    test ! -e "$work/build/packaging/man/title1.1.gz"

prefix=$work/prefix
if cmake --install "$work/build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    pass "cmake --install"
else
    cat "$work/install.log"
    fail "cmake --install"
fi
(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
expected_layout "$work/no-site" >"$work/expected"
check "the install put exactly the expected files in place" \
    diff -u "$work/expected" "$work/installed"

if (cd "$work/build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1; then
    pass "cpack -G DEB"
    dpkg-deb --contents "$work"/package/title1_*.deb | awk '$1 !~ /^d/ {print $NF}' |
        sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged"
    check "the package holds the same files" diff -u "$work/expected" "$work/packaged"
else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
fi
finish
