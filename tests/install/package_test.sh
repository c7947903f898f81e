#!/usr/bin/env bash
# Makes the Debian package of a build with CPack and checks it: its control fields, its contents
# (the install layout under /usr), lintian finding no error, and a real install with dpkg -i,
# title1-capture run from PATH, and a purge that leaves no file behind.
#
# dpkg -i needs root (CI runs as root): without it only the package itself is checked and the
# test then counts as skipped. So it does when a title1 package is installed already, so that a
# user's own install is never removed.
#
# Usage: package_test.sh BUILD_DIR VERSION WEB_SITE_DIR MODULE_DIR
set -uo pipefail
source "$(dirname "$0")/layout.sh" "$@"

need cpack dpkg dpkg-deb dpkg-shlibdeps lintian flock

work=$(mktemp -d)
installed_by_us=false
cleanup() {
    if $installed_by_us; then dpkg --purge title1 >/dev/null 2>&1; fi
    rm -rf "$work"
}
trap cleanup EXIT

if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G DEB"
    echo "0 passed, 1 failed"
    exit 1
fi
deb=$(ls "$work"/title1_*.deb)
arch=$(dpkg --print-architecture)
check "package file is named title1_${version}_$arch.deb" \
    test "$(basename "$deb")" = "title1_${version}_$arch.deb"

# Control fields.
dpkg-deb --info "$deb" >"$work/info"
field() { dpkg-deb --field "$deb" "$1"; }
check "Package is title1" test "$(field Package)" = title1
check "Version is $version" test "$(field Version)" = "$version"
check "Maintainer has a name and an address" \
    bash -c "[[ '$(field Maintainer)' =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]]"
check "Depends, from dpkg-shlibdeps, names libc6 and libpng" \
    bash -c "grep -q 'libc6 (>=' <<<'$(field Depends)' && grep -q 'libpng16-16' <<<'$(field Depends)'"
check "Depends leaves SDL out" bash -c "! grep -q sdl <<<'$(field Depends)'"
check "Recommends names SDL, for the window module" \
    bash -c "grep -q 'libsdl2-2.0-0 (>=' <<<'$(field Recommends)'"
check "Description has a summary line" test -n "$(field Description | head -n 1)"
check "Description has a long part" test "$(field Description | wc -l)" -gt 3
check "--info shows the fields" grep -q "Package: title1" "$work/info"

# Contents: the install layout under /usr, nothing else; directories as Debian wants them.
dpkg-deb --contents "$deb" >"$work/contents"
awk '$1 !~ /^d/ {print $6}' "$work/contents" | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/files"
expected_layout "$site" >"$work/expected"
check "contents are the install layout under /usr" diff -u "$work/expected" "$work/files"
check "every entry is owned by root" bash -c "! awk '\$2 != \"root/root\"' '$work/contents' | grep -q ."
check "directories are 755" bash -c "! awk '\$1 ~ /^d/ && \$1 != \"drwxr-xr-x\"' '$work/contents' | grep -q ."
check "every entry lies under /usr" bash -c "! awk '\$6 !~ /^\.\/usr\//' '$work/contents' | grep -q ."

# lintian: no error. (Its remaining tags are informational: see the README.)
lintian --fail-on error "$deb" >"$work/lintian" 2>&1
status=$?
check "lintian finds no error" test "$status" -eq 0
grep '^E:' "$work/lintian"

# A real install, a run from PATH, and a purge that leaves nothing: one such run at a time on a
# machine, whichever build folder it comes from.
skip_install() {
    echo "SKIP: not installed with dpkg: $1"
    finish 77
}
[ "$(id -u)" -eq 0 ] || skip_install "that needs root"
exec 9>/tmp/title1-package-test.lock
flock 9
if dpkg-query -W -f '${Status}' title1 2>/dev/null | grep -q installed; then
    skip_install "a title1 package is installed already, and it is left alone"
fi
if dpkg -i "$deb" >"$work/dpkg-i.log" 2>&1; then
    installed_by_us=true
    check "dpkg -i installs it" true
else
    cat "$work/dpkg-i.log"
    check "dpkg -i installs it" false
fi
check "title1-capture is found on PATH in /usr/bin" \
    test "$(command -v title1-capture)" = /usr/bin/title1-capture
(cd "$work" && title1-capture --summary >summary.json 2>capture.err)
check "title1-capture --summary from PATH exits 0" test $? -eq 0
check "its summary ends with exit 0" grep -q '"exit":0}$' "$work/summary.json"
(cd "$work" && title1-capture --gif show.gif --key esc@2 2>gif.err)
check "title1-capture --gif from PATH makes a GIF" \
    bash -c "test \"\$(head -c 6 '$work/show.gif')\" = GIF89a"
check "title1 --version from PATH" test "$(title1 --version | head -n 1)" = "title1 $version"
check "dpkg lists the package's files" \
    bash -c "dpkg -L title1 | grep -qx /usr/share/applications/title1.desktop"

dpkg --remove title1 >"$work/dpkg-r.log" 2>&1
check "dpkg -r removes it" test $? -eq 0
dpkg --purge title1 >"$work/dpkg-p.log" 2>&1
check "dpkg --purge purges it" test $? -eq 0
installed_by_us=false
check "nothing of the package is known to dpkg" \
    bash -c "! dpkg-query -W -f '\${Status}' title1 2>/dev/null | grep -q installed"
left=()
while read -r path; do
    [ -e "/usr/$path" ] && left+=("/usr/$path")
done <"$work/expected"
for dir in /usr/share/doc/title1 /usr/share/title1; do
    [ -e "$dir" ] && left+=("$dir")
done
check "no file is left behind (${left[*]:-none})" test "${#left[@]}" -eq 0

finish
