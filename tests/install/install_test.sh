#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a user gets: exactly the expected
# files, an icon at every size, a valid desktop entry that names the installed program and icon,
# man pages with their sections, --version, and the installed programs running from there.
#
# Usage: install_test.sh BUILD_DIR VERSION WEB_SITE_DIR MODULE_DIR
set -uo pipefail
source "$(dirname "$0")/layout.sh" "$@"

need desktop-file-validate python3 man objdump

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    echo "0 passed, 1 failed"
    exit 1
fi

# The layout: these files and nothing else.
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
expected_layout "$site" >"$work/expected"
check "installed files are exactly the expected ones" diff -u "$work/expected" "$work/installed"
check "programs are executable" test -x "$prefix/bin/title1" -a -x "$prefix/bin/title1-capture"

for size in "${icon_sizes[@]}"; do
    check "icon ${size}x${size} shows the letter" \
        icon_is_the_letter "$prefix/share/icons/hicolor/${size}x${size}/apps/title1.png" "$size"
done

# The installed README and pages: every picture and page they link to is installed beside them.
check "the installed docs' links all resolve" python3 - "$prefix/share/doc/title1" <<'PY'
import pathlib, re, sys
root = pathlib.Path(sys.argv[1])
pages = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
missing = []
for page in pages:
    for target in re.findall(r'(?:\]\(|src=")([^)"#:]+)[)"#]', page.read_text(encoding="utf-8")):
        if not (page.parent / target).exists():
            missing.append(f"{page.relative_to(root)} -> {target}")
assert len(pages) > 1 and not missing, missing
PY

# The web site, when the build had one: the single-file page beside the site's own page, with
# the program inside it, so that the installed copy plays when opened from the disk.
if [ -d "$site" ]; then
    web=$prefix/share/title1/web
    check "the single-file page is installed beside the site" \
        test -f "$web/title1.html" -a -f "$web/index.html"
    check "the single-file page holds the program and loads no file" \
        python3 - "$web/title1.html" <<'PY'
import re, sys
page = open(sys.argv[1], encoding="utf-8").read()
assert "window.title1Program={wasm:\"" in page, "no program inside"
assert not re.search(r"""src=["']?[^"'>]*title1-web""", page), "a script loaded from beside it"
PY
fi

desktop=$prefix/share/applications/title1.desktop
check "desktop entry is valid" desktop-file-validate "$desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
check "desktop entry starts the installed title1" test -x "$prefix/bin/$exec_line"
check "desktop entry names the installed icon" \
    test -f "$prefix/share/icons/hicolor/48x48/apps/$icon_name.png"
check "desktop entry asks for no terminal" grep -qx 'Terminal=false' "$desktop"

# Man pages: rendered without groff warnings, with their sections, and current: every option
# of the installed program's --help is in its page.
for program in title1 title1-capture; do
    page=$prefix/share/man/man1/$program.1.gz
    MANWIDTH=100 man --warnings -l "$page" >"$work/$program.txt" 2>"$work/$program.warnings"
    check "man page of $program renders cleanly" test ! -s "$work/$program.warnings"
    for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" "SEE ALSO"; do
        check "man page of $program has $section" grep -qx "$section" "$work/$program.txt"
    done
    check "man page of $program names version $version" \
        grep -q "$program $version" "$work/$program.txt"
    for option in $("$prefix/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        check "man page of $program lists $option" grep -q -- "$option" "$work/$program.txt"
    done
done
check "man page of title1-capture has EXAMPLES" grep -qx EXAMPLES "$work/title1-capture.txt"
check "man page of title1 lists SDL_VIDEODRIVER" grep -q SDL_VIDEODRIVER "$work/title1.txt"

# The installed programs, away from the build folder.
cd "$work"
for program in title1 title1-capture; do
    check "$program --version prints '$program $version'" \
        test "$("$prefix/bin/$program" --version | head -n 1)" = "$program $version"
done
check "title1 --help starts with its usage" \
    bash -c "'$prefix/bin/title1' --help | head -n 1 | grep -qx 'usage: title1'"

"$prefix/bin/title1-capture" --summary >summary.json 2>capture.err
status=$?
check "installed title1-capture --summary exits 0" test "$status" -eq 0
check "its summary ends with exit 0" grep -q '"exit":0}$' summary.json

# Neither program links a desktop library: SDL is only in the window module, which the installed
# programs find (without a display, the window host then says so, rather than that it is missing).
for program in title1 title1-capture; do
    check "$program links no SDL, X11, Wayland or sound library" \
        bash -c "! objdump -p '$prefix/bin/$program' | grep NEEDED | grep -qiE 'sdl|x11|wayland|pulse|asound'"
done
check "the window module links SDL" \
    bash -c "objdump -p '$prefix/$module_dir/title1-window.so' | grep NEEDED | grep -q SDL2"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/title1-capture" --window \
    </dev/null >window.out 2>window.err
check "installed title1-capture --window finds the module and finds no display" \
    grep -q 'no display could be opened' window.err

# With no display and no terminal, title1 says so and exits 2; any command line other than a
# lone --help or --version is ignored, so an unknown argument changes nothing.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TITLE1_HOST)
for args in "" "--bogus" "--help --version"; do
    # shellcheck disable=SC2086
    timeout 60 "${no_display[@]}" "$prefix/bin/title1" $args </dev/null >title1.out 2>title1.err
    status=$?
    check "title1 $args with no display exits 2 (got $status)" test "$status" -eq 2
    check "title1 $args with no display says so" grep -q 'no display could be opened' title1.err
    check "title1 $args with no display writes nothing on stdout" test ! -s title1.out
done

finish
